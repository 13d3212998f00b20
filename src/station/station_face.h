#pragma once
// The station as the operator's program meets it: one face for everything the window, its
// timers and its serial port hand to the logic. The window knows the Panel, the Platform
// and this face; what lies behind it (the exchange, the measurement, the procedures, the
// journals) it never calls itself.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/keys.h"
#include "core/station.h"
#include "measure/chart_scaling.h"
#include "station/main_window_model.h"

namespace station {

// The window a key press reached.
enum class KeyWindow { Main, Notes, Other };

class StationFace {
public:
    explicit StationFace(Station& station) : station_(station), model_(station) {}
    StationFace(const StationFace&) = delete;
    StationFace& operator=(const StationFace&) = delete;

    Station& station() { return station_; }
    const Station& station() const { return station_; }
    // The main window's controls, their clicks and texts by name, for its binder.
    MainWindowModel& mainWindow() { return model_; }

    // Start-up: settings, journals, the link, the first picture.
    void start();

    // The exchange, on the port's thread: a reply's frame in, the next request's bytes out,
    // and the port gone away.
    void replyIn(std::span<const std::uint8_t> frame);
    std::vector<std::uint8_t> nextRequest();
    void portLost();

    // The 100 ms display tick and the 10 ms training tick.
    void displayTick();
    void trainingTick();

    // A key press: the application-wide keys first, then the keys of the window it reached
    // (Insert in the main window and in the notes window notes the current values).
    // Returns whether the key was used.
    bool keyDown(Key key, std::string_view focusedControl, KeyWindow window);

    // The load chart under the operator's hand: the wheel turned up or down, the pointer at
    // the values x (bottom axis) and y (left axis), with the shape to show, and a dragged
    // rectangle as a zoom.
    void chartWheel(bool up);
    PointerShape chartPointerAt(double x, double y);
    void chartZoom(AxisRange left, AxisRange bottom);

    // A journal view's cursor moved: whether it shows a record now.
    void journalViewShows(Journal journal, bool hasRecord);

    // The close: the press returned on a termination signal, the close asked for (false
    // while the press must not be left as it is), and the station closed.
    void returnOnTermination();
    bool prepareClose(bool operatorMayRefuse);
    void close();

    // The notes window: "фиксация значений" (returns whether a note was added), "очистить
    // журнал", and its frame closed.
    bool noteValues();
    void clearNotes();
    void notesWindowClosed();

private:
    Station& station_;
    MainWindowModel model_;
};

}  // namespace station

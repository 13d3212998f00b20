/*
 * Gives the platform layer one object with a method for each outside event: serial frames in and
 * requests out, timer ticks, chart wheel, pointer and zoom, keys, journal views, notes and
 * closing. Each method forwards to the station function that handles that event.
 */
#include "station/station_face.h"

#include "link/exchange.h"
#include "link/port_selection.h"
#include "measure/chart_commands.h"
#include "measure/display_tick.h"
#include "measure/main_window_commands.h"
#include "records/journal_commands.h"
#include "records/notes_commands.h"
#include "station/exchange_step.h"
#include "station/key_handler.h"
#include "station/station_lifecycle.h"

namespace station {

void StationFace::start() { startStation(station_); }

void StationFace::replyIn(std::span<const std::uint8_t> frame) { processReply(station_, replyFromFrame(frame)); }

// The bytes are copied out of composeRequest's view into a vector that the caller owns.
std::vector<std::uint8_t> StationFace::nextRequest() {
    const auto bytes = composeRequest(station_).view();
    return {bytes.begin(), bytes.end()};
}

void StationFace::portLost() { serialPortLost(station_); }

void StationFace::displayTick() { station::displayTick(station_); }

void StationFace::trainingTick() { station::trainingTick(station_); }

void StationFace::chartWheel(bool up) {
    if (up) {
        wheelUp(station_.chart);
    } else {
        wheelDown(station_.chart);
    }
}

PointerShape StationFace::chartPointerAt(double x, double y) { return chrtSignTracesMouseMove(station_, x, y); }

void StationFace::chartZoom(AxisRange left, AxisRange bottom) { station_.chart.beginZoom(left, bottom); }

// The application-wide handler sees the key first, and only a key it passes on reaches the
// window's own handler. In the notes window, Insert counts as consumed only when btLockClick
// returns true.
bool StationFace::keyDown(Key key, std::string_view focusedControl, KeyWindow window) {
    if (applicationKeyDown(station_, key, focusedControl)) {
        return true;
    }
    switch (window) {
        case KeyWindow::Main:
            return mainWindowKeyDown(station_, key);
        case KeyWindow::Notes:
            return key == Key::Insert && btLockClick(station_);
        case KeyWindow::Other:
            break;
    }
    return false;
}

void StationFace::journalViewShows(Journal journal, bool hasRecord) {
    station::journalViewShows(station_, journal, hasRecord);
}

void StationFace::returnOnTermination() { station::returnOnTermination(station_); }

bool StationFace::prepareClose(bool operatorMayRefuse) { return station::prepareClose(station_, operatorMayRefuse); }

void StationFace::close() { closeStation(station_); }

// This runs the same command that Insert runs in the notes window.
bool StationFace::noteValues() { return btLockClick(station_); }

// clearNotes runs BitBtn2Click, while the BitBtn2 row of the action table runs BitBtn2DeleteClick.
void StationFace::clearNotes() { BitBtn2Click(station_); }

void StationFace::notesWindowClosed() { noteFormClosed(station_); }

}  // namespace station

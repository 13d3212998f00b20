#pragma once
// What the station asks of the platform it runs on. The application implements these
// with the toolkit and the serial port; tests implement them with a simulated clock and
// fakes that record what was asked.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"

namespace station {

class Platform : public Clock {
public:
    // The enable handshake of the serial exchange: start or stop the receive and
    // transmit loop of the port worker.
    virtual void setSerialExchangeEnabled(bool enabled) = 0;
    // A wait on the main thread that keeps the user interface and the workers'
    // handovers running.
    virtual void wait(int milliseconds) = 0;
    // Lets pending user-interface work run (repaints, queued events).
    virtual void processPendingEvents() = 0;

    // The system's error and question sounds.
    virtual void errorBeep() = 0;
    virtual void questionBeep() = 0;
    // A modal warning with one OK button; returns when it is closed.
    virtual void warningBox(const std::string& text) = 0;
    // A modal confirmation with OK and Cancel; true when OK closed it.
    virtual bool confirmBox(const std::string& text) = 0;
    // A modal question with Yes and No (No the default); true when Yes closed it.
    virtual bool questionBox(const std::string& text) = 0;

    // ---- Main window: start-up, close, menu and key commands ----

    // The folder of the program file: the settings file, the journals and Res/ live there.
    virtual std::filesystem::path programFolder() const = 0;

    // The serial port object: created at start-up with its exchange disabled; destroyed at
    // close (it waits for its worker, restores the line settings it found and closes the port).
    virtual void createSerialPort() = 0;
    virtual void destroySerialPort() = 0;
    struct SerialPortOpening {
        bool opened = false;
        std::string statusText;  // the port object's status text after the attempt
    };
    // Opens and configures the port known as `name` (COM1, COM2 or COM3), which is the
    // system's device `device`.
    virtual SerialPortOpening openSerialPort(const std::string& name, const std::string& device) = 0;

    // The two thread timers: 100 ms with the display tick, 10 ms with the training tick.
    // Created disabled; a disabled timer runs no further callback.
    enum class StationTimer { Display, Training };
    virtual void createTimer(StationTimer timer) = 0;
    virtual void setTimerEnabled(StationTimer timer, bool enabled) = 0;
    virtual void destroyTimer(StationTimer timer) = 0;

    // The journal tables: open one if its file exists (moving to its last record) and tell
    // whether it is open; close one if it is open.
    enum class Journal { Gost10180, Gost12801 };
    virtual bool openJournal(Journal journal) = 0;
    virtual void closeJournal(Journal journal) = 0;

    // Closes the main window; its close sequence runs from the window's close event.
    virtual void closeMainWindow() = 0;
    // Modal dialogs: each returns when the operator has closed it.
    virtual void showConfigurationDialog() = 0;
    // The linearizer dialog, opened from the configuration dialog, over it.
    virtual void showLinearizerDialog() = 0;
    virtual void showRegulatorDialog() = 0;
    virtual void showAboutBox() = 0;
    // Opens the help file unless a help viewer showing it is already open.
    virtual void openHelp() = 0;

    // ---- Results files and the chart printout ----

    struct FileDialogRequest {
        std::string title;
        std::string filterDescription;  // "Файлы результатов испытаний (*.kvd)"
        std::string pattern;            // "*.kvd"
        std::filesystem::path initialFolder;
        std::string defaultExtension;   // save only; the dialog asks before replacing a file
    };
    // The platform's file dialogs: the chosen path, or nothing when cancelled.
    virtual std::optional<std::filesystem::path> chooseFileToSave(const FileDialogRequest& request) = 0;
    virtual std::optional<std::filesystem::path> chooseFileToOpen(const FileDialogRequest& request) = 0;
    // Prints the load chart in landscape with these title lines above it (through the
    // platform's print dialog, which can also write a PDF file).
    virtual void printChart(const std::vector<std::string>& titleLines) = 0;
};

}  // namespace station

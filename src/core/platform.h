#pragma once
// What the station asks of the platform it runs on. The application implements these
// with the toolkit and the serial port; tests implement them with a simulated clock and
// fakes that record what was asked.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/clock.h"
#include "records/journal_record.h"
#include "records/protocol_page.h"

namespace station {

struct CurvesWindow;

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

    // ---- The journals: one database file each, shown in a view with a cursor ----

    using Journal = station::Journal;
    // Opens a journal if its file exists and is a journal of ours, its view's cursor on the
    // last record. Opening never creates a file, and a file that is refused is left as it was.
    virtual JournalOpening openJournal(Journal journal) = 0;
    // Closes a journal if it is open.
    virtual void closeJournal(Journal journal) = 0;
    virtual bool journalOpen(Journal journal) const = 0;
    // The record under the view's cursor; nothing when the view shows no record.
    virtual std::optional<JournalRecord> currentJournalRecord(Journal journal) = 0;
    // Writes a record as one transaction that is on the disk when this returns. The view
    // shows it and its cursor moves onto it, unless the view's filter hides it.
    virtual JournalWrite appendJournalRecord(Journal journal, const JournalRecord& record) = 0;
    // The view shows only the records the filter keeps, now and after later writes. The
    // cursor stays on its record if it is still shown, else goes to the last one shown.
    virtual void setJournalFilter(Journal journal, const JournalFilter& filter) = 0;

    // Deletes and exports answer through a completion: nothing when the request succeeded,
    // else the reason. This station's journal answers before the call returns; the
    // laboratory's records (a view that reads from a server) answer later, on the window's
    // thread, so that nothing waits for the server. A completion runs at most once, and not
    // at all once the view has been closed or disconnected (the request is then dropped).
    using JournalDone = std::function<void(const std::optional<std::string>& failure)>;
    using JournalVisit = std::function<bool(const JournalRecord&)>;
    // A delete or an export of the view still waits for its answer. A view takes one such
    // request at a time; a further one is refused with a reason.
    virtual bool journalBusy(Journal journal) const = 0;
    // Deletes the record with that key as one transaction; the cursor goes to the next
    // record the view shows, else to the previous one. The failure is the engine's reason.
    virtual void deleteJournalRecord(Journal journal, std::int64_t key, JournalDone done) = 0;
    // Visits the records the view shows, in its order, until the visitor returns false, then
    // completes. The failure is the reason they could not be read.
    virtual void forEachJournalRecord(Journal journal, JournalVisit visit, JournalDone done) = 0;
    // The specimens' load curves kept with the record of that key, read only when asked
    // (shown or printed): none for a record without curves; the reason when they cannot be
    // read.
    using JournalCurves = std::variant<std::vector<SpecimenCurve>, std::string>;
    virtual JournalCurves journalCurves(Journal journal, std::int64_t key) = 0;
    // ---- The laboratory journal on a database server ----
    // Delivers every record written into the open journals from now on to the laboratory
    // journal named by the connection string, in the background, and lets the journal views
    // show the laboratory's records. Gives the operator's words for settings that cannot be
    // used (the station then keeps its journals to itself).
    virtual std::optional<std::string> connectLaboratory(const std::string& connection,
                                                         const std::string& stationName) = 0;
    // Stops the delivery (what waits stays in the journals' outboxes for the next start).
    virtual void disconnectLaboratory() = 0;

    // Shows a protocol page in the print preview, from which the operator prints it or
    // saves it as a PDF file; returns when the preview is closed.
    virtual void showProtocol(const ProtocolPage& page) = 0;
    // Shows a record's curves in the curves window (beside the main window; it does not
    // wait for the operator), in place of the record it showed before.
    virtual void showCurves(const CurvesWindow& window) = 0;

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

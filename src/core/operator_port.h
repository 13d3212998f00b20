#pragma once
// What the station shows the operator and asks of him beside the main window: sounds,
// boxes, dialogs, help, the protocol preview, the curves window, file dialogs and printing.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol_page.h"

namespace station {

struct CurvesWindow;

class OperatorPort {
public:
    virtual ~OperatorPort() = default;

    // The system's error and question sounds.
    virtual void errorBeep() = 0;
    virtual void questionBeep() = 0;
    // A modal warning with one OK button; returns when it is closed.
    virtual void warningBox(const std::string& text) = 0;
    // A modal confirmation with OK and Cancel; true when OK closed it.
    virtual bool confirmBox(const std::string& text) = 0;
    // A modal question with Yes and No (No the default); true when Yes closed it.
    virtual bool questionBox(const std::string& text) = 0;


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

    // Results files and the chart printout.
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

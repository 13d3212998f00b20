#pragma once
// The station's platform ports on Qt, one role to a file: the system clock, waits that keep
// the event loop turning and the two thread timers (qt_platform.cpp); the serial line
// (qt_serial_link.cpp); the journals and the laboratory journal (qt_journals.cpp); sounds,
// message boxes, the dialogs, help, the protocol preview, the curves window, file dialogs
// and printing (qt_operator.cpp). Until the windows are attached the ports answer as "not
// available".
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <atomic>
#include <mutex>
#include <functional>
#include <memory>

#include "chart_page.h"
#include "core/platform.h"
#include "core/station.h"
#include "journal_model.h"
#include "laboratory_delivery_worker.h"
#include "laboratory_model.h"
#include "laboratory_reader.h"
#include "tkvcom.h"

class QPrinter;

namespace app {

class CurvesForm;

class TKVThredTimer;
class THelpForm;

class QtPlatform : public station::Platform {
public:
    QtPlatform();
    ~QtPlatform() override;

    // The main window: parent of the message boxes and dialogs, closed by "Выход".
    void setMainWindow(QWidget* window) { mainWindow_ = window; }
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }
    // The station the parameter dialogs work on.
    void setStation(station::Station* station) { station_ = station; }
    // What each thread timer runs on the main thread.
    void setTimerCallback(StationTimer timer, std::function<void()> callback);
    // The timer object while it exists (for tests and the window's own checks).
    TKVThredTimer* timer(StationTimer timer) const;
    // The help window while it is open.
    THelpForm* helpWindow() const;

    station::DateTime now() const override;
    std::uint32_t milliseconds() const override;

    void setSerialExchangeEnabled(bool enabled) override;
    bool serialExchangeEnabled() const { return serialExchangeEnabled_; }

    // True on the thread that runs the windows.
    static bool onWindowThread();
    // The program ends on a termination signal: every box and dialog open is closed as
    // refused, and none opens any more (questions answer no).
    void endForTermination();
    bool terminating() const { return terminating_; }

    void wait(int milliseconds) override;
    void processPendingEvents() override;

    void errorBeep() override;
    void questionBeep() override;
    void warningBox(const std::string& text) override;
    bool confirmBox(const std::string& text) override;
    bool questionBox(const std::string& text) override;

    std::filesystem::path programFolder() const override;

    void createSerialPort() override;
    void destroySerialPort() override;
    SerialPortOpening openSerialPort(const std::string& name, const std::string& device) override;

    void createTimer(StationTimer timer) override;
    void setTimerEnabled(StationTimer timer, bool enabled) override;
    void destroyTimer(StationTimer timer) override;

    station::JournalOpening openJournal(Journal journal) override;
    void closeJournal(Journal journal) override;
    bool journalOpen(Journal journal) const override;
    std::optional<station::JournalRecord> currentJournalRecord(Journal journal) override;
    station::JournalWrite appendJournalRecord(Journal journal, const station::JournalRecord& record) override;
    void setJournalFilter(Journal journal, const station::JournalFilter& filter) override;
    bool journalBusy(Journal journal) const override;
    void deleteJournalRecord(Journal journal, std::int64_t key, JournalDone done) override;
    void forEachJournalRecord(Journal journal, JournalVisit visit, JournalDone done) override;
    JournalCurves journalCurves(Journal journal, std::int64_t key) override;
    void showProtocol(const station::ProtocolPage& page) override;
    void showCurves(const station::CurvesWindow& window) override;
    // The curves window once it has been shown (tests).
    CurvesForm* curvesForm() const;
    std::optional<std::string> connectLaboratory(const std::string& connection,
                                                 const std::string& stationName) override;
    void disconnectLaboratory() override;

    // The journal tables behind the views (the window gives each its grid).
    JournalModel& journalModel(Journal journal) { return *journals_[journal == Journal::Gost10180 ? 0 : 1]; }
    LaboratoryModel& laboratoryModel(Journal journal) { return *laboratories_[journal == Journal::Gost10180 ? 0 : 1]; }
    // The operator's choice of a journal's view: the laboratory's records (true) or this
    // station's. The journal commands (protocol, delete, export, filter) act on the view
    // chosen; a record is always written into this station's journal, whose view it shows.
    void showLaboratory(Journal journal, bool shown);
    bool showingLaboratory(Journal journal) const;
    bool laboratoryConnected() const { return delivery_ != nullptr; }
    // The delivery's state while a laboratory is connected.
    std::optional<station::LaboratoryStatus> laboratoryStatus() const;
    // Reads a shown laboratory view anew when this station's records have arrived there
    // since, and tries a failed read again.
    void refreshLaboratoryViews();
    // A record left an outbox by the window's own doing: the delivery's counts follow at once.
    void recountOutbox();
    // "Отправить прежние записи…": the records of the open journals never queued for the
    // laboratory go into their outboxes once each, after the operator agrees to how many.
    void sendRecordsFromBefore();
    // Called when the laboratory is connected or disconnected, or a view's choice changes.
    void setLaboratoryObserver(std::function<void()> observer) { laboratoryObserver_ = std::move(observer); }
    // Called on the window's thread whenever the view a journal shows gains or loses the
    // record under its cursor (a write, a delete, a filter, the other source chosen).
    using JournalViewObserver = std::function<void(Journal journal, bool hasRecord)>;
    void setJournalViewObserver(JournalViewObserver observer) { journalViewObserver_ = std::move(observer); }
    // Tests: with a path set, a protocol goes straight into that PDF file instead of the
    // preview; an empty path gives the preview back.
    void setProtocolPdfForTests(const QString& path) { protocolPdfForTests_ = path; }

    void closeMainWindow() override;
    void showConfigurationDialog() override;
    void showLinearizerDialog() override;
    void showRegulatorDialog() override;
    void showAboutBox() override;
    void openHelp() override;

    std::optional<std::filesystem::path> chooseFileToSave(const FileDialogRequest& request) override;
    std::optional<std::filesystem::path> chooseFileToOpen(const FileDialogRequest& request) override;
    void printChart(const std::vector<std::string>& titleLines) override;

    // What the serial port's worker hands to the main thread: each reply frame, the taking
    // of the next request, and the news that the open port's device went away.
    void setSerialHandlers(TKVCOM::ReplyHandler onReply, TKVCOM::RequestSource takeRequest,
                           TKVCOM::LossHandler onLoss) {
        serialReply_ = std::move(onReply);
        serialRequest_ = std::move(takeRequest);
        serialLoss_ = std::move(onLoss);
    }
    // The port object while it exists.
    TKVCOM* serialPort() const { return currentSerialPort().get(); }

    // Draws the load chart into a rectangle of a painter (the printout's picture).
    void setChartPainter(ChartPainter paintChart) { paintChart_ = std::move(paintChart); }

    // Writes the chart printout page into a PDF file; false when the file cannot be written.
    bool writeChartPdf(const QString& path, const std::vector<std::string>& titleLines);

    // Tests: with a path set, the printout goes straight into that PDF file, no dialog
    // asked; an empty path gives the print dialog back.
    void setPrintToFileForTests(const QString& path) { printToFileForTests_ = path; }
    // The next file dialog answers with this path without showing itself (tests and
    // benchmarks of what follows the operator's choice).
    void answerNextFileDialog(const std::filesystem::path& path) { nextFileAnswer_ = path; }

private:
    static std::size_t slot(StationTimer timer) { return timer == StationTimer::Display ? 0 : 1; }
    // A message box or dialog opens over the modal dialog open at the time, else over the
    // main window.
    QWidget* dialogParent() const;
    // Whether a box may ask the operator now: not once the program ends, and only on the
    // window's thread (text from elsewhere goes to the error output).
    bool mayShowModal(const std::string& text);
    bool terminating_ = false;

    QElapsedTimer counter_;
    QPointer<QWidget> mainWindow_;
    station::Station* station_ = nullptr;
    QString programFolder_;
    std::array<std::unique_ptr<TKVThredTimer>, 2> timers_;
    std::array<std::function<void()>, 2> timerCallbacks_;
    QPointer<THelpForm> helpWindow_;
    ChartPainter paintChart_;
    // The printer of the printouts, kept so the operator's choice in the print dialog
    // holds for the next printout; made on the first printout.
    std::unique_ptr<QPrinter> printer_;
    QString printToFileForTests_;
    QString protocolPdfForTests_;
    QPointer<CurvesForm> curvesForm_;
    std::array<std::unique_ptr<JournalModel>, 2> journals_;
    std::array<std::unique_ptr<LaboratoryModel>, 2> laboratories_;
    std::array<bool, 2> showingLaboratory_{};
    std::function<void()> laboratoryObserver_;
    JournalViewObserver journalViewObserver_;
    void reportJournalView(std::size_t index);
    std::uint64_t deliveredSeen_ = 0;
    std::array<bool, 2> viewFailed_{};  // a shown laboratory view's read failed since
    // Destroyed before the models they answer to.
    std::unique_ptr<LaboratoryReader> laboratoryReader_;
    std::unique_ptr<LaboratoryDelivery> delivery_;
    std::optional<std::filesystem::path> nextFileAnswer_;
    std::atomic<bool> serialExchangeEnabled_{false};
    // The port is used from the display tick's thread too (opening it again once a second).
    std::shared_ptr<TKVCOM> currentSerialPort() const {
        std::lock_guard lock(serialPortMutex_);
        return serialPort_;
    }
    mutable std::mutex serialPortMutex_;
    std::shared_ptr<TKVCOM> serialPort_;
    TKVCOM::ReplyHandler serialReply_;
    TKVCOM::RequestSource serialRequest_;
    TKVCOM::LossHandler serialLoss_;
};

}  // namespace app

#include "qt_platform.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>
#include <QPrinter>
#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include "about_form.h"
#include "config_form.h"
#include "event_pump.h"
#include "lin_form.h"
#include "regulator_form.h"
#include "russian_translations.h"
#include "help_window.h"
#include "curves_form.h"
#include "protocol_printer.h"
#include "qt_path.h"
#include "station_lock.h"
#include "thread_timer.h"

namespace app {

namespace {

constexpr int kDisplayPeriodMs = 100;
constexpr int kTrainingPeriodMs = 10;

}  // namespace

namespace {

using Column = JournalModel::Column;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft;

// The grids' columns as the journals define them.
std::vector<Column> columnsOf(station::Journal journal) {
    std::vector<Column> columns;
    for (const station::JournalColumn& c : station::journalColumns(journal)) {
        columns.push_back({c.field.data(), QString::fromUtf8(c.title.data(), static_cast<qsizetype>(c.title.size())),
                           c.widthPx, c.centred ? kCentre : kLeft});
    }
    return columns;
}

}  // namespace

QtPlatform::QtPlatform() : programFolder_(QCoreApplication::applicationDirPath()) {
    counter_.start();
    journals_[0] = std::make_unique<JournalModel>(Journal::Gost10180, columnsOf(Journal::Gost10180));
    journals_[1] = std::make_unique<JournalModel>(Journal::Gost12801, columnsOf(Journal::Gost12801));
    laboratories_[0] = std::make_unique<LaboratoryModel>(Journal::Gost10180, columnsOf(Journal::Gost10180));
    laboratories_[1] = std::make_unique<LaboratoryModel>(Journal::Gost12801, columnsOf(Journal::Gost12801));
    for (std::size_t i = 0; i < journals_.size(); ++i) {
        QObject::connect(journals_[i].get(), &JournalModel::cursorMoved, [this, i] { reportJournalView(i); });
        QObject::connect(laboratories_[i].get(), &LaboratoryModel::cursorMoved, [this, i] { reportJournalView(i); });
    }
}

void QtPlatform::reportJournalView(std::size_t index) {
    if (!journalViewObserver_) return;
    const bool hasRecord = showingLaboratory_[index] ? laboratories_[index]->cursorRow().has_value()
                                                     : journals_[index]->cursorKey().has_value();
    journalViewObserver_(index == 0 ? Journal::Gost10180 : Journal::Gost12801, hasRecord);
}

QtPlatform::~QtPlatform() {
    // Workers stop before anything their callbacks reach goes away.
    for (auto& timer : timers_) {
        timer.reset();
    }
    delete helpWindow_.data();
}

station::DateTime QtPlatform::now() const {
    const QDateTime t = QDateTime::currentDateTime();
    const QDate d = t.date();
    const QTime c = t.time();
    return {d.year(), d.month(), d.day(), c.hour(), c.minute(), c.second(), c.msec()};
}

std::uint32_t QtPlatform::milliseconds() const {
    // The counter wraps at 2^32 like the system's tick count.
    return static_cast<std::uint32_t>(static_cast<quint64>(counter_.elapsed()) & 0xFFFFFFFFu);
}

void QtPlatform::setSerialExchangeEnabled(bool enabled) {
    serialExchangeEnabled_ = enabled;
    if (const auto port = currentSerialPort()) {
        port->enableHandshake(enabled);
    }
}

bool QtPlatform::onWindowThread() {
    return QCoreApplication::instance() != nullptr && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void QtPlatform::wait(int milliseconds) {
    // The station is let go for the wait, so the exchange runs on meanwhile. On the window's
    // thread the window keeps repainting between short sleeps.
    StationReleased released;
    QElapsedTimer waited;
    waited.start();
    const bool window = onWindowThread();
    if (window) runPendingEvents();
    while (waited.elapsed() < milliseconds) {
        const qint64 left = milliseconds - waited.elapsed();
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 5)));
        if (window) runPendingEvents();
    }
}

void QtPlatform::processPendingEvents() {
    // Only the window's thread has a user interface to let run; the exchange's threads
    // never run it.
    if (!onWindowThread()) return;
    StationReleased released;
    runPendingEvents();
}

void QtPlatform::errorBeep() {
    if (onWindowThread()) {
        QApplication::beep();
    } else if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
    }
}

void QtPlatform::questionBeep() { errorBeep(); }

bool QtPlatform::mayShowModal(const std::string& text) {
    if (terminating_) {
        return false;  // the program ends: nothing more waits for the operator
    }
    if (!onWindowThread()) {
        // Only the window's thread asks the operator; a message from elsewhere is logged.
        std::fprintf(stderr, "TarvikVoziz: %s\n", text.c_str());
        return false;
    }
    return true;
}

void QtPlatform::endForTermination() {
    terminating_ = true;
    // Every box and dialog still open closes as refused; what opened it goes on without
    // asking, as the platform asks nothing more from now on.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible()) {
            dialog->done(QDialog::Rejected);
        }
    }
}

QWidget* QtPlatform::dialogParent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return mainWindow_;
}

void QtPlatform::warningBox(const std::string& text) {
    if (!mayShowModal(text)) return;
    StationReleased released;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Внимание"), QString::fromStdString(text), QMessageBox::Ok,
                    dialogParent());
    showWholeTitle(box);
    box.exec();
}

bool QtPlatform::confirmBox(const std::string& text) {
    if (!mayShowModal(text)) return false;
    StationReleased released;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), QString::fromStdString(text),
                    QMessageBox::Ok | QMessageBox::Cancel, dialogParent());
    // The buttons read as the questions name them ("[ OK ] - да", "[ Отмена ] - нет").
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
    box.setDefaultButton(QMessageBox::Cancel);
    showWholeTitle(box);
    return box.exec() == QMessageBox::Ok;
}

bool QtPlatform::questionBox(const std::string& text) {
    if (!mayShowModal(text)) return false;
    StationReleased released;
    QMessageBox box(QMessageBox::Question, QStringLiteral(" Внимание: "), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, dialogParent());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::No);
    showWholeTitle(box);
    return box.exec() == QMessageBox::Yes;
}

std::filesystem::path QtPlatform::programFolder() const {
    return pathFromQString(QDir::toNativeSeparators(programFolder_));
}

void QtPlatform::createSerialPort() {
    auto port = std::make_shared<TKVCOM>(serialReply_, serialRequest_, serialLoss_);
    std::lock_guard lock(serialPortMutex_);
    serialPort_ = std::move(port);
}

void QtPlatform::destroySerialPort() {
    StationReleased released;
    serialExchangeEnabled_ = false;
    std::shared_ptr<TKVCOM> port;
    {
        std::lock_guard lock(serialPortMutex_);
        port.swap(serialPort_);
    }
    // Waits for the worker, restores the line settings, closes the port; a display tick that
    // is opening the port just now holds it until it has done so.
    port.reset();
}

station::Platform::SerialPortOpening QtPlatform::openSerialPort(const std::string& name, const std::string& device) {
    const auto port = currentSerialPort();
    if (!port) {
        return {false, "  Внимание: ошибка при попытке открыть порт связи " + name + "   "};
    }
    const bool opened = port->open(QString::fromStdString(device), QString::fromStdString(name));
    return {opened, port->statusText().toStdString()};
}

void QtPlatform::setTimerCallback(StationTimer timer, std::function<void()> callback) {
    timerCallbacks_[slot(timer)] = std::move(callback);
    if (timers_[slot(timer)]) {
        timers_[slot(timer)]->setCallback(timerCallbacks_[slot(timer)]);
    }
}

THelpForm* QtPlatform::helpWindow() const { return helpWindow_.data(); }

TKVThredTimer* QtPlatform::timer(StationTimer timer) const { return timers_[slot(timer)].get(); }

void QtPlatform::createTimer(StationTimer timer) {
    auto created = std::make_unique<TKVThredTimer>();
    created->setPeriod(timer == StationTimer::Display ? kDisplayPeriodMs : kTrainingPeriodMs);
    created->setCallback(timerCallbacks_[slot(timer)]);
    // In training mode the training tick is the exchange: it keeps the same priority.
    created->setTimeCritical(timer == StationTimer::Training);
    timers_[slot(timer)] = std::move(created);
}

void QtPlatform::setTimerEnabled(StationTimer timer, bool enabled) {
    // With the station held no callback is under way, and the worker checks `enabled` under
    // the same lock: once this returns a disabled timer runs none.
    StationAccess station;
    if (timers_[slot(timer)]) {
        timers_[slot(timer)]->setEnabled(enabled);
    }
}

void QtPlatform::destroyTimer(StationTimer timer) {
    StationReleased released;
    timers_[slot(timer)].reset();
}

station::JournalOpening QtPlatform::openJournal(Journal journal) {
    StationReleased released;
    return journalModel(journal).open(programFolder() / station::journalFile(journal));
}

void QtPlatform::closeJournal(Journal journal) {
    StationReleased released;
    journalModel(journal).close();
}

bool QtPlatform::journalOpen(Journal journal) const {
    const std::size_t i = journal == Journal::Gost10180 ? 0 : 1;
    return showingLaboratory_[i] ? laboratories_[i]->available() : journals_[i]->isOpen();
}

std::optional<station::JournalRecord> QtPlatform::currentJournalRecord(Journal journal) {
    StationReleased released;
    if (showingLaboratory(journal)) return laboratoryModel(journal).currentRecord();
    return journalModel(journal).currentRecord();
}

station::JournalWrite QtPlatform::appendJournalRecord(Journal journal, const station::JournalRecord& record) {
    // The write waits for the disk: the station is let go meanwhile.
    StationReleased released;
    // The record goes into this station's journal (and its outbox) first; its view shows it.
    showLaboratory(journal, false);
    const station::JournalWrite written = journalModel(journal).append(record);
    if (written.key && delivery_) delivery_->wake();
    return written;
}

station::Platform::JournalCurves QtPlatform::journalCurves(Journal journal, std::int64_t key) {
    StationReleased released;
    // The laboratory's record: its curves as the server has them.
    if (showingLaboratory(journal)) return laboratoryModel(journal).curves(key);
    return journalModel(journal).curves(key);
}

void QtPlatform::setJournalFilter(Journal journal, const station::JournalFilter& filter) {
    StationReleased released;
    journalModel(journal).setFilter(filter);
    laboratoryModel(journal).setFilter(filter);
}

bool QtPlatform::journalBusy(Journal journal) const {
    const std::size_t i = journal == Journal::Gost10180 ? 0 : 1;
    return showingLaboratory_[i] && laboratories_[i]->busy();
}

namespace {

// The laboratory's answers come later, from the window's event loop: each holds the station
// for the station's part.
station::Platform::JournalDone heldDone(station::Platform::JournalDone done) {
    return [done = std::move(done)](const std::optional<std::string>& failure) {
        StationAccess station;
        done(failure);
    };
}

station::Platform::JournalVisit heldVisit(station::Platform::JournalVisit visit) {
    return [visit = std::move(visit)](const station::JournalRecord& record) {
        StationAccess station;
        return visit(record);
    };
}

}  // namespace

// This station's journal answers at once (read and written with the station let go); the
// laboratory's once its server has, on this thread, in the model's context (a model that is
// gone, or a reader dropped at the close, answers nothing).
void QtPlatform::deleteJournalRecord(Journal journal, std::int64_t key, JournalDone done) {
    if (showingLaboratory(journal)) {
        laboratoryModel(journal).remove(key, heldDone(std::move(done)));
        return;
    }
    std::optional<std::string> failure;
    {
        StationReleased released;
        failure = journalModel(journal).remove(key);
        if (!failure) recountOutbox();
    }
    done(failure);
}

void QtPlatform::forEachJournalRecord(Journal journal, JournalVisit visit, JournalDone done) {
    if (showingLaboratory(journal)) {
        laboratoryModel(journal).forEach(heldVisit(std::move(visit)), heldDone(std::move(done)));
        return;
    }
    std::optional<std::string> failure;
    {
        StationReleased released;
        failure = journalModel(journal).forEach(heldVisit(std::move(visit)));
    }
    done(failure);
}

std::optional<std::string> QtPlatform::connectLaboratory(const std::string& connection,
                                                         const std::string& stationName) {
    StationReleased released;
    disconnectLaboratory();
    if (auto problem = connectionStringProblem(connection)) return problem;
    std::vector<std::pair<Journal, std::filesystem::path>> files;
    for (const Journal journal : {Journal::Gost10180, Journal::Gost12801}) {
        JournalModel& model = journalModel(journal);
        if (!model.isOpen()) continue;
        if (auto failure = model.keepOutbox()) {
            return "в журнале " + station::journalFile(journal).generic_string() +
                   " нет места для очереди отправки: " + *failure;
        }
        files.emplace_back(journal, programFolder() / station::journalFile(journal));
    }
    delivery_ = std::make_unique<LaboratoryDelivery>(LaboratorySettings{connection, stationName}, std::move(files));
    laboratoryReader_ = std::make_unique<LaboratoryReader>(connection);
    for (auto& model : laboratories_) model->setReader(laboratoryReader_.get());
    if (laboratoryObserver_) laboratoryObserver_();
    return std::nullopt;
}

void QtPlatform::recountOutbox() {
    if (!delivery_) return;
    station::LaboratoryStatus counted;
    for (const Journal journal : {Journal::Gost10180, Journal::Gost12801}) {
        if (!journalModel(journal).isOpen()) continue;  // not delivered from
        const auto counts = journalModel(journal).outboxCounts();
        if (!counts) return;  // unreadable now: the worker's own count follows
        counted.waiting += counts->waiting;
        counted.refused += counts->refused;
        if (!counts->lastRefusal.empty()) counted.refusal = station::laboratoryReasonFromStored(counts->lastRefusal);
    }
    delivery_->outboxChanged(counted.waiting, counted.refused, counted.refusal);
    if (laboratoryObserver_) laboratoryObserver_();
}

void QtPlatform::disconnectLaboratory() {
    if (!delivery_ && !laboratoryReader_) return;
    StationReleased released;
    showingLaboratory_ = {};
    for (auto& model : laboratories_) model->setReader(nullptr);
    laboratoryReader_.reset();
    delivery_.reset();
    if (laboratoryObserver_) laboratoryObserver_();
}

void QtPlatform::showLaboratory(Journal journal, bool shown) {
    const std::size_t i = journal == Journal::Gost10180 ? 0 : 1;
    shown = shown && laboratoryReader_ != nullptr;
    if (showingLaboratory_[i] == shown) return;
    showingLaboratory_[i] = shown;
    // The laboratory's records are read anew each time they are shown.
    if (shown) laboratories_[i]->refresh();
    reportJournalView(i);
    if (laboratoryObserver_) laboratoryObserver_();
}

bool QtPlatform::showingLaboratory(Journal journal) const {
    return showingLaboratory_[journal == Journal::Gost10180 ? 0 : 1];
}

void QtPlatform::refreshLaboratoryViews() {
    if (!delivery_) return;
    const std::uint64_t delivered = delivery_->delivered();
    for (std::size_t i = 0; i < laboratories_.size(); ++i) {
        LaboratoryModel& model = *laboratories_[i];
        if (!showingLaboratory_[i] || model.loading()) continue;
        if (!model.lastError().isEmpty()) {
            // A shown view whose read failed tries again on every tick, so it fills as soon
            // as the server answers, whatever pause the delivery is in.
            model.retry();
            viewFailed_[i] = true;
        } else if (delivered != deliveredSeen_) {
            model.refresh();
        }
        if (viewFailed_[i] && !model.loading() && model.lastError().isEmpty()) {
            // The view reached the server again: the delivery tries at once, not after its pause.
            viewFailed_[i] = false;
            delivery_->wake();
        }
    }
    deliveredSeen_ = delivered;
}

std::optional<station::LaboratoryStatus> QtPlatform::laboratoryStatus() const {
    if (!delivery_) return std::nullopt;
    return delivery_->status();
}

CurvesForm* QtPlatform::curvesForm() const { return curvesForm_.data(); }

void QtPlatform::showCurves(const station::CurvesWindow& window) {
    // A window beside the main one that waits for nobody: the station is let go while it
    // is drawn.
    station::CurvesWindow shown = window;
    StationReleased released;
    if (!curvesForm_) curvesForm_ = new CurvesForm(*station_, mainWindow_);
    curvesForm_->showWindow(std::move(shown));
}

void QtPlatform::showProtocol(const station::ProtocolPage& page) {
    if (terminating_) return;
    StationReleased released;
    if (!protocolPdfForTests_.isEmpty()) {
        if (!writeProtocolPdf(protocolPdfForTests_, page)) {
            errorBeep();
            warningBox(" Не удалось записать протокол в файл " + protocolPdfForTests_.toStdString() + " ! ");
        }
        return;
    }
    previewProtocol(page, QDir(programFolder_).filePath(QStringLiteral("DBCustom")), mainWindow_);
}

void QtPlatform::closeMainWindow() {
    // After the command that asked has returned: the close sequence runs from the close event.
    if (mainWindow_) {
        QMetaObject::invokeMethod(mainWindow_.data(), &QWidget::close, Qt::QueuedConnection);
    }
}

// A dialog over the station is made and ends with the station held (its model reads and
// writes it); while it waits for the operator the station is let go, and each of its
// commands holds it again.
template <typename Form>
void showStationDialog(station::Station* station, QWidget* parent, bool terminating) {
    if (station == nullptr || terminating) return;
    StationAccess held;
    Form form(*station, parent);
    StationReleased released;
    form.exec();
}

void QtPlatform::showConfigurationDialog() { showStationDialog<TConfigForm>(station_, dialogParent(), terminating_); }

void QtPlatform::showLinearizerDialog() { showStationDialog<TLinForm>(station_, dialogParent(), terminating_); }

void QtPlatform::showRegulatorDialog() { showStationDialog<TFormRegulator>(station_, dialogParent(), terminating_); }

void QtPlatform::showAboutBox() {
    if (terminating_) return;
    StationReleased released;
    TFormAbout about(mainWindow_);
    about.exec();
}

void QtPlatform::openHelp() {
    // One help window at a time: while it is open a second request only brings it forward.
    if (helpWindow_) {
        helpWindow_->raise();
        helpWindow_->activateWindow();
        return;
    }
    const QString guide = QDir(programFolder_).filePath(QStringLiteral("TarvikVerez.html"));
    helpWindow_ = new THelpForm(guide);
    helpWindow_->show();
}

namespace {

std::optional<std::filesystem::path> runFileDialog(QWidget* parent, const station::Platform::FileDialogRequest& r,
                                                   QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, QString::fromStdString(r.title),
                       qStringFromPath(r.initialFolder));
    dialog.setAcceptMode(mode);
    russianFileList(dialog);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QString filter = QString::fromStdString(r.filterDescription);
    if (!r.pattern.empty() && !filter.contains(QLatin1Char('('))) {
        filter += QStringLiteral(" (%1)").arg(QString::fromStdString(r.pattern));
    }
    if (!filter.isEmpty()) {
        dialog.setNameFilter(filter);
    }
    QString suffix = QString::fromStdString(r.defaultExtension);
    while (suffix.startsWith(QLatin1Char('.'))) {
        suffix.remove(0, 1);
    }
    if (!suffix.isEmpty()) {
        dialog.setDefaultSuffix(suffix);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return pathFromQString(dialog.selectedFiles().front());
}

}  // namespace

std::optional<std::filesystem::path> QtPlatform::chooseFileToSave(const FileDialogRequest& request) {
    if (terminating_) return std::nullopt;
    StationReleased released;
    if (nextFileAnswer_) {
        auto answer = std::move(nextFileAnswer_);
        nextFileAnswer_.reset();
        return answer;
    }
    return runFileDialog(mainWindow_, request, QFileDialog::AcceptSave);
}

std::optional<std::filesystem::path> QtPlatform::chooseFileToOpen(const FileDialogRequest& request) {
    if (terminating_) return std::nullopt;
    StationReleased released;
    if (nextFileAnswer_) {
        auto answer = std::move(nextFileAnswer_);
        nextFileAnswer_.reset();
        return answer;
    }
    return runFileDialog(mainWindow_, request, QFileDialog::AcceptOpen);
}

void QtPlatform::printChart(const std::vector<std::string>& titleLines) {
    if (terminating_) return;
    StationReleased released;
    if (!printToFileForTests_.isEmpty()) {
        if (!writeChartPdf(printToFileForTests_, titleLines)) {
            errorBeep();
            warningBox(" Не удалось записать график в файл " + printToFileForTests_.toStdString() + " ! ");
        }
        return;
    }
    const QString resultsFolder = QDir(programFolder_).filePath(QStringLiteral("DBCustom"));
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setDocName(QStringLiteral("График"));
        if (QPrinterInfo::availablePrinters().isEmpty()) {
            // No printer here: the page goes to a PDF file in the results folder.
            printer_->setOutputFileName(QDir(resultsFolder).filePath(QStringLiteral("График.pdf")));
        }
    }
    // "Print to File (PDF)" offers its file in the working folder: the results folder while
    // the preview is open, as the results-file dialogs do, not the home folder.
    const QString workingFolder = QDir::currentPath();
    QDir::setCurrent(resultsFolder);
    QPrinter& printer = *printer_;
    // The preview shows the page as it prints, in landscape; from it the operator prints or
    // saves a PDF. The printer keeps its own orientation for whatever else prints on it.
    const QPageLayout::Orientation before = printer.pageLayout().orientation();
    printer.setPageOrientation(QPageLayout::Landscape);
    bool failed = false;
    QPrintPreviewDialog preview(&printer, mainWindow_);
    preview.setWindowTitle(QStringLiteral("Печать графика"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [&](QPrinter* target) {
        failed = !paintChartPage(*target, titleLines, paintChart_) || failed;
    });
    arrangePreview(preview);
    preview.exec();
    if (failed) {
        errorBeep();
        warningBox(" Не удалось напечатать график ! ");
    }
    printer.setPageOrientation(before);
    QDir::setCurrent(workingFolder);
}

bool QtPlatform::writeChartPdf(const QString& path, const std::vector<std::string>& titleLines) {
    QPdfWriter writer(path);
    writer.setCreator(QStringLiteral("Tarvik Voziz v3.69D"));
    writer.setTitle(QStringLiteral("ПРОТОКОЛ ПРОБНОГО НАГРУЖЕНИЯ"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    return paintChartPage(writer, titleLines, paintChart_);
}

}  // namespace app

// What the platform shows the operator: sounds, boxes, the dialogs, help, the protocol
// preview, the curves window, file dialogs and the chart's printout.
#include "qt_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdio>

#include "about_form.h"
#include "config_form.h"
#include "lin_form.h"
#include "regulator_form.h"
#include "russian_translations.h"
#include "help_window.h"
#include "curves_form.h"
#include "protocol_printer.h"
#include "qt_path.h"
#include "station_lock.h"

namespace app {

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

namespace {

// A question with two answers, the second one the default: whether the first was chosen.
bool askBox(const QString& title, const std::string& text, QMessageBox::StandardButton yes, const QString& yesText,
            QMessageBox::StandardButton no, const QString& noText, QWidget* parent) {
    QMessageBox box(QMessageBox::Question, title, QString::fromStdString(text), yes | no, parent);
    box.button(yes)->setText(yesText);
    box.button(no)->setText(noText);
    box.setDefaultButton(no);
    showWholeTitle(box);
    return box.exec() == yes;
}

}  // namespace

bool QtPlatform::confirmBox(const std::string& text) {
    if (!mayShowModal(text)) return false;
    StationReleased released;
    // The buttons read as the questions name them ("[ OK ] - да", "[ Отмена ] - нет").
    return askBox(QStringLiteral("Подтверждение"), text, QMessageBox::Ok, QStringLiteral("OK"), QMessageBox::Cancel,
                  QStringLiteral("Отмена"), dialogParent());
}

bool QtPlatform::questionBox(const std::string& text) {
    if (!mayShowModal(text)) return false;
    StationReleased released;
    return askBox(QStringLiteral(" Внимание: "), text, QMessageBox::Yes, QStringLiteral("Да"), QMessageBox::No,
                  QStringLiteral("Нет"), dialogParent());
}

THelpForm* QtPlatform::helpWindow() const { return helpWindow_.data(); }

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

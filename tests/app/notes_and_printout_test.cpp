// The notes window "Tarvik Журнал" beside the real main window, and the free-loading chart
// printout written to PDF files and read back with poppler's pdftotext and pdfinfo.
#include "main_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "chart_page.h"
#include "modal_answerer.h"
#include "program_folder.h"
#include "note_form.h"
#include "poppler.h"
#include "records/results_file.h"
#include "window_test.h"

namespace {

using test_support::ModalAnswerer;
using Timer = station::Platform::StationTimer;

// Answers the file and print dialogs that open while it lives: `answer` gets the dialog.
class DialogAnswerer {
public:
    std::function<void(QFileDialog&)> fileDialog;
    std::function<void(QPrintDialog&)> printDialog;
    std::function<void(QPrintPreviewDialog&)> previewDialog;

    DialogAnswerer() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* files = qobject_cast<QFileDialog*>(modal); files != nullptr && fileDialog) {
                fileDialog(*files);
            } else if (auto* print = qobject_cast<QPrintDialog*>(modal); print != nullptr && printDialog) {
                printDialog(*print);
            } else if (auto* preview = qobject_cast<QPrintPreviewDialog*>(modal); preview != nullptr && previewDialog) {
                auto handle = std::move(previewDialog);  // once: the print dialog opens over it
                handle(*preview);
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

using test_support::pdfPageSize;
using test_support::pdfText;
using test_support::runPoppler;

class NotesAndPrintoutTest : public test_support::WindowTest {
protected:
    app::TnoteForm& notes() { return form->notesWindow(); }
    std::size_t noteCount() { return form->station().notes.lines().size(); }

    // Presses Insert the way the keyboard does: to the active window's focused control.
    void pressInsertIn(QWidget* window) {
        window->activateWindow();
        // The notes window is the main window's own: either counts as active while the
        // other has the keyboard, so wait for the keyboard itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
        QTest::keyClick(window->windowHandle(), Qt::Key_Insert);
    }

    // A results file of a free-loading run with area 450 and marking "(...)".
    QString writeResultsFile(const QString& name) {
        auto samples = std::make_unique<station::SampleBuffer>();
        const std::int32_t points[3][3] = {{100, 5000, 100}, {200, 4000, 200}, {300, 6000, 300}};
        for (int i = 0; i < 3; ++i) {
            samples->deformationUm[i] = points[i][0];
            samples->forceN[i] = points[i][1];
            samples->timeMs[i] = points[i][2];
        }
        const auto header = station::ResultsHeader::make("05.03.2024", 100, 250, 450, "(...)", 3);
        const auto bytes = station::encodeResultsFile(header, *samples, 3);
        const QString path = folder.filePath(QStringLiteral("DBCustom/") + name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    // Opens a results file through the window's "Открыть" and its file dialog.
    void openResultsFile(const QString& path) {
        DialogAnswerer answerer;
        bool asked = false;
        answerer.fileDialog = [&](QFileDialog& dialog) {
            asked = true;
            // Typed into the file name field as the operator does (selectFile leaves a
            // field that has the focus alone).
            if (auto* typed = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                typed->setText(path);
            } else {
                dialog.selectFile(path);
            }
            QMetaObject::invokeMethod(&dialog, "accept");
        };
        widget<QAbstractButton>("btLoadFromFile")->click();
        ASSERT_TRUE(asked);
        ASSERT_TRUE(panel().btPrintFile.enabled);
        ASSERT_EQ(widget<QLineEdit>("edFREEsize")->text(), QStringLiteral("450"));
    }
};

TEST_F(NotesAndPrintoutTest, TheNotesWindowStartsHiddenAndStaysAboveTheMainWindow) {
    app::TnoteForm& w = notes();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.isWindow());
    // It stays above the main window when the operator clicks there: a tool window of it.
    EXPECT_EQ(w.windowType(), Qt::Tool);
    EXPECT_EQ(w.parentWidget(), form.get());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarvik Журнал"));
    auto* memo = widget<QPlainTextEdit>(&w, "noteMemo");
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    EXPECT_EQ(widget<QAbstractButton>(&w, "btLock")->toolTip(), QStringLiteral("фиксация значений ( Insert )"));
    EXPECT_EQ(widget<QAbstractButton>(&w, "BitBtn2")->toolTip(), QStringLiteral("очистить журнал"));
}

TEST_F(NotesAndPrintoutTest, OpenJournalShowsTheWindowOnlyOnTheFreeLoadingTab) {
    auto* openJournal = widget<QAction>("menuBaseOpen");
    openJournal->trigger();
    EXPECT_TRUE(notes().isVisible());
    openJournal->trigger();
    EXPECT_FALSE(notes().isVisible());

    // The operator's own close button: the next F5 shows the window again.
    openJournal->trigger();
    notes().close();
    EXPECT_FALSE(notes().isVisible());
    openJournal->trigger();
    EXPECT_TRUE(notes().isVisible());

    // On the GOST 10180 tab F5 hides the window and never shows it.
    widget<QTabWidget>("pcMode")->setCurrentWidget(widget<QWidget>("tabGost"));
    ASSERT_TRUE(panel().tabGost.down);
    openJournal->trigger();
    EXPECT_FALSE(notes().isVisible());
    openJournal->trigger();
    EXPECT_FALSE(notes().isVisible());
}

TEST_F(NotesAndPrintoutTest, TheNotesWindowOpensBesideTheIndicatorsAndKeepsItsPlace) {
    form->resize(1012, 720);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* openJournal = widget<QAction>("menuBaseOpen");
    openJournal->trigger();
    ASSERT_TRUE(notes().isVisible());
    QTest::qWait(50);
    const QRect opened = notes().frameGeometry();
    for (const char* name : {"stFORCE", "stLEN", "stDIS", "stFMAXind", "btPlay", "btEM"}) {
        auto* w = widget<QWidget>(name);
        const QRect onScreen(w->mapToGlobal(QPoint(0, 0)), w->size());
        EXPECT_FALSE(opened.intersects(onScreen)) << name << " is covered by the notes window";
    }
    // The operator moves it; closed and opened again it comes back where it was put.
    const QPoint moved = opened.topLeft() + QPoint(-40, 30);
    notes().move(moved);
    openJournal->trigger();
    ASSERT_FALSE(notes().isVisible());
    openJournal->trigger();
    ASSERT_TRUE(notes().isVisible());
    EXPECT_EQ(notes().frameGeometry().topLeft(), moved);
}

TEST_F(NotesAndPrintoutTest, FixingValuesNumbersTheNotesAndClearingStartsAgain) {
    enterHandControl();
    auto* lock = widget<QAbstractButton>(&notes(), "btLock");
    auto* memo = widget<QPlainTextEdit>(&notes(), "noteMemo");
    const auto shownLines = [&] { return memo->toPlainText().split(QLatin1Char('\n')); };

    // Notes are taken while the window is hidden, and hiding or showing keeps them.
    for (int i = 0; i < 999; ++i) {
        lock->click();
    }
    widget<QAction>("menuBaseOpen")->trigger();
    lock->click();
    widget<QAction>("menuBaseOpen")->trigger();
    const QStringList lines = shownLines();
    ASSERT_EQ(lines.size(), 1000);
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral(" [001]  F=")));
    EXPECT_TRUE(lines.back().startsWith(QStringLiteral(" [1000]  F=")));
    // The memo shows the log's lines as they are.
    EXPECT_EQ(lines.back().toStdString(), form->station().notes.lines().back());

    widget<QAbstractButton>(&notes(), "BitBtn2")->click();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    lock->click();
    lock->click();
    const QStringList afresh = shownLines();
    ASSERT_EQ(afresh.size(), 2);
    EXPECT_TRUE(afresh[0].startsWith(QStringLiteral(" [001]  F=")));
    EXPECT_TRUE(afresh[1].startsWith(QStringLiteral(" [002]  F=")));
}

TEST_F(NotesAndPrintoutTest, InsertAddsOneNotePerPressOnlyDuringHandControl) {
    form->show();
    enterHandControl();
    widget<QAction>("menuBaseOpen")->trigger();
    ASSERT_TRUE(notes().isVisible());
    auto* memo = widget<QPlainTextEdit>(&notes(), "noteMemo");
    QWidget* windows[] = {&notes(), form.get()};

    for (QWidget* window : windows) {
        const std::size_t before = noteCount();
        pressInsertIn(window);
        EXPECT_EQ(noteCount(), before + 1) << window->windowTitle().toStdString();
    }
    EXPECT_EQ(memo->toPlainText().count(QLatin1Char('\n')), 1);  // two lines on screen

    // Returning, then another programme with the drive stopped: Insert adds nothing.
    widget<QAbstractButton>("btBack")->click();
    form->onDisplayTick();
    ASSERT_TRUE(panel().btBack.down);
    for (QWidget* window : windows) {
        pressInsertIn(window);
    }
    EXPECT_EQ(noteCount(), 2u);
    widget<QAbstractButton>("btFREEsimple")->click();
    form->onDisplayTick();
    widget<QAbstractButton>("btStop")->click();
    form->onDisplayTick();
    ASSERT_FALSE(panel().btFREEhand.down);
    ASSERT_FALSE(panel().btBack.down);
    for (QWidget* window : windows) {
        pressInsertIn(window);
    }
    EXPECT_EQ(noteCount(), 2u);
}

TEST_F(NotesAndPrintoutTest, MovingThePointerOverTheNotesWindowGivesTheArrow) {
    widget<QAction>("menuBaseOpen")->trigger();
    QWidget* text = widget<QPlainTextEdit>(&notes(), "noteMemo")->viewport();
    text->setCursor(Qt::IBeamCursor);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QPoint at(5, 5);
    QMouseEvent move(QEvent::MouseMove, at, text->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(text, &move);
    EXPECT_EQ(text->cursor().shape(), Qt::ArrowCursor);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    QApplication::restoreOverrideCursor();
}

TEST_F(NotesAndPrintoutTest, ThePrintoutOfAnOpenedFileCarriesItsHeader) {
    openResultsFile(writeResultsFile(QStringLiteral("run.kvd")));
    const QString pdf = folder.filePath(QStringLiteral("printout.pdf"));
    form->platform().setPrintToFileForTests(pdf);
    widget<QAbstractButton>("btPrintFile")->click();
    ASSERT_TRUE(QFile::exists(pdf));

    const QString text = pdfText(pdf);
    const QString rule(78, QLatin1Char('_'));
    const QString expected[] = {
        QStringLiteral("ПРОТОКОЛ ПРОБНОГО НАГРУЖЕНИЯ №______ от 05.03.2024"),
        rule,
        QStringLiteral("Образец: Площадь...450 мм.кв Маркировка...(...)"),
    };
    qsizetype from = 0;
    for (const QString& line : expected) {
        const qsizetype at = text.indexOf(line, from);
        EXPECT_GE(at, 0) << "missing or out of order: " << line.toStdString() << "\nin: " << text.toStdString();
        from = std::max<qsizetype>(from, at);
    }
    const QSizeF page = pdfPageSize(pdf);
    EXPECT_GT(page.width(), page.height()) << "landscape";

    // The title is set in a bold face 8 points high (a word's box is about the font's size).
    EXPECT_TRUE(runPoppler(QStringLiteral("pdffonts"), {pdf}).contains(QStringLiteral("Bold")));
    const QString boxes = runPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpressionMatch word =
        QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">ПРОТОКОЛ<"))
            .match(boxes);
    ASSERT_TRUE(word.hasMatch()) << boxes.toStdString();
    const double height = word.captured(2).toDouble() - word.captured(1).toDouble();
    EXPECT_GT(height, 9.0);
    EXPECT_LT(height, 15.0);

    // The page as a picture at 100 %: the chart fills the printable width.
    ASSERT_FALSE(runPoppler(QStringLiteral("pdftoppm"),
                            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                             QStringLiteral("-singlefile"), pdf, folder.filePath(QStringLiteral("page"))})
                     .contains(QStringLiteral("Error")));
    const QImage picture(folder.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(picture.isNull());
    // The bottom axis and the grid are the longest lines below the title.
    int axis = 0;
    for (int y = picture.height() / 4; y < picture.height(); ++y) {
        int run = 0;
        for (int x = 0; x < picture.width(); ++x) {
            run = qGray(picture.pixel(x, y)) < 230 ? run + 1 : 0;
            axis = std::max(axis, run);
        }
    }
    EXPECT_GT(axis, picture.width() * 85 / 100) << "the chart's axis spans " << axis << " of " << picture.width() << " points";
}

TEST_F(NotesAndPrintoutTest, TheFileDialogsOverwriteQuestionSpeaksRussian) {
    modals.expect(QStringLiteral("уже существует"));
    const QString existing = writeResultsFile(QStringLiteral("run.kvd"));
    openResultsFile(existing);
    panel().btSaveToFile.enabled = true;
    form->applyPanel();
    DialogAnswerer answerer;
    answerer.fileDialog = [&](QFileDialog& dialog) {
        answerer.fileDialog = nullptr;
        if (auto* typed = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) typed->setText(existing);
        QMetaObject::invokeMethod(&dialog, "accept");
    };
    const std::size_t before = modals.texts.size();
    widget<QAbstractButton>("btSaveToFile")->click();
    ASSERT_GT(modals.texts.size(), before) << "no overwrite question";
    EXPECT_TRUE(modals.texts[before].contains(QStringLiteral("уже существует"))) << modals.texts[before].toStdString();
}

TEST_F(NotesAndPrintoutTest, APrintoutThatCannotBeWrittenIsReported) {
    modals.expect(QStringLiteral("Не удалось записать график"));
    openResultsFile(writeResultsFile(QStringLiteral("run.kvd")));
    const std::size_t messagesBefore = modals.texts.size();
    form->platform().setPrintToFileForTests(folder.filePath(QStringLiteral("no-such-folder/printout.pdf")));
    widget<QAbstractButton>("btPrintFile")->click();
    ASSERT_EQ(modals.texts.size(), messagesBefore + 1);
    EXPECT_TRUE(modals.texts.back().contains(QStringLiteral("printout.pdf")));
}

TEST_F(NotesAndPrintoutTest, ThePrintDialogWritesThePageToAPdfFileOfTheOperatorsChoice) {
    openResultsFile(writeResultsFile(QStringLiteral("run.kvd")));
    const QString pdf = folder.filePath(QStringLiteral("chosen.pdf"));
    DialogAnswerer answerer;
    bool asked = false;
    answerer.printDialog = [&](QPrintDialog& dialog) {
        asked = true;
        // The operator picks "Print to File (PDF)" and types the file's name.
        auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
        auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
        if (printers == nullptr || fileName == nullptr) {
            ADD_FAILURE() << "the print dialog has no printer list or file name";
            dialog.reject();
            return;
        }
        const int toFile = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
        EXPECT_GE(toFile, 0);
        printers->setCurrentIndex(toFile);
        // The file offered is in the results folder, in the dialog's own Russian.
        EXPECT_TRUE(fileName->text().contains(QStringLiteral("/DBCustom/График"))) << fileName->text().toStdString();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Печать"));
        fileName->setText(pdf);
        QMetaObject::invokeMethod(&dialog, "accept");
    };
    // "Печать" opens the print preview; its print button opens the print dialog.
    bool previewed = false;
    answerer.previewDialog = [&](QPrintPreviewDialog& preview) {
        previewed = true;
        for (QAction* action : preview.findChildren<QAction*>()) {
            if (action->text().contains(QStringLiteral("Печать"))) {
                // Later, from the event loop: the print dialog it opens is answered by this
                // same timer, which does not fire again while its handler runs.
                QTimer::singleShot(0, action, &QAction::trigger);
                return;
            }
        }
        ADD_FAILURE() << "the preview has no print button";
        preview.reject();
    };
    widget<QAbstractButton>("btPrintFile")->click();
    ASSERT_TRUE(previewed);
    ASSERT_TRUE(asked);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Площадь...450 мм.кв")));
    const QSizeF page = pdfPageSize(pdf);
    EXPECT_GT(page.width(), page.height()) << "landscape";
}

TEST_F(NotesAndPrintoutTest, ThePageIsLandscapeAndTheDeviceKeepsItsOrientation) {
    const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
    QPdfWriter writer(pdf);
    writer.setPageOrientation(QPageLayout::Portrait);
    QRect chartArea;
    QRect page;
    ASSERT_TRUE(app::paintChartPage(writer, {"first", "second"}, [&](QPainter& painter, const QRect& area) {
        chartArea = area;
        page = painter.viewport();
    }));
    EXPECT_EQ(writer.pageLayout().orientation(), QPageLayout::Portrait);
    // The chart takes the page below the two title lines.
    EXPECT_GT(page.width(), page.height());
    EXPECT_GT(chartArea.top(), 0);
    EXPECT_LT(chartArea.top(), page.height() / 10);
    EXPECT_EQ(chartArea.width(), page.width());
    const QSizeF size = pdfPageSize(pdf);
    EXPECT_GT(size.width(), size.height());
}

}  // namespace

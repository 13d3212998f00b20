// The "ГОСТ 12801" tab in the real window: a kind chosen and accepted through the widgets,
// one specimen run in training mode with its row shown, and a calculated series saved to
// the real journal file and printed as a PDF protocol read back as text.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <functional>
#include <variant>
#include <string>

#include <gtest/gtest.h>

#include "curves_form.h"
#include "journal_model.h"
#include "main_form.h"
#include "qt_platform.h"
#include "poppler.h"
#include "procedures/gost12801_setup.h"
#include "window_test.h"

namespace {

namespace fs = std::filesystem;
using station::Journal;
using test_support::pdfLayoutText;

// Fixture over WindowTest that drives the GOST 12801 tab through its widgets. form, panel() and
// folder are not declared here, so they come from the base.
class Gost12801Window : public test_support::WindowTest {
protected:
    // Making this page current is what selects the test program. The assertion checks that the
    // station followed, so every step after it acts on the GOST 12801 procedure rather than on the
    // program selected before.
    void showTab() {
        auto* tabs = widget<QTabWidget>("pcMode");
        tabs->setCurrentWidget(widget<QWidget>("tabG12801"));
        ASSERT_EQ(form->station().state.run.testProgram, station::TestProgram::Gost12801);
    }
    // Chooses an item of a list as the operator does.
    void choose(const char* list, int index) {
        auto* combo = widget<QComboBox>(list);
        // A too large index fails here, with the list's object name in the message.
        ASSERT_LT(index, combo->count()) << list;
        combo->setCurrentIndex(index);
        // setCurrentIndex alone does not emit QComboBox::activated, which Qt sends only for a
        // user's choice. It is emitted by hand so the handler an operator's choice reaches runs
        // too.
        emit combo->activated(index);
    }
    // Returns a kind's position in gost12801Kinds(), the order these tests take the combo to
    // follow. Returns -1 when no kind has the letter.
    int kindIndex(char letter) {
        const auto& kinds = station::gost12801Kinds();
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            if (kinds[i].letter == letter) return static_cast<int>(i);
        }
        return -1;
    }
    // The text the label displays in the window, as opposed to the panel model's text for the same
    // control.
    QString shown(const char* label) { return widget<QLabel>(label)->text(); }
};

TEST_F(Gost12801Window, AKindAcceptedThroughTheWidgetsAndOneSpecimenRunInTraining) {
    // Training mode is switched on through the menu action, as the operator does it. After this,
    // onTrainingTick advances the model one step.
    widget<QAction>("mnModelMode")->trigger();
    // The model answers until it has reported the press at home: before that a return may
    // be under way, and "Принять" waits for it.
    for (int i = 0; i < 15; ++i) form->onTrainingTick();
    showTab();
    auto* kinds = widget<QComboBox>("cbType12801");
    // Five kinds offered, none chosen yet: the tab starts with an empty choice that the operator
    // must make.
    ASSERT_EQ(kinds->count(), 5);
    EXPECT_EQ(kinds->currentIndex(), -1);

    // Kind 'i' offers two sizes with 160х40х40 мм current, shows the form "призма" and enables
    // edPointLen. Kind 's' below refills the size list with three, gives cbSampleT three entries
    // and disables edPointLen. Each choice therefore rebuilds the dependent lists.
    choose("cbType12801", kindIndex('i'));
    EXPECT_EQ(widget<QComboBox>("cb12801SampleSize")->count(), 2);
    EXPECT_EQ(widget<QComboBox>("cb12801SampleSize")->currentText(), QStringLiteral("160х40х40 мм"));
    EXPECT_EQ(shown("stSampleForm"), QStringLiteral("призма"));
    EXPECT_TRUE(widget<QLineEdit>("edPointLen")->isEnabled());

    choose("cbType12801", kindIndex('s'));
    EXPECT_EQ(widget<QComboBox>("cb12801SampleSize")->count(), 3);
    EXPECT_EQ(widget<QComboBox>("cbSampleT")->count(), 3);
    EXPECT_FALSE(widget<QLineEdit>("edPointLen")->isEnabled());
    // "Принять" starts the run and locks the settings group, so the kind cannot change during the
    // series. The two labels then show the figures for kind 's'.
    widget<QAbstractButton>("btG12801new")->click();
    ASSERT_TRUE(form->station().state.run.testRunning);
    EXPECT_FALSE(widget<QWidget>("gbG12801set")->isEnabled());
    EXPECT_EQ(shown("stSQR12801"), QStringLiteral("20"));
    EXPECT_EQ(shown("stD12801"), QStringLiteral("50.5"));

    // The click must reach the station: its panel model records btPlay as down.
    widget<QAbstractButton>("btPlay")->click();
    ASSERT_TRUE(panel().btPlay.down);
    // Ten training ticks to a display tick, until the specimen's row is filled.
    bool recorded = false;
    // Up to 1500 display ticks of ten training ticks each. The loop stops as soon as specimenIndex
    // reaches 1, which is when the first specimen's row has been filled.
    for (int tick = 0; tick < 1500 && !recorded; ++tick) {
        for (int i = 0; i < 10; ++i) form->onTrainingTick();
        form->onDisplayTick();
        recorded = form->station().state.procedure.specimenIndex == 1;
    }
    ASSERT_TRUE(recorded);
    // The window's label and the panel model must agree. The first row must hold a nonzero force
    // and deformation while the second row still reads "0".
    EXPECT_EQ(shown("stFmax1").toStdString(), panel().stFmax1.text);
    EXPECT_NE(shown("stFmax1"), QStringLiteral("0"));
    EXPECT_NE(shown("stDmax1"), QStringLiteral("0"));
    EXPECT_EQ(shown("stA1").toStdString(), panel().stA1.text);
    EXPECT_EQ(shown("stFmax2"), QStringLiteral("0"));
    // Once the first row is filled, the panel holds btBack down.
    EXPECT_TRUE(panel().btBack.down);
}

TEST_F(Gost12801Window, ATrainingSetOfThreeIsWrittenWithItsCurvesShownAgainAndPrinted) {
    widget<QAction>("mnModelMode")->trigger();
    // The same fifteen model steps as in the first test, for the reason given there, before
    // "Принять" is pressed.
    for (int i = 0; i < 15; ++i) form->onTrainingTick();
    showTab();
    choose("cbType12801", kindIndex('s'));
    widget<QAbstractButton>("btG12801new")->click();
    ASSERT_TRUE(form->station().state.run.testRunning);
    // Runs up to `count` display ticks of ten training ticks each and stops early once done()
    // holds. It returns done(), so running out of ticks shows as a failed assertion.
    const auto ticks = [&](int count, const std::function<bool()>& done) {
        for (int tick = 0; tick < count && !done(); ++tick) {
            for (int i = 0; i < 10; ++i) form->onTrainingTick();
            form->onDisplayTick();
        }
        return done();
    };
    // For each specimen k: press btPlay and wait up to 1500 ticks for specimenIndex to reach k.
    // Then wait up to 600 ticks for stZeroState to turn Lime before the next press. SCOPED_TRACE
    // tags any failure with k.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        widget<QAbstractButton>("btPlay")->click();
        ASSERT_TRUE(ticks(1500, [&] { return form->station().state.procedure.specimenIndex == k; }));
        ASSERT_TRUE(ticks(600, [&] { return panel().stZeroState.colour == station::Colour::Lime; }));
    }
    // Calculating after the third specimen must enable btSave12801. The save then writes the set
    // together with its three curves.
    widget<QAbstractButton>("btCalc12801")->click();
    ASSERT_TRUE(widget<QAbstractButton>("btSave12801")->isEnabled());
    widget<QAbstractButton>("btSave12801")->click();

    // Read back from the journal file point for point.
    app::JournalModel& journal = form->platform().journalModel(Journal::Gost12801);
    // The cursor stands on the record the save just wrote, so its key selects that record's
    // curves.
    const auto key = journal.cursorKey();
    ASSERT_TRUE(key);
    // curves() returns a variant. holds_alternative fails the test when the read produced the
    // other alternative instead of the vector of curves.
    const auto read = journal.curves(*key);
    ASSERT_TRUE(std::holds_alternative<std::vector<station::SpecimenCurve>>(read));
    const auto& curves = std::get<std::vector<station::SpecimenCurve>>(read);
    ASSERT_EQ(curves.size(), 3u);
    const auto& recorded = form->station().state.gost12801.specimenCurves;
    std::vector<int> sizes;
    // Specimens are numbered from 1. Each stored curve must have more than 20 points and equal the
    // station's recorded points exactly, so nothing is dropped or changed between the station and
    // the file.
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(curves[k].specimen, static_cast<int>(k) + 1);
        EXPECT_GT(curves[k].points.size(), 20u);
        EXPECT_EQ(curves[k].points, recorded[k]);
        sizes.push_back(static_cast<int>(curves[k].points.size()));
    }

    // Shown in the curves window, force against deformation, all three overlaid.
    widget<QAbstractButton>("btCurves12801")->click();
    app::CurvesForm* window = form->platform().curvesForm();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // drawnPoints must equal the per-curve sizes collected above: every stored point of all three
    // curves is drawn.
    EXPECT_EQ(window->drawnPoints(), sizes);
    EXPECT_EQ(window->model().frame.bottom.title, "Деформация, мм");
    const auto* list = window->findChild<QListWidget*>(QStringLiteral("lbCurvesSpecimens"));
    ASSERT_NE(list, nullptr);
    // Item 1 of the list is checked against specimen №1. Its line must begin with the Fmax the tab
    // shows in stFmax1.
    EXPECT_TRUE(list->item(1)->text().startsWith(QStringLiteral("№1: F = ") + shown("stFmax1")));
    window->close();

    // Printed: the protocol and a second sheet with one chart per specimen.
    const QString pdf = folder.filePath(QStringLiteral("protocol12801-curves.pdf"));
    // The print is sent to a file in the test folder. pdfinfo must report exactly two pages, and
    // each specimen's caption must occur exactly once in the layout text.
    form->platform().setProtocolPdfForTests(pdf);
    widget<QAbstractButton>("btPrint12801")->click();
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_TRUE(test_support::runPoppler(QStringLiteral("pdfinfo"), {pdf})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))));
    const QString text = pdfLayoutText(pdf);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(text.count(QStringLiteral("Образец №%1").arg(k)), 1) << k;
    EXPECT_TRUE(text.contains(QStringLiteral("Деформация, мм")));
}

TEST_F(Gost12801Window, AClickIntoAMixtureOrAddressFieldSelectsItsText) {
    showTab();
    // The form is shown so that the mouse click below lands on a visible widget.
    form->show();
    for (const char* name : {"ed12801MixType", "ed12801MixMark", "ed12801Seria"}) {
        SCOPED_TRACE(name);
        auto* edit = widget<QLineEdit>(name);
        edit->setText(QStringLiteral("Тип Б"));
        edit->deselect();
        // The click falls near the left edge at mid-height. processEvents lets queued handling run
        // before the check, and the whole text must then be selected rather than a caret placed.
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(4, edit->height() / 2));
        QCoreApplication::processEvents();
        EXPECT_EQ(edit->selectedText(), QStringLiteral("Тип Б"));
    }
}

// One kind's three specimen rows, as the panel would show them after the press, and three lines
// its protocol must print.
struct SavedKind {
    char letter;
    const char* rows[3][3];  // Fmax, Dmax, result of each specimen as shown
    const char* expected[3];  // lines the protocol prints
};

TEST_F(Gost12801Window, ACalculatedSeriesIsSavedToTheJournalFileAndPrinted) {
    // Kind 'i' has three identical rows. Kind 'c' has rows differing in deformation and result:
    // its expected 30.00 is the mean of 40.00, 30.00 and 20.00.
    const SavedKind kinds[] = {
        {'i',
         {{"  2.000", " 1.50", " 4.69"}, {"  2.000", " 1.50", " 4.69"}, {"  2.000", " 1.50", " 4.69"}},
         {"Предел прочности на растяжение при изгибе Rизг, МПа= 4.69",
          "Предельная относительная деформация e = 0.0360", "Модуль деформации E, МПа = 130"}},
        {'c',
         {{" 20.000", " 4.00", "40.00"}, {" 20.000", " 3.00", "30.00"}, {" 20.000", " 2.00", "20.00"}},
         {"Работа затраченная на разрушение Аc, Дж= 30.00", "образец 1 20.000", "образец 3 20.000"}},
    };
    // One PDF path serves both kinds. It is removed before each print, so its existence afterwards
    // proves that this print wrote it.
    const fs::path pdf = fs::path(folder.path().toStdString()) / "protocol12801.pdf";
    const QString pdfName = QString::fromStdString(pdf.string());
    form->platform().setProtocolPdfForTests(pdfName);
    showTab();
    // The journal must have opened at start-up, or the saves below would have nowhere to go.
    ASSERT_TRUE(form->platform().journalOpen(Journal::Gost12801));
    std::size_t written = 0;
    for (const SavedKind& k : kinds) {
        SCOPED_TRACE(std::string(1, k.letter));
        choose("cbType12801", kindIndex(k.letter));
        widget<QAbstractButton>("btG12801new")->click();
        ASSERT_TRUE(form->station().state.run.testRunning);
        station::Panel& p = panel();
        // Pointers to the nine cells, row by row, so the rows are written straight into the panel
        // model without running the press.
        station::Control* columns[3][3] = {{&p.stFmax1, &p.stDmax1, &p.stA1},
                                           {&p.stFmax2, &p.stDmax2, &p.stA2},
                                           {&p.stFmax3, &p.stDmax3, &p.stA3}};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) columns[r][c]->text = k.rows[r][c];
        }
        p.btCalc12801.enabled = true;  // as after the third specimen
        // A display tick carries the changed panel into the widgets, so the click below reaches an
        // enabled button.
        form->onDisplayTick();
        widget<QAbstractButton>("btCalc12801")->click();
        // The result label must be visible and show the same text as the panel model.
        EXPECT_FALSE(widget<QLabel>("st12801Rez")->isHidden());
        EXPECT_EQ(widget<QLabel>("st12801Rez")->text().toStdString(), panel().st12801Rez.text);
        ASSERT_TRUE(widget<QAbstractButton>("btSave12801")->isEnabled());
        widget<QAbstractButton>("btSave12801")->click();
        widget<QAbstractButton>("btSave12801")->click();  // disabled now: no second record
        ++written;
        // Counts every record in the journal. It must equal the number of saves so far, one per
        // kind, which shows that the second click added nothing.
        std::size_t records = 0;
        form->platform().journalModel(Journal::Gost12801).forEach([&](const station::JournalRecord&) {
            ++records;
            return true;
        });
        EXPECT_EQ(records, written);

        fs::remove(pdf);
        widget<QAbstractButton>("btPrint12801")->click();
        ASSERT_TRUE(fs::exists(pdf));
        const QString text = pdfLayoutText(pdfName);
        for (const char* line : k.expected) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
        }
        // Clears the series so the next kind starts again from its choice and "Принять".
        widget<QAbstractButton>("btG12801clear")->click();
    }
}

}  // namespace

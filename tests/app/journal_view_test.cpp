// The journal views in the window on real journal files: their columns, the GOST 12801
// filter typed and pasted into its edits, delete, the cursor after a write, the context
// menu, the protocols as PDF files read back, the CSV export, a journal of 100 000 records.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <QRegularExpression>
#include <QTimer>
#include <memory>

#include <gtest/gtest.h>

#include "journal_database.h"
#include "journal_files.h"
#include "modal_answerer.h"
#include "poppler.h"
#include "program_folder.h"
#include "procedures/gost10180_series.h"
#include "protocol_printer.h"
#include "records/journal_writes.h"

namespace {

namespace fs = std::filesystem;
using station::Journal;
using namespace test_support;

class JournalViewTest : public testing::Test {
protected:
    // Each test starts from a fresh temporary program folder, so journal files written by one test
    // never reach another. The answerer is told to expect kMissingLineBox before any window
    // exists.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(prepareProgramFolder(folder));
        modals.expect(test_support::kMissingLineBox);
        root = fs::path(folder.path().toStdString());
    }
    // Tests write these files with fillJournal before start(), so the window reads the records
    // when it opens them.
    fs::path journalPath(Journal journal) const { return root / station::journalFile(journal); }
    // This may be called again after form.reset() to reopen the window on files written since.
    // Clearing the recorded box texts leaves each test counting only the boxes its own steps
    // raise.
    void start() {
        form = startWindowWithTimersHeld(folder);
        modals.texts.clear();
    }
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
    // returning void. A missing widget is reported by its object name, and null comes back.
    template <typename T>
    T* widget(const char* name) {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // These accessors go through form, so they are only usable after start().
    station::Station& station() { return form->station(); }
    app::JournalModel& model(Journal journal) { return form->platform().journalModel(journal); }

    // Replaces an edit's text as the operator does: select all, then type (or delete).
    void retype(const char* name, const QString& text) {
        auto* edit = widget<QLineEdit>(name);
        // Selecting everything first lets the first typed character, or the Backspace below,
        // replace the old text instead of adding to it.
        edit->selectAll();
        // An empty target is reached with one Backspace on the selection, because typing nothing
        // would leave the old text in place.
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Backspace);
            return;
        }
        // Each character goes as its own KeyPress with key code 0 and the character as its text.
        // Cyrillic letters, quotes and blanks then arrive as typed text, even those without a Qt
        // key of their own. No key release is sent.
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
    }
    // The series addresses (GOST 12801) the view shows, in order.
    std::vector<std::string> shownAddresses() {
        std::vector<std::string> out;
        const app::JournalModel& m = model(Journal::Gost12801);
        // Column 3 is the "Адрес" column (see the header check in the first test). The model is
        // read directly, so rows the view has not painted count too.
        for (int row = 0; row < m.rowCount(); ++row) out.push_back(m.index(row, 3).data().toString().toStdString());
        return out;
    }
    std::string currentAddress() {
        // The address is taken from the record's "SerNum" field. "(none)" stands for the case
        // where the platform reports no current record, so a test can compare it like any other
        // address.
        const auto record = form->platform().currentJournalRecord(Journal::Gost12801);
        return record ? station::textOf((*record)["SerNum"]) : "(none)";
    }

    // Members are destroyed in reverse order. form goes first, so the window closes before the
    // temporary folder is removed, and the answerer outlives the window.
    ModalAnswerer modals;
    QTemporaryDir folder;
    fs::path root;
    std::unique_ptr<app::TMainForm> form;
};

TEST_F(JournalViewTest, TheGridsShowTheirColumnsReadOnly) {
    start();
    // Each grid has its object name and its columns as (header text, width in pixels) pairs, in
    // column order.
    struct Grid {
        const char* name;
        std::vector<std::pair<QString, int>> columns;
    };
    const Grid grids[] = {
        {"dbg10180",
         {{"Дата", 78}, {"Время", 70}, {"Тип испытания", 118}, {"Серия", 128}, {"Марка бетона", 87}}},
        {"dbg12801", {{"Дата", 69}, {"Дата отбора", 77}, {"Вид испытания", 197}, {"Адрес", 96}, {"Т, грд.", 45}}},
    };
    for (const Grid& g : grids) {
        auto* grid = widget<QTableView>(g.name);
        ASSERT_EQ(grid->model()->columnCount(), static_cast<int>(g.columns.size()));
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), g.columns[static_cast<std::size_t>(c)].first);
            if (c + 1 < grid->model()->columnCount()) {  // the last column takes what is left
                EXPECT_EQ(grid->columnWidth(c), g.columns[static_cast<std::size_t>(c)].second) << g.name << " " << c;
            }
        }
        // The grids are read-only and select whole rows, the same for both journals.
        EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    }
    // The records are written after the first window has opened. They only appear after
    // form.reset() and start() below reopen the files.
    fillJournal(journalPath(Journal::Gost12801), Journal::Gost12801, 1,
                [](int) { return asphaltSet("12.03.2026", "п.15", "01.03.2026"); });
    // A record from before both journals wrote "09:05:03" keeps its "9:05:03", shown padded.
    fillJournal(journalPath(Journal::Gost10180), Journal::Gost10180, 1, [](int) { return concreteSeries("С-1"); });
    form.reset();
    start();
    // Column 1 of the GOST 10180 grid is "Время".
    EXPECT_EQ(widget<QTableView>("dbg10180")->model()->index(0, 1).data().toString(), QStringLiteral("09:05:03"));
    const QAbstractItemModel* m = widget<QTableView>("dbg12801")->model();
    // Only the horizontal bits are compared, so any vertical alignment the model adds does not
    // matter. Here the date column is left-aligned and the sampling-date column is centred.
    EXPECT_EQ(m->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(m->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    // The model itself reports cells as not editable, on top of the view's NoEditTriggers.
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(JournalViewTest, TheFilterMatchesEveryCharacterLiterallyAsTheOperatorTypesOrPastesIt) {
    // Each record is asphaltSet(date, test kind, sampling date, address). The addresses A to M
    // name the records in the expected lists below.
    const std::vector<station::JournalRecord> records = {
        asphaltSet("12.03.2026", "п.15 Изгиб", "01.03.2026", "A"),
        asphaltSet("12.04.2026", "п.13 Сжатие", "O'Brien", "B"),
        asphaltSet("12.03.2026", "п.15 Изгиб", "02.03.2026", "C"),
        asphaltSet("13.03.2026", "100% влаги", "05.03", "D"),
        asphaltSet("13.03.2026", "1005 проба", "05.03", "E"),
        asphaltSet("13.03.2026", "a_b", " 05.03", "F"),
        asphaltSet("13.03.2026", "axb", "05.03", "G"),
        asphaltSet("14.03.2026", "*звезда", "", "H"),
        asphaltSet("14.03.2026", "?вопрос", "", "I"),
        asphaltSet("14.03.2026", "[скобка]", "", "J"),
        asphaltSet("14.03.2026", "Изгиб", "", "K"),
        asphaltSet("14.03.2026", "изгиб", "", "L"),
        asphaltSet("15.03.2026", "x' OR '1'='1", "", "M"),
    };
    fillJournal(journalPath(Journal::Gost12801), Journal::Gost12801, static_cast<int>(records.size()),
                [&](int i) { return records[static_cast<std::size_t>(i)]; });
    start();
    // Index 1 of pcMode is the page holding the GOST 12801 grid and its three filter edits.
    widget<QTabWidget>("pcMode")->setCurrentIndex(1);

    // date, type and sampling go into edDate, edType and edSeria. shown lists the addresses
    // expected, in journal order.
    struct Case {
        const char* date;
        const char* type;
        const char* sampling;
        std::vector<std::string> shown;
    };
    // Each filter is a prefix matched character for character. "12" keeps A, B and C, whose dates
    // start with 12. "100%" keeps D but not E ("1005 проба"), and "a_b" keeps F but not G ("axb");
    // if % or _ acted as wildcards, E and G would match too. "1%" matches no date. A blank
    // sampling keeps only F, whose sampling date is " 05.03".
    const Case cases[] = {
        {"", "", "", {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M"}},
        {"12", "", "", {"A", "B", "C"}},
        {"", "п.15", "", {"A", "C"}},
        {"", "", "O'", {"B"}},                    // an apostrophe is a character
        {"", "100%", "", {"D"}},                  // so are % and _
        {"", "a_b", "", {"F"}},
        {"", "*", "", {"H"}},                     // and * ? [
        {"", "?", "", {"I"}},
        {"", "[", "", {"J"}},
        {"", "И", "", {"K"}},                     // Cyrillic capitals and small letters differ
        {"", "и", "", {"L"}},
        {"", "", " ", {"F"}},                     // a single blank is a prefix like any other
        {"12", "п.15", "01", {"A"}},              // the three edits together
        {"", "x' OR '1'='1", "", {"M"}},          // a quoted condition is only text
        {"", "' OR 1=1 --", "", {}},
        {"1%", "", "", {}},
    };
    // All three edits are retyped in every case, so no filter text carries over from the case
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " | " + c.type + " | " + c.sampling);
        retype("edDate", QString::fromUtf8(c.date));
        retype("edType", QString::fromUtf8(c.type));
        retype("edSeria", QString::fromUtf8(c.sampling));
        EXPECT_EQ(shownAddresses(), c.shown);
    }
    EXPECT_TRUE(modals.texts.empty()) << "no engine error for any text: " << modals.texts.front().toStdString();

    // A paste with the mouse's menu filters as typing does.
    retype("edDate", {});
    retype("edType", {});
    retype("edSeria", {});
    QGuiApplication::clipboard()->setText(QStringLiteral("O'Br"));
    // QLineEdit::paste() inserts the whole clipboard text in one edit. This differs from retype,
    // which delivers one key per character.
    widget<QLineEdit>("edSeria")->paste();
    EXPECT_EQ(shownAddresses(), std::vector<std::string>{"B"});
    // The cursor lands on B, the only record left in view.
    EXPECT_EQ(currentAddress(), "B");

    // The filter stays in force: a new record that does not match is written but not shown.
    retype("edSeria", {});
    // Only "п.15" filters now, so A and C are shown.
    retype("edType", QStringLiteral("п.15"));
    // This record's test kind does not start with "п.15", so it must be written but stay out of
    // view.
    station::Gost12801Series hidden;
    hidden.testKind = "п.13 Сжатие";
    hidden.seriesAddress = "N";
    // The panel flag of the save button is switched on before each write, and again before the
    // second write.
    station().panel.btSave12801.enabled = true;
    ASSERT_TRUE(station::writeGost12801Record(station(), hidden));
    EXPECT_EQ(shownAddresses(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(currentAddress(), "C") << "the cursor stays where it was";
    station::Gost12801Series matching = hidden;
    matching.testKind = "п.15 Изгиб";
    matching.seriesAddress = "O";
    station().panel.btSave12801.enabled = true;
    ASSERT_TRUE(station::writeGost12801Record(station(), matching));
    // O matches the filter and appears after C, in journal order.
    EXPECT_EQ(shownAddresses(), (std::vector<std::string>{"A", "C", "O"}));
    EXPECT_EQ(currentAddress(), "O") << "the cursor goes onto the new record";
    // The grid's current row follows the model's cursor: O is in row 2 of A, C, O.
    EXPECT_EQ(widget<QTableView>("dbg12801")->currentIndex().row(), 2);

    // BitBtn1 clears the filter. All 13 filled records and the two written ones show again, and
    // the cursor stays on O.
    widget<QAbstractButton>("BitBtn1")->click();
    EXPECT_EQ(widget<QLineEdit>("edType")->text(), QString());
    EXPECT_EQ(shownAddresses().size(), records.size() + 2);
    EXPECT_EQ(currentAddress(), "O");
}

TEST_F(JournalViewTest, DeleteTakesTheHighlightedRecordOrNothingAtAll) {
    // Only this fragment is registered with the answerer; the full box text is compared below.
    modals.expect(QStringLiteral("Данные будут утеряны"));
    // A to D alternate between the kinds п.15 and п.13, so the filter "п.13" leaves B and D.
    fillJournal(journalPath(Journal::Gost12801), Journal::Gost12801, 4, [](int i) {
        const char* kinds[] = {"п.15", "п.13", "п.15", "п.13"};
        return asphaltSet("12.03.2026", kinds[i], "", std::string(1, static_cast<char>('A' + i)));
    });
    fillJournal(journalPath(Journal::Gost10180), Journal::Gost10180, 2,
                [](int i) { return concreteSeries("С-" + std::to_string(i + 1)); });
    start();
    widget<QTabWidget>("pcMode")->setCurrentIndex(1);
    retype("edType", QStringLiteral("п.13"));
    ASSERT_EQ(shownAddresses(), (std::vector<std::string>{"B", "D"}));
    // The operator highlights B.
    auto* grid = widget<QTableView>("dbg12801");
    // ClearAndSelect with Rows moves the current index as a click on row 0 would, highlighting B.
    grid->selectionModel()->setCurrentIndex(grid->model()->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(currentAddress(), "B");
    // BitBtn2 deletes the highlighted record after a single confirmation box.
    widget<QAbstractButton>("BitBtn2")->click();
    ASSERT_EQ(modals.texts.size(), 1u);
    EXPECT_EQ(modals.texts[0], QStringLiteral(" Внимание! Данные будут утеряны! \n\r Вы согласны ? \n\r\t[ OK ]       - да "
                                              "\n\r\t[ Отмена ] - нет"));
    // With B gone, the cursor moves to the record after it in the view, D.
    EXPECT_EQ(shownAddresses(), std::vector<std::string>{"D"});
    EXPECT_EQ(currentAddress(), "D") << "the next record";
    // Clearing the filter shows that only B was deleted: A, C and D remain.
    widget<QAbstractButton>("BitBtn1")->click();
    EXPECT_EQ(shownAddresses(), (std::vector<std::string>{"A", "C", "D"}));

    // Cancel keeps it.
    modals.answerYes = false;
    widget<QAbstractButton>("BitBtn2")->click();
    EXPECT_EQ(shownAddresses().size(), 3u);
    modals.answerYes = true;

    // An empty view: nothing is asked, nothing goes.
    retype("edType", QStringLiteral("нет такого"));
    modals.texts.clear();
    widget<QAbstractButton>("BitBtn2")->click();
    EXPECT_TRUE(modals.texts.empty());
    retype("edType", {});
    EXPECT_EQ(shownAddresses().size(), 3u);

    // In training mode and during a run: refused without a box.
    widget<QAction>("mnModelMode")->trigger();
    widget<QAbstractButton>("BitBtn2")->click();
    widget<QAction>("mnDBdelete")->trigger();
    widget<QAction>("mnNormalMode")->trigger();
    station().state.run.testRunning = true;
    widget<QAbstractButton>("BitBtn2")->click();
    widget<QAction>("mnDBdelete")->trigger();
    station().state.run.testRunning = false;
    EXPECT_TRUE(modals.texts.empty());
    EXPECT_EQ(shownAddresses().size(), 3u);
    EXPECT_EQ(model(Journal::Gost10180).rowCount(), 2);

    // From the GOST 10180 grid's menu: the last record goes, the cursor to the one before.
    widget<QAction>("mnDBdelete")->trigger();
    EXPECT_EQ(model(Journal::Gost10180).rowCount(), 1);
    EXPECT_EQ(station::textOf((*form->platform().currentJournalRecord(Journal::Gost10180))["Series"]), "С-1");
}

TEST_F(JournalViewTest, TheGridMenuPopsUpOnlyWhileItIsEnabled) {
    start();
    widget<QTabWidget>("pcMode")->setCurrentIndex(0);
    // The window is shown so that a context menu can pop up and mapToGlobal gives real screen
    // positions.
    form->show();
    auto* grid = widget<QTableView>("dbg10180");
    bool poppedUp = false;
    // The single-shot timer is armed before the event is sent, so it can fire while a popup is
    // open, even from inside a nested event loop. It records whether the active popup is the one
    // named "mnDB" and closes it. qWait(200) lets the timer run whether or not anything popped up.
    const auto rightClick = [&] {
        poppedUp = false;
        QTimer::singleShot(100, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                poppedUp = popup->objectName() == QLatin1String("mnDB");
                popup->close();
            }
        });
        // The same point (20, 40) is given in viewport and in global coordinates, as a real right
        // click would deliver them.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 40), grid->mapToGlobal(QPoint(20, 40)));
        QApplication::sendEvent(grid->viewport(), &event);
        QTest::qWait(200);
    };
    rightClick();
    EXPECT_TRUE(poppedUp);
    // A GOST 10180 series being set up and run switches the menu off.
    station().panel.mnDB.enabled = false;
    // applyPanel pushes the changed panel flag to the window before the second right click.
    form->applyPanel();
    rightClick();
    EXPECT_FALSE(poppedUp);
}

// A series accepted and run on the GOST 10180 tab, calculated and written through its
// buttons: the record in the journal file, and its protocol read back from the PDF.
TEST_F(JournalViewTest, ASeriesWrittenFromTheTabPrintsItsProtocol) {
    // setProtocolPdfForTests below sends the protocol into this file, so the page can be read back
    // with Poppler's tools.
    const fs::path pdf = root / "series.pdf";
    const QString pdfName = QString::fromStdString(pdf.string());
    start();
    form->platform().setProtocolPdfForTests(pdfName);
    station::Station& s = station();
    // The write further down needs the GOST 10180 journal open in the window.
    ASSERT_TRUE(form->platform().journalOpen(Journal::Gost10180));
    widget<QTabWidget>("pcMode")->setCurrentWidget(widget<QWidget>("tabGost"));
    auto* count = widget<QComboBox>("cbGOSTnum");
    count->setCurrentIndex(0);  // 2 specimens
    // A programmatic setCurrentIndex does not emit activated, which Qt only emits for user
    // choices. It is emitted by hand so the window takes the specimen count as if the operator
    // picked it.
    emit count->activated(0);
    widget<QAbstractButton>("btGOSTnew")->click();
    ASSERT_TRUE(s.state.run.testRunning);

    // Two specimens end as the step sees them: 25 s under load, then the force gone.
    for (std::int32_t maxCode : {20000, 22000}) {
        // btPlay held down with btBack up, a zero force reading and 25 seconds of test time make
        // each call to gost10180Step end one specimen at the given maximum force code.
        s.panel.btPlay.down = true;
        s.panel.btBack.down = false;
        s.state.measure.forceMaxCode = maxCode;
        station::writeI16(s.state.measure.measurement, station::meas::kForce, 0);
        s.state.run.testSeconds = 25;
        station::gost10180Step(s);
    }
    form->applyPanel();
    const auto& g = s.state.gost10180;
    // Two steps have ended two specimens.
    ASSERT_EQ(g.specimenIndex, 2);
    widget<QAbstractButton>("btGOSTcalculate")->click();
    ASSERT_TRUE(widget<QAbstractButton>("btGOSTWrite")->isEnabled());
    widget<QAbstractButton>("btGOSTWrite")->click();
    // Writing disables the write button, which is what keeps a series from being written twice.
    EXPECT_FALSE(widget<QAbstractButton>("btGOSTWrite")->isEnabled());

    // The journal file is opened again on its own, apart from the window, to prove the record
    // reached the disk.
    auto opened = app::JournalDatabase::open(journalPath(Journal::Gost10180), Journal::Gost10180);
    ASSERT_TRUE(opened.database) << opened.opening.reason;
    EXPECT_EQ(opened.database->count({}), std::optional<std::int64_t>(1));

    widget<QAbstractButton>("btGOSTprotocol")->click();
    ASSERT_TRUE(fs::exists(pdf));
    const QString text = pdfLayoutText(pdfName);
    EXPECT_TRUE(text.contains(QStringLiteral("Серия : С1-1-1 из 2 образцов"))) << text.toStdString();
    for (int n = 1; n <= 2; ++n) {
        // The expected lines take the forces and strengths the calculation stored in g, formatted
        // with one decimal place, so the check holds whatever values the calculation produced.
        const QString line = QStringLiteral("#%1 %2 %3")
                                 .arg(n)
                                 .arg(g.specimenFmax[n - 1], 0, 'f', 1)
                                 .arg(g.specimenStrength[n - 1], 0, 'f', 1);
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Rср. = %1 Н/мм.кв.").arg(g.seriesStrength, 0, 'f', 1)))
        << text.toStdString();
}

TEST_F(JournalViewTest, ProtocolPagesPrintTheRecordUnderTheCursor) {
    const fs::path pdf = root / "protocol.pdf";
    const QString pdfName = QString::fromStdString(pdf.string());
    // count is the number of specimens in the series, and secondRejected marks specimen 2 as
    // rejected ("BRAK2").
    struct Concrete {
        int count;
        bool secondRejected;
    };
    const Concrete series[] = {{2, true}, {3, false}, {4, false}, {6, true}};
    // Specimen n of a series has F = 300 + n and R = 30 + n/10 while n ≤ count, and zeros beyond.
    // For the first series (2 specimens, second rejected) that gives F1 = 301, R1 = 30.1, F2 =
    // 302, R2 = 30.2 and BRAK2 = 1, printed as "#2 302.0 30.2 брак".
    fillJournal(journalPath(Journal::Gost10180), Journal::Gost10180, 4, [&](int i) {
        station::JournalRecord r = concreteSeries("С-" + std::to_string(i + 1));
        r["NumSample"] = std::int64_t{series[i].count};
        r["BetonType"] = std::string("Тяжелый");
        for (int n = 1; n <= 6; ++n) {
            r["F" + std::to_string(n)] = n <= series[i].count ? 300.0 + n : 0.0;
            r["R" + std::to_string(n)] = n <= series[i].count ? 30.0 + n / 10.0 : 0.0;
            r["BRAK" + std::to_string(n)] = std::int64_t{n == 2 && series[i].secondRejected ? 1 : 0};
        }
        // 30.15 has no exact binary double, so its one-decimal form may come out as 30.1 or 30.2.
        // The check further down accepts either.
        r["RS"] = 30.15;
        return r;
    });
    start();
    form->platform().setProtocolPdfForTests(pdfName);
    // The organisation name from the settings is expected on the GOST 10180 protocol as
    // "Организация ЦЗЛ Дорстрой".
    station().settings.name = "ЦЗЛ Дорстрой";
    auto* grid = widget<QTableView>("dbg10180");
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE("series of " + std::to_string(series[row].count));
        grid->selectionModel()->setCurrentIndex(grid->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The old file is removed, so the existence check proves that this click wrote the PDF.
        fs::remove(pdf);
        widget<QAbstractButton>("btGOSTprotocol")->click();
        ASSERT_TRUE(fs::exists(pdf));
        const QString text = pdfLayoutText(pdfName);
        EXPECT_TRUE(text.contains(QStringLiteral("Протокол проведения испытания по ГОСТ 10180 от 07.03.2026")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Организация ЦЗЛ Дорстрой")));
        EXPECT_TRUE(text.contains(QStringLiteral("Серия : С-%1 из %2 образцов").arg(row + 1).arg(series[row].count)))
            << text.toStdString();
        // A line is printed only for the specimens the series has. For the series of 3, "#4 304.0
        // 30.4" must be absent.
        for (int n = 1; n <= 6; ++n) {
            const QString line = QStringLiteral("#%1 %2 %3").arg(n).arg(300.0 + n, 0, 'f', 1).arg(30.0 + n / 10.0, 0, 'f', 1);
            EXPECT_EQ(text.contains(line), n <= series[row].count) << line.toStdString();
        }
        EXPECT_EQ(text.contains(QStringLiteral("#2 302.0 30.2 брак")), series[row].secondRejected);
        // The word "брак" appears exactly once when specimen 2 is rejected, and not at all
        // otherwise.
        EXPECT_EQ(text.count(QStringLiteral("брак")), series[row].secondRejected ? 1 : 0);
        EXPECT_TRUE(text.contains(QStringLiteral("Rср. = 30.1 Н/мм.кв.")) ||
                    text.contains(QStringLiteral("Rср. = 30.2 Н/мм.кв.")));
        EXPECT_TRUE(text.contains(QStringLiteral("Испытание провел (а)")));
    }
    // 595.3 × 841.9 points is 210 × 297 mm at 72 points per 25.4 mm.
    const QSizeF page = pdfPageSize(pdfName);
    EXPECT_NEAR(page.width(), 595.3, 1.0) << "A4 portrait";
    EXPECT_NEAR(page.height(), 841.9, 1.0);
    EXPECT_TRUE(runPoppler(QStringLiteral("pdffonts"), {pdfName}).contains(QStringLiteral("Liberation")))
        << "Arial, or its metric twin";
}

// No protocol file is set for this test, so the protocol button opens the print preview instead.
TEST_F(JournalViewTest, TheProtocolOpensInThePrintPreview) {
    fillJournal(journalPath(Journal::Gost10180), Journal::Gost10180, 1, [](int) { return concreteSeries("С-1"); });
    start();
    QString title;
    // -1 stays if no preview was ever caught, so the page-count check fails instead of passing by
    // chance.
    int pages = -1;
    // The preview is modal and blocks the click until it closes. A timer started beforehand polls
    // every 20 ms from inside its event loop, reads the title and page count, and rejects the
    // dialog.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            title = preview->windowTitle();
            if (auto* pagesWidget = preview->findChild<QPrintPreviewWidget*>()) pages = pagesWidget->pageCount();
            preview->reject();
        }
    });
    closer.start();
    widget<QAbstractButton>("btGOSTprotocol")->click();
    EXPECT_EQ(title, QStringLiteral("Протокол испытания"));
    EXPECT_EQ(pages, 1);
}

TEST_F(JournalViewTest, TheGost12801ProtocolPrintsTheResultOfItsKind) {
    const fs::path pdf = root / "protocol12801.pdf";
    const QString pdfName = QString::fromStdString(pdf.string());
    // These are the result lines for test kind codes 0 to 4, in that order.
    const char* titles[] = {"Предел прочности при сжатии Rсж, МПа= 3.2",
                            "Предел прочности на растяжение при расколе Rр, МПа= 3.2",
                            "Предел прочности на растяжение при изгибе Rизг, МПа= 3.2",
                            "Работа затраченная на разрушение Аc, Дж= 17.5",
                            "Работа затраченная на разрушение Аm, Дж= 17.5"};
    // Records 0 to 4 carry kind codes 0 to 4. Record 5 carries code 9 and record 6 an empty value,
    // so neither of them matches any of the five titles.
    fillJournal(journalPath(Journal::Gost12801), Journal::Gost12801, 7, [](int i) {
        station::JournalRecord r = asphaltSet("12.03.2026", "вид " + std::to_string(i), "01.03.2026", "км 5");
        // The record's own UserName differs from the settings name set below. The protocol is
        // expected to print the name stored in the record.
        r["UserName"] = std::string("Лаборатория при записи");
        r["TestTypeNum"] = i < 5 ? station::FieldValue(std::int64_t{i})
                                 : i == 5 ? station::FieldValue(std::int64_t{9}) : station::FieldValue();
        r["Rcalc"] = std::string("3.2");
        r["As"] = std::string("17.5");
        r["Edef"] = std::string("0.0051");
        r["Emod"] = std::string("940");
        r["F1"] = std::string("1.25");
        return r;
    });
    start();
    form->platform().setProtocolPdfForTests(pdfName);
    station().settings.name = "Лаборатория сегодня";
    auto* grid = widget<QTableView>("dbg12801");
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE("record " + std::to_string(row));
        grid->selectionModel()->setCurrentIndex(grid->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        fs::remove(pdf);
        widget<QAbstractButton>("btPrint12801")->click();
        ASSERT_TRUE(fs::exists(pdf));
        const QString text = pdfLayoutText(pdfName);
        EXPECT_TRUE(text.contains(QStringLiteral("Протокол проведения испытания от 12.03.2026"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("организация Лаборатория при записи")));
        EXPECT_TRUE(text.contains(QStringLiteral("вид испытания вид %1").arg(row)));
        EXPECT_TRUE(text.contains(QStringLiteral("образец 1 1.25")));
        // Exactly one result title is printed for each kind from 0 to 4, and none for records 5
        // and 6.
        for (int kind = 0; kind < 5; ++kind) {
            EXPECT_EQ(text.contains(QString::fromUtf8(titles[kind])), kind == row) << titles[kind];
        }
        // Only kind 2 adds the deformation and the modulus lines.
        EXPECT_EQ(text.contains(QStringLiteral("Предельная относительная деформация e = 0.0051")), row == 2);
        EXPECT_EQ(text.contains(QStringLiteral("Модуль деформации E, МПа = 940")), row == 2);
        EXPECT_FALSE(text.contains(QStringLiteral("Vornel")));
    }
    // The GOST 12801 protocol is expected in the monospaced Liberation font, unlike the GOST 10180
    // one.
    EXPECT_TRUE(runPoppler(QStringLiteral("pdffonts"), {pdfName}).contains(QStringLiteral("LiberationMono")));
}

// The words on every text of a PDF page with their boxes, in points (pdftotext -bbox).
struct PdfWord {
    // box is in PDF points, with y growing down the page as pdftotext reports it.
    QString text;
    QRectF box;
};
std::vector<PdfWord> pdfWords(const QString& pdf) {
    // "-" sends pdftotext's output to stdout, which runPoppler returns as text.
    const QString html = runPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Each word element gives xMin, yMin, xMax and yMax, then the word. The pattern is compiled
    // once for all calls. The text is taken as written in the output, with no entity decoding, and
    // elements in any other form are skipped.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // (xMin, yMin) is the top-left corner and (xMax, yMax) the bottom-right one, so QRectF
        // gets a positive width and height.
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        out.push_back({m.captured(5), QRectF(topLeft, bottomRight)});
    }
    return out;
}

// Every field the set-ups accept, at its longest, prints on both pages without running
// into another text or past the paper's edge: the PDF read back word by word.
TEST_F(JournalViewTest, TheLongestTextsTheSetUpsAcceptPrintReadably) {
    // The address, user, machine, serial number and mix fields are filled with repeated wide
    // letters, so that any text of full length shows up if it overflows.
    const QString address = QString(30, QChar(u'Щ'));
    fillJournal(journalPath(Journal::Gost12801), Journal::Gost12801, 1, [&](int) {
        station::JournalRecord r = asphaltSet("12.03.2026", "п.18 сдвигоустойчивость-сжатие", "01.03.2026",
                                              address.toStdString());
        r["UserName"] = QString(40, QChar(u'Ш')).toStdString();
        r["MachineName"] = QString(32, QChar(u'М')).toStdString();
        r["MachineSerNum"] = std::string(16, '9');
        r["TypeMix"] = QString(20, QChar(u'Ж')).toStdString();
        r["MarkMix"] = QString(20, QChar(u'Ж')).toStdString();
        // Kind code 3 prints the fracture-work line with the As value.
        r["TestTypeNum"] = std::int64_t{3};
        r["As"] = std::string("17.5");
        return r;
    });
    // Six specimens, all rejected, give the GOST 10180 protocol its fullest table.
    fillJournal(journalPath(Journal::Gost10180), Journal::Gost10180, 1, [](int) {
        station::JournalRecord r = concreteSeries(QString(16, QChar(u'Ш')).toStdString());
        r["BetonMark"] = QString(16, QChar(u'Ш')).toStdString();
        r["NumSample"] = std::int64_t{6};
        r["DateMake"] = std::string("01.02.2026");
        for (int i = 1; i <= 6; ++i) {
            r["F" + std::to_string(i)] = 2345.6;
            r["R" + std::to_string(i)] = 33.2;
            r["BRAK" + std::to_string(i)] = std::int64_t{1};
        }
        return r;
    });
    start();
    // The settings are filled at full length too, in case the protocol prints them instead of the
    // record's fields.
    station().settings.name = QString(40, QChar(u'Ш')).toStdString();
    station().settings.machine = QString(32, QChar(u'М')).toStdString();
    station().settings.serNum = std::string(16, '9');
    const fs::path pdf = root / "longest.pdf";
    const QString pdfName = QString::fromStdString(pdf.string());
    form->platform().setProtocolPdfForTests(pdfName);
    for (const char* button : {"btPrint12801", "btGOSTprotocol"}) {
        SCOPED_TRACE(button);
        fs::remove(pdf);
        widget<QAbstractButton>(button)->click();
        ASSERT_TRUE(fs::exists(pdf));
        const QSizeF page = pdfPageSize(pdfName);
        const std::vector<PdfWord> words = pdfWords(pdfName);
        // More than 40 words shows that pdftotext read the page, so the overlap checks below do
        // not pass on an empty list.
        ASSERT_GT(words.size(), 40u);
        for (std::size_t i = 0; i < words.size(); ++i) {
            // Inside the right margin; the page's own lines of underscores to write on reach
            // a little into it, as they always have.
            const bool rule = words[i].text.count(QLatin1Char('_')) == words[i].text.size();
            // The right margin is 10 mm, or 10 / 25.4 × 72 ≈ 28.35 points; one point of slack lets
            // a word end up to about 567.9 on a 595.3-point page. Rules only have to stay on the
            // paper.
            EXPECT_LE(words[i].box.right(), page.width() - (rule ? 0 : 10 / 25.4 * 72 - 1)) << words[i].text.toStdString();
            EXPECT_LE(words[i].box.bottom(), page.height()) << words[i].text.toStdString();
            for (std::size_t j = i + 1; j < words.size(); ++j) {
                // Boxes of neighbouring words may touch, never overlap.
                const QRectF both = words[i].box.adjusted(0.5, 0.5, -0.5, -0.5) & words[j].box.adjusted(0.5, 0.5, -0.5, -0.5);
                EXPECT_TRUE(both.isEmpty()) << "\"" << words[i].text.toStdString() << "\" runs into \""
                                            << words[j].text.toStdString() << "\"";
            }
        }
        const QString text = pdfLayoutText(pdfName);
        // The GOST 12801 page must show the address and the serial number whole, and the GOST
        // 10180 page the series name whole plus the rejection mark.
        if (QLatin1String(button) == QLatin1String("btPrint12801")) {
            EXPECT_TRUE(text.contains(QStringLiteral("проба ") + address + QStringLiteral(" от 01.03.2026")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("зав. № 9999999999999999"))) << text.toStdString();
        } else {
            EXPECT_TRUE(text.contains(QStringLiteral("Серия : ") + QString(16, QChar(u'Ш')) + QStringLiteral(" из 6")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("брак"))) << text.toStdString();
        }
    }
}

// "Протокол" has nothing to print on an empty journal, or on one filtered down to nothing:
// it is disabled, and comes back with a record.
TEST_F(JournalViewTest, ProtocolIsDisabledWhileTheJournalShowsNoRecord) {
    start();
    // With both journals empty at start, both protocol buttons and the mnDBprptocol action are
    // disabled.
    EXPECT_FALSE(widget<QAbstractButton>("btGOSTprotocol")->isEnabled());
    EXPECT_FALSE(widget<QAction>("mnDBprptocol")->isEnabled());
    EXPECT_FALSE(widget<QAbstractButton>("btPrint12801")->isEnabled());

    // One record written through the station into the GOST 12801 journal. applyPanel then brings
    // the window up to date with the panel.
    station().panel.btSave12801.enabled = true;
    station::Gost12801Series series;
    series.testKind = "п.15 Изгиб";
    series.seriesAddress = "км 5";
    ASSERT_TRUE(station::writeGost12801Record(station(), series));
    form->applyPanel();
    EXPECT_TRUE(widget<QAbstractButton>("btPrint12801")->isEnabled());
    widget<QTabWidget>("pcMode")->setCurrentIndex(1);
    // No date in the journal starts with "99", so the view becomes empty.
    retype("edDate", QStringLiteral("99"));
    QTest::qWait(20);  // the window shows the panel after the filter's command
    EXPECT_FALSE(widget<QAbstractButton>("btPrint12801")->isEnabled());
    retype("edDate", {});
    QTest::qWait(20);
    EXPECT_TRUE(widget<QAbstractButton>("btPrint12801")->isEnabled());
    EXPECT_FALSE(widget<QAbstractButton>("btGOSTprotocol")->isEnabled()) << "the other journal is still empty";
}

// The print dialog of a protocol's preview offers a PDF file in the results folder,
// named after the journal, the record and its date: one protocol never replaces another;
// printed to it, the page is in that file.
TEST_F(JournalViewTest, ThePrintDialogOffersThePdfInTheResultsFolderUnderTheRecordsName) {
    // Two records with different dates; the protocol is printed for the second, the one under the
    // cursor after opening.
    fillJournal(journalPath(Journal::Gost12801), Journal::Gost12801, 2,
                [](int i) { return asphaltSet(i == 0 ? "12.03.2026" : "13.03.2026", "п.15", "", "км 5"); });
    start();
    QString offered;
    bool previewed = false;
    QTimer answerer;
    answerer.setInterval(20);
    // One timer answers both dialogs. It has to be started before the click, because the preview's
    // modal loop blocks until both dialogs have closed.
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
            // "printers" and "filename" are the object names of those children in Qt's own print
            // dialog. When either is missing, nothing is picked and the dialog is still accepted.
            auto* printers = print->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* fileName = print->findChild<QLineEdit*>(QStringLiteral("filename"));
            if (printers != nullptr && fileName != nullptr) {
                printers->setCurrentIndex(printers->findText(QStringLiteral("PDF"), Qt::MatchContains));
                offered = fileName->text();
            }
            QMetaObject::invokeMethod(print, "accept");  // the file as offered
        } else if (auto* preview = qobject_cast<QPrintPreviewDialog*>(modal)) {
            // The first preview triggers its print action, and any later preview is rejected, so
            // the click returns.
            if (previewed) {
                preview->reject();
                return;
            }
            previewed = true;
            if (QAction* action = app::previewPrintAction(*preview)) {
                // Triggering with a zero-delay single shot lets the action run after this slot
                // returns, rather than opening the print dialog inside the timer's callback.
                QTimer::singleShot(0, action, &QAction::trigger);
            }
        }
    });
    answerer.start();
    widget<QAbstractButton>("btPrint12801")->click();
    ASSERT_TRUE(previewed);
    // The expected file sits in the DBCustom folder of the program folder. Its name joins the
    // journal, the record number (2, the second record) and the record's date.
    const QString expected = QDir(QString::fromStdString(root.string()))
                                 .filePath(QStringLiteral("DBCustom/Протокол ГОСТ 12801 №2 от 13.03.2026.pdf"));
    // cleanPath makes the comparison ignore doubled and mixed separators.
    EXPECT_EQ(QDir::cleanPath(offered), QDir::cleanPath(expected));
    ASSERT_TRUE(QFile::exists(expected)) << "the page went into the file offered";
    EXPECT_TRUE(pdfLayoutText(expected).contains(QStringLiteral("Протокол проведения испытания от 13.03.2026")));
}

TEST_F(JournalViewTest, TheExportOfAFilteredJournalReadsBackAsWritten) {
    fillJournal(journalPath(Journal::Gost12801), Journal::Gost12801, 3, [](int i) {
        // Record 1 is "п.13 Сжатие". Records 0 and 2 hold a semicolon and double quotes, which the
        // CSV must quote.
        station::JournalRecord r = asphaltSet("12.03.2026", i == 1 ? "п.13 Сжатие" : "п.15; \"Изгиб\"", "01.03.2026",
                                              "адрес " + std::to_string(i));
        r["TestTypeNum"] = std::int64_t{i};
        return r;
    });
    start();
    // The filter "п.15" leaves records 0 and 2, which carry the numbers 1 and 3 in the export.
    retype("edType", QStringLiteral("п.15"));
    const fs::path csv = root / "журнал.csv";
    // The next file dialog is answered with this Cyrillic file name, so nothing waits for the
    // operator.
    form->platform().answerNextFileDialog(csv);
    widget<QAbstractButton>("btExport12801")->click();
    EXPECT_TRUE(modals.texts.empty());
    const std::string text = fileBytes(csv);
    const std::string header =
        "\xEF\xBB\xBF№;Организация;Машина испытательная;Зав. №;Дата;Время;Вид испытания;Код вида испытания;";
    // rfind(header, 0) only looks at position 0, so this checks that the file starts with the
    // header, its leading bytes included.
    EXPECT_EQ(text.rfind(header, 0), 0u) << text;
    // The fields are separated by semicolons. The kind п.15; "Изгиб" is written as "п.15;
    // ""Изгиб""", wrapped in quotes with the inner quotes doubled. The first column keeps the
    // journal's numbers 1 and 3 rather than counting rows again, and the kind codes are 0 and 2.
    EXPECT_NE(text.find("\r\n1;;;;12.03.2026;;\"п.15; \"\"Изгиб\"\"\";0;"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n3;;;;12.03.2026;;\"п.15; \"\"Изгиб\"\"\";2;"), std::string::npos) << text;
    EXPECT_EQ(text.find("п.13"), std::string::npos) << "the filter holds for the export";
    // Three line feeds: one after the header and one after each exported record.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << "header and two records";
}

TEST_F(JournalViewTest, AJournalOfAHundredThousandRecordsOpensOnItsLastRecordReadingOnlyWhatItShows) {
    // Every other record from the 12th; one in a thousand sampled on a day of its own.
    fillJournal(journalPath(Journal::Gost12801), Journal::Gost12801, 100000, [](int i) {
        // Odd i is dated 12.03 and even i 13.03. i = 7, 1007, …, 99007 are sampled "редко", and
        // record i has the address "№ i+1".
        return asphaltSet(i % 2 ? "12.03.2026" : "13.03.2026", "п.15 Изгиб", i % 1000 == 7 ? "редко" : "01.03.2026",
                          "№ " + std::to_string(i + 1));
    });
    start();
    widget<QTabWidget>("pcMode")->setCurrentIndex(1);
    form->show();
    // The short wait lets the shown window lay out and paint its visible rows.
    QTest::qWait(50);
    EXPECT_EQ(model(Journal::Gost12801).rowCount(), 100000);
    EXPECT_EQ(model(Journal::Gost12801).cursorRow(), 99999);
    EXPECT_EQ(currentAddress(), "№ 100000");
    // pagesRead counts the pages the model has read from the file. Opening on the last row of 100
    // 000 may read at most two.
    EXPECT_LE(model(Journal::Gost12801).pagesRead(), 2) << "only the pages of the rows in sight";
    EXPECT_EQ(widget<QTableView>("dbg12801")->currentIndex().row(), 99999);

    // Any row, read on its own, is the record of that place.
    const QAbstractItemModel& m = model(Journal::Gost12801);
    // Row 50000 is i = 50000, whose address is "№ 50001".
    EXPECT_EQ(m.index(50000, 3).data().toString(), QStringLiteral("№ 50001"));
    EXPECT_EQ(m.index(0, 3).data().toString(), QStringLiteral("№ 1"));

    // Date "12" keeps the odd i: 50 000 rows, with row k holding i = 2k + 1. Row 25000 is i =
    // 50001, address "№ 50002"; row 49999 is i = 99999, address "№ 100000".
    retype("edDate", QStringLiteral("12"));
    QTest::qWait(50);
    EXPECT_EQ(model(Journal::Gost12801).rowCount(), 50000);
    EXPECT_EQ(currentAddress(), "№ 100000") << "the last record still matches: the cursor stays on it";
    EXPECT_LE(model(Journal::Gost12801).pagesRead(), 2);
    EXPECT_EQ(m.index(49999, 3).data().toString(), QStringLiteral("№ 100000"));
    EXPECT_EQ(m.index(25000, 3).data().toString(), QStringLiteral("№ 50002"));

    // A filter few records match: the hundred of them in key order, the cursor on the last.
    retype("edDate", {});
    // "ред" is a prefix of "редко", so only the hundred records with i % 1000 == 7 remain. Row 50
    // is i = 50007, address "№ 50008"; the last row, 99, is i = 99007, address "№ 99008".
    retype("edSeria", QStringLiteral("ред"));
    ASSERT_EQ(model(Journal::Gost12801).rowCount(), 100);
    EXPECT_EQ(currentAddress(), "№ 99008");
    EXPECT_EQ(m.index(0, 3).data().toString(), QStringLiteral("№ 8"));
    EXPECT_EQ(m.index(50, 3).data().toString(), QStringLiteral("№ 50008"));
    EXPECT_EQ(m.index(99, 3).data().toString(), QStringLiteral("№ 99008"));
    EXPECT_EQ(widget<QTableView>("dbg12801")->currentIndex().row(), 99);
}

}  // namespace

// The window with a laboratory server named in its settings file: the delivery's state in
// the status bar, the choice between this station's journal and the laboratory's, the
// filter, the protocol and the delete on a laboratory record; and settings it cannot use.
#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QListWidget>
#include <QRegularExpression>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <functional>
#include <iostream>
#include <thread>

#include <gtest/gtest.h>

#include "curves_form.h"
#include "journal_database.h"
#include "journal_files.h"
#include "laboratory_lists.h"
#include "laboratory_delivery_worker.h"
#include "modal_answerer.h"
#include "pg_session.h"
#include "poppler.h"
#include "laboratory_fixture.h"
#include "postgres_server.h"
#include "program_folder.h"
#include "records/curves_window.h"
#include "records/laboratory_delivery.h"

namespace {

using namespace std::chrono_literals;
using station::Journal;
using namespace test_support;

class LaboratoryWindowTest : public LaboratoryServerFixture {
protected:
    void SetUp() override {
        LaboratoryServerFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
    }
    // `beforeStart` runs on the prepared program folder before the window opens it.
    void start(const std::string& laboratory, const std::function<void()>& beforeStart = {}) {
        const QByteArray config = "LINK_PORT=COM1\r\nCOM1_DEVICE=/dev/no-such-press-line\r\n[LABORATORY]\r\n" +
                                  QByteArray::fromStdString(laboratory);
        ASSERT_TRUE(prepareProgramFolder(folder, config));
        if (beforeStart) beforeStart();
        modals.expect(test_support::kMissingLineBox);
        form = startWindowWithTimersHeld(folder);
    }
    template <typename T>
    T* widget(const char* name) {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTemporaryDir folder;
    ModalAnswerer modals;
    std::unique_ptr<app::TMainForm> form;
};

TEST_F(LaboratoryWindowTest, TheLaboratorysRecordsAreDeliveredShownFilteredPrintedAndDeletedByTheServersRules) {
    modals.expect(QStringLiteral("Данные будут утеряны"));
    modals.expect(QStringLiteral("Ошибка удаления записи"));
    // A record of the other station, already on the server.
    {
        std::atomic<bool> stop{false};
        app::PgSession session(stop);
        ASSERT_FALSE(session.connect(server()->connectionString("press_b"), 5s));
        const auto record = asphaltSet("11.12.2026", "п.15 Изгиб", "01.12.2026", "км 9");
        ASSERT_TRUE(session
                        .exec(app::laboratoryInsertStatement(Journal::Gost12801, 1),
                              app::laboratoryInsertValues(station::newRecordUid(), "Пресс Б", record), 5s)
                        .ok);
    }
    start("CONNECTION=" + server()->connectionString("press_a") + "\r\nSTATION=Пресс А\r\n");
    for (const QString& text : modals.texts) {
        EXPECT_FALSE(text.contains(QStringLiteral("Лаборатор"))) << text.toStdString();
    }
    auto* status = widget<QLabel>("stBarLaboratory");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isVisibleTo(form.get()));
    EXPECT_TRUE(waitUntil([&] { return status->text().contains(QStringLiteral("на связи")); }))
        << status->text().toStdString();
    auto* laboratory = widget<QRadioButton>("dbg12801Laboratory");
    ASSERT_TRUE(laboratory);
    QWidget* pane = laboratory->parentWidget()->parentWidget();
    EXPECT_TRUE(laboratory->isVisibleTo(pane));

    // A record written here goes into this station's journal and on to the server.
    const auto written =
        form->platform().appendJournalRecord(Journal::Gost12801, asphaltSet("13.12.2026", "п.13 Сжатие", "01.12.2026", "км 7"));
    ASSERT_TRUE(written.key) << written.error;
    EXPECT_TRUE(waitUntil([&] { return serverCount() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return status->text().contains(QStringLiteral("ждут 0")); }))
        << status->text().toStdString();

    laboratory->click();
    auto* grid = widget<QTableView>("dbg12801Lab");
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->isVisibleTo(pane));
    ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() == 2; }));
    const auto cell = [&](int row, int column) { return grid->model()->index(row, column).data().toString(); };
    EXPECT_EQ(cell(0, 0), QStringLiteral("Пресс А"));  // the newest first
    EXPECT_EQ(cell(1, 0), QStringLiteral("Пресс Б"));

    // The GOST 12801 filter narrows the laboratory's view too.
    auto* type = widget<QLineEdit>("edType");
    type->selectAll();
    for (const QChar ch : QStringLiteral("п.15")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(type, &press);
    }
    ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() == 1 && cell(0, 0) == QStringLiteral("Пресс Б"); }));

    // The protocol of a laboratory record.
    const QString pdf = folder.filePath(QStringLiteral("lab-protocol.pdf"));
    form->platform().setProtocolPdfForTests(pdf);
    widget<QAbstractButton>("btPrint12801")->click();
    const QString text = pdfLayoutText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("вид испытания п.15 Изгиб"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Протокол проведения испытания от 11.12.2026"))) << text.toStdString();

    // Another station's record: the server deletes nothing, and the operator is told so.
    modals.texts.clear();
    widget<QAbstractButton>("BitBtn2")->click();
    ASSERT_TRUE(waitUntil([&] { return modals.texts.size() >= 2; }));
    EXPECT_TRUE(modals.texts.back().contains(QStringLiteral("станция удаляет только свои записи")))
        << modals.texts.back().toStdString();
    EXPECT_EQ(serverCount(), 2);

    // Back to this station's journal: its own record, under the cursor.
    widget<QRadioButton>("dbg12801Station")->click();
    EXPECT_TRUE(widget<QTableView>("dbg12801")->isVisibleTo(pane));
    EXPECT_FALSE(grid->isVisibleTo(pane));
    type->selectAll();
    QTest::keyClick(type, Qt::Key_Backspace);
    EXPECT_EQ(form->platform().currentJournalRecord(Journal::Gost12801).value_or(station::JournalRecord{}).key,
              *written.key);
}

// The laboratory's records show their curves as this station's do: "Кривые..." and a double
// click open the same window, a record that reached the server without curves says so, and
// the protocol printed from the laboratory view carries the curve sheet.
TEST_F(LaboratoryWindowTest, TheLaboratoryViewShowsAndPrintsTheCurvesTheServerHas) {
    // The other station's record, on the server without curves.
    {
        std::atomic<bool> stop{false};
        app::PgSession session(stop);
        ASSERT_FALSE(session.connect(server()->connectionString("press_b"), 5s));
        ASSERT_TRUE(session
                        .exec(app::laboratoryInsertStatement(Journal::Gost12801, 1),
                              app::laboratoryInsertValues(station::newRecordUid(), "Пресс Б",
                                                          asphaltSet("11.12.2026", "п.15 Изгиб", "01.12.2026", "км 9")),
                              5s)
                        .ok);
    }
    start("CONNECTION=" + server()->connectionString("press_a") + "\r\nSTATION=Пресс А\r\n");
    // This station's set of three with their curves, delivered with it.
    station::JournalRecord set = asphaltSet("13.12.2026", "п.13 Сжатие", "01.12.2026", "км 7");
    std::vector<int> sizes;
    for (int k = 1; k <= 3; ++k) {
        station::SpecimenCurve curve{k, k == 2, {}};
        for (int i = 0; i < 300 + 100 * k; ++i) curve.points.push_back({i * 5, k * 1000 + i * 40, i * 100});
        sizes.push_back(static_cast<int>(curve.points.size()));
        set.curves.push_back(std::move(curve));
    }
    ASSERT_TRUE(form->platform().appendJournalRecord(Journal::Gost12801, set).key);
    ASSERT_TRUE(waitUntil([&] { return serverCount() == 2 && serverCount("true", "db12801_curves") == 3; }));

    widget<QRadioButton>("dbg12801Laboratory")->click();
    auto* grid = widget<QTableView>("dbg12801Lab");
    ASSERT_TRUE(grid);
    ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() == 2; }));
    ASSERT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("Пресс А"));

    // "Кривые..." on the newest record: its three curves as the server has them.
    widget<QAbstractButton>("btCurves12801")->click();
    app::CurvesForm* window = form->platform().curvesForm();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->model().note.empty()) << window->model().note;
    EXPECT_EQ(window->model().curves, set.curves);
    EXPECT_EQ(window->drawnPoints(), sizes);
    EXPECT_EQ(window->model().frame.bottom.title, "Деформация, мм");
    const auto* list = window->findChild<QListWidget*>(QStringLiteral("lbCurvesSpecimens"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->item(2)->text().contains(QStringLiteral("брак"))) << list->item(2)->text().toStdString();
    // For a look by eye: PRESS_LABORATORY_SCREENSHOT=folder keeps the curves window's
    // picture at 1024 × 768 and 1600 × 1000.
    if (const QByteArray keep = qgetenv("PRESS_LABORATORY_SCREENSHOT"); !keep.isEmpty()) {
        for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
            window->resize(size);
            QCoreApplication::processEvents();
            window->grab().save(QString::fromLocal8Bit(keep) +
                                QStringLiteral("/laboratory-curves-%1x%2.png").arg(size.width()).arg(size.height()));
        }
    }

    // A double click on the other station's record: the same window says it has none.
    grid->show();
    const QRect other = grid->visualRect(grid->model()->index(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, other.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, other.center());
    ASSERT_TRUE(waitUntil([&] { return window->model().title.find("11.12.2026") != std::string::npos; }))
        << window->model().title;
    EXPECT_TRUE(window->model().curves.empty());
    EXPECT_EQ(window->model().note, station::kNoLaboratoryCurvesNote);
    const auto* note = window->findChild<QLabel*>(QStringLiteral("stCurvesNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QString::fromUtf8(station::kNoLaboratoryCurvesNote));
    window->close();

    // Printed from the laboratory view: the protocol and the sheet of its three curves.
    grid->selectRow(0);
    ASSERT_EQ(form->platform().currentJournalRecord(Journal::Gost12801).value_or(station::JournalRecord{}).station,
              "Пресс А");
    const QString pdf = folder.filePath(QStringLiteral("lab-curves.pdf"));
    form->platform().setProtocolPdfForTests(pdf);
    widget<QAbstractButton>("btPrint12801")->click();
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_TRUE(runPoppler(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))));
    const QString text = pdfLayoutText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("вид испытания п.13 Сжатие"))) << text.toStdString();
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(text.count(QStringLiteral("Образец №%1").arg(k)), 1) << k;
}

// The laboratory view's lists: the stations with when each was last seen, what waits in
// its outbox and its version, a silent one marked; and the trace of deleted records.
TEST_F(LaboratoryWindowTest, TheLaboratoryViewListsTheStationsASilentOneMarkedAndTheDeletedRecords) {
    // Station B was last heard from an hour ago (its time set past the server's own clock);
    // a record of station A was deleted on the server.
    ASSERT_FALSE(server()->execute("DELETE FROM laboratory_presence; DELETE FROM laboratory_deleted; "
                                   "SET session_replication_role = replica; "
                                   "INSERT INTO laboratory_presence VALUES ('Пресс Б', now() - interval '1 hour', 4, '3.60A')"));
    {
        std::atomic<bool> stop{false};
        app::PgSession session(stop);
        ASSERT_FALSE(session.connect(server()->connectionString("press_a"), 5s));
        const std::string uid = station::newRecordUid();
        ASSERT_TRUE(session
                        .exec(app::laboratoryInsertStatement(Journal::Gost12801, 1),
                              app::laboratoryInsertValues(uid, "Пресс А", asphaltSet("10.12.2026", "п.13 Сжатие",
                                                                                    "01.12.2026", "км 3")),
                              5s)
                        .ok);
        ASSERT_TRUE(session.exec("DELETE FROM db12801 WHERE record_uid = $1", {uid}, 5s).ok);
    }
    start("CONNECTION=" + server()->connectionString("press_a") + "\r\nSTATION=Пресс А\r\n");
    auto* status = widget<QLabel>("stBarLaboratory");
    ASSERT_TRUE(status);
    ASSERT_TRUE(waitUntil([&] { return status->text().contains(QStringLiteral("на связи")); }));
    widget<QRadioButton>("dbg12801Laboratory")->click();

    auto* lists = widget<QAbstractButton>("dbg12801LabLists");
    ASSERT_TRUE(lists);
    EXPECT_TRUE(lists->isVisibleTo(lists->parentWidget()->parentWidget()));  // in its pane
    auto* stationsItem = widget<QAction>("dbg12801LabStations");
    ASSERT_TRUE(stationsItem);
    stationsItem->trigger();
    auto* stations = form->findChild<app::LaboratoryListDialog*>(QStringLiteral("laboratoryStations"));
    ASSERT_TRUE(stations);
    EXPECT_TRUE(stations->isVisible());
    QTableWidget& list = stations->table();
    const auto text = [&](QTableWidget& table, int row, int column) {
        const QTableWidgetItem* item = table.item(row, column);
        return item ? item->text() : QString();
    };
    // This station reports itself every few seconds: its row comes once it has.
    ASSERT_TRUE(waitUntil([&] { return list.rowCount() == 2 && text(list, 0, 4) == QStringLiteral("на связи"); }, 30s))
        << stations->stateText().toStdString();
    EXPECT_EQ(text(list, 0, 0), QStringLiteral("Пресс А"));
    EXPECT_EQ(text(list, 0, 2), QStringLiteral("0"));
    EXPECT_EQ(text(list, 0, 3), QStringLiteral("3.69D"));
    EXPECT_FALSE(text(list, 0, 1).isEmpty());
    EXPECT_EQ(text(list, 1, 0), QStringLiteral("Пресс Б"));
    EXPECT_EQ(text(list, 1, 2), QStringLiteral("4"));
    EXPECT_EQ(text(list, 1, 3), QStringLiteral("3.60A"));
    EXPECT_EQ(text(list, 1, 4), QStringLiteral("молчит больше минуты"));
    EXPECT_EQ(list.item(1, 0)->foreground().color(), QColor(0xB0, 0x00, 0x00));
    EXPECT_NE(list.item(0, 0)->foreground().color(), QColor(0xB0, 0x00, 0x00));
    EXPECT_TRUE(stations->stateText().contains(QStringLiteral("Станций: 2, из них не на связи: 1")))
        << stations->stateText().toStdString();

    // Station B comes back: the list, read again while shown, says so.
    {
        std::atomic<bool> stop{false};
        app::PgSession session(stop);
        ASSERT_FALSE(session.connect(server()->connectionString("press_b"), 5s));
        ASSERT_TRUE(session.exec("UPDATE laboratory_presence SET waiting = 0", {}, 5s).ok);
    }
    EXPECT_TRUE(waitUntil([&] { return text(list, 1, 4) == QStringLiteral("на связи"); }, 15s));
    EXPECT_EQ(text(list, 1, 2), QStringLiteral("0"));

    widget<QAction>("dbg12801LabDeleted")->trigger();
    auto* deleted = form->findChild<app::LaboratoryListDialog*>(QStringLiteral("laboratoryDeleted"));
    ASSERT_TRUE(deleted);
    QTableWidget& trace = deleted->table();
    ASSERT_TRUE(waitUntil([&] { return trace.rowCount() == 1; })) << deleted->stateText().toStdString();
    EXPECT_FALSE(text(trace, 0, 0).isEmpty());                   // when
    EXPECT_EQ(text(trace, 0, 1), QStringLiteral("Пресс А"));     // who deleted it
    EXPECT_EQ(text(trace, 0, 2), QStringLiteral("Пресс А"));     // whose record
    EXPECT_EQ(text(trace, 0, 5), QStringLiteral("10.12.2026"));
    EXPECT_EQ(text(trace, 0, 6), QStringLiteral("п.13 Сжатие"));
    EXPECT_EQ(text(trace, 0, 7), QStringLiteral("км 3"));
    stations->close();
    deleted->close();
}

// "Отправить прежние записи…": records written before the server was named go once each,
// and a second run finds none.
TEST_F(LaboratoryWindowTest, RecordsFromBeforeAreSentOnceOnTheOperatorsWord) {
    start("CONNECTION=" + server()->connectionString("press_a") + "\r\nSTATION=Пресс А\r\n", [&] {
        const std::filesystem::path file =
            std::filesystem::path(folder.path().toStdString()) / station::journalFile(Journal::Gost12801);
        auto opened = app::JournalDatabase::open(file, Journal::Gost12801);
        ASSERT_TRUE(opened.database) << opened.opening.reason;
        for (const char* address : {"км 1", "км 2"}) {
            ASSERT_TRUE(opened.database->append(asphaltSet("01.12.2026", "п.13 Сжатие", "20.11.2026", address)).key);
        }
    });
    auto* status = widget<QLabel>("stBarLaboratory");
    ASSERT_TRUE(status);
    ASSERT_TRUE(waitUntil([&] { return status->text().contains(QStringLiteral("на связи, ждут 0")); }))
        << status->text().toStdString();
    EXPECT_EQ(serverCount(), 0);
    auto* send = form->findChild<QAction*>(QStringLiteral("menuLabSendOld"));
    ASSERT_TRUE(send);
    EXPECT_TRUE(send->isVisible());
    modals.expect(QStringLiteral("Записей, ещё не отправленных на сервер лаборатории: 2. Отправить их?"));
    modals.expect(QStringLiteral("Поставлено в очередь отправки записей: 2."));
    send->trigger();
    EXPECT_TRUE(modals.saw(QStringLiteral("Поставлено в очередь отправки записей: 2.")));
    ASSERT_TRUE(waitUntil([&] { return serverCount() == 2; }));
    modals.expect(QStringLiteral("Прежних записей нет"));
    send->trigger();
    EXPECT_TRUE(modals.saw(QStringLiteral("Прежних записей нет")));
    EXPECT_TRUE(waitUntil([&] { return status->text().contains(QStringLiteral("ждут 0")); }));
    EXPECT_EQ(serverCount(), 2);
    EXPECT_EQ(serverCount("\"SerNum\" = 'км 1'"), 1);
}

// "В CSV..." on the laboratory's view: the file is written when the server has answered,
// the window runs on meanwhile, a second click waits for the first, and a close while the
// server keeps silent neither waits for it nor shows anything afterwards.
TEST_F(LaboratoryWindowTest, AnExportFromTheLaboratoryWaitsWithoutHoldingTheWindowAndACloseDuringOneIsSafe) {
    {
        std::atomic<bool> stop{false};
        app::PgSession session(stop);
        ASSERT_FALSE(session.connect(server()->connectionString("press_b"), 5s));
        ASSERT_TRUE(session
                        .exec(app::laboratoryInsertStatement(Journal::Gost12801, 1),
                              app::laboratoryInsertValues(station::newRecordUid(), "Пресс Б",
                                                          asphaltSet("11.12.2026", "п.15 Изгиб", "01.12.2026", "км 9")),
                              5s)
                        .ok);
    }
    start("CONNECTION=" + server()->connectionString("press_a") + "\r\nSTATION=Пресс А\r\n");
    widget<QRadioButton>("dbg12801Laboratory")->click();
    auto* grid = widget<QTableView>("dbg12801Lab");
    ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() == 1; }));
    auto* state = widget<QLabel>("dbg12801LabState");
    auto* exportButton = widget<QAbstractButton>("btExport12801");
    const std::filesystem::path first = folder.filePath(QStringLiteral("first.csv")).toStdString();
    const std::filesystem::path second = folder.filePath(QStringLiteral("second.csv")).toStdString();
    const std::filesystem::path third = folder.filePath(QStringLiteral("third.csv")).toStdString();

    std::string whyNot;
    ASSERT_TRUE(server()->pause(whyNot)) << whyNot;
    form->platform().answerNextFileDialog(first);
    exportButton->click();
    EXPECT_TRUE(form->platform().journalBusy(Journal::Gost12801));
    EXPECT_TRUE(waitUntil([&] { return state->toolTip().contains(QStringLiteral("выгрузка записей")); }, 2s))
        << state->toolTip().toStdString();
    // A second click while the first waits asks for no file and writes none.
    form->platform().answerNextFileDialog(second);
    exportButton->click();
    ASSERT_TRUE(server()->resume(whyNot)) << whyNot;
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(first); }));
    // The station's name comes first, as in the grid.
    const std::string exported = fileBytes(first);
    EXPECT_EQ(exported.rfind("\xEF\xBB\xBFСтанция;№;", 0), 0u) << exported;
    EXPECT_NE(exported.find("\r\nПресс Б;"), std::string::npos) << exported;
    EXPECT_NE(exported.find("км 9"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_FALSE(form->platform().journalBusy(Journal::Gost12801));

    // The window closes while the next export waits for a server that keeps silent.
    ASSERT_TRUE(server()->pause(whyNot)) << whyNot;
    form->platform().answerNextFileDialog(third);
    exportButton->click();
    ASSERT_TRUE(form->platform().journalBusy(Journal::Gost12801));
    modals.texts.clear();
    const auto closing = std::chrono::steady_clock::now();
    form->close();
    form.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 3s);
    ASSERT_TRUE(server()->resume(whyNot)) << whyNot;
    waitUntil([] { return false; }, 1s);  // whatever was on its way has arrived
    EXPECT_FALSE(std::filesystem::exists(third));
    EXPECT_TRUE(modals.texts.empty()) << modals.texts.front().toStdString();
}

TEST_F(LaboratoryWindowTest, SettingsThatCannotBeUsedAreNamedOnceAndTheStationWorksOn) {
    modals.expect(QStringLiteral("Лабораторный журнал на сервере не подключён"));
    struct Case {
        const char* what;
        std::string laboratory;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"a password", "CONNECTION=host=lab.example user=press2 password=secret\r\nSTATION=Пресс 2\r\n", "пароль"},
        {"no station name", "CONNECTION=host=lab.example user=press2\r\n", "STATION"},
        {"an unparsable string", "CONNECTION=host='lab.example\r\nSTATION=Пресс 2\r\n", "не разобрана"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.reset();
        modals.texts.clear();
        start(c.laboratory);
        std::vector<QString> named;
        for (const QString& text : modals.texts) {
            if (text.contains(QStringLiteral("Лабораторный журнал на сервере не подключён"))) named.push_back(text);
        }
        ASSERT_EQ(named.size(), 1u);
        EXPECT_TRUE(named[0].contains(QString::fromUtf8(c.named))) << named[0].toStdString();
        EXPECT_FALSE(widget<QLabel>("stBarLaboratory")->isVisibleTo(form.get()));
        auto* laboratory = widget<QRadioButton>("dbg12801Laboratory");
        EXPECT_FALSE(laboratory->isVisibleTo(laboratory->parentWidget()->parentWidget()));
        EXPECT_TRUE(form->platform()
                        .appendJournalRecord(Journal::Gost12801, asphaltSet("13.12.2026", "локально", "01.12.2026"))
                        .key);
    }
}

}  // namespace

namespace {

// The server stops and comes back: the status bar and the laboratory view name the reason
// in the operator's words, a waiting record deleted here leaves the count at once, and
// the view reads itself again as soon as the server answers.
TEST_F(LaboratoryWindowTest, AnOutageIsNamedInRussianAndTheViewFillsAgainAsSoonAsTheServerIsBack) {
    modals.expect(QStringLiteral("Данные будут утеряны"));
    {
        std::atomic<bool> stop{false};
        app::PgSession session(stop);
        ASSERT_FALSE(session.connect(server()->connectionString("press_b"), 5s));
        ASSERT_TRUE(session
                        .exec(app::laboratoryInsertStatement(Journal::Gost12801, 1),
                              app::laboratoryInsertValues(station::newRecordUid(), "Пресс Б",
                                                          asphaltSet("11.12.2026", "п.15 Изгиб", "01.12.2026", "км 9")),
                              5s)
                        .ok);
    }
    start("CONNECTION=" + server()->connectionString("press_a") + "\r\nSTATION=Пресс А\r\n");
    auto* status = widget<QLabel>("stBarLaboratory");
    ASSERT_TRUE(waitUntil([&] { return status->text().contains(QStringLiteral("на связи")); }));

    std::string whyNot;
    ASSERT_TRUE(server()->stop(whyNot)) << whyNot;
    const auto written = form->platform().appendJournalRecord(
        Journal::Gost12801, asphaltSet("13.12.2026", "п.13 Сжатие", "01.12.2026", "км 7"));
    ASSERT_TRUE(written.key) << written.error;
    const QString down = QStringLiteral("Лаборатория: нет связи (сервер не запущен или не принимает подключения), ждут 1");
    ASSERT_TRUE(waitUntil([&] { return status->text() == down; })) << status->text().toStdString();
    // The library's own text follows for the administrator.
    EXPECT_TRUE(status->toolTip().contains(QStringLiteral("No such file or directory"))) << status->toolTip().toStdString();

    // The record waiting is deleted here: the count follows at once, not at the next attempt.
    widget<QAbstractButton>("BitBtn2")->click();
    EXPECT_TRUE(waitUntil([&] { return status->text().endsWith(QStringLiteral("ждут 0")); }, 200ms))
        << status->text().toStdString();

    widget<QRadioButton>("dbg12801Laboratory")->click();
    auto* grid = widget<QTableView>("dbg12801Lab");
    auto* state = widget<QLabel>("dbg12801LabState");
    ASSERT_TRUE(waitUntil([&] {
        return state->toolTip().startsWith(
            QStringLiteral("Лабораторный журнал не прочитан: сервер не запущен или не принимает подключения ("));
    })) << state->toolTip().toStdString();
    EXPECT_EQ(grid->model()->rowCount(), 0);

    // Back after a pause long enough for the delivery to wait several seconds between tries.
    waitUntil([] { return false; }, 4s);
    const auto back = std::chrono::steady_clock::now();
    ASSERT_TRUE(server()->restart(whyNot)) << whyNot;
    ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() == 1; }, 10s));
    const auto filled = std::chrono::steady_clock::now() - back;
    EXPECT_LT(filled, 3s);
    EXPECT_FALSE(state->toolTip().startsWith(QStringLiteral("Лабораторный журнал не прочитан")))
        << state->toolTip().toStdString();
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("Пресс Б"));
    // The delivery tried again at once too.
    EXPECT_TRUE(waitUntil([&] { return status->text() == QStringLiteral("Лаборатория: на связи, ждут 0"); }, 3s))
        << status->text().toStdString();
    std::cout << "[laboratory] the view filled "
              << std::chrono::duration_cast<std::chrono::milliseconds>(filled).count()
              << " ms after the server's restart\n";
}

}  // namespace

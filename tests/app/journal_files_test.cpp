// The journal files on the disk: start-up with journals present, missing, or replaced by
// files that are not journals (which must stay byte for byte as they were); the build step
// that makes missing journals; a read-only journal; the write-ahead log, which lets readers
// and the laboratory's delivery work beside a write; a writer killed in mid-stream.
#include <QAbstractButton>
#include <QDir>
#include <QHeaderView>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "journal_database.h"
#include "journal_files.h"
#include "modal_answerer.h"
#include "program_folder.h"
#include "records/journal_writes.h"

namespace {

namespace fs = std::filesystem;
using station::Journal;
using namespace test_support;

// Every file under a folder with its bytes: what a refused journal must leave unchanged
// (the file itself, and no rollback journal or other file beside it).
std::map<std::string, std::string> folderContent(const fs::path& folder) {
    // Keys are paths relative to the folder, so two snapshots of the same folder compare equal.
    // Any new file, such as a -wal, -shm or -journal beside the journal, adds a key and fails the
    // comparison.
    std::map<std::string, std::string> content;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) content[fs::relative(entry.path(), folder).string()] = fileBytes(entry.path());
    }
    return content;
}

class JournalFilesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Each test gets a prepared program folder inside its own temporary directory. Every
        // window started later works on that folder.
        ASSERT_TRUE(prepareProgramFolder(folder));
        // Every start shows the box kMissingLineBox names, so it is expected up front;
        // journalMessages leaves out the text that mentions COM1.
        modals.expect(test_support::kMissingLineBox);
        root = fs::path(folder.path().toStdString());
    }
    fs::path journalPath(Journal journal) const { return root / station::journalFile(journal); }
    // Each call replaces form, so the tests close a running window with closeWindow before
    // starting another.
    void start() { form = startWindowWithTimersHeld(folder); }
    void closeWindow() {
        // The window is closed before it is destroyed, so its close handling runs on a live
        // object.
        form->close();
        form.reset();
    }
    app::JournalModel& model(Journal journal) { return form->platform().journalModel(journal); }
    // The boxes shown at start-up other than the one about the port no machine has.
    std::vector<QString> journalMessages() const {
        // Keeps every box text except those mentioning COM1. An empty result means no journal was
        // reported at start-up.
        std::vector<QString> out;
        for (const QString& text : modals.texts) {
            if (!text.contains(QStringLiteral("COM1"))) out.push_back(text);
        }
        return out;
    }

    ModalAnswerer modals;
    QTemporaryDir folder;
    fs::path root;
    std::unique_ptr<app::TMainForm> form;
};

TEST_F(JournalFilesTest, BothJournalsOpenWithTheCursorOnTheLastRecord) {
    fillJournal(journalPath(Journal::Gost10180), Journal::Gost10180, 5,
                [](int i) { return concreteSeries("С-" + std::to_string(i + 1)); });
    fillJournal(journalPath(Journal::Gost12801), Journal::Gost12801, 3,
                [](int i) { return asphaltSet("12.03.2026", "п.15 Изгиб", "01.03.2026", "км " + std::to_string(i)); });
    start();
    EXPECT_TRUE(journalMessages().empty());
    // The cursor stands on the last row of each journal: index 4 of 5 records and index 2 of 3.
    EXPECT_EQ(model(Journal::Gost10180).cursorRow(), 4);
    EXPECT_EQ(model(Journal::Gost12801).cursorRow(), 2);
    auto* grid = form->findChild<QTableView*>(QStringLiteral("dbg10180"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->currentIndex().row(), 4);
    // The row header shows "▶" on the cursor's row only; the row above has an empty header.
    EXPECT_EQ(grid->model()->headerData(4, Qt::Vertical).toString(), QStringLiteral("▶"));
    EXPECT_EQ(grid->model()->headerData(3, Qt::Vertical).toString(), QString());
    const auto current = form->platform().currentJournalRecord(Journal::Gost10180);
    ASSERT_TRUE(current);
    EXPECT_EQ(station::textOf((*current)["Series"]), "С-5");
}

TEST_F(JournalFilesTest, AMissingJournalIsReportedAndNeverCreated) {
    // The open-error box must be answered, or the start would stop at it.
    modals.expect(QStringLiteral("Ошибка отрытия базы данных"));
    fs::remove(journalPath(Journal::Gost10180));
    start();
    ASSERT_EQ(journalMessages().size(), 1u);
    EXPECT_EQ(journalMessages()[0],
              QStringLiteral("   Ошибка отрытия базы данных ! \n\n    Не найден файл ..\\DB10180\\KROTEST.DB"));
    EXPECT_FALSE(form->platform().journalOpen(Journal::Gost10180));
    EXPECT_TRUE(form->platform().journalOpen(Journal::Gost12801));
    closeWindow();
    // Nothing is made in place of the missing journal: neither the file nor anything else in its
    // folder.
    EXPECT_FALSE(fs::exists(journalPath(Journal::Gost10180)));
    EXPECT_TRUE(fs::is_empty(journalPath(Journal::Gost10180).parent_path()));

    // The next start warns again: the journal is still missing.
    modals.texts.clear();
    // A second start warns again, since nothing was created the first time.
    start();
    EXPECT_EQ(journalMessages().size(), 1u);
}

// A database made by another program: `statements` run on a new file.
void otherDatabase(const fs::path& file, const char* statements, bool leaveWal = false) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    if (leaveWal) {
        // Its last changes stay in the write-ahead log beside it, as a program that is still
        // running (or was killed) leaves them.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // With checkpoint-on-close off, closing leaves the changes in the -wal file beside the
        // database instead of copying them into it.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    ASSERT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(JournalFilesTest, FilesThatAreNotJournalsAreRefusedAndLeftByteForByte) {
    modals.expect(QStringLiteral("Ошибка отрытия базы данных"));
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    // Each case makes a file at the GOST 10180 journal's path and gives the reason the refusal
    // must name for it.
    const Case cases[] = {
        {"an empty file", [](const fs::path& f) { std::ofstream(f, std::ios::binary); }, "файл пуст"},
        {"a text file",
         [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "Журнал испытаний за 2025 год\r\n№;Дата\r\n"; },
         "это не база данных SQLite"},
        {"a short file that starts like a database",
         [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "SQLite format 3"; }, "это не база данных SQLite"},
        {"another program's database",
         [](const fs::path& f) { otherDatabase(f, "CREATE TABLE clients(id INTEGER PRIMARY KEY, name TEXT);"); },
         "в базе данных нет таблицы dbTest"},
        {"a journal table of another schema",
         [](const fs::path& f) {
             otherDatabase(f, "CREATE TABLE dbTest(NumIsp INTEGER PRIMARY KEY, DateIsp TEXT, TypeIsp TEXT);");
         },
         "в таблице dbTest нет поля TimeIsp"},
        {"a journal table with a field of its own",
         [](const fs::path& f) {
             fs::remove(f);
             // createEmptyJournal returns a value that tests false when it succeeds.
             ASSERT_FALSE(app::createEmptyJournal(PRESS_JOURNAL_SCHEMA, "dbTest", f));
             otherDatabase(f, "ALTER TABLE dbTest ADD COLUMN Extra TEXT;");
         },
         "в таблице dbTest есть чужое поле Extra"},
        {"a journal table with a field of another type",
         [](const fs::path& f) {
             // The schema's RS column, DOUBLE NOT NULL, is replaced by TEXT. The find is asserted
             // first so that a changed schema fails here rather than replacing at npos.
             std::string statements = app::journalStatements(fileBytes(PRESS_JOURNAL_SCHEMA), "dbTest");
             const std::string rs = "\"RS\"           DOUBLE NOT NULL";
             ASSERT_NE(statements.find(rs), std::string::npos);
             statements.replace(statements.find(rs), rs.size(), "\"RS\" TEXT");
             otherDatabase(f, statements.c_str());
         },
         "поле RS таблицы dbTest другого типа (TEXT)"},
        {"a database whose last changes are in its write-ahead log",
         [](const fs::path& f) {
             otherDatabase(f, "CREATE TABLE t(x); INSERT INTO t VALUES (1), (2), (3);", true);
         },
         "в базе данных нет таблицы dbTest"},
    };
    // For each case the folder is wiped and remade, the file is made, and a snapshot is taken.
    // After one start and close, the folder must match it byte for byte.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = journalPath(Journal::Gost10180);
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        c.make(file);
        const auto before = folderContent(file.parent_path());
        ASSERT_FALSE(before.empty());

        modals.texts.clear();
        start();
        ASSERT_EQ(journalMessages().size(), 1u);
        EXPECT_EQ(journalMessages()[0], QStringLiteral("   Ошибка отрытия базы данных ! \n\n    Файл "
                                                       "..\\DB10180\\KROTEST.DB не является журналом испытаний:\n    ") +
                                            QString::fromUtf8(c.reason));
        EXPECT_FALSE(form->platform().journalOpen(Journal::Gost10180));
        EXPECT_TRUE(form->platform().journalOpen(Journal::Gost12801)) << "the other journal is not concerned";
        closeWindow();
        EXPECT_EQ(folderContent(file.parent_path()), before);
    }
}

TEST_F(JournalFilesTest, TheBuildStepMakesOnlyTheJournalsThatAreMissing) {
    const fs::path file = journalPath(Journal::Gost10180);
    fillJournal(file, Journal::Gost10180, 2, [](int i) { return concreteSeries("С-" + std::to_string(i)); });
    const std::string before = fileBytes(file);
    // An existing journal with records is kept as it is, and no failure is returned.
    EXPECT_FALSE(app::createEmptyJournal(PRESS_JOURNAL_SCHEMA, "dbTest", file));
    EXPECT_EQ(fileBytes(file), before);
    // Whatever stands at the path is the laboratory's: an empty file is not replaced either.
    const fs::path other = journalPath(Journal::Gost12801);
    fs::remove(other);
    std::ofstream(other, std::ios::binary);
    // An empty file at the path is no reason to make a journal: no failure, and the file stays at
    // 0 bytes.
    EXPECT_FALSE(app::createEmptyJournal(PRESS_JOURNAL_SCHEMA, "db12801", other));
    EXPECT_EQ(fs::file_size(other), 0u);

    fs::remove(other);
    // On a free path a journal with no records is made, and no file with ".new" appended is left
    // beside it.
    EXPECT_FALSE(app::createEmptyJournal(PRESS_JOURNAL_SCHEMA, "db12801", other));
    auto opened = app::JournalDatabase::open(other, Journal::Gost12801);
    ASSERT_TRUE(opened.database) << opened.opening.reason;
    EXPECT_EQ(opened.database->count({}), 0);
    EXPECT_FALSE(fs::exists(other.string() + ".new"));
    // An unknown table name returns a failure and makes no file.
    EXPECT_TRUE(app::createEmptyJournal(PRESS_JOURNAL_SCHEMA, "noSuchJournal", root / "x.db"));
    EXPECT_FALSE(fs::exists(root / "x.db"));

    // A journal removed while its log or rollback journal stayed: the engine would apply
    // that to a new file of the same name, so none is made until it has been put away.
    for (const char* suffix : {"-wal", "-journal"}) {
        SCOPED_TRACE(suffix);
        fs::remove(other);
        // Non-empty bytes stand in a leftover log or rollback journal. The refusal must ask for it
        // to be moved away and must not create the journal.
        std::ofstream(other.string() + suffix, std::ios::binary) << "pages of the journal that was removed";
        const auto refusal = app::createEmptyJournal(PRESS_JOURNAL_SCHEMA, "db12801", other);
        ASSERT_TRUE(refusal);
        EXPECT_NE(refusal->find("move it away"), std::string::npos) << *refusal;
        EXPECT_FALSE(fs::exists(other));
        fs::remove(other.string() + suffix);
    }
}

// Leaves three records in the journal's write-ahead log, not yet copied into the file, as
// a program killed after their writes leaves them.
void recordsLeftInTheLog(const fs::path& file) {
    // The journal's own connection, which will append the records.
    auto opened = app::JournalDatabase::open(file, Journal::Gost10180);
    ASSERT_TRUE(opened.database) << opened.opening.reason;
    // The last connection to close copies the log into the file: this one, which does not.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The query makes this second connection read the journal while the first connection is still
    // open.
    ASSERT_EQ(sqlite3_exec(db, "SELECT count(*) FROM dbTest", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(opened.database->append(concreteSeries("В журнале " + std::to_string(i))).key);
    }
    // The journal's connection closes first, so the raw connection, with checkpoint-on-close off,
    // is the last to close. The three records stay in the -wal file.
    opened.database.reset();
    sqlite3_close(db);
}

TEST_F(JournalFilesTest, AJournalNobodyMayWriteIsReadAsItIsItsWritesAreReportedAndTheSeriesStaysWritable) {
    modals.expect(QStringLiteral("Ошибка записи в базу данных"));
    struct Case {
        const char* what;
        bool logLeft;
        int records;
    };
    // Two read-only journals: one with no log beside it and no records, and one whose three
    // committed records are still only in its log.
    for (const Case& c : {Case{"a journal closed as the program closes it", false, 0},
                          Case{"a journal whose last records are still in its log", true, 3}}) {
        SCOPED_TRACE(c.what);
        const fs::path file = journalPath(Journal::Gost10180);
        fs::remove_all(file.parent_path());
        makeJournal(root, Journal::Gost10180);
        if (c.logLeft) {
            recordsLeftInTheLog(file);
            ASSERT_GT(fs::file_size(file.string() + "-wal"), 0u);
        }
        // Read permission only, for owner, group and others.
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const std::string before = fileBytes(file);
        const auto folderBefore = folderContent(file.parent_path());
        start();
        ASSERT_TRUE(form->platform().journalOpen(Journal::Gost10180));
        // Three records in the log case: records still in the log are shown even though the file
        // cannot be written.
        EXPECT_EQ(model(Journal::Gost10180).rowCount(), c.records) << "every committed record is shown";
        station::Station& s = form->station();
        // Enabling the write button in the panel stands in for a calculated series.
        s.panel.btGOSTWrite.enabled = true;
        station::Gost10180Series series;
        series.testKind = "Сжатие";
        series.specimenCount = "2";
        series.specimenSize = "100";
        series.moisture = "0";
        modals.texts.clear();
        // The write must fail. applyPanel then shows exactly one box, which names the write error
        // and the engine's "readonly" reason.
        EXPECT_FALSE(station::writeGost10180Record(s, series));
        form->applyPanel();
        ASSERT_EQ(modals.texts.size(), 1u);
        EXPECT_TRUE(modals.texts[0].contains(QStringLiteral("Ошибка записи в базу данных"))) << modals.texts[0].toStdString();
        EXPECT_TRUE(modals.texts[0].contains(QStringLiteral("readonly"))) << modals.texts[0].toStdString();
        // The button stays enabled, so the operator can press it again once the file may be
        // written.
        EXPECT_TRUE(form->findChild<QAbstractButton*>(QStringLiteral("btGOSTWrite"))->isEnabled());
        EXPECT_EQ(model(Journal::Gost10180).rowCount(), c.records);
        closeWindow();
        // The file's bytes are the same after the failed write and the close.
        EXPECT_EQ(fileBytes(file), before);
        if (!c.logLeft) {
            // Read as it stands: nothing was made beside it that could stand in the way of
            // writing it once it may be written again.
            EXPECT_EQ(folderContent(file.parent_path()), folderBefore);
            // With owner write added and a new start, the same series is written and the journal
            // shows one row.
            fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
            start();
            form->station().panel.btGOSTWrite.enabled = true;
            EXPECT_TRUE(station::writeGost10180Record(form->station(), series));
            EXPECT_EQ(model(Journal::Gost10180).rowCount(), 1);
            closeWindow();
        }
    }
}

// A journal nobody may write takes no record: the write button's press is answered with
// the file, the reason and what to do, and the series stays on its tab. Made writable while
// the program runs, the journal takes the record at the next press, without a restart.
// Both journals, through their buttons.
TEST_F(JournalFilesTest, AReadOnlyJournalMadeWritableBetweenTwoPressesTakesTheRecordAtTheSecond) {
    for (const Journal journal : {Journal::Gost10180, Journal::Gost12801}) {
        makeJournal(root, journal);
        // Both journals are made read-only before the window starts, so both open read-only.
        fs::permissions(journalPath(journal), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    start();
    modals.expect(QStringLiteral("Ошибка записи в базу данных"));
    struct Press {
        Journal journal;
        int tab;
        const char* button;
        // A pointer to the panel member, so one loop can enable the right control for either
        // journal.
        station::Control station::Panel::*control;
    };
    for (const Press& p : {Press{Journal::Gost10180, 0, "btGOSTWrite", &station::Panel::btGOSTWrite},
                           Press{Journal::Gost12801, 1, "btSave12801", &station::Panel::btSave12801}}) {
        SCOPED_TRACE(p.button);
        form->findChild<QTabWidget*>(QStringLiteral("pcMode"))->setCurrentIndex(p.tab);
        (form->station().panel.*p.control).enabled = true;  // the series has been calculated
        form->applyPanel();
        auto* button = form->findChild<QAbstractButton*>(QString::fromLatin1(p.button));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        modals.texts.clear();
        button->click();
        ASSERT_EQ(modals.texts.size(), 1u);
        const QString message = modals.texts[0];
        // The box must name the journal's full path, the reason, what to do, and the button's own
        // text followed by "ещё раз".
        EXPECT_TRUE(message.contains(QString::fromStdString(journalPath(p.journal).string()))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("Причина: файл журнала закрыт для записи"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("Что сделать: разрешите запись в файл журнала")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("«%1» ещё раз").arg(button->text()))) << message.toStdString();
        EXPECT_TRUE(button->isEnabled()) << "the series stays on the tab, writable";
        EXPECT_EQ(model(p.journal).rowCount(), 0);

        // Write permission is given back while the window runs. The second press must write with
        // no box and then disable the button.
        fs::permissions(journalPath(p.journal), fs::perms::owner_write, fs::perm_options::add);
        modals.texts.clear();
        button->click();
        EXPECT_TRUE(modals.texts.empty()) << modals.texts.front().toStdString();
        EXPECT_EQ(model(p.journal).rowCount(), 1) << "written by the second press";
        EXPECT_FALSE(button->isEnabled());
    }
    closeWindow();
    // After the window closes, each file, opened anew, holds the one record its second press
    // wrote.
    for (const Journal journal : {Journal::Gost10180, Journal::Gost12801}) {
        auto opened = app::JournalDatabase::open(journalPath(journal), journal);
        ASSERT_TRUE(opened.database) << opened.opening.reason;
        EXPECT_EQ(opened.database->count({}), 1) << "the record is in the file";
    }
}

bool inWriteAheadLogMode(const fs::path& file) {
    // A file shorter than 20 bytes counts as not in write-ahead-log mode.
    const std::string bytes = fileBytes(file);
    // The file format's read and write versions: 2 in write-ahead-log mode, 1 without.
    return bytes.size() >= 20 && bytes[18] == 2 && bytes[19] == 2;
}

// The journal is put into write-ahead-log mode once it has been accepted (never before: a
// file that is refused stays as it was), so a reader with a transaction open on the file
// (a view, another program, the laboratory's delivery) holds up no write: the append ends
// at once instead of waiting for the reader, and the reader keeps what it began reading.
TEST_F(JournalFilesTest, AnAcceptedJournalRunsWithAWriteAheadLogAndAnOpenReadHoldsUpNoWrite) {
    const fs::path other = root / "other.db";
    otherDatabase(other, "CREATE TABLE dbTest(NumIsp INTEGER PRIMARY KEY, DateIsp TEXT);");
    // A refused file is neither switched to write-ahead-log mode nor given a -wal file.
    ASSERT_FALSE(app::JournalDatabase::open(other, Journal::Gost10180).database);
    EXPECT_FALSE(inWriteAheadLogMode(other));
    EXPECT_FALSE(fs::exists(other.string() + "-wal"));

    const fs::path file = journalPath(Journal::Gost12801);
    fillJournal(file, Journal::Gost12801, 10, [](int i) { return asphaltSet("12.03.2026", "п.15", "", std::to_string(i)); });
    EXPECT_FALSE(inWriteAheadLogMode(file)) << "made by the build without a log";
    // Opening the accepted journal switches it to write-ahead-log mode.
    auto opened = app::JournalDatabase::open(file, Journal::Gost12801);
    ASSERT_TRUE(opened.database) << opened.opening.reason;
    EXPECT_TRUE(inWriteAheadLogMode(file));

    sqlite3* reader = nullptr;
    // A read-only connection with a deferred transaction. Its snapshot starts at its first SELECT,
    // the count below.
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto count = [reader] {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(reader, "SELECT count(*) FROM db12801", -1, &statement, nullptr);
        const int n = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return n;
    };
    ASSERT_EQ(count(), 10);  // the read transaction holds its view of the file from here

    // The append must finish in under 200 ms while the reader's transaction is open.
    const auto began = std::chrono::steady_clock::now();
    const auto written = opened.database->append(asphaltSet("13.03.2026", "п.13", "", "записано при чтении"));
    const auto took = std::chrono::steady_clock::now() - began;
    ASSERT_TRUE(written.key) << written.error;
    EXPECT_LT(took, std::chrono::milliseconds(200)) << "the write waited for the reader";
    // Until COMMIT the reader keeps its snapshot of 10 records; its next read sees 11.
    EXPECT_EQ(count(), 10) << "the reader's transaction was open throughout";
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    EXPECT_EQ(count(), 11);
    sqlite3_close(reader);

    // Closed, the journal is one file again, with every record in it.
    opened.database.reset();
    // Closing the last connection leaves no -wal or -shm file: everything is back in the one file.
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    EXPECT_FALSE(fs::exists(file.string() + "-shm"));
    auto again = app::JournalDatabase::open(file, Journal::Gost12801);
    ASSERT_TRUE(again.database);
    EXPECT_EQ(again.database->count({}), 11);
}

// The laboratory's delivery reads the outbox and takes delivered records out of it on a
// connection of its own while the window writes: no write fails or waits long for it.
TEST_F(JournalFilesTest, TheDeliverysOutboxWorkHoldsUpNoWrite) {
    const fs::path file = journalPath(Journal::Gost12801);
    auto window = app::JournalDatabase::open(file, Journal::Gost12801);
    ASSERT_TRUE(window.database);
    ASSERT_FALSE(window.database->outbox().keep());
    std::atomic<bool> stop{false};
    // Only the delivery's connection gets these settings: waits of up to 3000 ms, interruption
    // through stop, and durableCommits off. The window's connection keeps the defaults.
    app::JournalSharing sharing;
    sharing.longestWait = std::chrono::milliseconds(3000);
    sharing.stop = &stop;
    sharing.durableCommits = false;
    auto delivery = app::JournalDatabase::open(file, Journal::Gost12801, sharing);
    ASSERT_TRUE(delivery.database);

    std::atomic<int> taken{0};
    std::atomic<int> failures{0};
    // The worker takes up to 100 pending items, marks the last one refused, then marks them all
    // delivered and reads the counts. A failed pending or counts is an empty result, while
    // delivered returns a value that tests true on failure; each such outcome adds to failures.
    std::thread worker([&] {
        while (!stop.load()) {
            const auto pending = delivery.database->outbox().pending(100);
            if (!pending) {
                ++failures;
                continue;
            }
            std::vector<std::string> uids;
            for (const auto& item : *pending) uids.push_back(item.uid);
            if (!uids.empty()) delivery.database->outbox().markRefused(uids.back(), "отклонено");
            if (delivery.database->outbox().delivered(uids)) ++failures;
            taken += static_cast<int>(uids.size());
            if (!delivery.database->outbox().counts()) ++failures;
        }
    });
    // Two hundred appends are timed. The longest is printed at the end, not asserted.
    constexpr int kWrites = 200;
    auto longest = std::chrono::steady_clock::duration::zero();
    int written = 0;
    for (int i = 0; i < kWrites; ++i) {
        const auto began = std::chrono::steady_clock::now();
        const auto write = window.database->append(asphaltSet("12.03.2026", "п.15", "", std::to_string(i)));
        longest = std::max(longest, std::chrono::steady_clock::now() - began);
        written += write.key.has_value();
        EXPECT_TRUE(write.key) << write.error;
    }
    // The last ones taken out too.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (taken.load() < kWrites && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop = true;
    worker.join();
    EXPECT_EQ(written, kWrites);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(taken.load(), kWrites);
    // A failed counts becomes -1 through value_or and fails the check. Otherwise no record may
    // still be waiting.
    EXPECT_EQ(window.database->outbox().counts().value_or(app::LaboratoryOutbox::Counts{-1, -1, {}}).waiting, 0);
    std::cout << "[journal] longest of " << kWrites << " writes beside the delivery's outbox work: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms\n";
}

TEST_F(JournalFilesTest, AWriterKilledInMidStreamLeavesASoundFileWithEveryRecordItReported) {
    const fs::path file = journalPath(Journal::Gost12801);
    QProcess writer;
    // A separate process writes records to the journal and prints a key on its standard output as
    // each write is reported.
    writer.start(QStringLiteral(JOURNAL_WRITE_STREAM), {QString::fromStdString(file.string())});
    ASSERT_TRUE(writer.waitForStarted(10000));
    QByteArray reported;
    // Reads until 200 lines have come, or the writer stops running.
    while (reported.count('\n') < 200 && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(5000);
        reported += writer.readAllStandardOutput();
    }
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    writer.waitForFinished(10000);
    reported += writer.readAllStandardOutput();
    ASSERT_GE(reported.count('\n'), 200) << writer.readAllStandardError().toStdString();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    std::string integrity;
    // The callback appends every row integrity_check returns. The result equals "ok" only when
    // that is its single row.
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0] != nullptr ? values[0] : "";
            return 0;
        },
        &integrity, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(integrity, "ok");

    auto opened = app::JournalDatabase::open(file, Journal::Gost12801);
    ASSERT_TRUE(opened.database) << opened.opening.reason;
    int checked = 0;
    // Each non-empty line is a key the writer reported. Its record must exist and have SerNum
    // "поток <key>".
    for (const QByteArray& line : reported.split('\n')) {
        if (line.isEmpty()) continue;
        const auto record = opened.database->record(line.toLongLong());
        ASSERT_TRUE(record) << "record " << line.toStdString() << " was reported written";
        EXPECT_EQ(station::textOf((*record)["SerNum"]), "поток " + line.toStdString());
        ++checked;
    }
    EXPECT_GE(checked, 200);
}

TEST_F(JournalFilesTest, AWriteCutOffInsideItsTransactionIsLeftOutWhenTheJournalOpens) {
    struct Case {
        const char* what;
        bool logMode;            // the journal has been opened by the program before
        const char* beside;      // what the cut-off write leaves beside the file
    };
    for (const Case& c : {Case{"a journal from before the write-ahead log", false, "-journal"},
                          Case{"a journal in write-ahead-log mode", true, "-wal"}}) {
        SCOPED_TRACE(c.what);
        const fs::path file = journalPath(Journal::Gost12801);
        fs::remove_all(file.parent_path());
        makeJournal(root, Journal::Gost12801);
        // 3000 records, each with a 100-character tail in TestType, are filled in before the
        // writer starts.
        fillJournal(file, Journal::Gost12801, 3000, [](int i) {
            return asphaltSet("12.03.2026", "п.15 Изгиб " + std::string(100, 'x'), "", std::to_string(i));
        });
        // In the second case the program opens the journal once, which switches it to
        // write-ahead-log mode before the cut-off write.
        if (c.logMode) {
            ASSERT_TRUE(app::JournalDatabase::open(file, Journal::Gost12801).database);
            ASSERT_TRUE(inWriteAheadLogMode(file));
        }
        QProcess writer;
        // With this flag the writer reports "inside" during a write's transaction and is killed
        // there.
        writer.start(QStringLiteral(JOURNAL_WRITE_STREAM), {QString::fromStdString(file.string()),
                                                            QStringLiteral("--stop-inside-a-write")});
        ASSERT_TRUE(writer.waitForStarted(10000));
        ASSERT_TRUE(writer.waitForReadyRead(30000)) << writer.readAllStandardError().toStdString();
        ASSERT_EQ(writer.readAllStandardOutput(), QByteArray("inside\n"));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        writer.waitForFinished(10000);
        const fs::path left = file.string() + c.beside;
        // The rollback journal or the log must hold data, showing that the kill came inside the
        // transaction.
        ASSERT_TRUE(fs::exists(left) && fs::file_size(left) > 0) << "the write was cut off inside its transaction";

        // At start-up there is no box, all 3000 rows are there and the -journal file is gone. No
        // record whose TestType begins with "половина" appears, and the file ends in
        // write-ahead-log mode.
        start();
        EXPECT_TRUE(journalMessages().empty()) << journalMessages().front().toStdString();
        ASSERT_TRUE(form->platform().journalOpen(Journal::Gost12801));
        EXPECT_EQ(model(Journal::Gost12801).rowCount(), 3000);
        EXPECT_FALSE(fs::exists(file.string() + "-journal")) << "rolled back";
        int halfWritten = 0;
        model(Journal::Gost12801).forEach([&](const station::JournalRecord& r) {
            halfWritten += station::textOf(r["TestType"]).rfind("половина", 0) == 0;
            return true;
        });
        EXPECT_EQ(halfWritten, 0);
        EXPECT_TRUE(inWriteAheadLogMode(file));
        closeWindow();
    }
}

}  // namespace

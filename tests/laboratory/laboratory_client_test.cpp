// The station's side of the laboratory journal against a real PostgreSQL server of the
// tests' own: records written into local journal files and delivered from their outboxes
// (two stations at once, a server stopped and back, a delivery cut off or killed, a refusal),
// wrong settings, and the laboratory view's filter, delete and protocol.
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "journal_database.h"
#include "journal_files.h"
#include "laboratory_delivery_worker.h"
#include "laboratory_model.h"
#include "laboratory_reader.h"
#include "laboratory_server_check.h"
#include "outbox_fill.h"
#include "pg_session.h"
#include "laboratory_fixture.h"
#include "postgres_server.h"
#include "records/laboratory_curves.h"
#include "records/laboratory_delivery.h"
#include "records/protocol_layouts.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using station::Journal;
using station::LaboratoryStatus;
using test_support::waitUntil;

station::JournalRecord asphalt(const std::string& testType, const std::string& date = "12.03.2026") {
    station::JournalRecord r = station::JournalRecord::blank(Journal::Gost12801);
    r["Date"] = date;
    r["Time"] = std::string("10:15:00");
    r["TestType"] = testType;
    r["TestTypeNum"] = std::int64_t{0};
    r["SerDate"] = std::string("01.03.2026");
    r["SerNum"] = std::string("км 5");
    r["UserName"] = std::string("Лаборатория дорог");
    r["F1"] = std::string("1.25");
    r["Rcalc"] = std::string("3.2");
    return r;
}

station::JournalRecord concrete(const std::string& series) {
    station::JournalRecord r = station::JournalRecord::blank(Journal::Gost10180);
    r["DateIsp"] = std::string("07.03.2026");
    r["TypeIsp"] = std::string("Сжатие");
    r["NumSample"] = std::int64_t{3};
    r["Series"] = series;
    r["BRAK2"] = std::int64_t{1};
    r["F1"] = 512.5;
    r["RS"] = 22.75;
    return r;
}

// A specimen's curve whose points no other specimen has (its number is in every force),
// with the extremes of a stored integer in its first point.
station::SpecimenCurve curveOf(int specimen, int points, bool rejected = false) {
    station::SpecimenCurve curve{specimen, rejected, {}};
    curve.points.push_back({std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), -1});
    for (int i = 1; i < points; ++i) curve.points.push_back({i * 3 - 700, specimen * 100000 + i * 11, i * 10});
    return curve;
}

template <typename Record>
station::JournalRecord withCurves(Record record, std::vector<station::SpecimenCurve> curves) {
    record.curves = std::move(curves);
    return record;
}

class LaboratoryClientTest : public test_support::LaboratoryServerFixture {
protected:
    void SetUp() override {
        LaboratoryServerFixture::SetUp();
        if (HasFatalFailure()) return;
        char pattern[] = "/tmp/laboratory-client-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // A station's journal file of its own, its outbox kept.
    std::unique_ptr<app::JournalDatabase> localJournal(const std::string& station, Journal journal) {
        const fs::path file = test_support::makeJournal(root / station, journal);
        auto opened = app::JournalDatabase::open(file, journal);
        EXPECT_TRUE(opened.database) << opened.opening.reason;
        if (!opened.database) return nullptr;
        EXPECT_FALSE(opened.database->outbox().keep());
        return std::move(opened.database);
    }
    fs::path journalFile(const std::string& station, Journal journal) const {
        return root / station / station::journalFile(journal);
    }
    app::LaboratorySettings settingsFor(const std::string& role, const std::string& name) const {
        return {server()->connectionString(role), name, 2000ms};
    }
    static std::int64_t waiting(app::JournalDatabase& journal) {
        const auto counts = journal.outbox().counts();
        return counts ? counts->waiting : -1;
    }

    fs::path root;
};

TEST_F(LaboratoryClientTest, TwoStationsWritingAtOnceLandOnTheServerOnceEach) {
    constexpr int kEach = 60;
    auto journalA = localJournal("a", Journal::Gost12801);
    auto journalB = localJournal("b", Journal::Gost12801);
    ASSERT_TRUE(journalA && journalB);
    app::LaboratoryDelivery deliveryA(settingsFor("press_a", "Пресс А"),
                                      {{Journal::Gost12801, journalFile("a", Journal::Gost12801)}});
    app::LaboratoryDelivery deliveryB(settingsFor("press_b", "Пресс Б"),
                                      {{Journal::Gost12801, journalFile("b", Journal::Gost12801)}});
    const auto write = [](app::JournalDatabase& journal, app::LaboratoryDelivery& delivery, const std::string& tag) {
        for (int i = 0; i < kEach; ++i) {
            const auto written = journal.append(asphalt(tag + std::to_string(i)));
            ASSERT_TRUE(written.key) << written.error;
            delivery.wake();
        }
    };
    std::thread a([&] { write(*journalA, deliveryA, "a"); });
    std::thread b([&] { write(*journalB, deliveryB, "b"); });
    a.join();
    b.join();
    ASSERT_TRUE(waitUntil([&] { return waiting(*journalA) == 0 && waiting(*journalB) == 0; }))
        << station::laboratoryStatusText(deliveryA.status()) << " / " << station::laboratoryStatusText(deliveryB.status());
    EXPECT_EQ(serverCount(), 2 * kEach);
    EXPECT_EQ(serverCount("station = 'Пресс А' AND \"TestType\" LIKE 'a%'"), kEach);
    EXPECT_EQ(serverCount("station = 'Пресс Б' AND \"TestType\" LIKE 'b%'"), kEach);
    EXPECT_EQ(server()->queryValue("SELECT count(DISTINCT (station, \"RecNo\")) FROM db12801"), std::to_string(2 * kEach));
    EXPECT_EQ(deliveryA.delivered() + deliveryB.delivered(), 2u * kEach);
    EXPECT_TRUE(waitUntil([&] { return deliveryA.status().link == LaboratoryStatus::Link::Reachable; }));
}

TEST_F(LaboratoryClientTest, ARecordDeliversEveryFieldAsWritten) {
    auto journal = localJournal("a", Journal::Gost10180);
    ASSERT_TRUE(journal);
    const auto written = journal->append(concrete("O'Brien; \"Б-2\""));
    ASSERT_TRUE(written.key);
    app::LaboratoryDelivery delivery(settingsFor("press_a", "Пресс А"),
                                     {{Journal::Gost10180, journalFile("a", Journal::Gost10180)}});
    ASSERT_TRUE(waitUntil([&] { return waiting(*journal) == 0; })) << station::laboratoryStatusText(delivery.status());
    EXPECT_EQ(server()->queryValue("SELECT concat_ws('|', station, \"NumIsp\", \"Series\", \"NumSample\", "
                                 "coalesce(\"BRAK1\"::text, 'NULL'), \"BRAK2\", \"F1\", \"RS\", coalesce(\"F2\"::text, 'NULL')) FROM \"dbTest\""),
              "Пресс А|" + std::to_string(*written.key) + "|O'Brien; \"Б-2\"|3|NULL|t|512.5|22.75|NULL");
}

TEST_F(LaboratoryClientTest, ARecordWrittenWhileTheServerIsDownArrivesOnceItIsBack) {
    auto journal = localJournal("a", Journal::Gost12801);
    ASSERT_TRUE(journal);
    app::LaboratoryDelivery delivery(settingsFor("press_a", "Пресс А"),
                                     {{Journal::Gost12801, journalFile("a", Journal::Gost12801)}});
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(journal->append(asphalt("до " + std::to_string(i))).key);
    delivery.wake();
    ASSERT_TRUE(waitUntil([&] { return waiting(*journal) == 0; }));

    std::string whyNot;
    ASSERT_TRUE(server()->stop(whyNot)) << whyNot;
    // The series goes on: the record is in the local journal at once, and waits.
    const auto written = journal->append(asphalt("во время остановки"));
    ASSERT_TRUE(written.key) << written.error;
    delivery.wake();
    EXPECT_TRUE(waitUntil([&] {
        const auto status = delivery.status();
        return status.link == LaboratoryStatus::Link::Unreachable && status.waiting == 1;
    })) << station::laboratoryStatusText(delivery.status());
    EXPECT_EQ(waiting(*journal), 1);
    EXPECT_TRUE(journal->record(*written.key).has_value());

    ASSERT_TRUE(server()->restart(whyNot)) << whyNot;
    // Retried after the pause; no wake needed.
    ASSERT_TRUE(waitUntil([&] { return waiting(*journal) == 0; }, 30s)) << station::laboratoryStatusText(delivery.status());
    EXPECT_EQ(serverCount(), 4);
    EXPECT_EQ(serverCount("\"TestType\" = 'во время остановки'"), 1);
    EXPECT_TRUE(waitUntil([&] {
        const auto status = delivery.status();
        return status.link == LaboratoryStatus::Link::Reachable && status.waiting == 0;
    }));
}

// The server committed a record, then the program was cut off before the record left its
// outbox: the next delivery sends it again and the server keeps one copy.
TEST_F(LaboratoryClientTest, ARecordTheServerAlreadyHasIsNotAddedAgain) {
    auto journal = localJournal("a", Journal::Gost12801);
    ASSERT_TRUE(journal);
    const auto written = journal->append(asphalt("повтор"));
    ASSERT_TRUE(written.key);
    const auto uid = journal->outbox().uidOf(*written.key);
    ASSERT_TRUE(uid && station::isRecordUid(*uid));
    ASSERT_FALSE(server()->execute("INSERT INTO db12801 (record_uid, station, \"RecNo\", \"TestType\") VALUES ('" + *uid +
                                 "', 'Пресс А', " + std::to_string(*written.key) + ", 'повтор')"));
    app::LaboratoryDelivery delivery(settingsFor("press_a", "Пресс А"),
                                     {{Journal::Gost12801, journalFile("a", Journal::Gost12801)}});
    ASSERT_TRUE(waitUntil([&] { return waiting(*journal) == 0; })) << station::laboratoryStatusText(delivery.status());
    EXPECT_EQ(serverCount(), 1);
    EXPECT_EQ(serverCount("record_uid = '" + *uid + "'"), 1);
}

TEST_F(LaboratoryClientTest, ASeriesArrivesOnceWithItsCurvesPointForPointAndReadsBackWhole) {
    auto concreteJournal = localJournal("a", Journal::Gost10180);
    auto asphaltJournal = localJournal("a", Journal::Gost12801);
    ASSERT_TRUE(concreteJournal && asphaltJournal);
    const std::vector<station::SpecimenCurve> series = {curveOf(1, 1000), curveOf(2, 1000, true), curveOf(3, 700)};
    const std::vector<station::SpecimenCurve> set = {curveOf(1, 400), curveOf(2, 500), curveOf(3, 600)};
    ASSERT_TRUE(concreteJournal->append(withCurves(concrete("С-1"), series)).key);
    ASSERT_TRUE(asphaltJournal->append(withCurves(asphalt("с кривыми"), set)).key);
    ASSERT_TRUE(asphaltJournal->append(asphalt("без кривых")).key);
    app::LaboratoryDelivery delivery(settingsFor("press_a", "Пресс А"),
                                     {{Journal::Gost10180, journalFile("a", Journal::Gost10180)},
                                      {Journal::Gost12801, journalFile("a", Journal::Gost12801)}});
    ASSERT_TRUE(waitUntil([&] { return waiting(*concreteJournal) == 0 && waiting(*asphaltJournal) == 0; }))
        << station::laboratoryStatusText(delivery.status());
    EXPECT_EQ(serverCount("true", "dbTest"), 1);
    EXPECT_EQ(serverCount("true", "dbTest_curves"), 3);
    EXPECT_EQ(serverCount(), 2);
    EXPECT_EQ(serverCount("true", "db12801_curves"), 3);
    // Compact on the server too: 12 bytes a point.
    EXPECT_EQ(server()->queryValue("SELECT sum(octet_length(points)) FROM \"dbTest_curves\""), std::to_string(12 * 2700));

    // Read back through the laboratory view, point for point, the reject marked.
    app::LaboratoryReader reader(server()->connectionString("press_b"), 2000ms);
    const auto idOf = [&](const char* table, const std::string& where) {
        return std::stoll(server()->queryValue(std::string("SELECT id FROM \"") + table + "\" WHERE " + where).value_or("-1"));
    };
    app::LaboratoryModel concreteView(Journal::Gost10180, {{"Series", QStringLiteral("Серия"), 80, Qt::AlignLeft}});
    concreteView.setReader(&reader);
    const auto readSeries = concreteView.curves(idOf("dbTest", "\"Series\" = 'С-1'"));
    ASSERT_TRUE(std::holds_alternative<std::vector<station::SpecimenCurve>>(readSeries)) << std::get<std::string>(readSeries);
    EXPECT_EQ(std::get<std::vector<station::SpecimenCurve>>(readSeries), series);
    app::LaboratoryModel asphaltView(Journal::Gost12801, {{"TestType", QStringLiteral("Вид"), 100, Qt::AlignLeft}});
    asphaltView.setReader(&reader);
    const auto readSet = asphaltView.curves(idOf("db12801", "\"TestType\" = 'с кривыми'"));
    ASSERT_TRUE(std::holds_alternative<std::vector<station::SpecimenCurve>>(readSet)) << std::get<std::string>(readSet);
    EXPECT_EQ(std::get<std::vector<station::SpecimenCurve>>(readSet), set);
    const auto none = asphaltView.curves(idOf("db12801", "\"TestType\" = 'без кривых'"));
    ASSERT_TRUE(std::holds_alternative<std::vector<station::SpecimenCurve>>(none));
    EXPECT_TRUE(std::get<std::vector<station::SpecimenCurve>>(none).empty());
}

TEST_F(LaboratoryClientTest, ACutOffBetweenTheServersCommitAndTheOutboxRemovalAddsNoSecondCopy) {
    const fs::path file = journalFile("a", Journal::Gost10180);
    const fs::path copy = root / "before-delivery.db";
    {
        auto journal = localJournal("a", Journal::Gost10180);
        ASSERT_TRUE(journal);
        ASSERT_TRUE(journal->append(withCurves(concrete("С-1"), {curveOf(1, 800), curveOf(2, 800)})).key);
        ASSERT_TRUE(journal->append(withCurves(concrete("С-2"), {curveOf(1, 600)})).key);
    }
    // The journal as it stands before the delivery: both records in its outbox.
    fs::copy_file(file, copy);
    const auto deliver = [&] {
        app::LaboratoryDelivery delivery(settingsFor("press_a", "Пресс А"), {{Journal::Gost10180, file}});
        EXPECT_TRUE(waitUntil([&] { return delivery.delivered() == 2 && delivery.status().waiting == 0; }))
            << station::laboratoryStatusText(delivery.status());
    };
    deliver();
    const std::string onServer =
        server()->queryValue("SELECT count(*) || ' ' || string_agg(r.\"Series\" || '/' || c.specimen || ':' || "
                             "c.point_count, ' ' ORDER BY r.\"Series\", c.specimen) "
                             "FROM \"dbTest_curves\" c JOIN \"dbTest\" r USING (record_uid)")
            .value_or("?");
    EXPECT_EQ(onServer, "3 С-1/1:800 С-1/2:800 С-2/1:600");
    // The server committed, the outbox's removal was lost: the journal is found as before.
    for (const char* side : {"-wal", "-shm"}) fs::remove(fs::path(file.string() + side));
    fs::copy_file(copy, file, fs::copy_options::overwrite_existing);
    {
        auto reopened = app::JournalDatabase::open(file, Journal::Gost10180);
        ASSERT_TRUE(reopened.database);
        ASSERT_EQ(waiting(*reopened.database), 2);
    }
    deliver();
    EXPECT_EQ(serverCount("true", "dbTest"), 2);
    EXPECT_EQ(server()->queryValue("SELECT count(*) || ' ' || string_agg(r.\"Series\" || '/' || c.specimen || ':' || "
                                   "c.point_count, ' ' ORDER BY r.\"Series\", c.specimen) "
                                   "FROM \"dbTest_curves\" c JOIN \"dbTest\" r USING (record_uid)"),
              onServer);
}

TEST(LaboratoryCurves, AStoredBlockReadsBackOnlyWhenItHoldsExactlyItsPoints) {
    const std::vector<station::CurvePoint> points = curveOf(2, 5).points;
    const std::string text = station::laboratoryCurveText(points);
    EXPECT_EQ(text.substr(0, 2), "\\x");
    EXPECT_EQ(text.size(), 2 + 2 * 12 * points.size());
    EXPECT_EQ(station::curveFromLaboratoryText(text, 5), points);
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upper[1] = 'x';
    EXPECT_EQ(station::curveFromLaboratoryText(upper, 5), points);
    EXPECT_EQ(station::curveFromLaboratoryText("\\x", 0), std::vector<station::CurvePoint>{});
    struct Case {
        const char* what;
        std::string text;
        std::int64_t count;
    };
    const Case damaged[] = {
        {"no \\x", text.substr(2), 5},
        {"an odd number of digits", text.substr(0, text.size() - 1), 5},
        {"a point short of its count", text.substr(0, text.size() - 24), 5},
        {"more than its count", text, 4},
        {"a character that is no digit", text.substr(0, 10) + "g" + text.substr(11), 5},
        {"a negative count", "\\x", -1},
        {"a count past the longest curve", text, static_cast<std::int64_t>(station::kCurveMaxPoints) + 1},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(station::curveFromLaboratoryText(c.text, c.count));
    }
}

TEST_F(LaboratoryClientTest, RecordsFromBeforeAreSentOnceEachHoweverOftenTheCommandRuns) {
    // Three records written while no server was named: the journal kept no outbox.
    const fs::path file = test_support::makeJournal(root / "a", Journal::Gost12801);
    auto opened = app::JournalDatabase::open(file, Journal::Gost12801);
    ASSERT_TRUE(opened.database) << opened.opening.reason;
    auto& journal = *opened.database;
    for (const char* type : {"прежняя 1", "прежняя 2"}) ASSERT_TRUE(journal.append(asphalt(type)).key);
    ASSERT_TRUE(journal.append(withCurves(asphalt("прежняя 3"), {curveOf(1, 300), curveOf(2, 200, true)})).key);
    // The server is named: one record written since goes by itself.
    ASSERT_FALSE(journal.outbox().keep());
    ASSERT_TRUE(journal.append(asphalt("новая")).key);
    EXPECT_EQ(journal.outbox().recordsFromBefore(), 3);
    app::LaboratoryDelivery delivery(settingsFor("press_a", "Пресс А"), {{Journal::Gost12801, file}});
    ASSERT_TRUE(waitUntil([&] { return waiting(journal) == 0; })) << station::laboratoryStatusText(delivery.status());
    EXPECT_EQ(serverCount(), 1);

    // Run twice: the first queues the three, the second finds nothing left to send.
    for (const std::int64_t expected : {3, 0}) {
        std::int64_t queued = -1;
        ASSERT_FALSE(journal.outbox().queueRecordsFromBefore(queued));
        EXPECT_EQ(queued, expected);
        delivery.wake();
        ASSERT_TRUE(waitUntil([&] { return waiting(journal) == 0; })) << station::laboratoryStatusText(delivery.status());
    }
    EXPECT_EQ(journal.outbox().recordsFromBefore(), 0);
    EXPECT_EQ(serverCount(), 4);
    EXPECT_EQ(serverCount("\"TestType\" LIKE 'прежняя %'"), 3);
    EXPECT_EQ(server()->queryValue("SELECT count(DISTINCT \"RecNo\") FROM db12801"), "4");
    // The old record's curves went with it, once.
    EXPECT_EQ(server()->queryValue("SELECT string_agg(c.specimen || ':' || c.point_count, ' ' ORDER BY c.specimen) "
                                   "FROM db12801_curves c JOIN db12801 r USING (record_uid) "
                                   "WHERE r.\"TestType\" = 'прежняя 3'"),
              "1:300 2:200");
    EXPECT_EQ(serverCount("true", "db12801_curves"), 2);

    // A record deleted locally frees its number; the next record under it is a new one and
    // goes by itself, not as one from before.
    const auto last = journal.append(asphalt("удалённая"));
    ASSERT_TRUE(last.key);
    ASSERT_FALSE(journal.remove(*last.key));
    const auto reused = journal.append(asphalt("на её месте"));
    ASSERT_TRUE(reused.key);
    EXPECT_EQ(journal.outbox().recordsFromBefore(), 0);
    ASSERT_TRUE(waitUntil([&] { return serverCount("\"TestType\" = 'на её месте'") == 1; }));
}

TEST_F(LaboratoryClientTest, AJournalThatDeliveredBeforeItKeptMarksSendsNothingAgain) {
    // An outbox of a journal that delivered before the marks were kept: its records went
    // to the server already, or may have, and are not offered as records from before.
    const fs::path file = test_support::makeJournal(root / "a", Journal::Gost12801);
    {
        auto opened = app::JournalDatabase::open(file, Journal::Gost12801);
        ASSERT_TRUE(opened.database);
        for (const char* type : {"отправлена 1", "отправлена 2"}) ASSERT_TRUE(opened.database->append(asphalt(type)).key);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE laboratory_outbox (record_uid TEXT PRIMARY KEY NOT NULL, record_key INTEGER "
                           "NOT NULL UNIQUE, queued_at TEXT NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, refusal TEXT)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    auto opened = app::JournalDatabase::open(file, Journal::Gost12801);
    ASSERT_TRUE(opened.database);
    ASSERT_FALSE(opened.database->outbox().keep());
    EXPECT_EQ(opened.database->outbox().recordsFromBefore(), 0);
    std::int64_t queued = -1;
    ASSERT_FALSE(opened.database->outbox().queueRecordsFromBefore(queued));
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(waiting(*opened.database), 0);
}

// The server's PC dies: a laboratory with a streaming standby promotes it, and the stations,
// whose connection string names both servers, go on delivering to it without a settings
// change, losing and doubling nothing; the laboratory view reads from it.
TEST_F(LaboratoryClientTest, WhenThePrimaryDiesThePromotedStandbyGetsEveryRecordOnce) {
    constexpr int kEach = 400;
    const std::vector<labtest::PostgresServer::Station> stations = {{"press_a", "Пресс А", "a-secret"},
                                                                    {"press_b", "Пресс Б", "b-secret"}};
    std::string why;
    auto primary = labtest::PostgresServer::start(PRESS_LABORATORY_SCHEMA, stations, why);
    ASSERT_TRUE(primary) << why;
    auto standby = labtest::PostgresServer::startStandby(*primary, stations, why);
    ASSERT_TRUE(standby) << why;
    const auto count = [](labtest::PostgresServer& on) {
        const auto value = on.queryValue("SELECT count(*) FROM db12801");
        return value ? std::stoll(*value) : -1;
    };

    auto journalA = localJournal("a", Journal::Gost12801);
    auto journalB = localJournal("b", Journal::Gost12801);
    ASSERT_TRUE(journalA && journalB);
    const auto settings = [&](const std::string& role, const std::string& name) {
        return app::LaboratorySettings{standby->multiHostConnectionString(*primary, role), name, 2000ms};
    };
    app::LaboratoryDelivery deliveryA(settings("press_a", "Пресс А"),
                                      {{Journal::Gost12801, journalFile("a", Journal::Gost12801)}});
    app::LaboratoryDelivery deliveryB(settings("press_b", "Пресс Б"),
                                      {{Journal::Gost12801, journalFile("b", Journal::Gost12801)}});
    // Both stations write on, a record every few milliseconds, through the failure.
    const auto write = [](app::JournalDatabase& journal, app::LaboratoryDelivery& delivery, const std::string& tag) {
        for (int i = 0; i < kEach; ++i) {
            const auto written = journal.append(asphalt(tag + std::to_string(i)));
            ASSERT_TRUE(written.key) << written.error;
            delivery.wake();
            std::this_thread::sleep_for(5ms);
        }
    };
    std::thread a([&] { write(*journalA, deliveryA, "a"); });
    std::thread b([&] { write(*journalB, deliveryB, "b"); });
    const bool midway = waitUntil([&] { return count(*primary) >= 100; }, 30s);

    // The primary's PC dies for good; the head promotes the standby.
    const auto stopped = std::chrono::steady_clock::now();
    const bool crashed = primary->crash(why);
    const bool promoted = crashed && standby->promote(why);
    const std::int64_t before = count(*standby);
    const bool arrived = promoted && waitUntil([&] { return count(*standby) > before; }, 60s);
    const auto firstRecord = std::chrono::steady_clock::now() - stopped;
    a.join();
    b.join();
    ASSERT_TRUE(midway) << station::laboratoryStatusText(deliveryA.status());
    ASSERT_TRUE(promoted) << why;
    ASSERT_TRUE(arrived) << station::laboratoryStatusText(deliveryA.status());
    std::cout << "[ failover ] the primary stopped, the standby promoted: the first record committed on it "
              << std::chrono::duration_cast<std::chrono::milliseconds>(firstRecord).count() << " ms after the stop ("
              << before << " of " << 2 * kEach << " records were on it at the promotion)" << std::endl;

    ASSERT_TRUE(waitUntil([&] { return waiting(*journalA) == 0 && waiting(*journalB) == 0; }, 90s))
        << station::laboratoryStatusText(deliveryA.status()) << " / " << station::laboratoryStatusText(deliveryB.status());
    EXPECT_EQ(count(*standby), 2 * kEach);
    EXPECT_EQ(standby->queryValue("SELECT count(DISTINCT (station, \"RecNo\")) FROM db12801"), std::to_string(2 * kEach));
    EXPECT_EQ(standby->queryValue("SELECT count(*) FROM db12801 WHERE station = 'Пресс А' AND \"TestType\" LIKE 'a%'"),
              std::to_string(kEach));

    // The laboratory view, on the same string, reads from the new primary.
    app::LaboratoryReader reader(standby->multiHostConnectionString(*primary, "press_b"), 2000ms);
    app::LaboratoryModel model(Journal::Gost12801, {{"TestType", QStringLiteral("Вид"), 100, Qt::AlignLeft}});
    model.setReader(&reader);
    model.setFilter({{"TestType", "a399"}});
    ASSERT_TRUE(waitUntil([&] { return !model.loading() && model.rowCount() == 1; }))
        << model.lastError().toStdString();
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("Пресс А"));
}

TEST_F(LaboratoryClientTest, AProgramKilledDuringADeliveryDeliversNothingTwice) {
    constexpr int kRecords = 20000;
    const fs::path file = test_support::journalWithWaitingRecords(
        root / "a", Journal::Gost12801, kRecords, [](int i) { return asphalt("серия " + std::to_string(i)); });
    const app::LaboratorySettings settings = settingsFor("press_a", "Пресс А");
    // The program that is killed: it delivers until it is.
    QProcess program;
    program.start(QStringLiteral(LABORATORY_DELIVERY),
                  {QString::fromStdString(settings.connection), QString::fromStdString(settings.station),
                   QString::fromStdString(file.string())});
    ASSERT_TRUE(program.waitForStarted(10000));
    // Killed in the middle: some records on the server, others still waiting.
    const bool midway = waitUntil([&] { return serverCount() >= 1000; }, 30s);
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    program.waitForFinished(10000);
    ASSERT_TRUE(midway) << program.readAllStandardError().toStdString();
    const std::int64_t before = serverCount();
    auto opened = app::JournalDatabase::open(file, Journal::Gost12801);
    ASSERT_TRUE(opened.database);
    const std::int64_t left = waiting(*opened.database);
    EXPECT_GT(left, 0) << "the whole outbox went before the kill: " << before << " on the server";
    // Started again: the rest arrives, nothing twice.
    app::LaboratoryDelivery again(settings, {{Journal::Gost12801, file}});
    ASSERT_TRUE(waitUntil([&] { return waiting(*opened.database) == 0; }, 60s))
        << station::laboratoryStatusText(again.status());
    EXPECT_EQ(serverCount(), kRecords);
    EXPECT_EQ(server()->queryValue("SELECT count(DISTINCT \"RecNo\") FROM db12801"), std::to_string(kRecords));
}

TEST_F(LaboratoryClientTest, ARecordTheServerRefusesIsShownWithItsReasonAndKept) {
    auto journal = localJournal("a", Journal::Gost12801);
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->append(asphalt("чужое имя")).key);
    // The role of station A under the name of station B.
    app::LaboratoryDelivery delivery(settingsFor("press_a", "Пресс Б"),
                                     {{Journal::Gost12801, journalFile("a", Journal::Gost12801)}});
    ASSERT_TRUE(waitUntil([&] { return delivery.status().refused == 1; })) << station::laboratoryStatusText(delivery.status());
    const LaboratoryStatus status = delivery.status();
    EXPECT_EQ(status.link, LaboratoryStatus::Link::Reachable);
    EXPECT_EQ(status.waiting, 1);
    EXPECT_EQ(status.refusal.words, "сервер не принимает записи под этим именем станции");
    EXPECT_NE(status.refusal.detail.find("row-level security"), std::string::npos) << status.refusal.detail;
    EXPECT_EQ(station::laboratoryStatusPanelText(status),
              "Лаборатория: отказ сервера (сервер не принимает записи под этим именем станции), ждут 1");
    EXPECT_TRUE(station::laboratoryStatusIsWarning(status));
    EXPECT_NE(station::laboratoryStatusText(status).find("отклонено сервером: 1"), std::string::npos);
    EXPECT_EQ(waiting(*journal), 1);
    EXPECT_EQ(serverCount(), 0);
}

// A connected station tells the server, every few seconds, that it is there, with what
// waits in its outbox and its version, under the name the server has for its role (not the
// one in its settings); the figures follow the outbox.
TEST_F(LaboratoryClientTest, AConnectedStationReportsItselfWithWhatWaits) {
    ASSERT_FALSE(server()->execute("DELETE FROM laboratory_presence"));
    auto journal = localJournal("a", Journal::Gost12801);
    ASSERT_TRUE(journal);
    const auto seen = [&] {
        return server()->queryValue("SELECT concat_ws('|', station, waiting, program_version, "
                                    "last_seen > now() - interval '10 seconds') FROM laboratory_presence")
            .value_or("?");
    };
    {
        // The settings name the wrong station: its records are refused and wait.
        ASSERT_TRUE(journal->append(asphalt("отказ 1")).key);
        ASSERT_TRUE(journal->append(asphalt("отказ 2")).key);
        app::LaboratoryDelivery delivery(settingsFor("press_a", "Пресс Б"),
                                         {{Journal::Gost12801, journalFile("a", Journal::Gost12801)}});
        EXPECT_TRUE(waitUntil([&] { return seen() == "Пресс А|2|3.69D|t"; }, 30s)) << seen();
    }
    // The same station with its own name: its records go, and it says none waits.
    app::LaboratoryDelivery delivery(settingsFor("press_a", "Пресс А"),
                                     {{Journal::Gost12801, journalFile("a", Journal::Gost12801)}});
    ASSERT_TRUE(waitUntil([&] { return serverCount() == 2; }, 30s)) << station::laboratoryStatusText(delivery.status());
    EXPECT_TRUE(waitUntil([&] { return seen() == "Пресс А|0|3.69D|t"; }, 30s)) << seen();
    EXPECT_EQ(server()->queryValue("SELECT count(*) FROM laboratory_presence"), "1");
}

TEST_F(LaboratoryClientTest, AnUnreachableServerIsNamedAndTheLocalJournalWorksOn) {
    const fs::path wrongPasswords = root / "wrong-pgpass";
    {
        std::ofstream out(wrongPasswords);
        out << "*:*:*:press_a:not-the-password\n";
    }
    fs::permissions(wrongPasswords, fs::perms::owner_read | fs::perms::owner_write);
    const std::string right = server()->connectionString("press_a");
    struct Case {
        const char* what;
        std::string connection;
        bool pause;
        const char* words;   // the operator's words
        const char* detail;  // a part of the library's text
    };
    const std::vector<Case> cases = {
        {"wrong host", "host=" + (root / "no-server").string() + " dbname=laboratory user=press_a", false,
         "сервер не запущен или не принимает подключения", "No such file"},
        {"wrong database", right + " dbname=no_such_journal", false, "на сервере нет базы данных лаборатории",
         "does not exist"},
        {"wrong password", right + " passfile='" + wrongPasswords.string() + "'", false,
         "пароль станции не принят сервером", "password authentication failed"},
        {"server that does not answer", right, true, "сервер не ответил вовремя", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string whyNot;
        if (c.pause) {
            ASSERT_TRUE(server()->pause(whyNot)) << whyNot;
        }
        auto journal = localJournal(c.what, Journal::Gost12801);
        ASSERT_TRUE(journal);
        app::LaboratoryDelivery delivery({c.connection, "Пресс А", 1000ms},
                                         {{Journal::Gost12801, journalFile(c.what, Journal::Gost12801)}});
        const auto written = journal->append(asphalt("локально"));
        EXPECT_TRUE(written.key) << written.error;
        delivery.wake();
        EXPECT_TRUE(waitUntil([&] {
            const auto status = delivery.status();
            return status.link == LaboratoryStatus::Link::Unreachable && status.waiting == 1;
        })) << station::laboratoryStatusText(delivery.status());
        const LaboratoryStatus status = delivery.status();
        EXPECT_EQ(status.reason.words, c.words);
        EXPECT_NE(status.reason.detail.find(c.detail), std::string::npos) << status.reason.detail;
        EXPECT_EQ(station::laboratoryStatusPanelText(status),
                  std::string("Лаборатория: нет связи (") + c.words + "), ждут 1");
        EXPECT_EQ(journal->record(*written.key).value_or(station::JournalRecord{})["TestType"],
                  station::FieldValue(std::string("локально")));
        if (c.pause) {
            ASSERT_TRUE(server()->resume(whyNot)) << whyNot;
        }
    }
}

// A server whose schema is of another version gets nothing and gives nothing: the
// delivery and the view name the versions; once the server is upgraded the record arrives.
TEST_F(LaboratoryClientTest, AServerOfAnotherSchemaVersionIsNamedAndGetsNothingUntilUpgraded) {
    std::string whyNot;
    auto old = labtest::PostgresServer::start(PRESS_LABORATORY_SCHEMA_VERSION2, {{"press_a", "Пресс А", "a-secret"}},
                                              whyNot);
    ASSERT_TRUE(old) << whyNot;
    const std::string mismatch =
        "схема сервера версии 2, программа ждёт 3; обновите схему сервера: laboratory-upgrade-2-to-3.sql";
    auto journal = localJournal("a", Journal::Gost12801);
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->append(withCurves(asphalt("до обновления"), {curveOf(1, 40), curveOf(3, 50)})).key);
    app::LaboratoryDelivery delivery({old->connectionString("press_a"), "Пресс А", 2000ms},
                                     {{Journal::Gost12801, journalFile("a", Journal::Gost12801)}});
    ASSERT_TRUE(waitUntil([&] { return delivery.status().reason.words == mismatch; }))
        << station::laboratoryStatusText(delivery.status());
    EXPECT_EQ(station::laboratoryStatusPanelText(delivery.status()), "Лаборатория: нет связи (" + mismatch + "), ждут 1");
    EXPECT_EQ(old->queryValue("SELECT count(*) FROM db12801"), "0");
    EXPECT_EQ(waiting(*journal), 1);

    app::LaboratoryReader reader(old->connectionString("press_a"), 2000ms);
    app::LaboratoryModel model(Journal::Gost12801, {{"TestType", QStringLiteral("Вид"), 100, Qt::AlignLeft}});
    model.setReader(&reader);
    ASSERT_TRUE(waitUntil([&] { return !model.loading(); }));
    EXPECT_EQ(model.lastError(), QString::fromStdString(mismatch));

    std::ifstream upgradeFile(PRESS_LABORATORY_UPGRADE_2_TO_3, std::ios::binary);
    const std::string upgrade((std::istreambuf_iterator<char>(upgradeFile)), std::istreambuf_iterator<char>());
    const auto failed = old->execute(upgrade);
    ASSERT_FALSE(failed) << *failed;
    delivery.wake();
    EXPECT_TRUE(waitUntil([&] { return waiting(*journal) == 0; })) << station::laboratoryStatusText(delivery.status());
    EXPECT_EQ(old->queryValue("SELECT count(*) FROM db12801 WHERE station = 'Пресс А'"), "1");
    // The record waited with its curves, and they came with it.
    EXPECT_EQ(old->queryValue("SELECT string_agg(specimen || ':' || point_count, ' ' ORDER BY specimen) FROM db12801_curves"),
              "1:40 3:50");
    model.refresh();
    ASSERT_TRUE(waitUntil([&] { return !model.loading(); }));
    EXPECT_TRUE(model.lastError().isEmpty()) << model.lastError().toStdString();
    EXPECT_EQ(model.rowCount(), 1);
}

TEST(LaboratorySchemaVersion, AServerOfAnotherVersionIsNamedWithWhatToDo) {
    EXPECT_EQ(app::laboratorySchemaMismatch(1),
              "схема сервера версии 1, программа ждёт 3; обновите схему сервера: laboratory-upgrade-1-to-2.sql, "
              "затем laboratory-upgrade-2-to-3.sql");
    EXPECT_EQ(app::laboratorySchemaMismatch(2),
              "схема сервера версии 2, программа ждёт 3; обновите схему сервера: laboratory-upgrade-2-to-3.sql");
    EXPECT_EQ(app::laboratorySchemaMismatch(4), "схема сервера версии 4, программа ждёт 3; нужна новая версия программы");
}

// Texts travel as UTF-8 whatever the connection string asks for, and a database whose
// encoding cannot hold Cyrillic (made as SQL_ASCII) is named and gets nothing.
TEST_F(LaboratoryClientTest, TextsTravelAsUtf8AndADatabaseThatCannotHoldCyrillicGetsNothing) {
    auto journal = localJournal("a", Journal::Gost12801);
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->append(asphalt("п.13 Сжатие")).key);
    {
        app::LaboratoryDelivery latin1({server()->connectionString("press_a") + " client_encoding=LATIN1", "Пресс А", 2000ms},
                                       {{Journal::Gost12801, journalFile("a", Journal::Gost12801)}});
        ASSERT_TRUE(waitUntil([&] { return waiting(*journal) == 0; })) << station::laboratoryStatusText(latin1.status());
    }
    EXPECT_EQ(server()->queryValue("SELECT \"TestType\" || ' ' || \"UserName\" FROM db12801"),
              "п.13 Сжатие Лаборатория дорог");

    server()->execute("DROP DATABASE IF EXISTS ascii_lab");
    ASSERT_FALSE(server()->execute("CREATE DATABASE ascii_lab ENCODING 'SQL_ASCII' TEMPLATE template0 "
                                   "LC_COLLATE 'C' LC_CTYPE 'C'"));
    {
        std::ifstream schemaFile(PRESS_LABORATORY_SCHEMA, std::ios::binary);
        const std::string schema((std::istreambuf_iterator<char>(schemaFile)), std::istreambuf_iterator<char>());
        PGconn* admin = PQconnectdb((server()->connectionString(labtest::PostgresServer::adminRole) +
                                     " dbname=ascii_lab").c_str());
        ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
        for (const std::string& sql :
             {schema, std::string("INSERT INTO laboratory_stations VALUES ('press_a', 'Пресс А')")}) {
            PGresult* done = PQexec(admin, sql.c_str());
            EXPECT_EQ(PQresultStatus(done), PGRES_COMMAND_OK) << PQresultErrorMessage(done);
            PQclear(done);
        }
        PQfinish(admin);
    }
    ASSERT_TRUE(journal->append(asphalt("п.14 Раскалывание")).key);
    {
        app::LaboratoryDelivery ascii({server()->connectionString("press_a") + " dbname=ascii_lab", "Пресс А", 2000ms},
                                      {{Journal::Gost12801, journalFile("a", Journal::Gost12801)}});
        ASSERT_TRUE(waitUntil([&] { return ascii.status().link == LaboratoryStatus::Link::Unreachable; }))
            << station::laboratoryStatusText(ascii.status());
        EXPECT_EQ(ascii.status().reason.words, "база данных сервера в кодировке SQL_ASCII, кириллица в ней не хранится");
        EXPECT_EQ(waiting(*journal), 1);
    }
    EXPECT_FALSE(server()->execute("DROP DATABASE ascii_lab WITH (FORCE)"));
}

// The server over TCP with TLS, its certificate signed by the laboratory's own authority:
// a station verifying it against that authority delivers, one given another authority is
// refused with the reason named, and one that encrypts without verifying delivers but is
// named in the status bar.
TEST_F(LaboratoryClientTest, AStationVerifiesTheServersCertificateAgainstTheLaboratorysAuthority) {
    std::string whyNot;
    auto tls = labtest::PostgresServer::startWithTls(PRESS_LABORATORY_SCHEMA, {{"press_a", "Пресс А", "a-secret"}}, whyNot);
    ASSERT_TRUE(tls) << whyNot;
    const std::string tcp = tls->tcpConnectionString("press_a");
    const struct {
        const char* what;
        std::string connection;
        bool delivers;
        const char* panel;
    } cases[] = {
        {"verify-full, the laboratory's authority", tcp + " sslmode=verify-full sslrootcert='" + tls->caFile().string() + "'",
         true, "Лаборатория: на связи, ждут 0"},
        {"verify-full, another authority",
         tcp + " sslmode=verify-full sslrootcert='" + tls->otherCaFile().string() + "'", false,
         "Лаборатория: нет связи (сертификат сервера не подтверждён), ждут 1"},
        {"encrypted, not verified", tcp + " sslmode=require", true,
         "Лаборатория: на связи (сервер не проверен), ждут 0"},
        {"not encrypted", tcp + " sslmode=disable", false,
         "Лаборатория: нет связи (сервер не допускает эту станцию (pg_hba.conf)), ждут 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto journal = localJournal(c.what, Journal::Gost12801);
        ASSERT_TRUE(journal);
        ASSERT_TRUE(journal->append(asphalt(c.what)).key);
        app::LaboratoryDelivery delivery({c.connection, "Пресс А", 2000ms},
                                         {{Journal::Gost12801, journalFile(c.what, Journal::Gost12801)}});
        EXPECT_TRUE(waitUntil([&] { return station::laboratoryStatusPanelText(delivery.status()) == c.panel; }))
            << station::laboratoryStatusText(delivery.status());
        EXPECT_EQ(tls->queryValue("SELECT count(*) FROM db12801 WHERE \"TestType\" = " + labtest::sqlLiteral(c.what)),
                  c.delivers ? "1" : "0");
    }
}

// The worker's stop is set under the lock of its sleep and ends every wait it may be in,
// so the worker is joined at once, never left behind after the half second the close
// gives it.
TEST_F(LaboratoryClientTest, TheDeliveryStopsAtOnceWhateverItIsDoing) {
    constexpr auto kAtOnce = 450ms;  // the close leaves a worker that takes 500 ms
    const auto stopping = [](std::unique_ptr<app::LaboratoryDelivery>& delivery) {
        const auto began = std::chrono::steady_clock::now();
        delivery.reset();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    };
    auto journal = localJournal("a", Journal::Gost12801);
    ASSERT_TRUE(journal);
    const std::vector<std::pair<Journal, fs::path>> files = {{Journal::Gost12801, journalFile("a", Journal::Gost12801)}};
    {
        SCOPED_TRACE("asleep after a failure, the next try a second or more away");
        auto delivery = std::make_unique<app::LaboratoryDelivery>(
            app::LaboratorySettings{"host=" + (root / "no-server").string() + " dbname=laboratory user=press_a",
                                    "Пресс А", 1000ms},
            files);
        ASSERT_TRUE(waitUntil([&] { return delivery->status().link == LaboratoryStatus::Link::Unreachable; }));
        EXPECT_LT(stopping(delivery), kAtOnce);
    }
    {
        SCOPED_TRACE("idle, the next check of the server five seconds away");
        auto delivery = std::make_unique<app::LaboratoryDelivery>(settingsFor("press_a", "Пресс А"), files);
        ASSERT_TRUE(waitUntil([&] { return delivery->status().link == LaboratoryStatus::Link::Reachable; }));
        EXPECT_LT(stopping(delivery), kAtOnce);
    }
    {
        SCOPED_TRACE("anywhere in a round started by a written record");
        for (int i = 0; i < 20; ++i) {
            auto delivery = std::make_unique<app::LaboratoryDelivery>(settingsFor("press_a", "Пресс А"), files);
            delivery->wake();
            std::this_thread::sleep_for(std::chrono::microseconds(250 * i));
            EXPECT_LT(stopping(delivery), kAtOnce) << "round " << i;
        }
    }
    {
        SCOPED_TRACE("waiting for another connection's write to end");
        ASSERT_TRUE(journal->append(asphalt("ждёт")).key);
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(journalFile("a", Journal::Gost12801).c_str(), &writer), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        auto delivery = std::make_unique<app::LaboratoryDelivery>(settingsFor("press_a", "Пресс А"), files);
        // The server has the record; taking it out of the outbox now waits for the writer.
        ASSERT_TRUE(waitUntil([&] { return serverCount() == 1; }));
        std::this_thread::sleep_for(100ms);
        EXPECT_LT(stopping(delivery), kAtOnce);
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
        // Still in the outbox: delivered again later, and the server keeps one copy.
        EXPECT_EQ(waiting(*journal), 1);
    }
}

TEST(LaboratorySettings, AConnectionStringIsParsedByTheClientLibraryAndHoldsNoPassword) {
    EXPECT_FALSE(app::connectionStringProblem("host=lab.example port=5432 dbname=laboratory user=press2 sslmode=require"));
    EXPECT_FALSE(app::connectionStringProblem("postgresql://press2@lab.example/laboratory?application_name=press"));
    const auto unparsed = app::connectionStringProblem("host=lab.example dbname='laboratory");
    ASSERT_TRUE(unparsed);
    EXPECT_NE(unparsed->find("строка подключения не разобрана"), std::string::npos) << *unparsed;
    for (const char* withPassword : {"host=lab.example password=secret", "postgresql://press2:secret@lab.example/lab"}) {
        const auto problem = app::connectionStringProblem(withPassword);
        ASSERT_TRUE(problem) << withPassword;
        EXPECT_NE(problem->find("пароль"), std::string::npos) << *problem;
    }
}

class LaboratoryViewTest : public LaboratoryClientTest {
protected:
    // Records of both stations on the server, written as deliveries write them.
    void putOnServer(const std::string& role, const std::string& station, const std::vector<station::JournalRecord>& records) {
        std::atomic<bool> stop{false};
        app::PgSession session(stop);
        ASSERT_FALSE(session.connect(server()->connectionString(role), 5s));
        for (const auto& record : records) {
            const auto result = session.exec(app::laboratoryInsertStatement(record.journal, 1),
                                             app::laboratoryInsertValues(station::newRecordUid(), station, record), 5s);
            ASSERT_TRUE(result.ok) << result.error;
        }
    }
    // How a delete or an export of a model ended, once it has.
    struct Answer {
        bool came = false;
        std::optional<std::string> failure;
    };
    static app::LaboratoryModel::Done into(const std::shared_ptr<Answer>& answer) {
        return [answer](const std::optional<std::string>& failure) {
            answer->came = true;
            answer->failure = failure;
        };
    }
    // A delete or an export, its answer waited for as the window waits: serving events.
    std::optional<std::string> removeAndWait(app::LaboratoryModel& model, std::int64_t key) {
        auto answer = std::make_shared<Answer>();
        model.remove(key, into(answer));
        EXPECT_TRUE(waitUntil([&] { return answer->came; }));
        return answer->failure;
    }
    std::optional<std::string> exportAndWait(app::LaboratoryModel& model, const app::LaboratoryModel::Visit& visit) {
        auto answer = std::make_shared<Answer>();
        model.forEach(visit, into(answer));
        EXPECT_TRUE(waitUntil([&] { return answer->came; }));
        return answer->failure;
    }
    // The model's records after it has read what the view asks for.
    std::vector<std::string> shown(app::LaboratoryModel& model, const char* field) {
        EXPECT_TRUE(waitUntil([&] { return !model.loading(); }));
        while (model.canFetchMore({})) {
            model.fetchMore({});
            EXPECT_TRUE(waitUntil([&] { return !model.loading(); }));
        }
        std::vector<std::string> texts;
        const auto index = station::journalFieldIndex(model.journal(), field);
        for (int row = 0; row < model.rowCount(); ++row) {
            model.setCursorRow(row);
            const auto record = model.currentRecord();
            texts.push_back(record && index ? station::textOf(record->values[*index]) : "?");
        }
        return texts;
    }
};

TEST_F(LaboratoryViewTest, TheFilterMatchesItsTextLiterally) {
    std::vector<station::JournalRecord> records;
    for (const char* type : {"O'Brien", "50%_шт", "5012", "Сжатие", "Сж%", "_x", "%"}) records.push_back(asphalt(type));
    putOnServer("press_a", "Пресс А", records);
    app::LaboratoryReader reader(server()->connectionString("press_b"), 2000ms);
    app::LaboratoryModel model(Journal::Gost12801, {{"TestType", QStringLiteral("Вид"), 100, Qt::AlignLeft}});
    model.setReader(&reader);
    EXPECT_EQ(shown(model, "TestType").size(), records.size());
    using Texts = std::vector<std::string>;
    const std::vector<std::pair<std::string, Texts>> cases = {
        {"O'", {"O'Brien"}},           {"50%", {"50%_шт"}}, {"5", {"5012", "50%_шт"}},
        {"Сж", {"Сж%", "Сжатие"}},     {"Сж%", {"Сж%"}},    {"_", {"_x"}},
        {"%", {"%"}},                  {"сж", {}},          {"O'Brien'", {}},
    };
    for (const auto& [prefix, expected] : cases) {
        SCOPED_TRACE(prefix);
        model.setFilter({{"TestType", prefix}});
        EXPECT_EQ(shown(model, "TestType"), expected);  // the newest first
    }
    // Two conditions at once, and the station's name in the first column.
    model.setFilter({{"TestType", "5"}, {"Date", "12.03"}});
    EXPECT_EQ(shown(model, "TestType").size(), 2u);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("Пресс А"));
    EXPECT_TRUE(model.lastError().isEmpty()) << model.lastError().toStdString();
}

TEST_F(LaboratoryViewTest, TheViewReadsPageByPageTheNewestFirst) {
    std::vector<station::JournalRecord> records;
    for (int i = 0; i < 150; ++i) records.push_back(asphalt("вид " + std::to_string(i)));
    putOnServer("press_b", "Пресс Б", records);
    app::LaboratoryReader reader(server()->connectionString("press_a"), 2000ms);
    app::LaboratoryModel model(Journal::Gost12801, {{"TestType", QStringLiteral("Вид"), 100, Qt::AlignLeft}});
    model.setReader(&reader);
    ASSERT_TRUE(waitUntil([&] { return !model.loading(); }));
    EXPECT_EQ(model.rowCount(), app::LaboratoryModel::kPageRows);
    EXPECT_EQ(model.cursorRow(), 0);
    EXPECT_EQ(model.currentRecord().value_or(station::JournalRecord{})["TestType"], station::FieldValue(std::string("вид 149")));
    const auto all = shown(model, "TestType");
    ASSERT_EQ(all.size(), 150u);
    EXPECT_EQ(all.back(), "вид 0");
    // The export walks every record the filter keeps, in the view's order, and can stop.
    model.setFilter({{"TestType", "вид 1"}});
    std::vector<std::string> exported;
    EXPECT_FALSE(exportAndWait(model, [&](const station::JournalRecord& record) {
        exported.push_back(station::textOf(record["TestType"]));
        return true;
    }));
    ASSERT_EQ(exported.size(), 61u);  // 1, 10…19, 100…149
    EXPECT_EQ(exported.front(), "вид 149");
    EXPECT_EQ(exported.back(), "вид 1");
    int visited = 0;
    EXPECT_FALSE(exportAndWait(model, [&](const station::JournalRecord&) { return ++visited < 3; }));
    EXPECT_EQ(visited, 3);
}

TEST_F(LaboratoryViewTest, ADeleteFollowsTheServersRules) {
    putOnServer("press_a", "Пресс А", {asphalt("своя")});
    putOnServer("press_b", "Пресс Б", {asphalt("чужая")});
    app::LaboratoryReader reader(server()->connectionString("press_a"), 2000ms);
    app::LaboratoryModel model(Journal::Gost12801, {{"TestType", QStringLiteral("Вид"), 100, Qt::AlignLeft}});
    model.setReader(&reader);
    ASSERT_EQ(shown(model, "TestType"), (std::vector<std::string>{"чужая", "своя"}));
    model.setCursorRow(0);
    const auto other = model.currentRecord();
    ASSERT_TRUE(other);
    const auto refusal = removeAndWait(model, other->key);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("станция удаляет только свои записи"), std::string::npos) << *refusal;
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(serverCount(), 2);

    model.setCursorRow(1);
    const auto own = model.currentRecord();
    ASSERT_TRUE(own);
    EXPECT_FALSE(removeAndWait(model, own->key));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(serverCount(), 1);
    EXPECT_EQ(serverCount("\"TestType\" = 'чужая'"), 1);
}

// A delete or an export waits for the server without holding the window: the request
// returns at once, the window's events run meanwhile, and the answer completes it later.
// A second request meanwhile is refused at once with the reason.
TEST_F(LaboratoryViewTest, ADeleteAndAnExportAnswerLaterAndTheViewTakesOneRequestAtATime) {
    putOnServer("press_a", "Пресс А", {asphalt("своя 1"), asphalt("своя 2")});
    app::LaboratoryReader reader(server()->connectionString("press_a"), 20s);
    app::LaboratoryModel model(Journal::Gost12801, {{"TestType", QStringLiteral("Вид"), 100, Qt::AlignLeft}});
    model.setReader(&reader);
    ASSERT_EQ(shown(model, "TestType"), (std::vector<std::string>{"своя 2", "своя 1"}));
    model.setCursorRow(1);
    const auto oldest = model.currentRecord();
    ASSERT_TRUE(oldest);

    std::string whyNot;
    ASSERT_TRUE(server()->pause(whyNot)) << whyNot;
    auto deleted = std::make_shared<Answer>();
    model.remove(oldest->key, into(deleted));
    EXPECT_TRUE(model.busy());
    EXPECT_EQ(model.busyText(), QStringLiteral("удаление записи на сервере…"));
    bool windowRan = false;
    QTimer::singleShot(50, [&] { windowRan = true; });
    EXPECT_TRUE(waitUntil([&] { return windowRan; }, 2s));
    auto second = std::make_shared<Answer>();
    model.remove(oldest->key, into(second));
    auto exported = std::make_shared<Answer>();
    model.forEach([](const station::JournalRecord&) { return true; }, into(exported));
    for (const auto& refused : {second, exported}) {
        ASSERT_TRUE(refused->came && refused->failure);
        EXPECT_NE(refused->failure->find("ещё ждёт ответа сервера (удаление записи"), std::string::npos)
            << *refused->failure;
    }
    EXPECT_FALSE(deleted->came);

    ASSERT_TRUE(server()->resume(whyNot)) << whyNot;
    ASSERT_TRUE(waitUntil([&] { return deleted->came; }));
    EXPECT_FALSE(deleted->failure) << *deleted->failure;
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(serverCount("\"TestType\" = 'своя 1'"), 0);

    // The export the same way: its records come once the server answers.
    ASSERT_TRUE(server()->pause(whyNot)) << whyNot;
    std::vector<std::string> texts;
    exported = std::make_shared<Answer>();
    model.forEach(
        [&](const station::JournalRecord& record) {
            texts.push_back(station::textOf(record["TestType"]));
            return true;
        },
        into(exported));
    EXPECT_EQ(model.busyText(), QStringLiteral("выгрузка записей с сервера…"));
    std::this_thread::sleep_for(100ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(exported->came);
    ASSERT_TRUE(server()->resume(whyNot)) << whyNot;
    ASSERT_TRUE(waitUntil([&] { return exported->came; }));
    EXPECT_FALSE(exported->failure);
    EXPECT_EQ(texts, (std::vector<std::string>{"своя 2"}));
}

// The window's close drops the laboratory's reader while a request waits for a silent
// server: the close does not wait for the server, and the request answers nothing, then
// or later.
TEST_F(LaboratoryViewTest, ARequestWaitingWhenTheReaderIsDroppedAnswersNothingAndHoldsUpNothing) {
    putOnServer("press_a", "Пресс А", {asphalt("своя")});
    auto reader = std::make_unique<app::LaboratoryReader>(server()->connectionString("press_a"), 20s);
    app::LaboratoryModel asphaltView(Journal::Gost12801, {{"TestType", QStringLiteral("Вид"), 100, Qt::AlignLeft}});
    app::LaboratoryModel concreteView(Journal::Gost10180, {{"Series", QStringLiteral("Серия"), 100, Qt::AlignLeft}});
    asphaltView.setReader(reader.get());
    concreteView.setReader(reader.get());
    ASSERT_EQ(shown(asphaltView, "TestType").size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return !concreteView.loading(); }));
    asphaltView.setCursorRow(0);
    const auto record = asphaltView.currentRecord();
    ASSERT_TRUE(record);

    std::string whyNot;
    ASSERT_TRUE(server()->pause(whyNot)) << whyNot;
    int answers = 0;
    asphaltView.remove(record->key, [&](const std::optional<std::string>&) { ++answers; });
    concreteView.forEach([](const station::JournalRecord&) { return true; },
                         [&](const std::optional<std::string>&) { ++answers; });
    ASSERT_TRUE(asphaltView.busy() && concreteView.busy());
    const auto closing = std::chrono::steady_clock::now();
    asphaltView.setReader(nullptr);
    concreteView.setReader(nullptr);
    reader.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 1s);
    EXPECT_FALSE(asphaltView.busy() || concreteView.busy());

    ASSERT_TRUE(server()->resume(whyNot)) << whyNot;
    waitUntil([] { return false; }, 1s);  // whatever was on its way has arrived
    EXPECT_EQ(answers, 0);
}

TEST_F(LaboratoryViewTest, AServerThatStoppedIsNamedInTheView) {
    app::LaboratoryReader reader(server()->connectionString("press_a"), 1000ms);
    app::LaboratoryModel model(Journal::Gost12801, {{"TestType", QStringLiteral("Вид"), 100, Qt::AlignLeft}});
    std::string whyNot;
    ASSERT_TRUE(server()->stop(whyNot)) << whyNot;
    model.setReader(&reader);
    ASSERT_TRUE(waitUntil([&] { return !model.loading(); }));
    EXPECT_FALSE(model.lastError().isEmpty());
    EXPECT_EQ(model.rowCount(), 0);
    const auto refusal = removeAndWait(model, 1);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("сервер отказал"), std::string::npos) << *refusal;
}

TEST_F(LaboratoryViewTest, ALaboratoryRecordReadsBackFieldForField) {
    station::JournalRecord record = asphalt("п.13 Сжатие");
    record["TestTypeNum"] = std::int64_t{0};
    putOnServer("press_b", "Пресс Б", {record});
    app::LaboratoryReader reader(server()->connectionString("press_a"), 2000ms);
    app::LaboratoryModel model(Journal::Gost12801, {{"TestType", QStringLiteral("Вид"), 100, Qt::AlignLeft}});
    model.setReader(&reader);
    ASSERT_EQ(shown(model, "TestType").size(), 1u);
    model.setCursorRow(0);
    const auto fromServer = model.currentRecord();
    ASSERT_TRUE(fromServer);
    // The record reads back as the station wrote it, field for field.
    station::JournalRecord expected = record;
    expected.key = fromServer->key;
    expected.station = "Пресс Б";  // and carries the station that wrote it
    EXPECT_EQ(*fromServer, expected);
}

}  // namespace

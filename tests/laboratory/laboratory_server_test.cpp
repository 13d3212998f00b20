// What the laboratory server lets a station do, checked through plain libpq as two station
// roles against a real PostgreSQL server made from schema/laboratory.sql: the rules a
// station's delivery relies on are the server's own, so they are tested on the server.
#include "postgres_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using labtest::PostgresServer;
using Clock = std::chrono::steady_clock;

// Two stations. The second password holds ':' and '\', which the password file must escape.
const PostgresServer::Station stationA{"press1", "Пресс 1", "first-station"};
const PostgresServer::Station stationB{"press2", "Пресс 2", "second:sta\\tion"};

std::unique_ptr<PostgresServer> theServer;
std::string whyNoServer;

long long millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// One server for the whole program: started before the first test, stopped after the last.
class LaboratoryServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const auto started = Clock::now();
        theServer = PostgresServer::start(PRESS_LABORATORY_SCHEMA, {stationA, stationB}, whyNoServer);
        if (theServer)
            std::cout << "[laboratory] server started in " << millisecondsSince(started) << " ms at "
                      << theServer->folder() << "\n";
    }
    void TearDown() override {
        const auto started = Clock::now();
        theServer.reset();
        std::cout << "[laboratory] server stopped and removed in " << millisecondsSince(started) << " ms\n";
    }
};

struct ConnectionCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, ConnectionCloser>;

// What a statement did: its error (empty when it succeeded), the rows it touched, and the
// first value it returned.
struct Outcome {
    std::string error;
    std::string rowsTouched;
    std::string value;
    bool ok() const { return error.empty(); }
};

Outcome run(PGconn* c, const std::string& sql) {
    Outcome outcome;
    PGresult* r = PQexec(c, sql.c_str());
    const auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        outcome.rowsTouched = PQcmdTuples(r);
        if (status == PGRES_TUPLES_OK && PQntuples(r) > 0 && PQnfields(r) > 0)
            outcome.value = PQgetvalue(r, 0, 0);
    } else {
        outcome.error = r ? PQresultErrorMessage(r) : PQerrorMessage(c);
        if (outcome.error.empty())
            outcome.error = "failed without a message";
    }
    PQclear(r);
    return outcome;
}

// A record identifier as a station makes one: a random UUID.
std::string newRecordUid() {
    static std::mt19937_64 random{std::random_device{}()};
    const char* hex = "0123456789abcdef";
    std::string uid;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20)
            uid += '-';
        uid += hex[random() % 16];
    }
    return uid;
}



// The two journals and a minimal record of each (the columns that must be given), with one
// number the test can set to tell two deliveries apart.
struct Journal {
    const char* name;
    const char* table;
    const char* curvesTable;
    const char* numberColumn;
    const char* otherColumns;
    const char* otherValues;
};
const Journal journals[] = {
    {"GOST10180", "\"dbTest\"", "\"dbTest_curves\"", "\"NumIsp\"", "\"DateIsp\", \"TypeIsp\", \"NumSample\", \"RS\"",
     "'13.12.2026', 'Сжатие', 1, 31.4"},
    {"GOST12801", "\"db12801\"", "\"db12801_curves\"", "\"RecNo\"", "\"Date\", \"TestType\", \"SerNum\"", "'13.12.2026', 'Rсж', 'A-17'"},
};

// Test names and messages show the journal by its name.
void PrintTo(const Journal& j, std::ostream* os) { *os << j.name; }

// An insert of a record with the given identifier, station name and number; a column the
// station may add (with its value) and a tail after VALUES (...) as the case needs.
std::string insertSql(const Journal& j, const std::string& uid, const std::string& station, int number = 1,
                      const std::string& tail = "", const std::string& extraColumn = "",
                      const std::string& extraValue = "") {
    const std::string extra = extraColumn.empty() ? "" : ", " + extraColumn;
    const std::string extraLiteral = extraColumn.empty() ? "" : ", " + extraValue;
    return std::string("INSERT INTO ") + j.table + " (record_uid, station, " + j.numberColumn + ", " +
           j.otherColumns + extra + ") VALUES (" + labtest::sqlLiteral(uid) + ", " + labtest::sqlLiteral(station) + ", " +
           std::to_string(number) + ", " + j.otherValues + extraLiteral + ")" + tail;
}

// A curve of `points` points for a specimen of the record with the identifier, its bytes as
// a station sends them (12 a point); `countSaid` is the point count stated beside them.
std::string curveSql(const Journal& j, const std::string& uid, int specimen, int points, int countSaid) {
    return std::string("INSERT INTO ") + j.curvesTable + " (record_uid, specimen, rejected, point_count, points) " +
           "VALUES (" + labtest::sqlLiteral(uid) + ", " + std::to_string(specimen) + ", false, " +
           std::to_string(countSaid) + ", decode(repeat('0102030405060708090a0b0c', " + std::to_string(points) +
           "), 'hex'))";
}

class LaboratoryServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(theServer) << "the test server did not start: " << whyNoServer; }
    // A test that stops or pauses the server and fails midway leaves it running for the next.
    void TearDown() override {
        std::string why;
        if (theServer && theServer->paused()) {
            EXPECT_TRUE(theServer->resume(why)) << why;
        }
        if (theServer && !theServer->running()) {
            EXPECT_TRUE(theServer->restart(why)) << why;
        }
    }

    PostgresServer& server() { return *theServer; }

    Connection connect(const PostgresServer::Station& s, const std::string& extra = "") {
        Connection c(PQconnectdb((server().connectionString(s.role) + " " + extra).c_str()));
        EXPECT_EQ(PQstatus(c.get()), CONNECTION_OK) << s.role << ": " << PQerrorMessage(c.get());
        return c;
    }

    // How many records with the identifier the server holds, counted as lab_admin (whom
    // row-level security does not restrict).
    std::string countAsAdmin(const Journal& j, const std::string& uid) {
        auto n = server().queryValue(std::string("SELECT count(*) FROM ") + j.table +
                                     " WHERE record_uid = " + labtest::sqlLiteral(uid));
        EXPECT_TRUE(n) << server().lastError();
        return n.value_or("?");
    }
};

class JournalRules : public LaboratoryServer, public ::testing::WithParamInterface<Journal> {
protected:
    void SetUp() override {
        LaboratoryServer::SetUp();
        if (HasFatalFailure())
            return;
        a = connect(stationA);
        b = connect(stationB);
        ASSERT_EQ(PQstatus(a.get()), CONNECTION_OK);
        ASSERT_EQ(PQstatus(b.get()), CONNECTION_OK);
    }
    const Journal& journal() const { return GetParam(); }

    Connection a, b;
};

TEST_P(JournalRules, StationInsertsUnderItsOwnName) {
    const std::string uid = newRecordUid();
    const Outcome inserted = run(a.get(), insertSql(journal(), uid, stationA.name));
    ASSERT_TRUE(inserted.ok()) << inserted.error;
    EXPECT_EQ(inserted.rowsTouched, "1");
    EXPECT_EQ(server().queryValue(std::string("SELECT station FROM ") + journal().table +
                                  " WHERE record_uid = " + labtest::sqlLiteral(uid)),
              stationA.name);
}

TEST_P(JournalRules, StationCannotInsertUnderAnotherName) {
    // Under the other station's name, under a name no station has, and with none.
    const std::string uid = newRecordUid();
    for (const std::string& name : {stationB.name, std::string("Пресс 9"), std::string("")}) {
        SCOPED_TRACE("station name '" + name + "'");
        const Outcome inserted = run(a.get(), insertSql(journal(), uid, name));
        EXPECT_NE(inserted.error.find("row-level security"), std::string::npos) << inserted.error;
    }
    EXPECT_EQ(countAsAdmin(journal(), uid), "0");
}

TEST_P(JournalRules, NoStationChangesAnyRecord) {
    const std::string uidA = newRecordUid(), uidB = newRecordUid();
    ASSERT_TRUE(run(a.get(), insertSql(journal(), uidA, stationA.name, 7)).ok());
    ASSERT_TRUE(run(b.get(), insertSql(journal(), uidB, stationB.name, 7)).ok());
    struct Case {
        const char* what;
        PGconn* station;
        std::string uid;
        std::string set;
    };
    const std::string number = journal().numberColumn;
    const Case cases[] = {
        {"A changes its own record", a.get(), uidA, number + " = 8"},
        {"A changes B's record", a.get(), uidB, number + " = 8"},
        {"B changes A's record", b.get(), uidA, number + " = 8"},
        {"A moves its record to B", a.get(), uidA, "station = " + labtest::sqlLiteral(stationB.name)},
        {"A sets an arrival time", a.get(), uidA, "received_at = '2001-01-01 00:00:00+00'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome updated = run(c.station, std::string("UPDATE ") + journal().table + " SET " + c.set +
                                                   " WHERE record_uid = " + labtest::sqlLiteral(c.uid));
        EXPECT_NE(updated.error.find("permission denied"), std::string::npos)
            << "error: \"" << updated.error << "\", rows changed: " << updated.rowsTouched;
    }
    for (const std::string& uid : {uidA, uidB})
        EXPECT_EQ(server().queryValue(std::string("SELECT ") + number + " || ' ' || station || ' ' || " +
                                      "(received_at > '2020-01-01') FROM " + journal().table +
                                      " WHERE record_uid = " + labtest::sqlLiteral(uid)),
                  "7 " + (uid == uidA ? stationA.name : stationB.name) + " true");
}

TEST_P(JournalRules, StationDeletesOnlyItsOwnRecords) {
    const std::string uidA = newRecordUid(), uidB = newRecordUid();
    ASSERT_TRUE(run(a.get(), insertSql(journal(), uidA, stationA.name)).ok());
    ASSERT_TRUE(run(b.get(), insertSql(journal(), uidB, stationB.name)).ok());
    const std::string deleteSql = std::string("DELETE FROM ") + journal().table + " WHERE record_uid = ";

    const Outcome othersRecord = run(a.get(), deleteSql + labtest::sqlLiteral(uidB));
    ASSERT_TRUE(othersRecord.ok()) << othersRecord.error;
    EXPECT_EQ(othersRecord.rowsTouched, "0");
    EXPECT_EQ(countAsAdmin(journal(), uidB), "1");

    const Outcome ownRecord = run(a.get(), deleteSql + labtest::sqlLiteral(uidA));
    ASSERT_TRUE(ownRecord.ok()) << ownRecord.error;
    EXPECT_EQ(ownRecord.rowsTouched, "1");
    EXPECT_EQ(countAsAdmin(journal(), uidA), "0");

    // A delete of everything removes the station's own records and leaves the others'.
    ASSERT_TRUE(run(a.get(), insertSql(journal(), uidA, stationA.name)).ok());
    const Outcome everything = run(a.get(), std::string("DELETE FROM ") + journal().table);
    ASSERT_TRUE(everything.ok()) << everything.error;
    EXPECT_EQ(countAsAdmin(journal(), uidA), "0");
    EXPECT_EQ(countAsAdmin(journal(), uidB), "1");
    EXPECT_EQ(server().queryValue(std::string("SELECT count(*) FROM ") + journal().table +
                                  " WHERE station = " + labtest::sqlLiteral(stationA.name)),
              "0");
}

TEST_P(JournalRules, CurvesGoUnderTheStationsOwnRecordsOnlyAndGoWithThem) {
    const std::string uidA = newRecordUid(), uidB = newRecordUid();
    ASSERT_TRUE(run(a.get(), insertSql(journal(), uidA, stationA.name)).ok());
    ASSERT_TRUE(run(b.get(), insertSql(journal(), uidB, stationB.name)).ok());
    const auto curvesAsAdmin = [&](const std::string& uid) {
        return server()
            .queryValue(std::string("SELECT count(*) FROM ") + journal().curvesTable +
                        " WHERE record_uid = " + labtest::sqlLiteral(uid))
            .value_or("?");
    };

    const Outcome own = run(a.get(), curveSql(journal(), uidA, 1, 500, 500));
    ASSERT_TRUE(own.ok()) << own.error;
    struct Refused {
        const char* what;
        std::string sql;
        const char* error;
    };
    const Refused refused[] = {
        {"under another station's record", curveSql(journal(), uidB, 1, 10, 10), "row-level security"},
        {"under a record the server does not have", curveSql(journal(), newRecordUid(), 1, 10, 10),
         "row-level security"},
        {"a second curve for the same specimen", curveSql(journal(), uidA, 1, 10, 10), "duplicate key"},
        {"points that do not match their count", curveSql(journal(), uidA, 2, 10, 11), "check constraint"},
        {"a specimen the journal has not", curveSql(journal(), uidA, 7, 10, 10), "check constraint"},
        {"its own curve changed", std::string("UPDATE ") + journal().curvesTable + " SET rejected = true",
         "permission denied"},
        {"its own curve deleted without its record", std::string("DELETE FROM ") + journal().curvesTable,
         "permission denied"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        const Outcome outcome = run(a.get(), r.sql);
        EXPECT_NE(outcome.error.find(r.error), std::string::npos) << "error: \"" << outcome.error << "\"";
    }
    EXPECT_EQ(curvesAsAdmin(uidA), "1");
    EXPECT_EQ(curvesAsAdmin(uidB), "0");

    // Every station reads every curve, whole.
    const Outcome read = run(b.get(), std::string("SELECT point_count || ' ' || octet_length(points) FROM ") +
                                          journal().curvesTable + " WHERE record_uid = " + labtest::sqlLiteral(uidA));
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.value, "500 6000");

    // Another station's delete touches neither the record nor its curve; the owner's takes both.
    const std::string deleteSql = std::string("DELETE FROM ") + journal().table + " WHERE record_uid = " +
                                  labtest::sqlLiteral(uidA);
    ASSERT_TRUE(run(b.get(), deleteSql).ok());
    EXPECT_EQ(curvesAsAdmin(uidA), "1");
    const Outcome deleted = run(a.get(), deleteSql);
    ASSERT_TRUE(deleted.ok()) << deleted.error;
    EXPECT_EQ(deleted.rowsTouched, "1");
    EXPECT_EQ(curvesAsAdmin(uidA), "0");
}

TEST_P(JournalRules, EveryStationReadsEveryRecord) {
    const std::string uidA = newRecordUid(), uidB = newRecordUid();
    ASSERT_TRUE(run(a.get(), insertSql(journal(), uidA, stationA.name)).ok());
    ASSERT_TRUE(run(b.get(), insertSql(journal(), uidB, stationB.name)).ok());
    const std::string query = std::string("SELECT string_agg(station, ',' ORDER BY station) FROM ") +
                              journal().table + " WHERE record_uid IN (" + labtest::sqlLiteral(uidA) + ", " + labtest::sqlLiteral(uidB) + ")";
    for (PGconn* station : {a.get(), b.get()}) {
        const Outcome read = run(station, query);
        ASSERT_TRUE(read.ok()) << read.error;
        EXPECT_EQ(read.value, stationA.name + "," + stationB.name) << PQuser(station);
    }
}

TEST_P(JournalRules, RepeatedDeliveryAddsNothing) {
    const std::string uid = newRecordUid();
    const std::string onConflict = " ON CONFLICT (record_uid) DO NOTHING";
    const Outcome first = run(a.get(), insertSql(journal(), uid, stationA.name, 1, onConflict));
    ASSERT_TRUE(first.ok()) << first.error;
    EXPECT_EQ(first.rowsTouched, "1");
    const Outcome again = run(a.get(), insertSql(journal(), uid, stationA.name, 2, onConflict));
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(again.rowsTouched, "0");
    EXPECT_EQ(countAsAdmin(journal(), uid), "1");
    // The record kept is the first delivery's.
    EXPECT_EQ(server().queryValue(std::string("SELECT ") + journal().numberColumn + " FROM " + journal().table +
                                  " WHERE record_uid = " + labtest::sqlLiteral(uid)),
              "1");
}

TEST_P(JournalRules, ArrivalTimeIsTheServers) {
    // A station may not send an arrival time at all.
    const std::string forged = newRecordUid();
    const Outcome refused = run(a.get(), insertSql(journal(), forged, stationA.name, 1, "", "received_at",
                                                   "'2001-02-03 04:05:06+00'"));
    EXPECT_NE(refused.error.find("permission denied"), std::string::npos) << refused.error;
    EXPECT_EQ(countAsAdmin(journal(), forged), "0");
    // The server's is the time of the transaction that inserts the record.
    const std::string uid = newRecordUid();
    ASSERT_TRUE(run(a.get(), "BEGIN").ok());
    const Outcome inserted = run(a.get(), insertSql(journal(), uid, stationA.name, 1, " RETURNING received_at = now()"));
    const Outcome committed = run(a.get(), "COMMIT");
    ASSERT_TRUE(inserted.ok()) << inserted.error;
    ASSERT_TRUE(committed.ok()) << committed.error;
    EXPECT_EQ(inserted.value, "t");
    EXPECT_EQ(server().queryValue(std::string("SELECT received_at > now() - interval '10 minutes' FROM ") +
                                  journal().table + " WHERE record_uid = " + labtest::sqlLiteral(uid)),
              "t");
}

// The server's record number orders every laboratory view, the newest first. A station
// that could choose it would pin a record at the top of every view, or take the numbers
// just ahead of the sequence so that another station's next delivery fails.
TEST_P(JournalRules, NoStationChoosesTheServersRecordNumber) {
    const std::string table = journal().table;
    const auto next = server().queryValue("SELECT last_value + 1 FROM " +
                                          *server().queryValue("SELECT pg_get_serial_sequence('" + table + "', 'id')"));
    ASSERT_TRUE(next) << server().lastError();
    struct Case {
        const char* what;
        std::string id;
    };
    const Case cases[] = {
        {"a record on top of every view", "1000000000"},
        {"the number the sequence gives next", *next},
        {"the one after it", std::to_string(std::stoll(*next) + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string uid = newRecordUid();
        std::string sql = insertSql(journal(), uid, stationA.name);
        const std::string columns = "INSERT INTO " + table + " (";
        sql.replace(0, columns.size(), columns + "id, ");
        sql.replace(sql.find(") VALUES ("), 10, ") OVERRIDING SYSTEM VALUE VALUES (" + c.id + ", ");
        const Outcome forged = run(a.get(), sql);
        EXPECT_NE(forged.error.find("permission denied"), std::string::npos) << sql << "\n" << forged.error;
        EXPECT_EQ(countAsAdmin(journal(), uid), "0");
    }
    // The other station's deliveries go on, each with the next number, and the newest is on top.
    std::string last;
    for (int i = 0; i < 3; ++i) {
        last = newRecordUid();
        const Outcome delivered = run(b.get(), insertSql(journal(), last, stationB.name, 10 + i));
        ASSERT_TRUE(delivered.ok()) << delivered.error;
    }
    const Outcome newest = run(a.get(), "SELECT record_uid FROM " + table + " ORDER BY id DESC LIMIT 1");
    ASSERT_TRUE(newest.ok()) << newest.error;
    EXPECT_EQ(newest.value, last);
}

INSTANTIATE_TEST_SUITE_P(BothJournals, JournalRules, ::testing::ValuesIn(journals),
                         [](const ::testing::TestParamInfo<Journal>& info) { return std::string(info.param.name); });

TEST_F(LaboratoryServer, WrongPasswordIsRefused) {
    struct Case {
        const char* what;
        std::string role;
        std::string password;
    };
    const Case cases[] = {
        {"a wrong password", stationA.role, "not-the-password"},
        {"the other station's password", stationA.role, stationB.password},
        {"A's password for B's role", stationB.role, stationA.password},
        {"the station name as the role", stationA.name, stationA.password},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A password given in the connection string is used instead of the password file's.
        Connection conn(
            PQconnectdb((server().connectionString(c.role) + " password=" + labtest::conninfoValue(c.password)).c_str()));
        EXPECT_EQ(PQstatus(conn.get()), CONNECTION_BAD);
        const std::string message = PQerrorMessage(conn.get());
        EXPECT_NE(message.find("password authentication failed for user \"" + c.role + "\""), std::string::npos)
            << message;
    }
}

// A station that may create functions in a schema of its path (as every role may in
// "public" on servers before version 15 and clusters upgraded from them; here a schema
// granted on purpose) makes its own now() and puts that schema first: its own statements
// see the forged clock, the arrival time of its records does not. And "public" takes no
// function of a station's.
TEST_F(LaboratoryServer, AStationsOwnNowDoesNotSetTheArrivalTime) {
    ASSERT_FALSE(server().execute("DROP SCHEMA IF EXISTS shadow CASCADE; CREATE SCHEMA shadow; "
                                  "GRANT USAGE, CREATE ON SCHEMA shadow TO press_station"));
    Connection a = connect(stationA);
    const std::string forgedClock = "$$ SELECT '2001-02-03 04:05:06+00'::timestamptz $$";
    const Outcome inPublic = run(a.get(), "CREATE FUNCTION public.now() RETURNS timestamptz LANGUAGE sql AS " + forgedClock);
    EXPECT_NE(inPublic.error.find("permission denied for schema public"), std::string::npos) << inPublic.error;
    const Outcome made = run(a.get(), "CREATE FUNCTION shadow.now() RETURNS timestamptz LANGUAGE sql AS " + forgedClock);
    ASSERT_TRUE(made.ok()) << made.error;
    ASSERT_TRUE(run(a.get(), "SET search_path = shadow, pg_catalog, public").ok());
    EXPECT_EQ(run(a.get(), "SELECT now() < '2002-01-01'").value, "t") << "the station's clock does not stand in";
    for (const Journal& journal : journals) {
        SCOPED_TRACE(journal.name);
        const std::string uid = newRecordUid();
        const Outcome inserted = run(a.get(), insertSql(journal, uid, stationA.name));
        ASSERT_TRUE(inserted.ok()) << inserted.error;
        EXPECT_EQ(server().queryValue(std::string("SELECT received_at > pg_catalog.now() - interval '10 minutes' FROM ") +
                                      journal.table + " WHERE record_uid = " + labtest::sqlLiteral(uid)),
                  "t");
    }
    a.reset();
    EXPECT_FALSE(server().execute("DROP SCHEMA shadow CASCADE"));
}

// A record deleted on the server stays in the trace with the role that deleted it and
// when, written by the server; every station reads the trace, none writes, changes or
// removes it.
TEST_F(LaboratoryServer, ADeletionLeavesATraceNoStationCanTouch) {
    Connection a = connect(stationA);
    Connection b = connect(stationB);
    const std::string uid = newRecordUid();
    ASSERT_TRUE(run(a.get(), insertSql(journals[1], uid, stationA.name, 41)).ok());
    const std::string id = server().queryValue("SELECT id FROM db12801 WHERE record_uid = " + labtest::sqlLiteral(uid)).value_or("?");
    const Outcome deleted = run(a.get(), "DELETE FROM db12801 WHERE record_uid = " + labtest::sqlLiteral(uid));
    ASSERT_TRUE(deleted.ok()) << deleted.error;
    ASSERT_EQ(deleted.rowsTouched, "1");
    const std::string trace = "SELECT concat_ws('|', journal, id, station, deleted_by, record->>'RecNo', "
                              "deleted_at > now() - interval '10 minutes') FROM laboratory_deleted WHERE record_uid = " +
                              labtest::sqlLiteral(uid);
    const std::string expected = "db12801|" + id + "|" + stationA.name + "|" + stationA.role + "|41|t";
    for (PGconn* station : {a.get(), b.get()}) {
        const Outcome read = run(station, trace);
        ASSERT_TRUE(read.ok()) << read.error;
        EXPECT_EQ(read.value, expected) << PQuser(station);
    }
    const std::string where = " WHERE record_uid = " + labtest::sqlLiteral(uid);
    const struct {
        const char* what;
        std::string sql;
    } attempts[] = {
        {"changes who deleted", "UPDATE laboratory_deleted SET deleted_by = 'press2'" + where},
        {"removes the trace", "DELETE FROM laboratory_deleted" + where},
        {"empties the trace", "TRUNCATE laboratory_deleted"},
        {"writes a trace of its own", "INSERT INTO laboratory_deleted SELECT * FROM laboratory_deleted" + where},
    };
    for (PGconn* station : {a.get(), b.get()}) {
        for (const auto& attempt : attempts) {
            SCOPED_TRACE(std::string(PQuser(station)) + " " + attempt.what);
            const Outcome tried = run(station, attempt.sql);
            EXPECT_NE(tried.error.find("permission denied"), std::string::npos) << tried.error;
        }
    }
    EXPECT_EQ(run(b.get(), trace).value, expected);
    EXPECT_EQ(server().queryValue("SELECT count(*) FROM laboratory_deleted" + where), "1");
}

// A station tells the server it is there: its own row only, its name and the time the
// server's; every station reads every row.
TEST_F(LaboratoryServer, AStationRecordsOnlyItsOwnPresence) {
    Connection a = connect(stationA);
    Connection b = connect(stationB);
    ASSERT_FALSE(server().execute("DELETE FROM laboratory_presence"));
    const std::string report = "INSERT INTO laboratory_presence (waiting, program_version) VALUES (%W, '3.69D') "
                               "ON CONFLICT (station) DO UPDATE SET waiting = EXCLUDED.waiting, "
                               "program_version = EXCLUDED.program_version";
    const auto reportOf = [&](int waiting) {
        std::string sql = report;
        sql.replace(sql.find("%W"), 2, std::to_string(waiting));
        return sql;
    };
    ASSERT_TRUE(run(a.get(), reportOf(3)).ok());
    ASSERT_TRUE(run(b.get(), reportOf(0)).ok());
    // Both seen an hour ago (the server's own trigger held back for the change).
    ASSERT_FALSE(server().execute("SET session_replication_role = replica; "
                                  "UPDATE laboratory_presence SET last_seen = now() - interval '1 hour'"));
    const Outcome again = run(a.get(), reportOf(5));
    ASSERT_TRUE(again.ok()) << again.error;
    const std::string rows = "SELECT string_agg(concat_ws('|', station, waiting, program_version, "
                             "last_seen > now() - interval '1 minute'), ' / ' ORDER BY station) FROM laboratory_presence";
    const std::string expected = stationA.name + "|5|3.69D|t / " + stationB.name + "|0|3.69D|f";
    EXPECT_EQ(run(a.get(), rows).value, expected);
    EXPECT_EQ(run(b.get(), rows).value, expected);

    const std::string bRow = " WHERE station = " + labtest::sqlLiteral(stationB.name);
    const struct {
        const char* what;
        std::string sql;
    } attempts[] = {
        {"writes another station's row", "INSERT INTO laboratory_presence (station, waiting, program_version) VALUES (" +
                                             labtest::sqlLiteral(stationB.name) + ", 0, 'x')"},
        {"sets its own time", "INSERT INTO laboratory_presence (last_seen, waiting, program_version) VALUES "
                              "(now() + interval '1 day', 0, 'x') ON CONFLICT (station) DO UPDATE SET last_seen = "
                              "EXCLUDED.last_seen"},
        {"renames its row", "UPDATE laboratory_presence SET station = 'Пресс В'"},
        {"removes a row", "DELETE FROM laboratory_presence" + bRow},
    };
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(attempt.what);
        const Outcome tried = run(a.get(), attempt.sql);
        EXPECT_FALSE(tried.ok()) << "touched " << tried.rowsTouched;
    }
    // An update of another station's row finds nothing to change.
    const Outcome other = run(a.get(), "UPDATE laboratory_presence SET waiting = 99" + bRow);
    ASSERT_TRUE(other.ok()) << other.error;
    EXPECT_EQ(other.rowsTouched, "0");
    EXPECT_EQ(run(b.get(), rows).value, expected);
}

// The typed views read the journals' texts as dates and numbers (invalid ones as NULL), so
// the head can ask "mean strength of class B25 by month" in SQL, as a station may too.
TEST_F(LaboratoryServer, TheTypedViewsAnswerTheMeanStrengthByMonth) {
    Connection a = connect(stationA);
    const struct {
        const char* date;
        const char* mark;
        const char* strength;
    } series[] = {
        {"05.03.2026", "B25", "30"}, {"28.03.2026", "B25", "34"}, {"02.04.2026", "B25", "31.5"},
        {"03.04.2026", "B30", "40"}, {"31.02.2026", "B25", "99"}, {"вчера", "B25", "99"},
    };
    for (const auto& s : series) {
        const std::string sql = "INSERT INTO \"dbTest\" (record_uid, station, \"NumIsp\", \"DateIsp\", \"TypeIsp\", "
                                "\"NumSample\", \"BetonMark\", \"RS\") VALUES (" +
                                labtest::sqlLiteral(newRecordUid()) + ", " + labtest::sqlLiteral(stationA.name) + ", 1, " +
                                labtest::sqlLiteral(s.date) + ", 'Сжатие', 3, " + labtest::sqlLiteral(s.mark) + ", " +
                                s.strength + ")";
        ASSERT_TRUE(run(a.get(), sql).ok()) << sql;
    }
    const Outcome byMonth = run(a.get(), "SELECT string_agg(to_char(month, 'YYYY-MM') || ' ' || mean, ', ' ORDER BY month) "
                                         "FROM (SELECT date_trunc('month', \"DateIsp\") AS month, round(avg(\"RS\")::numeric, 2) AS mean "
                                         "FROM laboratory_gost10180 WHERE \"BetonMark\" = 'B25' AND \"DateIsp\" IS NOT NULL "
                                         "GROUP BY 1) m");
    ASSERT_TRUE(byMonth.ok()) << byMonth.error;
    EXPECT_EQ(byMonth.value, "2026-03 32.00, 2026-04 31.50");
    const Outcome figures = run(a.get(), "SELECT concat_ws('|', laboratory_number('3,2'), laboratory_number(' 7.5 '), "
                                         "laboratory_number('—'), laboratory_number('1.2.3'), laboratory_date('1.2.2026'), "
                                         "laboratory_date('32.01.2026'))");
    ASSERT_TRUE(figures.ok()) << figures.error;
    EXPECT_EQ(figures.value, "3.2|7.5|2026-02-01");
}

std::string fileText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A database made with version 1 of the schema, holding records of two stations, is
// brought to version 2: every record stays as it was (number, identifier, station, arrival
// time, fields), the version is 2, and version 2's rules hold. A second run changes nothing.
TEST_F(LaboratoryServer, AVersion1DatabaseIsUpgradedKeepingEveryRecord) {
    std::string why;
    auto old = PostgresServer::start(PRESS_LABORATORY_SCHEMA_VERSION1, {stationA, stationB}, why);
    ASSERT_TRUE(old) << why;
    Connection a(PQconnectdb(old->connectionString(stationA.role).c_str()));
    Connection b(PQconnectdb(old->connectionString(stationB.role).c_str()));
    ASSERT_EQ(PQstatus(a.get()), CONNECTION_OK) << PQerrorMessage(a.get());
    ASSERT_EQ(PQstatus(b.get()), CONNECTION_OK) << PQerrorMessage(b.get());
    for (const Journal& journal : journals) {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(run(a.get(), insertSql(journal, newRecordUid(), stationA.name, i)).ok());
            ASSERT_TRUE(run(b.get(), insertSql(journal, newRecordUid(), stationB.name, i)).ok());
        }
    }
    const auto everything = [&] {
        std::string all;
        for (const Journal& journal : journals)
            all += old->queryValue(std::string("SELECT count(*) || ': ' || string_agg(t::text, ' / ' ORDER BY id) FROM ") +
                                   journal.table + " t")
                       .value_or("?") +
                   "\n";
        return all;
    };
    const std::string before = everything();
    EXPECT_EQ(before.substr(0, 3), "6: ");
    EXPECT_EQ(old->queryValue("SELECT to_regclass('laboratory_schema') IS NULL"), "t");

    const std::string upgrade = fileText(PRESS_LABORATORY_UPGRADE);
    ASSERT_FALSE(upgrade.empty());
    const auto failed = old->execute(upgrade);
    ASSERT_FALSE(failed) << *failed;
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(old->queryValue("SELECT version FROM laboratory_schema"), "2");
    EXPECT_EQ(run(a.get(), "SELECT version FROM laboratory_schema").value, "2");
    // Version 2's rules: no record number of the station's own choosing; a delivery goes on.
    std::string forged = insertSql(journals[1], newRecordUid(), stationA.name);
    forged.replace(forged.find("(record_uid"), 1, "(id, ");
    forged.replace(forged.find(") VALUES ("), 10, ") OVERRIDING SYSTEM VALUE VALUES (1000000, ");
    EXPECT_NE(run(a.get(), forged).error.find("permission denied"), std::string::npos);
    const Outcome delivered = run(b.get(), insertSql(journals[1], newRecordUid(), stationB.name, 9));
    EXPECT_TRUE(delivered.ok()) << delivered.error;
    const Outcome seen = run(b.get(), "INSERT INTO laboratory_presence (waiting, program_version) VALUES (0, '3.69D')");
    EXPECT_TRUE(seen.ok()) << seen.error;

    const std::string upgraded = everything();
    const auto again = old->execute(upgrade);
    ASSERT_TRUE(again);
    EXPECT_NE(again->find("already at version 2"), std::string::npos) << *again;
    EXPECT_EQ(everything(), upgraded);
}

TEST_F(LaboratoryServer, AVersion2DatabaseIsUpgradedKeepingEveryRecordAndThenTakesCurves) {
    std::string why;
    auto old = PostgresServer::start(PRESS_LABORATORY_SCHEMA_VERSION2, {stationA, stationB}, why);
    ASSERT_TRUE(old) << why;
    Connection a(PQconnectdb(old->connectionString(stationA.role).c_str()));
    Connection b(PQconnectdb(old->connectionString(stationB.role).c_str()));
    ASSERT_EQ(PQstatus(a.get()), CONNECTION_OK) << PQerrorMessage(a.get());
    ASSERT_EQ(PQstatus(b.get()), CONNECTION_OK) << PQerrorMessage(b.get());
    std::vector<std::string> uidsOfA;
    for (const Journal& journal : journals) {
        for (int i = 0; i < 3; ++i) {
            uidsOfA.push_back(newRecordUid());
            ASSERT_TRUE(run(a.get(), insertSql(journal, uidsOfA.back(), stationA.name, i)).ok());
            ASSERT_TRUE(run(b.get(), insertSql(journal, newRecordUid(), stationB.name, i)).ok());
        }
    }
    ASSERT_TRUE(run(a.get(), "INSERT INTO laboratory_presence (waiting, program_version) VALUES (2, '3.69D')").ok());
    ASSERT_TRUE(run(a.get(), std::string("DELETE FROM ") + journals[0].table + " WHERE record_uid = " +
                                 labtest::sqlLiteral(uidsOfA.front()))
                    .ok());
    const auto everything = [&] {
        std::string all;
        for (const char* table : {"\"dbTest\"", "\"db12801\"", "laboratory_presence", "laboratory_deleted"})
            all += old->queryValue(std::string("SELECT count(*) || ': ' || coalesce(string_agg(t::text, ' / ' "
                                               "ORDER BY t::text), '') FROM ") + table + " t")
                       .value_or("?") +
                   "\n";
        return all;
    };
    const std::string before = everything();
    EXPECT_EQ(before.substr(0, 3), "5: ");
    EXPECT_EQ(old->queryValue("SELECT to_regclass('\"dbTest_curves\"') IS NULL"), "t");

    const std::string upgrade = fileText(PRESS_LABORATORY_UPGRADE_2_TO_3);
    ASSERT_FALSE(upgrade.empty());
    const auto failed = old->execute(upgrade);
    ASSERT_FALSE(failed) << *failed;
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(run(a.get(), "SELECT version FROM laboratory_schema").value, "3");
    // The records from before have no curves; a record delivered now takes its curves, in
    // one transaction, under the same rules as a new server's.
    EXPECT_EQ(old->queryValue("SELECT count(*) FROM \"dbTest_curves\"").value_or("?") +
                  old->queryValue("SELECT count(*) FROM \"db12801_curves\"").value_or("?"),
              "00");
    for (const Journal& journal : journals) {
        SCOPED_TRACE(journal.name);
        const std::string uid = newRecordUid();
        ASSERT_TRUE(run(a.get(), "BEGIN").ok());
        ASSERT_TRUE(run(a.get(), insertSql(journal, uid, stationA.name, 9)).ok());
        for (int specimen = 1; specimen <= 3; ++specimen) {
            const Outcome curve = run(a.get(), curveSql(journal, uid, specimen, 1000, 1000));
            EXPECT_TRUE(curve.ok()) << curve.error;
        }
        ASSERT_TRUE(run(a.get(), "COMMIT").ok());
        EXPECT_EQ(old->queryValue(std::string("SELECT count(*) FROM ") + journal.curvesTable +
                                  " WHERE record_uid = " + labtest::sqlLiteral(uid)),
                  "3");
        const Outcome forged = run(b.get(), curveSql(journal, uid, 3, 1, 1));
        EXPECT_NE(forged.error.find("row-level security"), std::string::npos) << forged.error;
    }
    // Each script again finds the database past what it upgrades, and changes nothing.
    const std::string upgraded = everything();
    const auto again = old->execute(upgrade);
    ASSERT_TRUE(again);
    EXPECT_NE(again->find("at version 3"), std::string::npos) << *again;
    const auto first = old->execute(fileText(PRESS_LABORATORY_UPGRADE));
    ASSERT_TRUE(first);
    EXPECT_NE(first->find("already at version 3"), std::string::npos) << *first;
    EXPECT_EQ(everything(), upgraded);
}

// The helper itself, as the delivery's tests use it.

// Whether a process lives (a zombie waiting for its parent does not count).
bool processLives(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

TEST_F(LaboratoryServer, StoppedServerRefusesAndRestartedServerKeepsTheRecords) {
    const std::string uid = newRecordUid();
    {
        Connection a = connect(stationA);
        ASSERT_TRUE(run(a.get(), insertSql(journals[0], uid, stationA.name)).ok());
    }
    std::string why;
    const auto stopping = Clock::now();
    ASSERT_TRUE(server().stop(why)) << why;
    std::cout << "[laboratory] stop took " << millisecondsSince(stopping) << " ms\n";
    EXPECT_FALSE(server().running());
    Connection refused(PQconnectdb(server().connectionString(stationA.role).c_str()));
    EXPECT_EQ(PQstatus(refused.get()), CONNECTION_BAD);

    const auto restarting = Clock::now();
    ASSERT_TRUE(server().restart(why)) << why;
    std::cout << "[laboratory] restart took " << millisecondsSince(restarting) << " ms\n";
    EXPECT_TRUE(server().running());
    EXPECT_FALSE(server().restart(why)) << "a running server started twice";
    EXPECT_EQ(countAsAdmin(journals[0], uid), "1");
}

TEST_F(LaboratoryServer, PausedServerAnswersNothingUntilResumed) {
    Connection open = connect(stationA);
    ASSERT_EQ(PQstatus(open.get()), CONNECTION_OK);
    std::string why;
    ASSERT_TRUE(server().pause(why)) << why;
    EXPECT_TRUE(server().paused());

    // A statement on an open connection gets no answer.
    ASSERT_EQ(PQsendQuery(open.get(), "SELECT 42"), 1) << PQerrorMessage(open.get());
    pollfd socket{PQsocket(open.get()), POLLIN, 0};
    EXPECT_EQ(::poll(&socket, 1, 500), 0) << "the paused server answered";

    // A new connection waits out its time-out (libpq's shortest: 2 s).
    const auto connecting = Clock::now();
    Connection late(PQconnectdb((server().connectionString(stationB.role) + " connect_timeout=2").c_str()));
    EXPECT_EQ(PQstatus(late.get()), CONNECTION_BAD);
    EXPECT_GE(millisecondsSince(connecting), 1500) << PQerrorMessage(late.get());

    ASSERT_TRUE(server().resume(why)) << why;
    EXPECT_FALSE(server().paused());
    // The waiting statement is answered once the server runs again.
    EXPECT_EQ(::poll(&socket, 1, 10000), 1) << "no answer after resume";
    PGresult* r = PQgetResult(open.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQresultErrorMessage(r);
    EXPECT_STREQ(PQgetvalue(r, 0, 0), "42");
    PQclear(r);
    while ((r = PQgetResult(open.get())) != nullptr)
        PQclear(r);
    Connection after = connect(stationB);
    EXPECT_EQ(PQstatus(after.get()), CONNECTION_OK);
}

TEST_F(LaboratoryServer, ServerRunsUnprivilegedAndGoesWithItsFolder) {
    // A second server of its own, so that its end can be watched.
    std::string why;
    const auto starting = Clock::now();
    auto own = PostgresServer::start(PRESS_LABORATORY_SCHEMA, {stationB}, why);
    ASSERT_TRUE(own) << why;
    std::cout << "[laboratory] a second server started in " << millisecondsSince(starting) << " ms\n";
    const auto folder = own->folder();
    const pid_t postmaster = own->postmasterPid();
    ASSERT_NE(postmaster, 0);
    EXPECT_TRUE(processLives(postmaster));
    EXPECT_NE(folder, server().folder());

    struct stat process {};
    ASSERT_EQ(::stat(("/proc/" + std::to_string(postmaster)).c_str(), &process), 0);
    if (::geteuid() == 0)
        EXPECT_NE(process.st_uid, 0u) << "the server runs as root";
    else
        EXPECT_EQ(process.st_uid, ::geteuid());
    struct stat passwords {};
    ASSERT_EQ(::stat(own->passwordFile().c_str(), &passwords), 0);
    EXPECT_EQ(passwords.st_mode & 0777, 0600u);
    EXPECT_EQ(passwords.st_uid, ::geteuid());

    // The station connects with the password file alone, and the server's rules are there.
    Connection b(PQconnectdb(own->connectionString(stationB.role).c_str()));
    ASSERT_EQ(PQstatus(b.get()), CONNECTION_OK) << PQerrorMessage(b.get());
    const Outcome inserted = run(b.get(), insertSql(journals[1], newRecordUid(), stationA.name));
    EXPECT_NE(inserted.error.find("row-level security"), std::string::npos) << inserted.error;
    b.reset();

    const auto stopping = Clock::now();
    own.reset();
    std::cout << "[laboratory] the second server stopped and removed in " << millisecondsSince(stopping)
              << " ms\n";
    EXPECT_FALSE(std::filesystem::exists(folder));
    // pg_ctl returns once postmaster.pid is gone, a moment before the process ends.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (processLives(postmaster) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(processLives(postmaster));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new LaboratoryServerEnvironment);
    return RUN_ALL_TESTS();
}

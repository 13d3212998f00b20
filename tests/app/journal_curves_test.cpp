// The specimens' load curves in the journal files: written in the record's transaction,
// read back point for point, deleted with the record, refused when a stored block is not
// whole, and added to a journal from before on its first write with curves.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "journal_database.h"
#include "journal_files.h"

namespace {

namespace fs = std::filesystem;
using station::CurvePoint;
using station::Journal;
using station::SpecimenCurve;
using namespace test_support;

// Builds n points whose three members grow linearly with i. ramp(3, 9000) gives {-3,-1,0},
// {4,2999,50}, {11,5999,100}, so the first point of every curve holds negative values. The product
// peakN*i is computed in 32 bits: for ramp(32767, 61000) it stays below 2^31.
std::vector<CurvePoint> ramp(int n, std::int32_t peakN) {
    std::vector<CurvePoint> points;
    for (int i = 0; i < n; ++i) points.push_back({i * 7 - 3, peakN * i / n - 1, i * 50});
    return points;
}

// Runs SQL on the file through a connection of its own, outside JournalDatabase, to drop or damage
// what the journal stored. The message is copied before sqlite3_free and the connection is closed
// before the assertion, so a failure leaves no connection behind.
void exec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string reason = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << reason;
}

class JournalCurvesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        root = fs::path(folder.path().toStdString());
    }
    // On failure this records a non-fatal failure with the opening reason and returns null.
    // Callers ASSERT on the pointer before using it.
    std::unique_ptr<app::JournalDatabase> open(const fs::path& file, Journal journal) {
        auto opened = app::JournalDatabase::open(file, journal);
        EXPECT_TRUE(opened.database) << opened.opening.reason;
        return std::move(opened.database);
    }

    QTemporaryDir folder;
    fs::path root;
};

TEST_F(JournalCurvesTest, ASeriesCurvesAreWrittenWithItsRecordReadBackPointForPointAndDeletedWithIt) {
    const fs::path file = makeJournal(root, Journal::Gost10180);
    auto db = open(file, Journal::Gost10180);
    ASSERT_TRUE(db);
    station::JournalRecord series = concreteSeries("S-1");
    // Three curves: 1000 points, 3 points with the second member set, and 32767 points, the
    // largest count the next test shows is accepted.
    series.curves = {{1, false, ramp(1000, 45200)}, {2, true, ramp(3, 9000)}, {3, false, ramp(32767, 61000)}};
    const auto written = db->append(series);
    ASSERT_TRUE(written.key) << written.error;
    // A second record without curves, to show that curves() gives an empty list rather than an
    // error for such a record.
    const auto plain = db->append(concreteSeries("S-2"));
    ASSERT_TRUE(plain.key);

    const auto read = db->curves(*written.key);
    ASSERT_TRUE(read) << db->lastError();
    EXPECT_EQ(*read, series.curves);
    EXPECT_EQ(db->curves(*plain.key), std::vector<SpecimenCurve>{}) << "a record without curves has none";
    // The record itself reads as before: its curves are read only when asked for.
    const auto record = db->record(*written.key);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->curves.empty());
    EXPECT_EQ(record->values, series.values);

    // remove() returns a value that tests false on success. Afterwards curves() for the removed
    // key gives an empty list.
    ASSERT_FALSE(db->remove(*written.key));
    EXPECT_EQ(db->curves(*written.key), std::vector<SpecimenCurve>{});
    // The journal's connection is closed before the raw one opens, so the count reads the
    // committed file.
    db.reset();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    // Counting the table directly checks that the curve rows themselves went with the record, not
    // just that curves() stops returning them.
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT count(*) FROM specimen_curves", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 0) << "no curve outlives its record";
    sqlite3_finalize(count);
    sqlite3_close(raw);
}

TEST_F(JournalCurvesTest, ACurveThatCannotBeWrittenTakesItsRecordWithIt) {
    const fs::path file = makeJournal(root, Journal::Gost12801);
    auto db = open(file, Journal::Gost12801);
    ASSERT_TRUE(db);
    station::JournalRecord set = asphaltSet("01.03.2026", "Сжатие", "01.02.2026");
    // The second curve has 32768 points, one over the limit. The error must name 32767, and
    // count({}) must be 0: the first curve and the record are rolled back together with it.
    set.curves = {{1, false, ramp(10, 5000)}, {2, false, std::vector<CurvePoint>(32768)}};
    const auto failed = db->append(set);
    EXPECT_FALSE(failed.key);
    EXPECT_NE(failed.error.find("32767"), std::string::npos) << failed.error;
    EXPECT_EQ(db->count({}), 0) << "neither the record nor its first curve is written";
    // Without the oversized curve, the same set is written with its one curve and reads back
    // equal.
    set.curves.pop_back();
    const auto written = db->append(set);
    ASSERT_TRUE(written.key) << written.error;
    EXPECT_EQ(db->curves(*written.key), set.curves);
}

TEST_F(JournalCurvesTest, AStoredCurveThatIsNotWholeIsReportedNotRead) {
    const fs::path file = makeJournal(root, Journal::Gost10180);
    station::JournalRecord series = concreteSeries("S-1");
    series.curves = {{1, false, ramp(20, 1000)}};
    {
        auto db = open(file, Journal::Gost10180);
        ASSERT_TRUE(db->append(series).key);
    }
    const struct {
        const char* what;
        const char* change;
    } damages[] = {
        {"a block cut inside a point", "UPDATE specimen_curves SET points = substr(points, 1, 100)"},
        {"a count that is not the block's", "UPDATE specimen_curves SET point_count = 21"},
        {"a text where the block was", "UPDATE specimen_curves SET points = 'abc', point_count = 0"},
        {"a specimen beyond six", "UPDATE specimen_curves SET specimen = 7"},
    };
    // Each damage starts from a fresh state: curve rows deleted, the series appended again, then
    // the change applied through exec. curves() must then fail, and lastError must contain
    // "повреждена" instead of returning a partial curve.
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        exec(file, "DELETE FROM specimen_curves");
        {
            auto db = open(file, Journal::Gost10180);
            station::JournalRecord again = series;
            ASSERT_TRUE(db->append(again).key);
        }
        exec(file, damage.change);
        auto db = open(file, Journal::Gost10180);
        // The last key is the record just appended, whose stored curve was damaged.
        const auto last = db->lastKey({});
        ASSERT_TRUE(last);
        EXPECT_FALSE(db->curves(*last));
        EXPECT_NE(db->lastError().find("повреждена"), std::string::npos) << db->lastError();
    }
}

TEST_F(JournalCurvesTest, AJournalFromBeforeGetsTheTableOnItsFirstWriteWithCurvesAndReadsItsOldRecordsAsBefore) {
    const fs::path file = makeJournal(root, Journal::Gost12801);
    // Dropping specimen_curves makes a journal like one made before curves were kept.
    // keepsCurves() then reports false.
    exec(file, "DROP TABLE specimen_curves");
    fillJournal(file, Journal::Gost12801, 3,
                [](int i) { return asphaltSet("0" + std::to_string(i + 1) + ".03.2026", "Сжатие", "01.02.2026"); });
    std::vector<station::JournalRecord> before;
    {
        auto db = open(file, Journal::Gost12801);
        ASSERT_TRUE(db);
        EXPECT_FALSE(db->keepsCurves());
        db->forEach({}, [&](const station::JournalRecord& r) {
            before.push_back(r);
            return true;
        });
        ASSERT_EQ(before.size(), 3u);
        EXPECT_EQ(db->curves(before[0].key), std::vector<SpecimenCurve>{});
        // A record without curves leaves the file as it was made.
        ASSERT_TRUE(db->append(asphaltSet("04.03.2026", "Сжатие", "01.02.2026")).key);
        EXPECT_FALSE(db->keepsCurves());
    }
    // Reopened. The first append that carries curves must create the table, and keepsCurves()
    // turns true. Every old record must still read equal and have no curves.
    auto db = open(file, Journal::Gost12801);
    station::JournalRecord set = asphaltSet("05.03.2026", "Сжатие", "01.02.2026");
    set.curves = {{1, false, ramp(700, 5000)}, {2, false, ramp(650, 5100)}, {3, false, ramp(720, 4900)}};
    const auto written = db->append(set);
    ASSERT_TRUE(written.key) << written.error;
    EXPECT_TRUE(db->keepsCurves());
    EXPECT_EQ(db->curves(*written.key), set.curves);
    for (const station::JournalRecord& old : before) {
        EXPECT_EQ(db->record(old.key), old);
        EXPECT_EQ(db->curves(old.key), std::vector<SpecimenCurve>{});
    }
}

}  // namespace

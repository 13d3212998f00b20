// Helper of the crash tests.
//   journal-write-stream <journal file>
//     writes GOST 12801 records one after another, as fast as it can, and prints each
//     record's key once its write has returned; the test kills it in mid-stream.
//   journal-write-stream <journal file> --stop-inside-a-write
//     changes every record inside one transaction big enough to reach the file before its
//     commit, prints "inside", and waits to be killed there.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "journal_database.h"

namespace {

int stopInsideAWrite(const char* file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
    // A cache of a few pages: the changed pages leave it long before the commit, into the
    // write-ahead log of a journal in that mode, else into the file (their originals into
    // the rollback journal first).
    const char* script =
        "PRAGMA cache_size=10; BEGIN IMMEDIATE; UPDATE db12801 SET TestType = 'половина записи ' || TestType;";
    if (sqlite3_exec(db, script, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    std::printf("inside\n");
    std::fflush(stdout);
    for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[2], "--stop-inside-a-write") == 0) {
        return stopInsideAWrite(argv[1]);
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: journal-write-stream <journal file> [--stop-inside-a-write]\n");
        return 2;
    }
    auto opened = app::JournalDatabase::open(argv[1], station::Journal::Gost12801);
    if (!opened.database) {
        std::fprintf(stderr, "not opened: %s\n", opened.opening.reason.c_str());
        return 1;
    }
    for (long i = 1;; ++i) {
        station::JournalRecord record = station::JournalRecord::blank(station::Journal::Gost12801);
        record["SerNum"] = "поток " + std::to_string(i);
        record["TestType"] = std::string(200, 'x');  // a record of some size, several per page
        const station::JournalWrite written = opened.database->append(record);
        if (!written.key) {
            std::fprintf(stderr, "write failed: %s\n", written.error.c_str());
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(*written.key));
        std::fflush(stdout);
    }
}

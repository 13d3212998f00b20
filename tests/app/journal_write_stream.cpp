// Writes GOST 12801 records into a journal one after another, as fast as it can, and
// prints each record's key once its write has returned. The crash test kills it in the
// middle of the stream and then checks the file against what it printed.
//   journal-write-stream <journal file>
#include <cstdio>
#include <string>

#include "journal_database.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: journal-write-stream <journal file>\n");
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

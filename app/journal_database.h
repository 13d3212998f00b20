#pragma once
// One journal's SQLite database file, through the SQLite C library.
//
// Opening never creates a file and never changes a file it refuses: the file's first bytes
// and its table are checked through a read-only, immutable connection before the working
// connection is opened. Only a file that is accepted is put into write-ahead-log mode
// (a log "-wal" and its index "-shm" beside it while it is open), so that readers (the
// views, the laboratory's delivery) never hold up a write and a write never holds up a
// reader. Every write is one short transaction committed with synchronous=FULL: a record
// whose write returned is on the disk, and a killed program or a power cut leaves the file
// whole. A file nobody may write, or one in a folder where no log can be made, is opened
// for reading only: as it stands, with no lock and no file made beside it, unless a log
// left beside it holds commits, which are then read with it.
//
// Two connections write: the window's (records) and the laboratory delivery's (its
// outbox, see laboratory_outbox.h). A write waits for the other's transaction to end,
// which takes a moment, at most Sharing::longestWait; then it fails with the engine's
// "database is locked".
//
// Every query is prepared with its values bound as parameters; the operator's texts never
// become part of a statement. Reads check each value's kind and length as SQLite reports it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/journal_record.h"
#include "laboratory_outbox.h"

struct sqlite3;

namespace app {

// How a connection shares the file with the other connections to it.
struct JournalSharing {
    // The longest a read or a write waits for another connection's transaction to end.
    // The window's connection waits a quarter of a second at most, so neither the
    // window nor anything that waits on it sits in a wait for long.
    std::chrono::milliseconds longestWait{250};
    // When set, a wait ends at once (a worker that is being stopped).
    const std::atomic<bool>* stop = nullptr;
    // Every commit on the disk before it returns (synchronous=FULL). Only a connection
    // whose commits may be lost in a power cut without harm goes without: the delivery's
    // outbox bookkeeping, where a lost removal only delivers a record again, which the
    // server ignores. Its transactions then hold the file for microseconds, not for a
    // disk sync.
    bool durableCommits = true;
};

class JournalDatabase {
public:
    struct Opened {
        std::unique_ptr<JournalDatabase> database;  // set when opened
        station::JournalOpening opening;
    };
    using Sharing = JournalSharing;
    static Opened open(const std::filesystem::path& file, station::Journal journal, Sharing sharing = {});

    ~JournalDatabase();
    JournalDatabase(const JournalDatabase&) = delete;
    JournalDatabase& operator=(const JournalDatabase&) = delete;

    station::Journal journal() const { return journal_; }
    const std::filesystem::path& file() const { return file_; }

    // A filter made ready for queries: field names checked against the journal, prefixes
    // kept as values to bind. Counting always looks the matching records up in the fields'
    // indexes. Queries in key order do so only while few records match; when many match
    // (matching() set by the caller after counting), walking the records in key order finds
    // the ones wanted sooner than sorting every match.
    struct Selection {
        std::string where;        // " WHERE ..." or empty: the conditions on the indexes
        std::string walkWhere;    // the same conditions kept off the indexes
        std::vector<std::string> values;  // bound in order
        std::int64_t matching = -1;       // records that match, once counted
        std::int64_t total = -1;          // records in the journal, once counted
        bool walkInKeyOrder() const;
        const std::string& ordered() const { return walkInKeyOrder() ? walkWhere : where; }
    };
    Selection select(const station::JournalFilter& filter) const;
    // Counts the matching records and all records into the selection.
    void countInto(Selection& selection);

    // One row of a view: the key and the texts of the asked fields.
    struct Row {
        std::int64_t key = 0;
        std::vector<std::string> texts;
    };

    // Reads give nothing (and set lastError()) when the engine fails.
    std::optional<std::int64_t> count(const Selection& selection);
    // `limit` rows from `offset`, counted from the first record or, with fromEnd, from the
    // last one backwards; always returned in key order.
    std::vector<Row> rows(const Selection& selection, const std::vector<std::string>& fields, std::int64_t offset,
                          std::int64_t limit, bool fromEnd);
    // The number of shown records before the record with this key, if it is shown.
    std::optional<std::int64_t> positionOf(const Selection& selection, std::int64_t key);
    std::optional<std::int64_t> lastKey(const Selection& selection);
    // The nearest shown key after (or before) a key.
    std::optional<std::int64_t> nextKey(const Selection& selection, std::int64_t key, bool after);
    std::optional<station::JournalRecord> record(std::int64_t key);
    // Visits the shown records in key order until the visitor returns false.
    bool forEach(const Selection& selection, const std::function<bool(const station::JournalRecord&)>& visit);

    // A failed write says whether the file or its disk was the cause (read-only, gone, full,
    // unreadable, held by another program) or the record itself.
    station::JournalWrite append(const station::JournalRecord& record);
    // The connection can only read the file (it was opened so because nobody could write it).
    bool readOnly() const;
    // The file this connection has open has been deleted, or moved or renamed away.
    bool fileMoved() const;
    std::optional<std::string> remove(std::int64_t key);

    // The laboratory's outbox beside the journal's own table, on this connection.
    LaboratoryOutbox& outbox() { return outbox_; }

    // ---- The specimens' load curves ----
    // A table beside the journal's own, made by the first write that carries curves (a
    // journal from before has none until then), keyed by the record and the specimen's
    // number. A record's curves are written in its transaction and deleted with it.
    // The curves of a record, in specimen order: none for a record without curves (or a
    // journal without the table); nothing (lastError() says why) when they cannot be read
    // or a stored curve is not whole.
    std::optional<std::vector<station::SpecimenCurve>> curves(std::int64_t key);
    bool keepsCurves() const { return hasCurves_; }

    const std::string& lastError() const { return lastError_; }

private:
    JournalDatabase(sqlite3* db, std::filesystem::path file, station::Journal journal, Sharing sharing);
    // Opens the accepted file for reading and writing in write-ahead-log mode; nothing when
    // no log can be made beside it.
    static std::optional<Opened> openForWriting(const std::filesystem::path& file, station::Journal journal,
                                                Sharing sharing);
    static Opened openForReading(const std::filesystem::path& file, station::Journal journal, Sharing sharing,
                                 bool cutOff);
    // The engine's busy handler: short naps until the other connection's transaction has
    // ended, the longest wait has passed or the stop is set.
    static int waitForOthers(void* self, int attempts);
    void findCurves();
    std::optional<std::string> execute(const char* sql);
    // Runs a statement that fills `out`, remembering the engine's reason on failure.
    template <typename Fill>
    bool query(const std::string& sql, const Selection& selection, const std::vector<std::int64_t>& extra, Fill&& fill);
    std::string quotedTable() const;
    std::string quotedKey() const;
    std::string allFields() const;

    sqlite3* db_;
    std::filesystem::path file_;
    station::Journal journal_;
    std::string lastError_;
    Sharing sharing_;
    std::chrono::steady_clock::time_point waitBegan_;
    bool hasCurves_ = false;  // the file has the curves table
    LaboratoryOutbox outbox_;
};

}  // namespace app

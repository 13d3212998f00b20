#pragma once
// The laboratory journal's outbox: tables beside a journal's own, in the same SQLite file
// and on the same connection, that hold every record written while the station delivers
// to a laboratory server until the server has it. The journal's records are not touched.
//
// `laboratory_outbox` holds a record's identifier (made when it is queued) and its key
// until delivery, with the server's reason when it refused the record. `laboratory_queued`
// marks every record that has ever been queued, so each is queued once only. The tables
// are made when the outbox is first kept; from then on every record the journal appends
// goes into the outbox in the append's own transaction, and a deleted record leaves it in
// the delete's.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/journal_record.h"

struct sqlite3;

namespace app {

class LaboratoryOutbox {
public:
    // Over the journal's connection; failed reads leave the engine's reason in `lastError`.
    LaboratoryOutbox(sqlite3* db, station::Journal journal, std::string& lastError);
    LaboratoryOutbox(const LaboratoryOutbox&) = delete;
    LaboratoryOutbox& operator=(const LaboratoryOutbox&) = delete;

    // Makes the tables when missing; from then on every append is queued.
    std::optional<std::string> keep();
    bool kept() const { return keep_; }

    struct Pending {
        std::string uid;
        station::JournalRecord record;
        bool refusedBefore = false;
    };
    // Records waiting for delivery, the oldest first and those the server refused last.
    // Entries whose record is gone from the journal are dropped.
    std::optional<std::vector<Pending>> pending(std::int64_t limit);
    // The server has these records: they leave the outbox, in one transaction.
    std::optional<std::string> delivered(const std::vector<std::string>& uids);
    // The server refused this record: it stays, with the server's reason.
    std::optional<std::string> markRefused(const std::string& uid, const std::string& reason);

    struct Counts {
        std::int64_t waiting = 0;
        std::int64_t refused = 0;
        std::string lastRefusal;
    };
    std::optional<Counts> counts();
    // The identifier of a record in the outbox.
    std::optional<std::string> uidOf(std::int64_t key);

    // Records from before: those of the journal never queued (written while no server was
    // named, or before the outbox was kept). How many there are (nothing when unreadable
    // or no outbox is kept).
    std::optional<std::int64_t> recordsFromBefore();
    // Queues them, marked, in one transaction; `queued` says how many.
    std::optional<std::string> queueRecordsFromBefore(std::int64_t& queued);

    // ---- For the journal, inside its own write transactions ----
    // Looks the tables up in the file (on opening).
    void find();
    // Queues the record just appended when the outbox is kept; false when the engine
    // failed (its reason is the connection's last error).
    bool queueAppended(std::int64_t key);
    // Takes a deleted record out of the outbox and its mark; false when the engine failed.
    bool forgetRemoved(std::int64_t key);

private:
    std::optional<std::string> execute(const char* sql);
    std::string quotedTable() const;
    std::string quotedKey() const;
    // Runs a read, keeping the engine's reason on failure.
    template <typename Fill>
    bool query(const std::string& sql, const std::vector<std::string>& texts, const std::vector<std::int64_t>& integers,
               Fill&& fill);

    sqlite3* db_;
    station::Journal journal_;
    std::string& lastError_;
    bool hasOutbox_ = false;  // the file has the outbox table
    bool keep_ = false;       // appends go into it
    bool hasQueued_ = false;  // the file marks the records ever queued
};

}  // namespace app

/*
 * Keeps, in the station's SQLite file, a queue of the journal's records waiting to go to the
 * laboratory server, plus a set of record keys already queued. find detects the two tables, and
 * keep creates them; queueAppended queues nothing until keep has succeeded. pending reads the
 * queue joined to the journal's table, delivered removes entries by uid, and markRefused records a
 * refusal. recordsFromBefore and queueRecordsFromBefore count and queue records that have no mark.
 * Failures of query go to lastError_, a string shared by reference with the owner.
 */
#include "laboratory_outbox.h"

#include <sqlite3.h>

#include "journal_sql.h"
#include "records/laboratory_delivery.h"

namespace app {

// lastError is held by reference, so the string must outlive the outbox.
LaboratoryOutbox::LaboratoryOutbox(sqlite3* db, station::Journal journal, std::string& lastError)
    : db_(db), journal_(journal), lastError_(lastError) {}

// Gives the failure text, or nothing on success.
std::optional<std::string> LaboratoryOutbox::execute(const char* sql) { return executeSql(db_, sql); }

std::string LaboratoryOutbox::quotedTable() const { return sqlName(station::journalTable(journal_)); }

std::string LaboratoryOutbox::quotedKey() const { return sqlName(station::journalKeyField(journal_)); }

template <typename Fill>
bool LaboratoryOutbox::query(const std::string& sql, const std::vector<std::string>& texts,
                             const std::vector<std::int64_t>& integers, Fill&& fill) {
    // Unlike the statements run through execute, a failure here is also written to the shared
    // lastError_.
    if (auto failure = querySql(db_, sql, texts, integers, std::forward<Fill>(fill))) {
        lastError_ = *failure;
        return false;
    }
    return true;
}

void LaboratoryOutbox::find() {
    // Only reads sqlite_master and creates nothing; a statement that fails counts as a missing
    // table.
    Statement outbox(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'laboratory_outbox'");
    hasOutbox_ = outbox.ok() && outbox.step() == SQLITE_ROW;
    Statement queued(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'laboratory_queued'");
    hasQueued_ = queued.ok() && queued.step() == SQLITE_ROW;
}

bool LaboratoryOutbox::queueAppended(std::int64_t key) {
    // Succeeds without queueing anything until keep has made the outbox the one in use.
    if (!keep_) return true;
    Statement queue(db_,
                    "INSERT INTO laboratory_outbox (record_uid, record_key, queued_at) "
                    "VALUES (?, ?, strftime('%Y-%m-%d %H:%M:%f', 'now'))");
    if (!queue.ok()) return false;
    queue.bindText(1, station::newRecordUid());
    queue.bindInteger(2, key);
    if (queue.step() != SQLITE_DONE) return false;
    if (!hasQueued_) return true;
    // OR IGNORE: a key that is already marked is not a failure.
    Statement mark(db_, "INSERT OR IGNORE INTO laboratory_queued (record_key) VALUES (?)");
    if (!mark.ok()) return false;
    mark.bindInteger(1, key);
    return mark.step() == SQLITE_DONE;
}

bool LaboratoryOutbox::forgetRemoved(std::int64_t key) {
    // Each table is touched only if it exists.
    if (hasOutbox_) {
        Statement unqueue(db_, "DELETE FROM laboratory_outbox WHERE record_key = ?");
        if (!unqueue.ok()) return false;
        unqueue.bindInteger(1, key);
        if (unqueue.step() != SQLITE_DONE) return false;
    }
    if (hasQueued_) {
        // The number may be given to the next record written: it has never been queued.
        Statement unmark(db_, "DELETE FROM laboratory_queued WHERE record_key = ?");
        if (!unmark.ok()) return false;
        unmark.bindInteger(1, key);
        if (unmark.step() != SQLITE_DONE) return false;
    }
    return true;
}

std::optional<std::string> LaboratoryOutbox::keep() {
    if (!hasOutbox_ || !hasQueued_) {
        // Takes the write lock at the start, so table creation and the marking of old records form
        // one step.
        if (auto failure = execute("BEGIN IMMEDIATE")) return failure;
        std::optional<std::string> failure = execute("CREATE TABLE IF NOT EXISTS laboratory_outbox ("
                                                     " record_uid TEXT PRIMARY KEY NOT NULL,"
                                                     " record_key INTEGER NOT NULL UNIQUE,"
                                                     " queued_at TEXT NOT NULL,"
                                                     " attempts INTEGER NOT NULL DEFAULT 0,"
                                                     " refusal TEXT)");
        if (!failure && !hasQueued_) {
            failure = execute("CREATE TABLE IF NOT EXISTS laboratory_queued (record_key INTEGER PRIMARY KEY)");
            if (!failure && hasOutbox_) {
                // A file that delivered before it kept the marks: which of its records went
                // cannot be told, so every one counts as queued and none is sent twice.
                const std::string mark = "INSERT OR IGNORE INTO laboratory_queued (record_key) SELECT " +
                                         quotedKey() + " FROM " + quotedTable();
                failure = execute(mark.c_str());
            }
        }
        if (!failure) failure = execute("COMMIT");
        // On any failure everything rolls back, and the flags and keep_ stay as they were.
        if (failure) {
            execute("ROLLBACK");
            return failure;
        }
        hasOutbox_ = true;
        hasQueued_ = true;
    }
    keep_ = true;
    return std::nullopt;
}

// Nothing when there is no mark table or when the query fails.
std::optional<std::int64_t> LaboratoryOutbox::recordsFromBefore() {
    std::optional<std::int64_t> count;
    if (!hasQueued_) return count;
    query("SELECT count(*) FROM " + quotedTable() + " t WHERE NOT EXISTS (SELECT 1 FROM laboratory_queued q "
          "WHERE q.record_key = t." + quotedKey() + ")",
          {}, {}, [&](Statement& s) {
              count = sqlite3_column_int64(s.get(), 0);
              return false;
          });
    return count;
}

std::optional<std::string> LaboratoryOutbox::queueRecordsFromBefore(std::int64_t& queued) {
    // Stays 0 unless the transaction commits.
    queued = 0;
    if (!hasOutbox_ || !hasQueued_) return std::string("очередь отправки не ведётся");
    if (auto failure = execute("BEGIN IMMEDIATE")) return failure;
    std::optional<std::string> failure;
    std::vector<std::int64_t> keys;
    {
        // Keys of records with no mark, in ascending order, read inside the same immediate
        // transaction as the inserts below.
        Statement find(db_, "SELECT " + quotedKey() + " FROM " + quotedTable() + " t WHERE NOT EXISTS (SELECT 1 FROM "
                                "laboratory_queued q WHERE q.record_key = t." + quotedKey() + ") ORDER BY 1");
        if (!find.ok()) failure = sqlite3_errmsg(db_);
        int step = SQLITE_DONE;
        while (!failure && (step = find.step()) == SQLITE_ROW) keys.push_back(sqlite3_column_int64(find.get(), 0));
        if (!failure && step != SQLITE_DONE) failure = sqlite3_errmsg(db_);
    }
    // Each record goes into the outbox with an identifier of its own and is marked in the
    // same transaction: a second run finds it marked and queues nothing again.
    Statement queue(db_,
                    "INSERT INTO laboratory_outbox (record_uid, record_key, queued_at) "
                    "VALUES (?, ?, strftime('%Y-%m-%d %H:%M:%f', 'now'))");
    // A plain INSERT: a key that is already marked fails, and the whole run rolls back.
    Statement mark(db_, "INSERT INTO laboratory_queued (record_key) VALUES (?)");
    if (!failure && (!queue.ok() || !mark.ok())) failure = sqlite3_errmsg(db_);
    for (std::size_t i = 0; !failure && i < keys.size(); ++i) {
        // Each statement is reset before it is rebound for the next key.
        sqlite3_reset(queue.get());
        sqlite3_reset(mark.get());
        queue.bindText(1, station::newRecordUid());
        queue.bindInteger(2, keys[i]);
        mark.bindInteger(1, keys[i]);
        if (queue.step() != SQLITE_DONE || mark.step() != SQLITE_DONE) failure = sqlite3_errmsg(db_);
    }
    if (!failure) failure = execute("COMMIT");
    if (failure) {
        execute("ROLLBACK");
        return failure;
    }
    queued = static_cast<std::int64_t>(keys.size());
    return std::nullopt;
}

// Refused entries come last, and the rest come in the order they were queued (rowid), up to limit
// entries.
std::optional<std::vector<LaboratoryOutbox::Pending>> LaboratoryOutbox::pending(std::int64_t limit) {
    if (!hasOutbox_) return std::vector<Pending>{};
    std::vector<Pending> found;
    std::vector<std::string> orphans;
    std::string fields = "t." + quotedKey();
    for (const station::JournalField& field : station::journalFields(journal_)) fields += ", t." + sqlName(field.name);
    const bool ok = query("SELECT " + fields +
                              ", o.record_uid, o.refusal IS NOT NULL, o.record_key FROM laboratory_outbox o LEFT JOIN " +
                              quotedTable() + " t ON t." + quotedKey() +
                              " = o.record_key ORDER BY o.refusal IS NOT NULL, o.rowid LIMIT ?",
                          {}, {limit}, [&](Statement& s) {
                              // Values are ordered as key, fields, uid, refused flag. For example,
                              // with 4 fields the key is at 0, the fields at 1–4, the uid at 5 and
                              // the flag at 6.
                              const int columns = static_cast<int>(station::journalFields(journal_).size()) + 1;
                              std::string uid = s.text(columns);
                              // An entry whose record is gone (the LEFT JOIN yields a NULL key) or
                              // whose uid is malformed is an orphan. Orphans are deleted after the
                              // read, and the outcome of that delete is not checked.
                              if (sqlite3_column_type(s.get(), 0) == SQLITE_NULL || !station::isRecordUid(uid)) {
                                  orphans.push_back(std::move(uid));
                                  return true;
                              }
                              found.push_back({std::move(uid), recordFrom(s, journal_),
                                               sqlite3_column_int(s.get(), columns + 1) != 0});
                              return true;
                          });
    if (!ok) return std::nullopt;
    if (!orphans.empty()) delivered(orphans);
    return found;
}

std::optional<std::string> LaboratoryOutbox::delivered(const std::vector<std::string>& uids) {
    // An empty list opens no transaction.
    if (uids.empty()) return std::nullopt;
    if (auto failure = execute("BEGIN IMMEDIATE")) return failure;
    std::optional<std::string> failure;
    Statement erase(db_, "DELETE FROM laboratory_outbox WHERE record_uid = ?");
    if (!erase.ok()) failure = sqlite3_errmsg(db_);
    for (std::size_t i = 0; !failure && i < uids.size(); ++i) {
        sqlite3_reset(erase.get());
        erase.bindText(1, uids[i]);
        if (erase.step() != SQLITE_DONE) failure = sqlite3_errmsg(db_);
    }
    if (!failure) failure = execute("COMMIT");
    if (failure) execute("ROLLBACK");
    return failure;
}

std::optional<std::string> LaboratoryOutbox::markRefused(const std::string& uid, const std::string& reason) {
    if (auto failure = execute("BEGIN IMMEDIATE")) return failure;
    std::optional<std::string> failure;
    // Each refusal replaces the reason and adds one attempt; an unknown uid changes nothing and
    // still commits.
    Statement mark(db_, "UPDATE laboratory_outbox SET refusal = ?, attempts = attempts + 1 WHERE record_uid = ?");
    if (!mark.ok()) {
        failure = sqlite3_errmsg(db_);
    } else {
        mark.bindText(1, reason);
        mark.bindText(2, uid);
        if (mark.step() != SQLITE_DONE) failure = sqlite3_errmsg(db_);
    }
    if (!failure) failure = execute("COMMIT");
    if (failure) execute("ROLLBACK");
    return failure;
}

std::optional<LaboratoryOutbox::Counts> LaboratoryOutbox::counts() {
    Counts counts;
    if (!hasOutbox_) return counts;
    // waiting counts every entry, refused ones included; lastRefusal comes from the most recently
    // queued refused entry.
    const bool ok = query("SELECT count(*), count(refusal), (SELECT refusal FROM laboratory_outbox WHERE refusal IS "
                          "NOT NULL ORDER BY rowid DESC LIMIT 1) FROM laboratory_outbox",
                          {}, {}, [&](Statement& s) {
                              counts.waiting = sqlite3_column_int64(s.get(), 0);
                              counts.refused = sqlite3_column_int64(s.get(), 1);
                              counts.lastRefusal = s.text(2);
                              return false;
                          });
    if (!ok) return std::nullopt;
    return counts;
}

std::optional<std::string> LaboratoryOutbox::uidOf(std::int64_t key) {
    std::optional<std::string> uid;
    // Nothing when there is no outbox, no entry for the key, or a failed query.
    if (!hasOutbox_) return uid;
    query("SELECT record_uid FROM laboratory_outbox WHERE record_key = ?", {}, {key}, [&](Statement& s) {
        uid = s.text(0);
        return false;
    });
    return uid;
}

}  // namespace app

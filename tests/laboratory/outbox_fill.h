#pragma once
// A local journal with many records waiting for delivery, made in two transactions (the
// records, then their places in the outbox), as a station that was cut off from the server
// for a long time leaves it. A failure throws.
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "journal_database.h"
#include "journal_files.h"
#include "records/laboratory_delivery.h"

namespace test_support {

inline std::filesystem::path journalWithWaitingRecords(const std::filesystem::path& programFolder,
                                                       station::Journal journal, int count,
                                                       const std::function<station::JournalRecord(int)>& make) {
    const std::filesystem::path file = makeJournal(programFolder, journal);
    {
        auto opened = app::JournalDatabase::open(file, journal);
        if (!opened.database || opened.database->outbox().keep()) throw std::runtime_error("no outbox in " + file.string());
    }
    fillJournal(file, journal, count, make);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file.string());
    }
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO laboratory_outbox (record_uid, record_key, queued_at) VALUES (?, ?, 'now')", -1,
                       &insert, nullptr);
    bool ok = insert != nullptr;
    for (int key = 1; ok && key <= count; ++key) {
        const std::string uid = station::newRecordUid();
        sqlite3_bind_text(insert, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, key);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok) throw std::runtime_error("cannot fill the outbox of " + file.string());
    return file;
}

}  // namespace test_support

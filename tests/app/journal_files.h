#pragma once
// Journal files for the tests and benchmarks: made from the schema as the build makes
// them, filled with many records in one transaction (as years of a laboratory's work leave
// them), and read back byte for byte. A failure throws: it fails the test or benchmark that
// asked.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include "journal_schema.h"
#include "core/journal_record.h"

namespace test_support {

inline std::filesystem::path makeJournal(const std::filesystem::path& programFolder, station::Journal journal) {
    const std::filesystem::path file = programFolder / station::journalFile(journal);
    if (const auto failure = app::createEmptyJournal(PRESS_JOURNAL_SCHEMA, station::journalTable(journal), file)) {
        throw std::runtime_error(*failure);
    }
    return file;
}

// Appends `count` records made by `make(i)` (i from 0) in one transaction.
inline void fillJournal(const std::filesystem::path& file, station::Journal journal, int count,
                        const std::function<station::JournalRecord(int)>& make) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file.string());
    }
    const auto fail = [db](const std::string& what) {
        const std::string reason = what + ": " + sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(reason);
    };
    std::string names;
    std::string marks;
    for (const station::JournalField& field : station::journalFields(journal)) {
        names += (names.empty() ? "\"" : ", \"") + std::string(field.name) + "\"";
        marks += marks.empty() ? "?" : ", ?";
    }
    const std::string sql = "INSERT INTO \"" + std::string(station::journalTable(journal)) + "\" (" + names +
                            ") VALUES (" + marks + ")";
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK) fail("prepare");
    for (int i = 0; i < count; ++i) {
        const station::JournalRecord record = make(i);
        for (std::size_t f = 0; f < record.values.size(); ++f) {
            const int index = static_cast<int>(f) + 1;
            const station::FieldValue& v = record.values[f];
            if (const auto* n = std::get_if<std::int64_t>(&v)) {
                sqlite3_bind_int64(insert, index, *n);
            } else if (const auto* d = std::get_if<double>(&v)) {
                sqlite3_bind_double(insert, index, *d);
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                sqlite3_bind_text(insert, index, s->c_str(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(insert, index);
            }
        }
        if (sqlite3_step(insert) != SQLITE_DONE) {
            sqlite3_finalize(insert);
            fail("insert");
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) fail("commit");
    sqlite3_close(db);
}

// A GOST 10180 record with series marking and date.
inline station::JournalRecord concreteSeries(const std::string& marking, const std::string& date = "07.03.2026") {
    station::JournalRecord r = station::JournalRecord::blank(station::Journal::Gost10180);
    r["DateIsp"] = date;
    r["TypeIsp"] = std::string("Сжатие");
    r["TimeIsp"] = std::string("9:05:03");
    r["Series"] = marking;
    r["BetonMark"] = std::string("B25");
    r["NumSample"] = std::int64_t{3};
    r["RS"] = 25.0;
    return r;
}

// A GOST 12801 record with the three fields its filter looks at and the series address.
inline station::JournalRecord asphaltSet(const std::string& date, const std::string& kind,
                                         const std::string& samplingDate, const std::string& address = "") {
    station::JournalRecord r = station::JournalRecord::blank(station::Journal::Gost12801);
    r["Date"] = date;
    r["TestType"] = kind;
    r["SerDate"] = samplingDate;
    r["SerNum"] = address;
    r["TestTypeNum"] = std::int64_t{0};
    r["Dummy"] = std::string("Vornel's Lab. 2011");
    return r;
}

inline std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace test_support

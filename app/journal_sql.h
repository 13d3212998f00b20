#pragma once
// What the journal's SQLite files share between their parts (the journal's own tables and
// the laboratory outbox beside them): prepared statements with bound values, quoted names,
// a record read from a row, and running a statement on the file's connection.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal_record.h"

namespace app {

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

    void bindText(int index, const std::string& text) {
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    void bindInteger(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    void bindValue(int index, const station::FieldValue& value) {
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            bindInteger(index, *i);
        } else if (const auto* d = std::get_if<double>(&value)) {
            sqlite3_bind_double(stmt_, index, *d);
        } else if (const auto* s = std::get_if<std::string>(&value)) {
            bindText(index, *s);
        } else {
            sqlite3_bind_null(stmt_, index);
        }
    }
    int step() { return sqlite3_step(stmt_); }

    // A column as the engine holds it; its bytes are copied by the length SQLite reports.
    station::FieldValue value(int column) const {
        switch (sqlite3_column_type(stmt_, column)) {
            case SQLITE_INTEGER:
                return std::int64_t{sqlite3_column_int64(stmt_, column)};
            case SQLITE_FLOAT:
                return sqlite3_column_double(stmt_, column);
            case SQLITE_TEXT:
                return text(column);
            default:
                return std::monostate{};  // empty, or bytes no field of ours holds
        }
    }
    std::string text(int column) const {
        const unsigned char* bytes = sqlite3_column_text(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        if (bytes == nullptr || size <= 0) return {};
        return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// A table or field name quoted for a statement.
inline std::string sqlName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// A record from a row that holds its key and then its fields in the journal's order.
inline station::JournalRecord recordFrom(const Statement& s, station::Journal journal) {
    station::JournalRecord record = station::JournalRecord::blank(journal);
    record.key = sqlite3_column_int64(s.get(), 0);
    for (std::size_t i = 0; i < record.values.size(); ++i) {
        record.values[i] = s.value(static_cast<int>(i) + 1);
    }
    return record;
}

// Runs statements without results; the engine's reason when one fails.
inline std::optional<std::string> executeSql(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string reason = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        return reason;
    }
    return std::nullopt;
}

// Runs a query with its texts and then its integers bound in order, handing each row to
// `fill` until it returns false. The engine's reason when the query fails.
template <typename Fill>
std::optional<std::string> querySql(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts,
                                    const std::vector<std::int64_t>& integers, Fill&& fill) {
    Statement statement(db, sql);
    if (!statement.ok()) return std::string(sqlite3_errmsg(db));
    int index = 1;
    for (const std::string& value : texts) statement.bindText(index++, value);
    for (std::int64_t value : integers) statement.bindInteger(index++, value);
    int rc = SQLITE_ROW;
    while ((rc = statement.step()) == SQLITE_ROW) {
        if (!fill(statement)) return std::nullopt;
    }
    if (rc != SQLITE_DONE) return std::string(sqlite3_errmsg(db));
    return std::nullopt;
}

}  // namespace app

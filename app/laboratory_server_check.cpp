#include "laboratory_server_check.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace app {

namespace {

// The server's encodings that hold every Cyrillic letter the journals' texts use. In any
// other (SQL_ASCII stores bytes unchecked, LATIN1 has no Cyrillic) texts would be refused
// or kept mangled.
constexpr std::string_view kCyrillicEncodings[] = {"UTF8",  "WIN1251",    "WIN866",       "KOI8R",
                                                    "KOI8U", "ISO_8859_5", "MULE_INTERNAL"};

PgSession::Result unfit(std::string reason) {
    PgSession::Result result;
    result.error = std::move(reason);
    return result;
}

}  // namespace

std::string laboratorySchemaMismatch(int version) {
    std::string text = "схема сервера версии " + std::to_string(version) + ", программа ждёт " +
                       std::to_string(kLaboratorySchemaVersion);
    if (version > kLaboratorySchemaVersion) return text + "; нужна новая версия программы";
    // The head brings the server up to date with the upgrade scripts, one version at a time.
    text += "; обновите схему сервера: ";
    for (int from = std::max(version, 1); from < kLaboratorySchemaVersion; ++from) {
        if (from > std::max(version, 1)) text += ", затем ";
        text += "laboratory-upgrade-" + std::to_string(from) + "-to-" + std::to_string(from + 1) + ".sql";
    }
    return text;
}

PgSession::Result checkLaboratoryServer(PgSession& session, std::chrono::milliseconds timeout) {
    // A database made before the schema had a version has no table for it: version 1.
    auto found = session.exec("SELECT to_regclass('public.laboratory_schema') IS NOT NULL, "
                              "(SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = current_database())",
                              {}, timeout);
    if (!found.ok) return found;
    if (found.rows.size() != 1 || found.rows[0].size() != 2 || !found.rows[0][0] || !found.rows[0][1]) {
        return unfit("сервер не ответил на проверку схемы");
    }
    const std::string& encoding = *found.rows[0][1];
    if (std::find(std::begin(kCyrillicEncodings), std::end(kCyrillicEncodings), encoding) ==
        std::end(kCyrillicEncodings)) {
        return unfit("база данных сервера в кодировке " + encoding + ", кириллица в ней не хранится");
    }
    int version = 1;
    if (*found.rows[0][0] == "t") {
        auto read = session.exec("SELECT version FROM laboratory_schema", {}, timeout);
        if (!read.ok) return read;
        if (read.rows.size() != 1 || read.rows[0].size() != 1 || !read.rows[0][0]) {
            return unfit("на сервере нет номера версии схемы");
        }
        const std::string& text = *read.rows[0][0];
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
        if (error != std::errc{} || end != text.data() + text.size()) return unfit("на сервере нет номера версии схемы");
    }
    if (version != kLaboratorySchemaVersion) return unfit(laboratorySchemaMismatch(version));
    PgSession::Result fit;
    fit.ok = true;
    return fit;
}

}  // namespace app

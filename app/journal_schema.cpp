#include "journal_schema.h"

#include <sqlite3.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "native_path.h"

namespace app {

namespace {

constexpr std::string_view kJournalMark = "-- journal ";

// The largest schema text read: far more than the two tables need.
constexpr std::streamsize kLargestSchema = 256 * 1024;

std::optional<std::string> readSchema(const std::filesystem::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return "cannot read " + utf8Path(file);
    }
    text.resize(static_cast<std::size_t>(kLargestSchema) + 1);
    in.read(text.data(), kLargestSchema + 1);
    const std::streamsize got = in.gcount();
    if (got > kLargestSchema) {
        return utf8Path(file) + " is too large for a schema";
    }
    text.resize(static_cast<std::size_t>(got));
    return std::nullopt;
}

std::optional<std::string> buildDatabase(const std::filesystem::path& file, const std::string& statements) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(utf8Path(file).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::optional<std::string> failure;
    if (opened != SQLITE_OK) {
        failure = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(opened);
    } else {
        const std::string script = "PRAGMA journal_mode=DELETE; BEGIN; " + statements + "\nCOMMIT;";
        char* message = nullptr;
        if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            failure = message != nullptr ? message : "schema failed";
        }
        sqlite3_free(message);
    }
    if (sqlite3_close(db) != SQLITE_OK && !failure) {
        failure = "cannot close " + utf8Path(file);
    }
    return failure;
}

}  // namespace

std::string journalStatements(std::string_view schemaText, std::string_view table) {
    std::string out;
    bool inside = false;
    std::istringstream lines{std::string(schemaText)};
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(kJournalMark, 0) == 0) {
            inside = std::string_view(line).substr(kJournalMark.size()) == table;
            continue;
        }
        if (inside) {
            out += line;
            out += '\n';
        }
    }
    return out;
}

std::optional<std::string> createEmptyJournal(const std::filesystem::path& schemaFile, std::string_view table,
                                              const std::filesystem::path& target) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) {
        return std::nullopt;  // an existing journal is the laboratory's: never touched
    }
    // A write-ahead log or a rollback journal left where a journal was removed belongs to
    // that journal; the engine would apply it to a new file of the same name and mix the
    // old journal's pages into it. It is left for the laboratory to put away.
    for (const char* suffix : {"-wal", "-journal"}) {
        const fs::path left = withSuffix(target, suffix);
        if (fs::exists(fs::symlink_status(left, ec))) {
            return "cannot create " + utf8Path(target) + ": " + utf8Path(left) +
                   " is left from a journal that is gone; move it away first (or put its journal back)";
        }
    }
    std::string schema;
    if (auto failure = readSchema(schemaFile, schema)) {
        return failure;
    }
    const std::string statements = journalStatements(schema, table);
    if (statements.find_first_not_of(" \t\r\n") == std::string::npos) {
        return "no journal " + std::string(table) + " in " + utf8Path(schemaFile);
    }
    fs::create_directories(target.parent_path(), ec);
    const fs::path building = withSuffix(target, ".new");
    // The file is built in rollback-journal mode, so nothing is left beside it once it is
    // closed; the program puts it into write-ahead-log mode when it first opens it. A
    // half-built file of an earlier attempt goes, with anything beside it.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(withSuffix(building, suffix), ec);
    if (auto failure = buildDatabase(building, statements)) {
        fs::remove(building, ec);
        return failure;
    }
    // link() puts the finished file in place only if nothing has appeared there meanwhile.
#ifdef _WIN32
    // The same on Windows: a hard link is refused where the name is already taken.
    if (!::CreateHardLinkW(target.c_str(), building.c_str(), nullptr)) {
        const DWORD error = ::GetLastError();
        fs::remove(building, ec);
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return std::nullopt;
        return "cannot create " + utf8Path(target) + ": " + std::system_category().message(static_cast<int>(error));
    }
#else
    if (::link(building.c_str(), target.c_str()) != 0) {
        const int error = errno;
        fs::remove(building, ec);
        if (error == EEXIST) return std::nullopt;
        return "cannot create " + utf8Path(target) + ": " + std::generic_category().message(error);
    }
#endif
    fs::remove(building, ec);
    return std::nullopt;
}

}  // namespace app

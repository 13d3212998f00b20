#include "journal_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <system_error>
#include <thread>

#include "journal_sql.h"
#include "native_path.h"

namespace app {

namespace fs = std::filesystem;
using station::FieldKind;
using station::FieldValue;
using station::Journal;
using station::JournalOpening;
using station::JournalRecord;

namespace {

constexpr std::size_t kHeaderSize = 100;
constexpr char kSqliteMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes

// The specimens' curves: one row per specimen of a record, its points in one block of
// three little-endian 32-bit integers each (deformation µm, force N, time ms).
constexpr const char* kCurvesTable =
    "CREATE TABLE IF NOT EXISTS specimen_curves ("
    " record_key INTEGER NOT NULL,"
    " specimen INTEGER NOT NULL,"
    " rejected INTEGER NOT NULL DEFAULT 0,"
    " point_count INTEGER NOT NULL,"
    " points BLOB NOT NULL,"
    " PRIMARY KEY (record_key, specimen))";

// The file name as an SQLite URI that opens it immutable: read without a lock or a side
// file, as a file nothing writes. Every byte outside the unreserved set is escaped.
std::string immutableUriOf(const fs::path& file) {
    static const char* kHex = "0123456789ABCDEF";
    std::string uri = "file:";
    std::string name = utf8Path(fs::absolute(file));
#ifdef _WIN32
    // A Windows path in a URI: forward slashes, and "/C:/…" after the scheme, the drive's
    // colon as it is.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!name.empty() && name.front() != '/') name.insert(name.begin(), '/');
    constexpr bool kPlainColon = true;
#else
    constexpr bool kPlainColon = false;
#endif
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
            c == '_' || c == '-' || c == '~' || (kPlainColon && c == ':')) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0x0F];
        }
    }
    return uri + "?immutable=1";
}

// The column affinity SQLite gives a declared type.
enum class Affinity { Integer, Text, Blob, Real, Numeric };
Affinity affinityOf(std::string declared) {
    for (char& c : declared) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto has = [&](const char* part) { return declared.find(part) != std::string::npos; };
    if (has("INT")) return Affinity::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT")) return Affinity::Text;
    if (declared.empty() || has("BLOB")) return Affinity::Blob;
    if (has("REAL") || has("FLOA") || has("DOUB")) return Affinity::Real;
    return Affinity::Numeric;
}

bool affinityFits(FieldKind kind, Affinity affinity) {
    switch (kind) {
        case FieldKind::Text: return affinity == Affinity::Text;
        case FieldKind::Integer: return affinity == Affinity::Integer;
        case FieldKind::Real: return affinity == Affinity::Real || affinity == Affinity::Numeric;
        case FieldKind::Boolean: return affinity == Affinity::Numeric || affinity == Affinity::Integer;
    }
    return false;
}

JournalOpening refused(std::string reason) { return {JournalOpening::Status::Refused, std::move(reason)}; }

// The first bytes of the file: an SQLite database at all?
std::optional<JournalOpening> checkHeader(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return refused("файл не читается");
    }
    std::array<char, kHeaderSize> header{};
    in.read(header.data(), static_cast<std::streamsize>(header.size()));
    const std::streamsize got = in.gcount();
    if (got == 0) {
        return refused("файл пуст");
    }
    if (got < static_cast<std::streamsize>(kHeaderSize) ||
        std::memcmp(header.data(), kSqliteMagic, sizeof kSqliteMagic) != 0) {
        return refused("это не база данных SQLite");
    }
    return std::nullopt;
}

// The journal's table and its fields as a connection reads them.
std::optional<JournalOpening> checkTable(sqlite3* db, Journal journal) {
    const std::string table(station::journalTable(journal));
    Statement info(db, "SELECT name, type, pk FROM pragma_table_info(?1)");
    if (!info.ok()) {
        return refused(std::string("база данных повреждена: ") + sqlite3_errmsg(db));
    }
    info.bindText(1, table);
    std::set<std::string> seen;
    bool keyFound = false;
    int rc = SQLITE_ROW;
    while ((rc = info.step()) == SQLITE_ROW) {
        const std::string name = info.text(0);
        const Affinity affinity = affinityOf(info.text(1));
        seen.insert(name);
        if (name == station::journalKeyField(journal)) {
            // The key must be the record number itself, so records keep it for good.
            if (sqlite3_column_int(info.get(), 2) != 1 || affinity != Affinity::Integer) {
                return refused("поле " + name + " таблицы " + table + " не является ключом записей");
            }
            keyFound = true;
            continue;
        }
        const auto index = station::journalFieldIndex(journal, name);
        if (!index) {
            return refused("в таблице " + table + " есть чужое поле " + name);
        }
        if (!affinityFits(station::journalFields(journal)[*index].kind, affinity)) {
            return refused("поле " + name + " таблицы " + table + " другого типа (" + info.text(1) + ")");
        }
    }
    if (rc != SQLITE_DONE) {
        return refused(std::string("база данных повреждена: ") + sqlite3_errmsg(db));
    }
    if (seen.empty()) {
        return refused("в базе данных нет таблицы " + table);
    }
    if (!keyFound) {
        return refused("в таблице " + table + " нет поля " + std::string(station::journalKeyField(journal)));
    }
    for (const station::JournalField& field : station::journalFields(journal)) {
        if (!seen.contains(std::string(field.name))) {
            return refused("в таблице " + table + " нет поля " + std::string(field.name));
        }
    }
    return std::nullopt;
}

// The table read through a connection that can neither write nor create anything (no
// journal, no lock, no side file), so a file that is refused stays as it was.
std::optional<JournalOpening> checkTableUntouched(const fs::path& file, Journal journal) {
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(immutableUriOf(file).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close(db); }
    } closer{db};
    if (opened != SQLITE_OK) {
        return refused(std::string("база данных не открывается: ") +
                       (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(opened)));
    }
    return checkTable(db, journal);
}

bool sideFileHolds(const fs::path& file, const char* suffix) {
    std::error_code ec;
    const auto size = fs::file_size(withSuffix(file, suffix), ec);
    return !ec && size > 0;
}

// A rollback journal beside the file (a journal from before the write-ahead log): a write
// was cut off (the program killed, the power gone) and the file must be put back to its
// last commit before it is read.
bool writeWasCutOff(const fs::path& file) { return sideFileHolds(file, "-journal"); }

// The write-ahead log beside the file holds commits not yet copied into it (a program
// killed, or one that has the journal open now).
bool logHoldsCommits(const fs::path& file) { return sideFileHolds(file, "-wal"); }

std::string pragmaText(sqlite3* db, const char* sql) {
    Statement pragma(db, sql);
    if (!pragma.ok() || pragma.step() != SQLITE_ROW) return {};
    return pragma.text(0);
}

}  // namespace

int JournalDatabase::waitForOthers(void* self, int attempts) {
    auto& database = *static_cast<JournalDatabase*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (attempts == 0) database.waitBegan_ = now;
    if (database.sharing_.stop != nullptr && database.sharing_.stop->load()) return 0;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - database.waitBegan_);
    if (waited >= database.sharing_.longestWait) return 0;
    // Short naps at first (another connection's transaction is usually over in a moment),
    // never past the longest wait.
    const auto nap = std::min({std::chrono::milliseconds(std::min(attempts + 1, 10)),
                               database.sharing_.longestWait - waited});
    std::this_thread::sleep_for(nap);
    return 1;
}

JournalDatabase::Opened JournalDatabase::open(const fs::path& file, Journal journal, Sharing sharing) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status)) {
        return {nullptr, {JournalOpening::Status::Missing, {}}};
    }
    if (!fs::is_regular_file(status)) {
        return {nullptr, refused("это не файл")};
    }
    if (auto problem = checkHeader(file)) {
        return {nullptr, *problem};
    }
    // The pages of a file whose write was cut off are read only after the working
    // connection has rolled that write back.
    const bool cutOff = writeWasCutOff(file);
    if (!cutOff) {
        if (auto problem = checkTableUntouched(file, journal)) {
            return {nullptr, *problem};
        }
    }
    // A file nobody may write (the laboratory's way of closing a journal) is opened for
    // reading only, whoever runs the program; its writes are refused by the engine.
    constexpr fs::perms kAnyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((status.permissions() & kAnyWrite) != fs::perms::none) {
        if (std::optional<Opened> opened = openForWriting(file, journal, sharing)) {
            return std::move(*opened);
        }
        // The folder lets no write-ahead log (or its index) be made beside the file: the
        // journal can only be read, as a file nobody may write.
    }
    return openForReading(file, journal, sharing, cutOff);
}

namespace {

// A filter keystroke counts the records that match, which walks a field's index or the
// whole table: the file is read through a memory map and a page cache large enough for a
// journal of a hundred thousand records, so a walk does not copy every page from the
// system's file cache again. (Failures leave the engine's defaults, which only read slower.)
void keepInMemory(sqlite3* db) {
    sqlite3_exec(db, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
}

}  // namespace

std::optional<JournalDatabase::Opened> JournalDatabase::openForWriting(const fs::path& file, Journal journal,
                                                                       Sharing sharing) {
    // Without SQLITE_OPEN_CREATE: a file that vanished meanwhile is not made anew.
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(utf8Path(file).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (opened != SQLITE_OK) {
        std::string reason = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(opened);
        sqlite3_close(db);
        std::error_code ec;
        if (!fs::exists(file, ec)) return Opened{nullptr, {JournalOpening::Status::Missing, {}}};
        return Opened{nullptr, refused("база данных не открывается: " + reason)};
    }
    std::unique_ptr<JournalDatabase> database(new JournalDatabase(db, file, journal, sharing));
    // Until the file is accepted, closing this connection copies nothing from a write-ahead
    // log into it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The table as this connection reads it: a cut-off write rolled back first (by the
    // first read), and the commits of a write-ahead log left beside the file included.
    if (auto problem = checkTable(db, journal)) {
        const int reason = sqlite3_errcode(db);
        if (reason == SQLITE_READONLY || reason == SQLITE_CANTOPEN) {
            // A file in write-ahead-log mode whose folder lets no log or index be made.
            return std::nullopt;
        }
        return Opened{nullptr, *problem};
    }
    // Only now, with the file accepted, is it put into write-ahead-log mode: readers
    // never hold up a write, and a write never holds up a reader. A commit with
    // synchronous=FULL has its log on the disk before it returns, so a record whose write
    // returned survives a crash or a power cut, and the file stays whole.
    if (auto failure = database->execute(sharing.durableCommits ? "PRAGMA synchronous=FULL"
                                                                : "PRAGMA synchronous=NORMAL")) {
        return Opened{nullptr, refused("база данных недоступна: " + *failure)};
    }
    if (pragmaText(db, "PRAGMA journal_mode=WAL") != "wal") {
        // No log can be made beside the file (a folder nobody may write).
        return std::nullopt;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    keepInMemory(db);
    database->outbox_.find();
    database->findCurves();
    return Opened{std::move(database), {JournalOpening::Status::Opened, {}}};
}

JournalDatabase::Opened JournalDatabase::openForReading(const fs::path& file, Journal journal, Sharing sharing,
                                                        bool cutOff) {
    // With nothing waiting beside it, the file is read as it stands, without a lock or a
    // side file: nobody may write it, and nothing is left behind that would later stand in
    // the way of writing it once it is made writable again. Otherwise the engine reads it
    // with what is left beside it (a log's commits; a cut-off write, which a connection
    // that may not write refuses to read).
    const bool asItStands = !cutOff && !logHoldsCommits(file);
    sqlite3* db = nullptr;
    const int opened = asItStands ? sqlite3_open_v2(immutableUriOf(file).c_str(), &db,
                                                    SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
                                  : sqlite3_open_v2(utf8Path(file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (opened != SQLITE_OK) {
        std::string reason = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(opened);
        sqlite3_close(db);
        return {nullptr, refused("база данных не открывается: " + reason)};
    }
    std::unique_ptr<JournalDatabase> database(new JournalDatabase(db, file, journal, sharing));
    if (auto problem = checkTable(db, journal)) {
        return {nullptr, *problem};
    }
    database->outbox_.find();
    database->findCurves();
    return {std::move(database), {JournalOpening::Status::Opened, {}}};
}

JournalDatabase::JournalDatabase(sqlite3* db, fs::path file, Journal journal, Sharing sharing)
    : db_(db), file_(std::move(file)), journal_(journal), sharing_(sharing), outbox_(db, journal, lastError_) {
    sqlite3_busy_handler(db_, &JournalDatabase::waitForOthers, this);
}

JournalDatabase::~JournalDatabase() { sqlite3_close(db_); }

void JournalDatabase::findCurves() {
    Statement curves(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'specimen_curves'");
    hasCurves_ = curves.ok() && curves.step() == SQLITE_ROW;
}

std::optional<std::string> JournalDatabase::execute(const char* sql) { return executeSql(db_, sql); }

std::string JournalDatabase::quotedTable() const { return sqlName(station::journalTable(journal_)); }

std::string JournalDatabase::quotedKey() const { return sqlName(station::journalKeyField(journal_)); }

std::string JournalDatabase::allFields() const {
    std::string list = quotedKey();
    for (const station::JournalField& field : station::journalFields(journal_)) {
        list += ", " + sqlName(field.name);
    }
    return list;
}

JournalDatabase::Selection JournalDatabase::select(const station::JournalFilter& filter) const {
    Selection selection;
    for (const station::PrefixCondition& condition : filter) {
        const auto index = station::journalFieldIndex(journal_, condition.field);
        if (!index) {
            continue;  // not a field of this journal: nothing to compare
        }
        const std::string column = sqlName(station::journalFields(journal_)[*index].name);
        const char* joint = selection.where.empty() ? " WHERE " : " AND ";
        selection.where += joint;
        selection.walkWhere += joint;
        // The texts that start with the prefix are exactly those from the prefix up to, not
        // including, the prefix with its last byte raised by one (byte order, which is the
        // engine's comparison of texts). The field's index finds them without a scan; a
        // unary "+" keeps the same comparison off the index.
        selection.values.push_back(condition.prefix);
        selection.where += column + " >= ?";
        selection.walkWhere += "+" + column + " >= ?";
        std::string upper = condition.prefix;
        while (!upper.empty() && static_cast<unsigned char>(upper.back()) == 0xFF) upper.pop_back();
        if (!upper.empty()) {
            upper.back() = static_cast<char>(static_cast<unsigned char>(upper.back()) + 1);
            selection.values.push_back(upper);
            selection.where += " AND " + column + " < ?";
            selection.walkWhere += " AND +" + column + " < ?";
        }
    }
    return selection;
}

bool JournalDatabase::Selection::walkInKeyOrder() const {
    // One record in a hundred or more: the rows in sight are found within a few thousand
    // records of the end.
    return !where.empty() && matching >= 0 && total > 0 && matching * 100 >= total;
}

void JournalDatabase::countInto(Selection& selection) {
    selection.matching = count(selection).value_or(-1);
    selection.total = selection.where.empty() ? selection.matching : count(Selection{}).value_or(-1);
}

template <typename Fill>
bool JournalDatabase::query(const std::string& sql, const Selection& selection, const std::vector<std::int64_t>& extra,
                            Fill&& fill) {
    if (auto failure = querySql(db_, sql, selection.values, extra, std::forward<Fill>(fill))) {
        lastError_ = *failure;
        return false;
    }
    return true;
}

namespace {
// " AND " or " WHERE ", whichever continues a selection's condition.
std::string also(const JournalDatabase::Selection& selection) { return selection.where.empty() ? " WHERE " : " AND "; }

}  // namespace

std::optional<std::int64_t> JournalDatabase::count(const Selection& selection) {
    std::optional<std::int64_t> n;
    const bool ok = query("SELECT count(*) FROM " + quotedTable() + selection.where, selection, {},
                          [&](Statement& s) {
                              n = sqlite3_column_int64(s.get(), 0);
                              return false;
                          });
    return ok ? n : std::nullopt;
}

std::vector<JournalDatabase::Row> JournalDatabase::rows(const Selection& selection,
                                                         const std::vector<std::string>& fields, std::int64_t offset,
                                                         std::int64_t limit, bool fromEnd) {
    std::string list = quotedKey();
    for (const std::string& field : fields) {
        // Only the journal's own fields are ever named in a statement.
        list += station::journalFieldIndex(journal_, field) ? ", " + sqlName(field) : ", NULL";
    }
    // Few records match: they are found along a field's index and sorted, never by walking
    // the whole table in key order until enough of them turn up (which the engine would
    // otherwise choose to spare itself the sort).
    const bool alongIndex = !selection.where.empty() && !selection.walkInKeyOrder();
    const std::string sql = "SELECT " + list + " FROM " + quotedTable() + selection.ordered() + " ORDER BY " +
                            (alongIndex ? "+" : "") + quotedKey() + (fromEnd ? " DESC" : "") + " LIMIT ? OFFSET ?";
    std::vector<Row> out;
    query(sql, selection, {limit, offset}, [&](Statement& s) {
        Row row;
        row.key = sqlite3_column_int64(s.get(), 0);
        row.texts.reserve(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            row.texts.push_back(station::textOf(s.value(static_cast<int>(i) + 1)));
        }
        out.push_back(std::move(row));
        return true;
    });
    if (fromEnd) {
        std::reverse(out.begin(), out.end());
    }
    return out;
}

std::optional<std::int64_t> JournalDatabase::positionOf(const Selection& selection, std::int64_t key) {
    bool shown = false;
    // The record itself is found by its key; the conditions are only checked on it.
    if (!query("SELECT 1 FROM " + quotedTable() + selection.walkWhere + also(selection) + quotedKey() + " = ?",
               selection, {key},
               [&](Statement&) {
                   shown = true;
                   return false;
               }) ||
        !shown) {
        return std::nullopt;
    }
    // Counted from the end the cursor usually stands near, the last record, where the
    // records are walked in key order; else (few records match) along the index.
    const bool fromEnd = selection.matching >= 0 && (selection.where.empty() || selection.walkInKeyOrder());
    std::optional<std::int64_t> counted;
    query("SELECT count(*) FROM " + quotedTable() + selection.ordered() + also(selection) + quotedKey() +
              (fromEnd ? " > ?" : " < ?"),
          selection, {key}, [&](Statement& s) {
              counted = sqlite3_column_int64(s.get(), 0);
              return false;
          });
    if (!counted) return std::nullopt;
    return fromEnd ? selection.matching - 1 - *counted : *counted;
}

std::optional<std::int64_t> JournalDatabase::lastKey(const Selection& selection) {
    std::optional<std::int64_t> key;
    query("SELECT " + quotedKey() + " FROM " + quotedTable() + selection.ordered() + " ORDER BY " + quotedKey() +
              " DESC LIMIT 1",
          selection, {}, [&](Statement& s) {
              key = sqlite3_column_int64(s.get(), 0);
              return false;
          });
    return key;
}

std::optional<std::int64_t> JournalDatabase::nextKey(const Selection& selection, std::int64_t key, bool after) {
    std::optional<std::int64_t> found;
    query("SELECT " + quotedKey() + " FROM " + quotedTable() + selection.ordered() + also(selection) + quotedKey() +
              (after ? " > ? ORDER BY " + quotedKey() : " < ? ORDER BY " + quotedKey() + " DESC") + " LIMIT 1",
          selection, {key}, [&](Statement& s) {
              found = sqlite3_column_int64(s.get(), 0);
              return false;
          });
    return found;
}


std::optional<JournalRecord> JournalDatabase::record(std::int64_t key) {
    std::optional<JournalRecord> found;
    query("SELECT " + allFields() + " FROM " + quotedTable() + " WHERE " + quotedKey() + " = ?", {}, {key},
          [&](Statement& s) {
              found = recordFrom(s, journal_);
              return false;
          });
    return found;
}

bool JournalDatabase::forEach(const Selection& selection,
                              const std::function<bool(const JournalRecord&)>& visit) {
    return query("SELECT " + allFields() + " FROM " + quotedTable() + selection.ordered() + " ORDER BY " + quotedKey(),
                 selection, {}, [&](Statement& s) { return visit(recordFrom(s, journal_)); });
}

namespace {

// What an engine's failure says about the file and its disk.
station::WriteFailure writeFailureOf(int extendedCode) {
    using station::WriteFailure;
    if (extendedCode == SQLITE_READONLY_DBMOVED) return WriteFailure::Missing;
    switch (extendedCode & 0xFF) {
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return WriteFailure::ReadOnly;
        case SQLITE_FULL:
            return WriteFailure::DiskFull;
        case SQLITE_IOERR:
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return WriteFailure::DiskError;
        case SQLITE_CANTOPEN:
            return WriteFailure::Missing;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return WriteFailure::Locked;
        default:
            return WriteFailure::Record;
    }
}

}  // namespace

bool JournalDatabase::readOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

bool JournalDatabase::fileMoved() const {
    int moved = 0;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
    return moved != 0;
}

station::JournalWrite JournalDatabase::append(const JournalRecord& record) {
    const auto fields = station::journalFields(journal_);
    if (record.journal != journal_ || record.values.size() != fields.size()) {
        return {std::nullopt, "запись не того журнала", station::WriteFailure::Record};
    }
    // A file deleted or moved away while open would take the record with it, out of sight.
    if (fileMoved()) {
        return {std::nullopt, "файл удалён или перемещён", station::WriteFailure::Missing};
    }
    std::string names;
    std::string marks;
    for (const station::JournalField& field : fields) {
        names += (names.empty() ? "" : ", ") + sqlName(field.name);
        marks += marks.empty() ? "?" : ", ?";
    }
    // One transaction, taken for writing at once, committed before this returns.
    if (auto failure = execute("BEGIN IMMEDIATE")) {
        return {std::nullopt, *failure, writeFailureOf(sqlite3_extended_errcode(db_))};
    }
    Statement insert(db_, "INSERT INTO " + quotedTable() + " (" + names + ") VALUES (" + marks + ")");
    std::string failure;
    int failureCode = SQLITE_OK;
    const auto failed = [&] {
        failure = sqlite3_errmsg(db_);
        failureCode = sqlite3_extended_errcode(db_);
    };
    if (!insert.ok()) {
        failed();
    } else {
        for (std::size_t i = 0; i < record.values.size(); ++i) {
            insert.bindValue(static_cast<int>(i) + 1, record.values[i]);
        }
        if (insert.step() != SQLITE_DONE) failed();
    }
    const std::int64_t key = sqlite3_last_insert_rowid(db_);
    bool madeCurves = false;
    if (failure.empty() && !record.curves.empty()) {
        // The curves belong to the record: written in its transaction, or neither is.
        if (!hasCurves_) {
            if (auto made = execute(kCurvesTable)) {
                failure = *made;
                failureCode = sqlite3_extended_errcode(db_);
            }
            madeCurves = failure.empty();
        }
        Statement keep(db_,
                       "INSERT INTO specimen_curves (record_key, specimen, rejected, point_count, points) "
                       "VALUES (?, ?, ?, ?, ?)");
        if (failure.empty() && !keep.ok()) failed();
        for (const station::SpecimenCurve& curve : record.curves) {
            if (!failure.empty()) break;
            if (curve.points.size() > station::kCurveMaxPoints) {
                failure = "кривая образца " + std::to_string(curve.specimen) + " длиннее " +
                          std::to_string(station::kCurveMaxPoints) + " точек";
                failureCode = SQLITE_TOOBIG;
                break;
            }
            const std::string bytes = station::encodeCurve(curve.points);
            sqlite3_reset(keep.get());
            keep.bindInteger(1, key);
            keep.bindInteger(2, curve.specimen);
            keep.bindInteger(3, curve.rejected ? 1 : 0);
            keep.bindInteger(4, static_cast<std::int64_t>(curve.points.size()));
            sqlite3_bind_blob64(keep.get(), 5, bytes.data(), bytes.size(), SQLITE_STATIC);
            if (keep.step() != SQLITE_DONE) failed();
        }
    }
    // The record and its place in the laboratory's outbox are written together or not at all.
    if (failure.empty() && !outbox_.queueAppended(key)) failed();
    if (failure.empty()) {
        if (auto commit = execute("COMMIT")) {
            failure = *commit;
            failureCode = sqlite3_extended_errcode(db_);
        }
    }
    if (!failure.empty()) {
        execute("ROLLBACK");
        return {std::nullopt, failure, writeFailureOf(failureCode)};
    }
    if (madeCurves) hasCurves_ = true;
    return {key, {}, station::WriteFailure::None};
}

std::optional<std::string> JournalDatabase::remove(std::int64_t key) {
    if (auto failure = execute("BEGIN IMMEDIATE")) {
        return failure;
    }
    Statement erase(db_, "DELETE FROM " + quotedTable() + " WHERE " + quotedKey() + " = ?");
    std::optional<std::string> failure;
    if (!erase.ok()) {
        failure = sqlite3_errmsg(db_);
    } else {
        erase.bindInteger(1, key);
        if (erase.step() != SQLITE_DONE) failure = sqlite3_errmsg(db_);
    }
    if (!failure && hasCurves_) {
        // The record's curves go with it.
        Statement forget(db_, "DELETE FROM specimen_curves WHERE record_key = ?");
        if (!forget.ok()) {
            failure = sqlite3_errmsg(db_);
        } else {
            forget.bindInteger(1, key);
            if (forget.step() != SQLITE_DONE) failure = sqlite3_errmsg(db_);
        }
    }
    // A record deleted before it was delivered is not delivered any more.
    if (!failure && !outbox_.forgetRemoved(key)) failure = sqlite3_errmsg(db_);
    if (!failure) failure = execute("COMMIT");
    if (failure) execute("ROLLBACK");
    return failure;
}

std::optional<std::vector<station::SpecimenCurve>> JournalDatabase::curves(std::int64_t key) {
    std::vector<station::SpecimenCurve> found;
    if (!hasCurves_) {
        findCurves();  // another connection may have made it since
        if (!hasCurves_) return found;
    }
    std::string broken;
    const bool ok = query(
        "SELECT specimen, rejected, point_count, points FROM specimen_curves WHERE record_key = ? ORDER BY specimen",
        {}, {key}, [&](Statement& s) {
            sqlite3_stmt* row = s.get();
            const std::int64_t specimen = sqlite3_column_int64(row, 0);
            const std::int64_t count = sqlite3_column_int64(row, 2);
            // The block's bytes by the length the engine reports, checked against the count.
            const void* data = sqlite3_column_blob(row, 3);
            const int size = sqlite3_column_bytes(row, 3);
            std::optional<std::vector<station::CurvePoint>> points;
            if (sqlite3_column_type(row, 3) == SQLITE_BLOB && size >= 0 && (data != nullptr || size == 0)) {
                points = station::decodeCurve(
                    std::span(static_cast<const unsigned char*>(data), static_cast<std::size_t>(size)));
            }
            if (specimen < 1 || specimen > 6 || !points || static_cast<std::int64_t>(points->size()) != count) {
                broken = "кривая образца " + std::to_string(specimen) + " записи " + std::to_string(key) +
                         " повреждена";
                return false;
            }
            found.push_back({static_cast<int>(specimen), sqlite3_column_int64(row, 1) != 0, std::move(*points)});
            return true;
        });
    if (!ok) return std::nullopt;
    if (!broken.empty()) {
        lastError_ = broken;
        return std::nullopt;
    }
    return found;
}

}  // namespace app

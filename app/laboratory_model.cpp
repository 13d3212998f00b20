/*
 * Builds paged SELECT statements for a laboratory journal's server table, turns their text rows
 * into records, and serves them to a Qt table view. View reads go through the reader's post and
 * carry a generation number. refresh clears the rows and raises the generation. requestPage asks
 * for rows older than the last id held. takePage drops answers of an earlier generation, appends
 * the rest and marks the end when a page comes back short. Deletes and exports share one numbered
 * request slot: send starts the answer deadline, takeAnswer dispatches on whether the request has
 * a visitor, and finish empties the slot before calling its completion.
 */
#include "laboratory_model.h"

#include <charconv>
#include <chrono>
#include <memory>

#include "records/laboratory_curves.h"
#include "records/laboratory_reasons.h"

namespace app {

namespace {

// Rows per statement of an export; takeExportPage ends the export when a page has fewer rows than
// this.
constexpr int kForEachPage = 500;
const QString kCursorMark = QStringLiteral("▶");

// Quotes a table or field name as an SQL identifier, e.g. name becomes "name".
std::string columnName(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Column order of every page: id, station, the journal's key field, then each journal field in
// definition order; laboratoryRowFrom reads the fields from index 3 on, so both must change
// together.
std::string selectedFields(station::Journal journal) {
    std::string list = "id, station, " + columnName(station::journalKeyField(journal));
    for (const auto& field : station::journalFields(journal)) list += ", " + columnName(field.name);
    return list;
}

// A value as the server's text form gives it, checked for its field's kind.
station::FieldValue fieldFrom(station::FieldKind kind, const PgSession::Value& value) {
    // A NULL from the server becomes an empty value whatever the field's kind.
    if (!value) return std::monostate{};
    const std::string& text = *value;
    switch (kind) {
        case station::FieldKind::Text:
            return text;
        case station::FieldKind::Boolean:
            // The text form of a boolean is "t" or "f"; it is stored as 1 or 0, and any other text
            // gives an empty value.
            if (text == "t") return std::int64_t{1};
            if (text == "f") return std::int64_t{0};
            return std::monostate{};
        case station::FieldKind::Integer: {
            std::int64_t number = 0;
            // The whole text must be consumed: "12" gives 12, while "12a" stops early and gives an
            // empty value.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
            if (error != std::errc{} || end != text.data() + text.size()) return std::monostate{};
            return number;
        }
        case station::FieldKind::Real: {
            double number = 0;
            // Same whole-text rule as for integers; from_chars reads the number without regard to
            // the locale.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
            if (error != std::errc{} || end != text.data() + text.size()) return std::monostate{};
            return number;
        }
    }
    // Reached only for a kind outside the cases above.
    return std::monostate{};
}

// The reason comes from the SQLSTATE and the server's message; laboratoryReasonText turns it into
// the text the model shows.
station::LaboratoryReason reasonOf(const PgSession::Result& result) {
    return station::laboratoryReason(result.sqlState, result.error);
}

// The integer, or nothing for a NULL or for text that is not a whole integer.
std::optional<std::int64_t> integerFrom(const PgSession::Value& value) {
    const auto field = fieldFrom(station::FieldKind::Integer, value);
    if (const auto* number = std::get_if<std::int64_t>(&field)) return *number;
    return std::nullopt;
}

}  // namespace

// Each kept condition adds its prefix to params and refers to it by the params count so far. For
// example, two conditions and before = 900 give params {p1, p2, "900"} and WHERE "f1" ^@ $1 AND
// "f2" ^@ $2 AND id < $3::bigint. The limit is written into the text as a number.
LaboratoryQuery laboratoryPageQuery(station::Journal journal, const station::JournalFilter& filter,
                                    std::optional<std::int64_t> before, int limit) {
    LaboratoryQuery query;
    std::string where;
    for (const station::PrefixCondition& condition : filter) {
        // Only the journal's own fields are ever named in a statement.
        if (!station::journalFieldIndex(journal, condition.field) || condition.prefix.empty()) continue;
        query.params.emplace_back(condition.prefix);
        // "^@" is "starts with": no character of the prefix has a special meaning, and the
        // field's index (texts in byte order) finds the matches.
        where += (where.empty() ? " WHERE " : " AND ") + columnName(condition.field) + " ^@ $" +
                 std::to_string(query.params.size());
    }
    // Keyset paging: only rows with a smaller id than the last one held, so pages follow one
    // another without overlap.
    if (before) {
        query.params.emplace_back(std::to_string(*before));
        where += (where.empty() ? " WHERE " : " AND ") + std::string("id < $") + std::to_string(query.params.size()) +
                 "::bigint";
    }
    query.sql = "SELECT " + selectedFields(journal) + " FROM " + columnName(station::journalTable(journal)) + where +
                " ORDER BY id DESC LIMIT " + std::to_string(limit);
    return query;
}

std::optional<LaboratoryRow> laboratoryRowFrom(station::Journal journal, const std::vector<PgSession::Value>& row) {
    const auto fields = station::journalFields(journal);
    // A row must hold id, station, the key field and one value per field, which is fields.size() +
    // 3 values; any other shape gives nothing.
    if (row.size() != fields.size() + 3) return std::nullopt;
    const auto id = integerFrom(row[0]);
    if (!id || !row[1]) return std::nullopt;
    // blank gives a record shaped for this journal, with values indexed like journalFields.
    LaboratoryRow out{*row[1], station::JournalRecord::blank(journal)};
    // The record's key is the server's id; the station's own number in row[2] is not read.
    out.record.key = *id;
    out.record.station = *row[1];
    // The offset of 3 skips id, station and the station's key.
    for (std::size_t i = 0; i < fields.size(); ++i) out.record.values[i] = fieldFrom(fields[i].kind, row[i + 3]);
    return out;
}

// The station column goes first with an empty field name; takePage recognises it by that empty
// name. The deadline is single-shot, and on timeout the request under way ends with a failure.
LaboratoryModel::LaboratoryModel(station::Journal journal, std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), journal_(journal), columns_(std::move(columns)) {
    columns_.insert(columns_.begin(), Column{"", QStringLiteral("Станция"), 90, Qt::AlignLeft});
    answerDeadline_.setSingleShot(true);
    answerDeadline_.setInterval(kLongestAnswerMs);
    connect(&answerDeadline_, &QTimer::timeout, this,
            [this] { finish(std::string("сервер не ответил вовремя")); });
}

void LaboratoryModel::setReader(LaboratoryReader* reader) {
    // A request sent through the reader before is dropped with it: its answer, should it
    // still come, finds nothing to complete.
    dropRequest();
    reader_ = reader;
    refresh();
}

void LaboratoryModel::refresh() {
    // The generation rises inside the reset, so takePage drops any page still on its way. Clearing
    // loading_ lets requestPage send at once, and exhausted_ is set with no reader so canFetchMore
    // stays false.
    beginResetModel();
    ++generation_;
    rows_.clear();
    exhausted_ = reader_ == nullptr;
    loading_ = false;
    // The cursor is cleared here; takePage puts it on row 0 once the first rows arrive.
    cursorRow_.reset();
    endResetModel();
    emit cursorMoved(-1);
    if (reader_ != nullptr) requestPage();
    emit stateChanged();
}

void LaboratoryModel::setFilter(const station::JournalFilter& filter) {
    // An equal filter changes nothing, so the rows are not read again.
    if (filter == filter_) return;
    filter_ = filter;
    refresh();
}

void LaboratoryModel::retry() {
    // Only after a failed read: takePage set exhausted_ then, and clearing it lets requestPage ask
    // for the page after the last row held.
    if (reader_ == nullptr || loading_ || lastError_.isEmpty()) return;
    exhausted_ = false;
    requestPage();
    emit stateChanged();
}

void LaboratoryModel::requestPage() {
    if (reader_ == nullptr || loading_ || exhausted_) return;
    loading_ = true;
    // Rows are held newest first, so the last row's key is the oldest id read so far.
    const std::optional<std::int64_t> before =
        rows_.empty() ? std::nullopt : std::optional<std::int64_t>(rows_.back().row.record.key);
    auto query = std::make_shared<LaboratoryQuery>(laboratoryPageQuery(journal_, filter_, before, kPageRows));
    // Captured at sending; takePage compares it with generation_ to spot answers to an earlier
    // filter or refresh.
    const std::uint64_t generation = generation_;
    reader_->post(
        this, [query](const LaboratoryReader::Query& run) { return run(query->sql, query->params); },
        [this, generation](const PgSession::Result& result) { takePage(generation, result); });
}

void LaboratoryModel::takePage(std::uint64_t generation, const PgSession::Result& result) {
    if (generation != generation_) return;  // an answer to a filter since replaced
    loading_ = false;
    // On failure the rows already read stay, and exhausted_ stops fetchMore until retry or
    // refresh.
    if (!result.ok) {
        lastError_ = QString::fromStdString(station::laboratoryReasonText(reasonOf(result)));
        exhausted_ = true;  // a read again only when asked for (a new filter, a refresh)
        emit stateChanged();
        return;
    }
    lastError_.clear();
    std::vector<Row> page;
    for (const auto& values : result.rows) {
        auto row = laboratoryRowFrom(journal_, values);
        // A row that is not of the journal's shape is skipped without an error.
        if (!row) continue;
        Row shown{std::move(*row), {}};
        // Display texts are built once per row in column order, so data() only indexes them. The
        // station column shows the station, and a field the journal lacks shows empty text.
        for (const Column& column : columns_) {
            if (*column.field == '\0') {
                shown.texts.push_back(QString::fromStdString(shown.row.station));
            } else {
                const auto index = station::journalFieldIndex(journal_, column.field);
                shown.texts.push_back(index ? QString::fromStdString(station::textOf(shown.row.record.values[*index]))
                                            : QString());
            }
        }
        page.push_back(std::move(shown));
    }
    // The count includes skipped rows. For example, 40 rows against kPageRows 64 ends the reading,
    // while exactly 64 allows another fetch that may return none.
    exhausted_ = static_cast<int>(result.rows.size()) < kPageRows;
    if (!page.empty()) {
        const int first = static_cast<int>(rows_.size());
        beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
        for (auto& row : page) rows_.push_back(std::move(row));
        endInsertRows();
    }
    // On the first rows after a refresh, the cursor goes to the newest record.
    if (!cursorRow_ && !rows_.empty()) moveCursor(0);
    emit stateChanged();
}

std::optional<station::JournalRecord> LaboratoryModel::currentRecord() const {
    // A cursor beyond the rows held gives nothing.
    if (!cursorRow_ || *cursorRow_ >= static_cast<int>(rows_.size())) return std::nullopt;
    return rows_[static_cast<std::size_t>(*cursorRow_)].row.record;
}

station::Platform::JournalCurves LaboratoryModel::curves(std::int64_t key) {
    // Blocks the calling thread in runAndWait for at most kCurvesWaitMs. The curves table is named
    // by the journal's table with "_curves" appended and is joined to the record by record_uid,
    // selecting the server id.
    if (reader_ == nullptr) return std::string("лабораторный журнал не подключён");
    const std::string table = std::string(station::journalTable(journal_));
    const std::string sql = "SELECT c.specimen, c.rejected, c.point_count, c.points FROM " + columnName(table + "_curves") +
                            " c JOIN " + columnName(table) +
                            " r ON r.record_uid = c.record_uid WHERE r.id = $1::bigint ORDER BY c.specimen";
    const auto answer = reader_->runAndWait(
        [sql, key](const LaboratoryReader::Query& query) { return query(sql, {std::to_string(key)}); },
        std::chrono::milliseconds(kCurvesWaitMs));
    if (!answer) return std::string("сервер не ответил вовремя");
    if (!answer->ok) return station::laboratoryReasonText(reasonOf(*answer));
    std::vector<station::SpecimenCurve> found;
    for (const auto& row : answer->rows) {
        const auto specimen = row.size() == 4 ? integerFrom(row[0]) : std::nullopt;
        const auto count = row.size() == 4 ? integerFrom(row[2]) : std::nullopt;
        // One malformed row fails the whole answer: there must be 4 values, a specimen from 1 to
        // 6, a count, and both rejected and points present. No rows gives an empty list.
        if (!specimen || !count || !row[1] || !row[3] || *specimen < 1 || *specimen > 6) {
            return std::string("сервер прислал кривую не целиком");
        }
        auto points = station::curveFromLaboratoryText(*row[3], *count);
        if (!points) {
            return "кривая образца " + std::to_string(*specimen) + " на сервере не целая";
        }
        // A specimen counts as rejected when the server's boolean text is "t".
        found.push_back({static_cast<int>(*specimen), *row[1] == "t", std::move(*points)});
    }
    return found;
}

std::optional<QString> LaboratoryModel::currentStation() const {
    if (!cursorRow_ || *cursorRow_ >= static_cast<int>(rows_.size())) return std::nullopt;
    return QString::fromStdString(rows_[static_cast<std::size_t>(*cursorRow_)].row.station);
}

void LaboratoryModel::moveCursor(std::optional<int> row) {
    const auto old = cursorRow_;
    cursorRow_ = row;
    // Both the old and the new row get a header update so the cursor mark moves; a row beyond the
    // rows held is skipped.
    for (const auto& r : {old, cursorRow_}) {
        if (r && *r < static_cast<int>(rows_.size())) emit headerDataChanged(Qt::Vertical, *r, *r);
    }
    emit cursorMoved(cursorRow_.value_or(-1));
}

void LaboratoryModel::setCursorRow(int row) {
    // Out-of-range rows and the current row are ignored; unlike moveCursor, this emits no
    // cursorMoved.
    if (row < 0 || row >= static_cast<int>(rows_.size()) || row == cursorRow_) return;
    const auto old = cursorRow_;
    cursorRow_ = row;
    if (old && *old < static_cast<int>(rows_.size())) emit headerDataChanged(Qt::Vertical, *old, *old);
    emit headerDataChanged(Qt::Vertical, row, row);
}

QString LaboratoryModel::busyText() const {
    if (!request_) return {};
    // A request with a visitor is an export, and one without is a delete.
    return request_->visit ? QStringLiteral("выгрузка записей с сервера…") : QStringLiteral("удаление записи на сервере…");
}

// When it refuses, the completion is called right away with the reason, and no request is made.
bool LaboratoryModel::refused(const Done& done) const {
    if (reader_ == nullptr) {
        done(std::string("лабораторный журнал не подключён"));
        return true;
    }
    if (request_) {
        done("лабораторный журнал ещё ждёт ответа сервера (" + busyText().toStdString() + ")");
        return true;
    }
    return false;
}

void LaboratoryModel::remove(std::int64_t key, Done done) {
    if (refused(done)) return;
    // No visitor, so takeAnswer treats the answer as that of a delete.
    request_ = Request{++requestsMade_, key, {}, {}, {}, std::move(done)};
    send("DELETE FROM " + columnName(station::journalTable(journal_)) + " WHERE id = $1::bigint",
         {std::to_string(key)});
}

void LaboratoryModel::forEach(Visit visit, Done done) {
    if (refused(done)) return;
    // The filter is copied now, and before starts empty so the first page holds the newest
    // records; later filter changes do not affect this export.
    request_ = Request{++requestsMade_, 0, filter_, std::nullopt, std::move(visit), std::move(done)};
    sendExportPage();
}

void LaboratoryModel::send(const std::string& sql, std::vector<PgSession::Value> params) {
    // The request's number rides with the answer, so takeAnswer ignores answers to a request that
    // has already ended.
    const std::uint64_t number = request_->number;
    reader_->post(
        this,
        [sql, params = std::move(params)](const LaboratoryReader::Query& run) { return run(sql, params); },
        [this, number](const PgSession::Result& result) { takeAnswer(number, result); });
    // Restarted for each statement, so each export page gets its own kLongestAnswerMs.
    answerDeadline_.start();
    emit stateChanged();
}

void LaboratoryModel::takeAnswer(std::uint64_t number, const PgSession::Result& result) {
    if (!request_ || request_->number != number) return;  // a request that has ended
    answerDeadline_.stop();
    if (request_->visit) {
        takeExportPage(result);
    } else {
        takeDeleted(*request_, result);
    }
}

void LaboratoryModel::takeDeleted(const Request& request, const PgSession::Result& result) {
    if (!result.ok) {
        finish("сервер отказал: " + station::laboratoryReasonText(reasonOf(result)));
        return;
    }
    if (result.affected == 0) {
        // Row-level security hides another station's records from a delete: the server
        // deletes nothing and says no more.
        finish(std::string("сервер не удалил запись: станция удаляет только свои записи"));
        return;
    }
    // The local row is removed only if it has been read. The cursor goes to the row that took its
    // place, or to the new last row: deleting row 5 of rows 0–5 leaves rows 0–4, and min(5, 4) =
    // 4.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].row.record.key != request.key) continue;
        const int row = static_cast<int>(i);
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
        if (rows_.empty()) {
            moveCursor(std::nullopt);
        } else {
            moveCursor(std::min(row, static_cast<int>(rows_.size()) - 1));
        }
        break;
    }
    finish(std::nullopt);
}

void LaboratoryModel::sendExportPage() {
    // Uses the request's own filter and position, not the model's current ones.
    LaboratoryQuery query = laboratoryPageQuery(journal_, request_->filter, request_->before, kForEachPage);
    send(query.sql, std::move(query.params));
}

void LaboratoryModel::takeExportPage(const PgSession::Result& result) {
    if (!result.ok) {
        finish(station::laboratoryReasonText(reasonOf(result)));
        return;
    }
    for (const auto& values : result.rows) {
        auto row = laboratoryRowFrom(journal_, values);
        if (!row) continue;
        // Advanced before the visit, so the next page starts after the last record visited.
        request_->before = row->record.key;
        if (!request_->visit(row->record)) {
            finish(std::nullopt);
            return;
        }
    }
    // A short page means the filter has no more records.
    if (static_cast<int>(result.rows.size()) < kForEachPage) {
        finish(std::nullopt);
        return;
    }
    sendExportPage();
}

void LaboratoryModel::finish(std::optional<std::string> failure) {
    if (!request_) return;
    // Ended before its completion runs: the completion may open a message box, during
    // which the view takes new requests and answers to this one find nothing.
    const Done done = std::move(request_->done);
    request_.reset();
    answerDeadline_.stop();
    emit stateChanged();
    done(failure);
}

// Unlike finish, no completion is called.
void LaboratoryModel::dropRequest() {
    if (!request_) return;
    request_.reset();
    answerDeadline_.stop();
    emit stateChanged();
}

int LaboratoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LaboratoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant LaboratoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()) || index.column() >= columnCount()) {
        return {};
    }
    const auto column = static_cast<std::size_t>(index.column());
    // The column's horizontal alignment is combined with vertical centring.
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(columns_[column].alignment | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    return rows_[static_cast<std::size_t>(index.row())].texts[column];
}

QVariant LaboratoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < columnCount()) {
            return columns_[static_cast<std::size_t>(section)].title;
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // The vertical header shows the mark only on the cursor row.
    if (role == Qt::DisplayRole) return section == cursorRow_ ? kCursorMark : QString();
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags LaboratoryModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool LaboratoryModel::canFetchMore(const QModelIndex& parent) const {
    // Returning false while loading keeps at most one view page on its way.
    return !parent.isValid() && reader_ != nullptr && !exhausted_ && !loading_;
}

void LaboratoryModel::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid()) requestPage();
}

}  // namespace app

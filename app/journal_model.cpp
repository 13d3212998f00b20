/*
 * Shows one journal's records as a Qt table model over a JournalDatabase, reading rows only when
 * the view asks for them. Opening a file or changing the filter builds a Selection with its
 * counts, resets the model and fills the row count from the matching records. Rows are fetched in
 * pages that are cached and dropped whenever rows are inserted or removed. The cursor is kept both
 * as a record key and as a row; the row shows a mark in the vertical header. Appends reopen the
 * file first when the last write failed because of the file, or when the file is read-only or has
 * moved.
 */
#include "journal_model.h"

#include <algorithm>
#include <climits>

namespace app {

namespace {

constexpr const char* kClosed = "журнал закрыт";
// Pages kept in memory; beyond this the view's scrolling reads them again.
constexpr std::size_t kPagesKept = 64;
// The row indicator of the record under the cursor.
const QString kCursorMark = QStringLiteral("▶");

// A failed count gives an empty view rather than an error, and the clamp keeps counts above
// INT_MAX within Qt's int row numbers.
int clampedRows(std::optional<std::int64_t> count) {
    return static_cast<int>(std::clamp<std::int64_t>(count.value_or(0), 0, INT_MAX));
}

}  // namespace

JournalModel::JournalModel(station::Journal journal, std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), journal_(journal), columns_(std::move(columns)) {
    for (const Column& column : columns_) fields_.emplace_back(column.field);
}

JournalModel::~JournalModel() = default;

// file_ is remembered even when opening fails, so a later append can try the same file again
// through reopenForWriting.
station::JournalOpening JournalModel::open(const std::filesystem::path& file) {
    close();
    file_ = file;
    reopenBeforeWrite_ = false;
    JournalDatabase::Opened opened = JournalDatabase::open(file, journal_);
    if (!opened.database) {
        return opened.opening;
    }
    show(std::move(opened.database));
    return opened.opening;
}

// The cursor key is saved before the reset so the same record stays under the cursor when it still
// matches; otherwise the cursor goes to the last shown record. cursorRow_ is cleared inside the
// reset so moveCursor does not repaint a row that no longer exists.
void JournalModel::show(std::unique_ptr<JournalDatabase> database) {
    const auto kept = cursorKey_;
    beginResetModel();
    database_ = std::move(database);
    selection_ = database_->select(filter_);
    database_->countInto(selection_);
    rows_ = clampedRows(selection_.matching);
    forgetPages();
    pagesRead_ = 0;
    cursorRow_.reset();
    endResetModel();
    if (kept && database_->positionOf(selection_, *kept)) {
        moveCursor(kept);
    } else {
        moveCursor(database_->lastKey(selection_));
    }
}

// Returns nothing both when no reopen was needed and when it succeeded; only a failure is
// returned. If the outbox cannot be kept on the new connection, that connection is dropped, the
// old one stays shown, and reopenBeforeWrite_ stays set so the next append tries again.
std::optional<station::JournalWrite> JournalModel::reopenForWriting() {
    using station::WriteFailure;
    const bool needed = !database_ || reopenBeforeWrite_ || database_->readOnly() || database_->fileMoved();
    if (!needed) {
        return std::nullopt;
    }
    if (file_.empty()) {
        return station::JournalWrite{std::nullopt, kClosed, WriteFailure::Missing};
    }
    // The file as it is now: writable again, back on its disk, or still not.
    JournalDatabase::Opened opened = JournalDatabase::open(file_, journal_);
    if (!opened.database) {
        const bool missing = opened.opening.status == station::JournalOpening::Status::Missing;
        return station::JournalWrite{std::nullopt, missing ? std::string("файл не найден") : opened.opening.reason,
                                     missing ? WriteFailure::Missing : WriteFailure::Refused};
    }
    if (keepOutbox_) {
        if (auto failure = opened.database->outbox().keep()) {
            return station::JournalWrite{std::nullopt, *failure, WriteFailure::ReadOnly};
        }
    }
    reopenBeforeWrite_ = false;
    show(std::move(opened.database));
    return std::nullopt;
}

// file_ is kept for reopening. After the reset, the cursor is cleared, which emits
// cursorMoved(-1).
void JournalModel::close() {
    if (!database_) {
        return;
    }
    beginResetModel();
    database_.reset();
    rows_ = 0;
    forgetPages();
    endResetModel();
    moveCursor(std::nullopt);
}

std::optional<station::JournalRecord> JournalModel::currentRecord() {
    if (!database_ || !cursorKey_) {
        return std::nullopt;
    }
    return database_->record(*cursorKey_);
}

// A record with no curves gives an empty vector, not the error text.
std::variant<std::vector<station::SpecimenCurve>, std::string> JournalModel::curves(std::int64_t key) {
    if (!database_) return std::string("журнал не открыт");
    if (auto found = database_->curves(key)) return std::move(*found);
    return database_->lastError();
}

station::JournalWrite JournalModel::append(const station::JournalRecord& record) {
    // A journal whose file failed a write, could only be read, or has gone from its place
    // is opened anew first: the file may be writable or back again by now.
    if (auto failed = reopenForWriting()) {
        return *failed;
    }
    const station::JournalWrite written = database_->append(record);
    if (!written.key) {
        // Only failures caused by the file or its disk force a reopen before the next write; a
        // refused record leaves the connection as it is.
        reopenBeforeWrite_ = written.failure != station::WriteFailure::Record;
        return written;
    }
    // A record the filter hides is written but not shown; the cursor stays where it was.
    ++selection_.total;
    ++selection_.matching;  // counted in while its place is looked for
    // positionOf reads selection_.matching, so the counts must include the new record before its
    // row is looked up.
    const auto position = database_->positionOf(selection_, *written.key);
    if (!position) {
        --selection_.matching;
    } else {
        // Clamped to 0..rows_ so beginInsertRows always gets a valid insert position, even when
        // the count was capped at INT_MAX.
        const int row = static_cast<int>(std::clamp<std::int64_t>(*position, 0, rows_));
        beginInsertRows({}, row, row);
        ++rows_;
        // Every cached row after the insert has shifted, so all pages are read again.
        forgetPages();
        endInsertRows();
        moveCursor(written.key);
    }
    return written;
}

std::optional<std::string> JournalModel::remove(std::int64_t key) {
    if (!database_) {
        return std::string(kClosed);
    }
    // The position and both neighbours are looked up before the delete, because a removed key has
    // no place in the selection afterwards.
    const auto position = database_->positionOf(selection_, key);
    const auto next = database_->nextKey(selection_, key, true);
    const auto previous = database_->nextKey(selection_, key, false);
    if (auto failure = database_->remove(key)) {
        return failure;
    }
    --selection_.total;
    if (position) --selection_.matching;
    // A record placed beyond the capped row count has no model row to remove.
    if (position && *position < rows_) {
        const int row = static_cast<int>(*position);
        beginRemoveRows({}, row, row);
        --rows_;
        forgetPages();
        endRemoveRows();
    }
    // The cursor moves to the next shown record, or to the previous one when the removed record
    // was last.
    moveCursor(next ? next : previous);
    return std::nullopt;
}

std::optional<std::string> JournalModel::keepOutbox() {
    if (!database_) return std::string(kClosed);
    // Set even if keep fails, so reopenForWriting repeats keep on every new connection.
    keepOutbox_ = true;
    return database_->outbox().keep();
}

std::optional<LaboratoryOutbox::Counts> JournalModel::outboxCounts() {
    if (!database_) return std::nullopt;
    return database_->outbox().counts();
}

std::optional<std::int64_t> JournalModel::recordsFromBefore() {
    if (!database_) return std::nullopt;
    return database_->outbox().recordsFromBefore();
}

std::optional<std::string> JournalModel::queueRecordsFromBefore(std::int64_t& queued) {
    // Zeroed first so the caller reads a defined count even when no journal is open.
    queued = 0;
    if (!database_) return std::string(kClosed);
    return database_->outbox().queueRecordsFromBefore(queued);
}

void JournalModel::setFilter(const station::JournalFilter& filter) {
    // The filter is kept while no journal is open, so show applies it when a journal is opened.
    filter_ = filter;
    if (!database_) {
        return;
    }
    const auto kept = cursorKey_;
    beginResetModel();
    selection_ = database_->select(filter_);
    database_->countInto(selection_);
    rows_ = clampedRows(selection_.matching);
    forgetPages();
    pagesRead_ = 0;
    cursorRow_.reset();
    endResetModel();
    if (kept && database_->positionOf(selection_, *kept)) {
        moveCursor(kept);
    } else {
        moveCursor(database_->lastKey(selection_));
    }
}

std::optional<std::string> JournalModel::forEach(const std::function<bool(const station::JournalRecord&)>& visit) {
    if (!database_) {
        return std::string(kClosed);
    }
    if (!database_->forEach(selection_, visit)) {
        return database_->lastError();
    }
    return std::nullopt;
}

// A key that is not in view clears the cursor, so cursorKey_ names either a shown row or nothing.
// Both the old and the new rows' headers are repainted to move the mark.
void JournalModel::moveCursor(std::optional<std::int64_t> key) {
    const auto oldRow = cursorRow_;
    cursorKey_ = key;
    cursorRow_.reset();
    if (key && database_) {
        if (const auto position = database_->positionOf(selection_, *key); position && *position < rows_) {
            cursorRow_ = static_cast<int>(*position);
        }
    }
    if (!cursorRow_) {
        cursorKey_.reset();
    }
    for (const auto& row : {oldRow, cursorRow_}) {
        if (row && *row < rows_) emit headerDataChanged(Qt::Vertical, *row, *row);
    }
    emit cursorMoved(cursorRow_.value_or(-1));
}

// Unlike moveCursor, this emits no cursorMoved, because the view itself set the row.
void JournalModel::setCursorRow(int row) {
    if (row < 0 || row >= rows_ || row == cursorRow_) {
        return;  // a view that lost its current row (while it was reset) moves nothing
    }
    const auto key = keyAt(row);
    if (!key) {
        return;
    }
    const auto oldRow = cursorRow_;
    cursorKey_ = key;
    cursorRow_ = row;
    if (oldRow && *oldRow < rows_) emit headerDataChanged(Qt::Vertical, *oldRow, *oldRow);
    emit headerDataChanged(Qt::Vertical, row, row);
}

std::optional<std::int64_t> JournalModel::keyAt(int row) const {
    const JournalDatabase::Row* r = rowAt(row);
    return r != nullptr ? std::optional<std::int64_t>(r->key) : std::nullopt;
}

const JournalDatabase::Row* JournalModel::rowAt(int row) const {
    if (!database_ || row < 0 || row >= rows_) {
        return nullptr;
    }
    const int page = row / kPageRows;
    auto found = pages_.find(page);
    if (found == pages_.end()) {
        // The whole cache is cleared before up to two pages are added, so it never holds more than
        // kPagesKept pages.
        if (pages_.size() + 2 > kPagesKept) {
            pages_.clear();
        }
        // The page with its neighbour (the next one, or the one before the last): the rows
        // in sight usually straddle two pages, and with a narrow filter one statement costs
        // about as much as the records it has to sort, whatever rows it returns.
        const int lastPage = (rows_ - 1) / kPageRows;
        int firstPage = page;
        // Example with 100-row pages and 1000 rows: row 950 is on page 9, the last page, so pages
        // 8 and 9 are read. first is 800 and count is 200; 1000 is more than 500, so the rows are
        // read from the end with offset 0.
        if (page == lastPage && page > 0 && !pages_.contains(page - 1)) {
            firstPage = page - 1;
        }
        const int endPage = firstPage == page && page < lastPage && !pages_.contains(page + 1) ? page + 1 : page;
        const int first = firstPage * kPageRows;
        const int count = std::min((endPage - firstPage + 1) * kPageRows, rows_ - first);
        // Pages in the second half are counted from the last record backwards, so a view on
        // the end of a long journal never makes the engine step over all the records before.
        const bool fromEnd = first + count > rows_ / 2;
        // Example with 100-row pages and 1000 rows: row 150 reads pages 1 and 2. first is 100 and
        // count is 200; 300 is not more than 500, so the rows are read from the start with offset
        // 100.
        const std::int64_t offset = fromEnd ? rows_ - (first + count) : first;
        auto read = database_->rows(selection_, fields_, offset, count, fromEnd);
        for (int p = firstPage; p <= endPage; ++p) {
            // The read may return fewer rows than asked for, for instance when it fails, so each
            // page takes only the rows that exist, and a short or empty page makes rowAt return
            // null.
            const auto begin = std::min(read.size(), static_cast<std::size_t>((p - firstPage) * kPageRows));
            const auto end = std::min(read.size(), begin + kPageRows);
            pages_[p] = std::vector<JournalDatabase::Row>(std::make_move_iterator(read.begin() + begin),
                                                          std::make_move_iterator(read.begin() + end));
        }
        found = pages_.find(page);
        ++pagesRead_;
    }
    const std::size_t index = static_cast<std::size_t>(row - page * kPageRows);
    return index < found->second.size() ? &found->second[index] : nullptr;
}

int JournalModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int JournalModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant JournalModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() < 0 || index.column() >= columnCount()) {
        return {};
    }
    const auto column = static_cast<std::size_t>(index.column());
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(columns_[column].alignment | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    const JournalDatabase::Row* row = rowAt(index.row());
    if (row == nullptr || column >= row->texts.size()) {
        return {};
    }
    // The stored text is turned into display text for its field by the journal's own rules.
    return QString::fromStdString(station::shownFieldText(journal_, fields_[column], row->texts[column]));
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < columnCount()) {
            return columns_[static_cast<std::size_t>(section)].title;
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        // Only the cursor row gets the mark; every other row has an empty header.
        return section == cursorRow_ ? kCursorMark : QString();
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    }
    return {};
}

Qt::ItemFlags JournalModel::flags(const QModelIndex& index) const {
    // Cells can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace app

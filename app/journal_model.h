#pragma once
// A journal table as its view sees it: the open database file, the filter in force, the
// record count and a cursor. The model fetches only the pages of rows the view asks for,
// so a journal of a hundred thousand records opens on its last record with one page read.
// Rows are in the order of the records' keys, which is the order they were written.
#include <QAbstractTableModel>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <variant>

#include "journal_database.h"

namespace app {

class JournalModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        const char* field;
        QString title;
        int width;  // pixels
        Qt::Alignment alignment;
    };
    static constexpr int kPageRows = 64;

    JournalModel(station::Journal journal, std::vector<Column> columns, QObject* parent = nullptr);
    ~JournalModel() override;

    station::Journal journal() const { return journal_; }
    const std::vector<Column>& columns() const { return columns_; }

    // ---- The journal port ----
    station::JournalOpening open(const std::filesystem::path& file);
    void close();
    bool isOpen() const { return database_ != nullptr; }
    std::optional<station::JournalRecord> currentRecord();
    // Writes the record. A journal that could only be read, whose file has gone from its
    // place, or whose last write failed because of its file or disk is opened anew from its
    // file first (filter and cursor kept), so a file made writable again or a disk put back
    // takes the next write without a restart. The view keeps showing what it had when the
    // file cannot be opened.
    station::JournalWrite append(const station::JournalRecord& record);
    std::optional<std::string> remove(std::int64_t key);
    // The load curves kept with the record of that key (see JournalDatabase::curves); the
    // reason when they cannot be read.
    std::variant<std::vector<station::SpecimenCurve>, std::string> curves(std::int64_t key);
    // Puts every record written from now on into the outbox of the laboratory journal.
    std::optional<std::string> keepOutbox();
    // The records waiting in that outbox (nothing when the journal is closed or unreadable).
    std::optional<LaboratoryOutbox::Counts> outboxCounts();
    // The records never put into that outbox, and putting them there once each.
    std::optional<std::int64_t> recordsFromBefore();
    std::optional<std::string> queueRecordsFromBefore(std::int64_t& queued);
    void setFilter(const station::JournalFilter& filter);
    std::optional<std::string> forEach(const std::function<bool(const station::JournalRecord&)>& visit);

    // ---- The cursor ----
    std::optional<std::int64_t> cursorKey() const { return cursorKey_; }
    std::optional<int> cursorRow() const { return cursorRow_; }
    // The operator moved the view's cursor.
    void setCursorRow(int row);
    std::optional<std::int64_t> keyAt(int row) const;

    // Reads of pages (a read takes a page and its neighbour) from the file since the journal
    // was opened or its filter last changed (tests and
    // benchmarks: what a view has cost).
    int pagesRead() const { return pagesRead_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The cursor moved to this row (-1: no record) by the journal's own doing: opening,
    // a write, a delete, a new filter. The view follows it.
    void cursorMoved(int row);

private:
    const JournalDatabase::Row* rowAt(int row) const;
    // Shows the journal of this database, the cursor kept on its record where it can be.
    void show(std::unique_ptr<JournalDatabase> database);
    // Opens the file anew when a write needs it; the failure when it cannot be.
    std::optional<station::JournalWrite> reopenForWriting();
    void moveCursor(std::optional<std::int64_t> key);
    void forgetPages() const { pages_.clear(); }

    station::Journal journal_;
    std::vector<Column> columns_;
    std::vector<std::string> fields_;
    std::filesystem::path file_;     // the file last opened
    bool reopenBeforeWrite_ = false;  // the last write failed because of the file or its disk
    bool keepOutbox_ = false;         // records written go into the laboratory's outbox
    std::unique_ptr<JournalDatabase> database_;
    station::JournalFilter filter_;
    JournalDatabase::Selection selection_;
    int rows_ = 0;
    std::optional<std::int64_t> cursorKey_;
    std::optional<int> cursorRow_;
    mutable std::unordered_map<int, std::vector<JournalDatabase::Row>> pages_;
    mutable int pagesRead_ = 0;
};

}  // namespace app

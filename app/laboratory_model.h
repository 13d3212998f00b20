#pragma once
// A journal of the laboratory as its view sees it: the records of every station on the
// server, the newest first, with the station's name in the first column. Only the rows in
// sight are read: the first page on opening or on a new filter, the next page when the
// view scrolls to the end of what it has. Every read runs on the laboratory reader's
// thread, so the window never waits on the server; a delete or an export waits for the
// server's answer while the window and the exchange keep turning.
#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "journal_model.h"
#include "laboratory_reader.h"

namespace app {

// A page of the laboratory journal: the records the filter keeps, the newest first, older
// than `before` when given. The filter's prefixes are bound as parameters and compared byte
// for byte.
struct LaboratoryQuery {
    std::string sql;
    std::vector<PgSession::Value> params;
};
LaboratoryQuery laboratoryPageQuery(station::Journal journal, const station::JournalFilter& filter,
                                    std::optional<std::int64_t> before, int limit);
// A record of a page's row (id, station, the station's record number, the fields); the key
// is the server's record number. Nothing for a row that is not one of the journal's.
struct LaboratoryRow {
    std::string station;
    station::JournalRecord record;
};
std::optional<LaboratoryRow> laboratoryRowFrom(station::Journal journal, const std::vector<PgSession::Value>& row);

class LaboratoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Column = JournalModel::Column;
    static constexpr int kPageRows = 64;

    LaboratoryModel(station::Journal journal, std::vector<Column> columns, QObject* parent = nullptr);

    station::Journal journal() const { return journal_; }
    // The station's name first, then the columns of the station's own grid.
    const std::vector<Column>& columns() const { return columns_; }
    // The reader to read through (nothing: no laboratory; the view stays empty).
    void setReader(LaboratoryReader* reader);
    bool available() const { return reader_ != nullptr; }

    // Reads the first page anew (the cursor goes to the newest record).
    void refresh();
    void setFilter(const station::JournalFilter& filter);
    // Reading: a page is on its way.
    bool loading() const { return loading_; }
    // The server's (or the client library's) reason when the last read failed.
    const QString& lastError() const { return lastError_; }

    std::optional<station::JournalRecord> currentRecord() const;
    std::optional<QString> currentStation() const;
    std::optional<int> cursorRow() const { return cursorRow_; }
    void setCursorRow(int row);

    // Deletes a record on the server by its number; the server decides whether this
    // station may. Gives the reason when nothing was deleted.
    std::optional<std::string> remove(std::int64_t key);
    // Visits the records the filter keeps, in the view's order, page by page.
    std::optional<std::string> forEach(const std::function<bool(const station::JournalRecord&)>& visit);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void cursorMoved(int row);
    // A read began or ended, or failed.
    void stateChanged();

private:
    struct Row {
        LaboratoryRow row;
        std::vector<QString> texts;
    };
    void requestPage();
    void takePage(std::uint64_t generation, const PgSession::Result& result);
    // Runs a statement and waits for its answer, serving events meanwhile.
    PgSession::Result waitFor(const std::string& sql, const std::vector<PgSession::Value>& params);
    void moveCursor(std::optional<int> row);

    station::Journal journal_;
    std::vector<Column> columns_;
    LaboratoryReader* reader_ = nullptr;
    station::JournalFilter filter_;
    std::vector<Row> rows_;
    std::uint64_t generation_ = 0;
    bool loading_ = false;
    bool exhausted_ = false;
    QString lastError_;
    std::optional<int> cursorRow_;
};

}  // namespace app

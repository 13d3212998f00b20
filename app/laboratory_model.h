#pragma once
// A journal of the laboratory as its view sees it: the records of every station on the
// server, the newest first, with the station's name in the first column. Only the rows in
// sight are read: the first page on opening or on a new filter, the next page when the
// view scrolls to the end of what it has. Every read runs on the laboratory reader's
// thread, so the window never waits on the server. A delete or an export is a request
// whose completion runs on the window's thread when the server has answered; the model
// takes one such request at a time and refuses a further one until the first has ended.
#include <QAbstractTableModel>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/platform.h"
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
    LaboratoryReader* reader() const { return reader_; }

    // Reads the first page anew (the cursor goes to the newest record).
    void refresh();
    void setFilter(const station::JournalFilter& filter);
    // Asks again for the page whose read failed (the rows read before stay).
    void retry();
    // Reading: a page is on its way.
    bool loading() const { return loading_; }
    // Why the last read failed, in the operator's words with the library's text after them;
    // empty when it did not.
    const QString& lastError() const { return lastError_; }

    std::optional<station::JournalRecord> currentRecord() const;
    // The specimens' curves of a record on the server, by its number there, in specimen
    // order: none for a record delivered without curves; the reason when they cannot be
    // read (no reader, the server silent for kCurvesWaitMs, a curve that is not whole).
    // Waits for the server on the calling thread, without an event loop.
    static constexpr int kCurvesWaitMs = 5000;
    station::Platform::JournalCurves curves(std::int64_t key);
    std::optional<QString> currentStation() const;
    std::optional<int> cursorRow() const { return cursorRow_; }
    void setCursorRow(int row);

    // How a delete or an export ended: nothing when it succeeded, else the reason.
    using Done = std::function<void(const std::optional<std::string>& failure)>;
    using Visit = std::function<bool(const station::JournalRecord&)>;
    // The longest wait for one answer of the server; then the request ends with a failure
    // (and a late answer is dropped).
    static constexpr int kLongestAnswerMs = 15000;
    // A delete or an export waits for the server.
    bool busy() const { return request_.has_value(); }
    // What the request that waits is doing, for the view's line; empty when none waits.
    QString busyText() const;
    // Deletes a record on the server by its number; the server decides whether this
    // station may. `done` gets the reason when nothing was deleted.
    void remove(std::int64_t key, Done done);
    // Visits the records the filter keeps (as it is now), in the view's order, page by page
    // as they arrive, until the visitor returns false; then completes.
    void forEach(Visit visit, Done done);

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
    // A delete or an export on its way. Requests are numbered so that an answer to one
    // that has ended (by its deadline, or dropped with the reader) finds nothing to do.
    struct Request {
        std::uint64_t number = 0;
        std::int64_t key = 0;             // a delete: the record
        station::JournalFilter filter;    // an export: what it walks, as when it began
        std::optional<std::int64_t> before;  // an export: the next page is older than this
        Visit visit;                      // an export's visitor; none for a delete
        Done done;
    };
    void requestPage();
    void takePage(std::uint64_t generation, const PgSession::Result& result);
    // Refuses a request that cannot start now; true when it was refused.
    bool refused(const Done& done) const;
    // Sends a statement of the request under way.
    void send(const std::string& sql, std::vector<PgSession::Value> params);
    void takeAnswer(std::uint64_t number, const PgSession::Result& result);
    void takeDeleted(const Request& request, const PgSession::Result& result);
    void sendExportPage();
    void takeExportPage(const PgSession::Result& result);
    // Ends the request under way and then calls its completion.
    void finish(std::optional<std::string> failure);
    // Drops the request under way without an answer.
    void dropRequest();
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
    std::optional<Request> request_;
    std::uint64_t requestsMade_ = 0;
    QTimer answerDeadline_;
};

}  // namespace app

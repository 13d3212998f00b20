#pragma once
// Two lists the laboratory's server keeps beside its journals, opened from the laboratory
// view: the stations (when each was last seen, how many of its records wait to be sent,
// its program version, a station silent for more than a minute marked) and the records
// deleted from a journal (what, whose, by whom, when). Each is read through the
// laboratory reader, so the window never waits on the server.
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <string>

#include "pg_session.h"
#include "core/journal_record.h"

class QLabel;
class QTableWidget;

namespace app {

class LaboratoryModel;

// The stations as the server has them, the same query as the head's own tools use; its
// last column says "на связи", "молчит больше минуты" or "не выходила на связь".
std::string laboratoryStationsQuery();
// The records deleted from a journal, the latest deletion first.
std::string laboratoryDeletedQuery(station::Journal journal);

class LaboratoryListDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Stations, Deleted };
    // How often the list of stations is read again while it is shown.
    static constexpr int kStationsRefreshMs = 5000;

    LaboratoryListDialog(Kind kind, LaboratoryModel& model, QWidget* parent);

    // Reads the list anew (nothing while a read is on its way).
    void refresh();
    QTableWidget& table() { return *table_; }
    // What the line above the list says: reading, the time read, or why it was not read.
    QString stateText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void take(std::uint64_t generation, const PgSession::Result& result);

    Kind kind_;
    LaboratoryModel& model_;
    QLabel* state_;
    QTableWidget* table_;
    QTimer again_;
    std::uint64_t generation_ = 0;
    // A read on its way, through which reader and since when: a reader dropped meanwhile
    // (the laboratory connected anew) answers nothing, so a read older than the longest
    // answer, or through another reader, no longer holds up the next one.
    bool reading_ = false;
    const void* readingFrom_ = nullptr;
    QElapsedTimer readSince_;
    static constexpr int kLongestReadMs = 30000;
};

}  // namespace app

/*
 * Builds the SQL for the two lists the server keeps and shows either list in a dialog with a
 * read-only table under a line of state. refresh posts the list's query to the model's current
 * reader under a new generation number. take gets the answer, drops it if a newer read has started
 * since, and otherwise fills the table or says why the read failed. While the stations list is
 * shown, a timer calls refresh every kStationsRefreshMs, and hiding the dialog stops it.
 */
#include "laboratory_lists.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "laboratory_model.h"
#include "laboratory_reader.h"
#include "records/laboratory_reasons.h"

namespace app {

namespace {

// take compares the state column with this text to pick the stations to mark, so it must stay
// equal to the ELSE literal of laboratoryStationsQuery; otherwise every station counts as silent.
const QString kOnline = QStringLiteral("на связи");

// take places values by position, so the titles follow the order of the query's SELECT columns:
// five for stations, and 6 + 2 = 8 for deletions, matching the eight columns of
// laboratoryDeletedQuery.
QStringList headersOf(LaboratoryListDialog::Kind kind, station::Journal journal) {
    if (kind == LaboratoryListDialog::Kind::Stations) {
        return {QStringLiteral("Станция"), QStringLiteral("Последний раз на связи"), QStringLiteral("Ждут отправки"),
                QStringLiteral("Версия программы"), QStringLiteral("Состояние")};
    }
    QStringList headers{QStringLiteral("Удалена"), QStringLiteral("Кто удалил"), QStringLiteral("Станция записи"),
                        QStringLiteral("№ на сервере"), QStringLiteral("№ на станции"), QStringLiteral("Дата")};
    if (journal == station::Journal::Gost10180) {
        headers << QStringLiteral("Тип испытания") << QStringLiteral("Серия");
    } else {
        headers << QStringLiteral("Вид испытания") << QStringLiteral("Адрес");
    }
    return headers;
}

}  // namespace

// The state is judged against the server's now(), not this station's clock. The LEFT JOIN keeps
// stations with no presence row: their last_seen is NULL, so they take the first CASE branch, and
// their time, waiting and version cells come back null and are shown empty.
std::string laboratoryStationsQuery() {
    return "SELECT s.station, to_char(p.last_seen, 'DD.MM.YYYY HH24:MI:SS') AS last_seen, p.waiting, "
           "p.program_version, CASE WHEN p.last_seen IS NULL THEN 'не выходила на связь' "
           "WHEN p.last_seen < now() - interval '1 minute' THEN 'молчит больше минуты' "
           "ELSE 'на связи' END AS state "
           "FROM laboratory_stations s LEFT JOIN laboratory_presence p ON p.station = s.station "
           "ORDER BY s.station";
}

// The two journals keep their number, date, kind and series under different JSON keys in the
// stored record. coalesce shows the deleting role's own name when no station has that role, and
// LIMIT caps the list at 1000 rows.
std::string laboratoryDeletedQuery(station::Journal journal) {
    const bool concrete = journal == station::Journal::Gost10180;
    const std::string number = concrete ? "NumIsp" : "RecNo";
    const std::string day = concrete ? "DateIsp" : "Date";
    const std::string kind = concrete ? "TypeIsp" : "TestType";
    const std::string mark = concrete ? "Series" : "SerNum";
    // The table's name is the journal's own, never the operator's text.
    return "SELECT to_char(d.deleted_at, 'DD.MM.YYYY HH24:MI:SS'), coalesce(r.station, d.deleted_by::text), "
           "d.station, d.id, d.record->>'" + number + "', d.record->>'" + day + "', d.record->>'" + kind +
           "', d.record->>'" + mark + "' FROM laboratory_deleted d "
           "LEFT JOIN laboratory_stations r ON r.role_name = d.deleted_by WHERE d.journal = '" +
           std::string(station::journalTable(journal)) + "' ORDER BY d.deleted_at DESC LIMIT 1000";
}

// Nothing is read here; the first read starts when the dialog is shown. The timer's interval is
// set for both kinds, but showEvent starts it only for stations.
LaboratoryListDialog::LaboratoryListDialog(Kind kind, LaboratoryModel& model, QWidget* parent)
    : QDialog(parent), kind_(kind), model_(model) {
    const bool stations = kind == Kind::Stations;
    setObjectName(stations ? QStringLiteral("laboratoryStations") : QStringLiteral("laboratoryDeleted"));
    const QString journal =
        model.journal() == station::Journal::Gost10180 ? QStringLiteral("ГОСТ 10180") : QStringLiteral("ГОСТ 12801");
    setWindowTitle(stations ? QStringLiteral("Станции лаборатории")
                            : QStringLiteral("Удалённые записи журнала ") + journal);
    auto* column = new QVBoxLayout(this);
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("listState"));
    state_->setWordWrap(true);
    column->addWidget(state_);
    const QStringList headers = headersOf(kind, model.journal());
    table_ = new QTableWidget(0, static_cast<int>(headers.size()), this);
    table_->setObjectName(QStringLiteral("listTable"));
    table_->setHorizontalHeaderLabels(headers);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    column->addWidget(table_, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* reread = buttons->addButton(QStringLiteral("Обновить"), QDialogButtonBox::ActionRole);
    reread->setObjectName(QStringLiteral("listRefresh"));
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    connect(reread, &QPushButton::clicked, this, &LaboratoryListDialog::refresh);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    resize(stations ? 720 : 860, 320);
    again_.setInterval(kStationsRefreshMs);
    connect(&again_, &QTimer::timeout, this, &LaboratoryListDialog::refresh);
}

QString LaboratoryListDialog::stateText() const { return state_->text(); }

void LaboratoryListDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    refresh();
    // Stations come and go: their list follows while it is shown.
    if (kind_ == Kind::Stations) again_.start();
}

void LaboratoryListDialog::hideEvent(QHideEvent* event) {
    again_.stop();
    QDialog::hideEvent(event);
}

void LaboratoryListDialog::refresh() {
    LaboratoryReader* reader = model_.reader();
    if (reader == nullptr) {
        state_->setText(QStringLiteral("Сервер лаборатории не назван."));
        return;
    }
    // Suppose a read goes out through reader A at 0 s. A refresh at 5 s through A returns here. At
    // 31 s, or at once if the model now holds another reader, a new read goes out, and the newer
    // generation makes take ignore A's late answer.
    if (reading_ && readingFrom_ == reader && readSince_.elapsed() < kLongestReadMs) return;
    reading_ = true;
    readingFrom_ = reader;
    readSince_.start();
    // Only an empty table shows the reading text, so a periodic reread leaves the last result and
    // its time in view.
    if (table_->rowCount() == 0) state_->setText(QStringLiteral("чтение с сервера…"));
    const std::uint64_t generation = ++generation_;
    const std::string sql = kind_ == Kind::Stations ? laboratoryStationsQuery() : laboratoryDeletedQuery(model_.journal());
    // The query has no parameters, and the closure holds its own copy of the SQL text.
    reader->post(
        this, [sql](const LaboratoryReader::Query& query) { return query(sql, {}); },
        [this, generation](const PgSession::Result& result) { take(generation, result); });
}

void LaboratoryListDialog::take(std::uint64_t generation, const PgSession::Result& result) {
    // A stale answer also leaves reading_ alone, so it cannot release the newer read that is still
    // expected.
    if (generation != generation_) return;
    reading_ = false;
    // On failure the table keeps its previous rows; the short reason goes on the line and the
    // server's full message into its tooltip.
    if (!result.ok) {
        const auto reason = station::laboratoryReason(result.sqlState, result.error);
        state_->setText(QStringLiteral("Не прочитано: ") + QString::fromStdString(reason.words));
        state_->setToolTip(QString::fromStdString(result.error));
        return;
    }
    const int columns = table_->columnCount();
    table_->setRowCount(static_cast<int>(result.rows.size()));
    int silent = 0;
    for (int r = 0; r < static_cast<int>(result.rows.size()); ++r) {
        const auto& row = result.rows[static_cast<std::size_t>(r)];
        // Only a stations row with every column can be marked, and a null state counts as not
        // online. For example, with three stations, one of them "молчит больше минуты", silent is
        // 1 and that row turns red.
        const bool quiet = kind_ == Kind::Stations && row.size() == static_cast<std::size_t>(columns) &&
                           row.back().value_or("") != kOnline.toStdString();
        if (quiet) ++silent;
        for (int c = 0; c < columns; ++c) {
            const std::size_t i = static_cast<std::size_t>(c);
            // Null values and cells missing from a short row are shown as empty text.
            auto* item = new QTableWidgetItem(i < row.size() ? QString::fromStdString(row[i].value_or("")) : QString());
            if (quiet) item->setForeground(QColor(0xB0, 0x00, 0x00));
            table_->setItem(r, c, item);
        }
    }
    table_->resizeColumnsToContents();
    const QString when = QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss"));
    if (kind_ == Kind::Stations) {
        state_->setText(QStringLiteral("Станций: %1, из них не на связи: %2 (прочитано в %3)")
                            .arg(result.rows.size())
                            .arg(silent)
                            .arg(when));
    } else {
        state_->setText(QStringLiteral("Удалённых записей: %1 (прочитано в %2)").arg(result.rows.size()).arg(when));
    }
    // Clears the error text a failed read left in the tooltip.
    state_->setToolTip({});
}

}  // namespace app

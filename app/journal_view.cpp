#include "journal_view.h"

#include <QContextMenuEvent>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>

namespace app {

JournalGrid::JournalGrid(const QString& name, QAbstractItemModel& model, const std::vector<JournalModel::Column>& columns,
                         std::function<void(int)> setCursorRow, QWidget* parent)
    : QTableView(parent) {
    setObjectName(name);
    // A condensed face lets a date and the other short texts fit the journal's narrow
    // columns whole.
    setFont(QFont(QStringLiteral("DejaVu Sans Condensed"), 9));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setModel(&model);
    // Every row is as high as one line of text: the view never measures rows it does not
    // show, which keeps a long journal cheap to open.
    const int rowHeight = fontMetrics().height() + 4;
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("▶")) + 10);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        setColumnWidth(static_cast<int>(i), columns[i].width);
    }
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, setCursorRow = std::move(setCursorRow)](const QModelIndex& current) {
                if (!following_ && current.isValid()) setCursorRow(current.row());
            });
}

void JournalGrid::followCursor(int row) {
    following_ = true;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex index = model()->index(row, 0);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index, QAbstractItemView::EnsureVisible);
    }
    following_ = false;
}

void JournalGrid::contextMenuEvent(QContextMenuEvent* event) {
    if (menu_ && menu_->isEnabled()) {
        menu_->exec(event->globalPos());
    }
    event->accept();
}

JournalView::JournalView(const QString& name, JournalModel& model, QWidget* parent)
    : JournalGrid(name, model, model.columns(), [&model](int row) { model.setCursorRow(row); }, parent), model_(model) {
    connect(&model_, &JournalModel::cursorMoved, this, &JournalView::followCursor);
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        if (const auto row = model_.cursorRow()) followCursor(*row);
    });
}

}  // namespace app

#include "journal_view.h"

#include <QContextMenuEvent>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>

namespace app {

void setUpJournalGrid(QTableView& grid, const std::vector<JournalModel::Column>& columns) {
    // A condensed face lets a date and the other short texts fit the journal's narrow
    // columns whole.
    grid.setFont(QFont(QStringLiteral("DejaVu Sans Condensed"), 9));
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setAlternatingRowColors(true);
    grid.setWordWrap(false);
    grid.setCornerButtonEnabled(false);
    grid.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Every row is as high as one line of text: the view never measures rows it does not
    // show, which keeps a long journal cheap to open.
    const int rowHeight = grid.fontMetrics().height() + 4;
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.verticalHeader()->setDefaultSectionSize(rowHeight);
    grid.verticalHeader()->setMinimumSectionSize(rowHeight);
    grid.verticalHeader()->setFixedWidth(grid.fontMetrics().horizontalAdvance(QStringLiteral("▶")) + 10);
    grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid.horizontalHeader()->setHighlightSections(false);
    grid.horizontalHeader()->setStretchLastSection(true);
    grid.horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        grid.setColumnWidth(static_cast<int>(i), columns[i].width);
    }
}

JournalView::JournalView(const QString& name, JournalModel& model, QWidget* parent)
    : QTableView(parent), model_(model) {
    setObjectName(name);
    setModel(&model_);
    setUpJournalGrid(*this, model_.columns());

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (!following_ && current.isValid()) {
            model_.setCursorRow(current.row());
        }
    });
    connect(&model_, &JournalModel::cursorMoved, this, &JournalView::followCursor);
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        if (const auto row = model_.cursorRow()) followCursor(*row);
    });
}

void JournalView::followCursor(int row) {
    following_ = true;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex index = model_.index(row, 0);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index, QAbstractItemView::EnsureVisible);
    }
    following_ = false;
}

void JournalView::contextMenuEvent(QContextMenuEvent* event) {
    if (menu_ && menu_->isEnabled()) {
        menu_->exec(event->globalPos());
    }
    event->accept();
}

}  // namespace app

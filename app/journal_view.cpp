#include "journal_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QHash>

namespace app {

namespace {

// Draws a journal cell's text from a cache of laid-out texts. The journal's texts repeat
// (dates, kinds of test, marks), and laying a text out is most of what drawing a row
// costs: with the cache a filter keystroke repaints its rows without laying out again
// what the grid has shown before.
class JournalCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QString text = cell.text;
        cell.text.clear();
        const QWidget* widget = cell.widget;
        const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        // The background, the selection and the focus as the style draws them.
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        if (text.isEmpty()) return;
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = cell.rect.adjusted(margin, 0, -margin, 0);
        if (area.width() <= 0) return;
        const QStaticText& shown = laidOut(text, area.width(), cell.font);
        const QSizeF size = shown.size();
        qreal x = area.left();
        if (cell.displayAlignment & Qt::AlignHCenter) x += (area.width() - size.width()) / 2;
        if (cell.displayAlignment & Qt::AlignRight) x += area.width() - size.width();
        const qreal y = area.top() + (area.height() - size.height()) / 2;
        const bool selected = cell.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        painter->save();
        painter->setFont(cell.font);
        painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setClipRect(area, Qt::IntersectClip);
        painter->drawStaticText(QPointF(x, y), shown);
        painter->restore();
    }

private:
    // The text cut to the width (with "…") and laid out in the font, once for each text,
    // width and font.
    const QStaticText& laidOut(const QString& text, int width, const QFont& font) const {
        const QString key = text + QChar(0) + QString::number(width) + QChar(0) + font.key();
        auto found = cache_.find(key);
        if (found != cache_.end()) return *found;
        if (cache_.size() >= kKept) cache_.clear();
        QStaticText laid(QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
        laid.setTextFormat(Qt::PlainText);
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        laid.prepare(QTransform(), font);
        return *cache_.insert(key, laid);
    }

    static constexpr qsizetype kKept = 4096;
    mutable QHash<QString, QStaticText> cache_;
};

}  // namespace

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
    setItemDelegate(new JournalCellDelegate(this));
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

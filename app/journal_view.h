#pragma once
// A journal's grid: read-only, one highlighted row that is the journal's cursor, a row
// indicator beside it, the documented columns. Its context menu (if it has one) pops up
// only while the menu is enabled.
#include <QPointer>
#include <QTableView>
#include <functional>

#include "journal_model.h"

class QMenu;

namespace app {

// What every journal grid shares: the look (read-only, whole rows selected, one line per
// row, the columns' widths), the operator's row as the model's cursor and the model's
// cursor as the highlighted row, and the context menu.
class JournalGrid : public QTableView {
    Q_OBJECT
public:
    // The menu of a right click; it pops up only while it is enabled.
    void setContextMenu(QMenu* menu) { menu_ = menu; }

protected:
    // `setCursorRow` hands the row the operator moved to over to the model.
    JournalGrid(const QString& name, QAbstractItemModel& model, const std::vector<JournalModel::Column>& columns,
                std::function<void(int)> setCursorRow, QWidget* parent);
    // Highlights the model's cursor row (-1: none) and scrolls it into sight.
    void followCursor(int row);
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPointer<QMenu> menu_;
    bool following_ = false;
};

// The grid of this station's journal.
class JournalView : public JournalGrid {
    Q_OBJECT
public:
    JournalView(const QString& name, JournalModel& model, QWidget* parent = nullptr);
    JournalModel& journal() { return model_; }

private:
    JournalModel& model_;
};

}  // namespace app

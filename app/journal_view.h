#pragma once
// A journal's grid: read-only, one highlighted row that is the journal's cursor, a row
// indicator beside it, the documented columns. Its context menu (if it has one) pops up
// only while the menu is enabled.
#include <QPointer>
#include <QTableView>

#include "journal_model.h"

class QMenu;

namespace app {

// The look every journal grid shares: read-only, whole rows selected, one line per row,
// the columns' widths.
void setUpJournalGrid(QTableView& grid, const std::vector<JournalModel::Column>& columns);

class JournalView : public QTableView {
    Q_OBJECT
public:
    JournalView(const QString& name, JournalModel& model, QWidget* parent = nullptr);

    JournalModel& journal() { return model_; }
    // The menu of a right click; it pops up only while it is enabled.
    void setContextMenu(QMenu* menu) { menu_ = menu; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void followCursor(int row);

    JournalModel& model_;
    QPointer<QMenu> menu_;
    bool following_ = false;
};

}  // namespace app

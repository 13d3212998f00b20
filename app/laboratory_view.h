#pragma once
// The grid of a laboratory journal and the pane that holds a journal's two grids: the
// station's own journal and, when a laboratory server is named, the laboratory's, with the
// operator's choice between them and a line saying what the laboratory view is doing.
#include <QWidget>
#include <functional>

#include "journal_view.h"
#include "laboratory_lists.h"
#include "laboratory_model.h"

class QLabel;
class QMenu;
class QRadioButton;
class QStackedWidget;

namespace app {

class LaboratoryView : public JournalGrid {
    Q_OBJECT
public:
    LaboratoryView(const QString& name, LaboratoryModel& model, QWidget* parent = nullptr);
};

class JournalPane : public QWidget {
    Q_OBJECT
public:
    // `choose` is called with true when the operator picks the laboratory, false for this
    // station.
    JournalPane(const QString& name, JournalModel& local, LaboratoryModel& laboratory,
                std::function<void(bool)> choose, QWidget* parent = nullptr);

    station::Journal journal() const { return laboratory_.journal(); }
    JournalView& localView() { return *localView_; }
    LaboratoryView& laboratoryView() { return *laboratoryView_; }
    // Shows the choice when a laboratory is connected, and the grid chosen.
    void showSource(bool laboratoryAvailable, bool laboratoryShown);
    void setContextMenu(QMenu* menu);
    // The delivery's trouble (a lost link, a refused record), shown whichever grid is chosen;
    // empty when there is none.
    void setDeliveryWarning(const QString& text);
    // Opens (or brings up) the list of the laboratory's stations, or of the records deleted
    // from this journal on the server.
    LaboratoryListDialog& showList(LaboratoryListDialog::Kind kind);

private:
    void showState();

    LaboratoryModel& laboratory_;
    JournalView* localView_;
    LaboratoryView* laboratoryView_;
    QWidget* sourceRow_;
    QRadioButton* thisStation_;
    QRadioButton* wholeLaboratory_;
    QLabel* state_;
    QString deliveryWarning_;
    QStackedWidget* grids_;
    LaboratoryListDialog* stations_ = nullptr;
    LaboratoryListDialog* deleted_ = nullptr;
};

}  // namespace app

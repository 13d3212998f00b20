/*
 * Builds the pane for one journal: a row with the operator's choice between this station and the
 * laboratory and a menu button for the laboratory's lists, a status line, and a stack holding the
 * local and laboratory grids. The row and status line stay hidden until showSource says a
 * laboratory is available. showState picks one status text by priority and redraws it when the
 * model's state, the delivery warning or the shown grid changes. The list dialogs are made on
 * first use and reused.
 */
#include "laboratory_view.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace app {

// Ties the cursor both ways: a row chosen in the grid goes to the model, and the model's
// cursorMoved moves the grid.
LaboratoryView::LaboratoryView(const QString& name, LaboratoryModel& model, QWidget* parent)
    : JournalGrid(name, model, model.columns(), [&model](int row) { model.setCursorRow(row); }, parent) {
    connect(&model, &LaboratoryModel::cursorMoved, this, &LaboratoryView::followCursor);
}

JournalPane::JournalPane(const QString& name, JournalModel& local, LaboratoryModel& laboratory,
                         std::function<void(bool)> choose, QWidget* parent)
    : QWidget(parent), laboratory_(laboratory) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    sourceRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(sourceRow_);
    row->setContentsMargins(0, 0, 0, 0);
    thisStation_ = new QRadioButton(QStringLiteral("Эта станция"), sourceRow_);
    thisStation_->setObjectName(name + QStringLiteral("Station"));
    wholeLaboratory_ = new QRadioButton(QStringLiteral("Лаборатория"), sourceRow_);
    wholeLaboratory_->setObjectName(name + QStringLiteral("Laboratory"));
    thisStation_->setChecked(true);
    // The group makes the two buttons exclusive, so checking one unchecks the other.
    auto* group = new QButtonGroup(sourceRow_);
    group->addButton(thisStation_);
    group->addButton(wholeLaboratory_);
    state_ = new QLabel(this);
    state_->setObjectName(name + QStringLiteral("LabState"));
    // The line takes the room the grid gives it and never widens the pane.
    state_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(thisStation_);
    row->addWidget(wholeLaboratory_);
    row->addStretch(1);
    // The laboratory's lists beside its journal: who is there, and what was deleted. One
    // small button with a menu, so the choice keeps its width in the narrowest window.
    thisStation_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    wholeLaboratory_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* lists = new QToolButton(sourceRow_);
    lists->setObjectName(name + QStringLiteral("LabLists"));
    lists->setText(QStringLiteral("Сервер"));
    lists->setToolTip(QStringLiteral("Станции лаборатории и удалённые на сервере записи"));
    lists->setPopupMode(QToolButton::InstantPopup);
    auto* listMenu = new QMenu(lists);
    const auto listItem = [&](const QString& suffix, const QString& text, LaboratoryListDialog::Kind kind) {
        QAction* action = listMenu->addAction(text);
        action->setObjectName(name + suffix);
        connect(action, &QAction::triggered, this, [this, kind] { showList(kind); });
    };
    listItem(QStringLiteral("LabStations"), QStringLiteral("Станции лаборатории…"), LaboratoryListDialog::Kind::Stations);
    listItem(QStringLiteral("LabDeleted"), QStringLiteral("Удалённые записи…"), LaboratoryListDialog::Kind::Deleted);
    lists->setMenu(listMenu);
    row->addWidget(lists);
    column->addWidget(sourceRow_);
    column->addWidget(state_);

    grids_ = new QStackedWidget(this);
    localView_ = new JournalView(name, local, grids_);
    laboratoryView_ = new LaboratoryView(name + QStringLiteral("Lab"), laboratory, grids_);
    grids_->addWidget(localView_);
    grids_->addWidget(laboratoryView_);
    column->addWidget(grids_, 1);

    // toggled fires on both checking and unchecking, so picking this station also reaches
    // `choose`, with false, through the laboratory button.
    connect(wholeLaboratory_, &QRadioButton::toggled, this, [choose](bool on) { choose(on); });
    connect(&laboratory_, &LaboratoryModel::stateChanged, this, &JournalPane::showState);
    sourceRow_->setVisible(false);
    state_->setVisible(false);
}

void JournalPane::showSource(bool laboratoryAvailable, bool laboratoryShown) {
    sourceRow_->setVisible(laboratoryAvailable);
    state_->setVisible(laboratoryAvailable);
    // Without a laboratory the station grid is always shown, whatever was chosen before.
    const bool shown = laboratoryAvailable && laboratoryShown;
    // Blocked so that setting the buttons from here does not call `choose` back as if the operator
    // had picked.
    QSignalBlocker blockStation(thisStation_);
    QSignalBlocker blockLaboratory(wholeLaboratory_);
    (shown ? wholeLaboratory_ : thisStation_)->setChecked(true);
    grids_->setCurrentWidget(shown ? static_cast<QWidget*>(laboratoryView_) : localView_);
    showState();
}

LaboratoryListDialog& JournalPane::showList(LaboratoryListDialog::Kind kind) {
    const bool stations = kind == LaboratoryListDialog::Kind::Stations;
    // A reference to the member pointer, so a dialog made here is kept and reused on later calls.
    LaboratoryListDialog*& dialog = stations ? stations_ : deleted_;
    if (dialog == nullptr) dialog = new LaboratoryListDialog(kind, laboratory_, this);
    // A dialog already open is refreshed in place; a hidden or new one is shown.
    if (dialog->isVisible()) {
        dialog->refresh();
    } else {
        dialog->show();
    }
    dialog->raise();
    dialog->activateWindow();
    return *dialog;
}

void JournalPane::setContextMenu(QMenu* menu) {
    localView_->setContextMenu(menu);
    laboratoryView_->setContextMenu(menu);
}

void JournalPane::setDeliveryWarning(const QString& text) {
    deliveryWarning_ = text;
    showState();
}

void JournalPane::showState() {
    QString text;
    bool warning = false;
    // One text by priority: the laboratory's read error (only while its grid is shown), then the
    // delivery warning on either grid, then busy, then loading; otherwise the line is empty.
    if (grids_->currentWidget() == laboratoryView_ && !laboratory_.lastError().isEmpty()) {
        text = QStringLiteral("Лабораторный журнал не прочитан: ") + laboratory_.lastError();
        warning = true;
    } else if (!deliveryWarning_.isEmpty()) {
        text = deliveryWarning_;
        warning = true;
    } else if (grids_->currentWidget() == laboratoryView_ && laboratory_.busy()) {
        text = laboratory_.busyText();
    } else if (grids_->currentWidget() == laboratoryView_ && laboratory_.loading()) {
        text = QStringLiteral("чтение с сервера…");
    }
    // A warning says what to do, so it may take up to four lines at the grid's width; a
    // longer one, and any other state, is cut; the whole text is the tool tip.
    const int width = std::max(60, state_->width());
    const int lines = warning ? 4 : 1;
    state_->setWordWrap(warning);
    state_->setMaximumHeight(lines * state_->fontMetrics().lineSpacing() + 2);
    // Wrapped text loses width at line ends, so four lines get 17/20 of their full width: at 300
    // px, 4 × 300 × 17 / 20 = 1020 px of text before the cut.
    state_->setText(state_->fontMetrics().elidedText(text, Qt::ElideRight, lines == 1 ? width : lines * width * 17 / 20));
    state_->setToolTip(text);
    // Starting from the pane's palette each time puts a warning's red back to the normal colour
    // once the warning is gone.
    QPalette colours = palette();
    if (warning) colours.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    state_->setPalette(colours);
}

}  // namespace app

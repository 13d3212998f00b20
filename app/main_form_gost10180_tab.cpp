// The GOST 10180 tab of the main window: the series' set-up, its specimens and its journal. Every widget the station knows gets its control name as
// objectName; captions are the window's own texts.
#include "main_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "main_form_widgets.h"
#include "laboratory_view.h"
#include "panel_binder.h"

namespace app {

using namespace layout;

// Builds the GOST 10180 page with the same column-in-scrolling-content shape as the free tab, and
// returns it for buildModeTabs to add as the first tab.
QWidget* TMainForm::buildGostTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabGost"));
    auto* column = new QVBoxLayout(scrollingContent(tab));
    column->setContentsMargins(6, 8, 6, 6);
    column->setSpacing(6);

    // The set-up: locked as a whole while a series is armed.
    auto* set = new QGroupBox(QStringLiteral(" исходные данные "), tab);
    set->setObjectName(QStringLiteral("gbGOSTset"));
    auto* setColumn = new QVBoxLayout(set);
    setColumn->setSpacing(4);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Вид"), set), 0, 0);
    // The list's entries come from the station panel member of the same name, cbGOSTtest. Each
    // list below follows the same pattern.
    auto* kind = makeList(QStringLiteral("cbGOSTtest"), station_.panel.cbGOSTtest.items, set);
    // The caption beside the list is only "Вид", so the tooltip gives the full meaning.
    kind->setToolTip(QStringLiteral("Вид испытания"));
    top->addWidget(kind, 0, 1);
    // The empty stretch column keeps the list at its natural width, left of the spare space.
    top->setColumnStretch(2, 1);
    setColumn->addLayout(top);

    // The inner boxes are parented to set, so they lie inside gbGOSTset. They have no objectName,
    // so only their named children are reachable by name.
    auto* specimen = new QGroupBox(QStringLiteral(" Образец "), set);
    auto* og = new QGridLayout(specimen);
    og->setVerticalSpacing(3);
    og->addWidget(new QLabel(QStringLiteral("Форма"), specimen), 0, 0);
    og->addWidget(makeList(QStringLiteral("cbGOSTshape"), station_.panel.cbGOSTshape.items, specimen), 0, 1);
    og->addWidget(new QLabel(QStringLiteral("Размер, мм"), specimen), 1, 0);
    og->addWidget(makeList(QStringLiteral("cbGOSTsize"), station_.panel.cbGOSTsize.items, specimen), 1, 1);
    og->addWidget(new QLabel(QStringLiteral("Влажность, %"), specimen), 2, 0);
    og->addWidget(makeList(QStringLiteral("cbGOSTvlaga"), station_.panel.cbGOSTvlaga.items, specimen), 2, 1);
    og->addWidget(new QLabel(QStringLiteral("Масса, гр"), specimen), 3, 0);
    // The mass edit is left-aligned so it keeps its width argument of 80 instead of filling column
    // 1.
    og->addWidget(makeEdit(QStringLiteral("edGOSTmassa"), specimen, 80), 3, 1, Qt::AlignLeft);
    og->setColumnStretch(2, 1);
    setColumn->addWidget(specimen);

    auto* concrete = new QGroupBox(QStringLiteral(" Бетон "), set);
    auto* bg = new QGridLayout(concrete);
    bg->setVerticalSpacing(3);
    bg->addWidget(new QLabel(QStringLiteral("Тип"), concrete), 0, 0);
    bg->addWidget(makeList(QStringLiteral("cbGOSTbeton"), station_.panel.cbGOSTbeton.items, concrete), 0, 1);
    bg->addWidget(new QLabel(QStringLiteral("Марка"), concrete), 1, 0);
    bg->addWidget(textEdit("edGOSTmarka", 16, concrete), 1, 1);
    bg->setColumnStretch(2, 1);
    setColumn->addWidget(concrete);

    auto* series = new QGroupBox(QStringLiteral(" Серия "), set);
    auto* s = new QGridLayout(series);
    s->setVerticalSpacing(3);
    s->addWidget(new QLabel(QStringLiteral("Дата закладки"), series), 0, 0);
    s->addWidget(makeEdit(QStringLiteral("edGOSTdate"), series, 100), 0, 1, Qt::AlignLeft);
    s->addWidget(new QLabel(QStringLiteral("Маркировка"), series), 1, 0);
    s->addWidget(textEdit("edGOSTseria", 16, series), 1, 1);
    s->addWidget(new QLabel(QStringLiteral("Кол-во образцов"), series), 2, 0);
    // Left alignment keeps the count list narrow, unlike the wider lists above it.
    s->addWidget(makeList(QStringLiteral("cbGOSTnum"), station_.panel.cbGOSTnum.items, series), 2, 1, Qt::AlignLeft);
    s->setColumnStretch(2, 1);
    setColumn->addWidget(series);
    column->addWidget(set);

    // What "Принять" chose and computed.
    auto* outputs = new QGroupBox(QStringLiteral("Коэффициенты:"), tab);
    auto* cg = new QGridLayout(outputs);
    cg->setVerticalSpacing(3);
    // col gives the grid column for each coefficient: ALFA in column 0, GAMMA in 1, KW in 2. Each
    // has its caption in row 0 and its value label in row 1.
    int col = 0;
    // The names and captions are plain ASCII, which is why fromLatin1 is enough for the captions.
    for (const auto& [name, caption] : {std::pair{"stGOSTalfa", "ALFA"}, std::pair{"stGOSTgamma", "GAMMA"},
                                        std::pair{"stGOSTkw", "KW"}}) {
        cg->addWidget(new QLabel(QString::fromLatin1(caption), outputs), 0, col, Qt::AlignHCenter);
        cg->addWidget(valueLabel(name, outputs), 1, col);
        ++col;
    }
    // The speed caption spans columns 0–1, its value sits in column 2 under KW, and the unit is in
    // column 3.
    cg->addWidget(new QLabel(QStringLiteral("Расчетная скорость"), outputs), 2, 0, 1, 2);
    cg->addWidget(valueLabel("stSetSpeed", outputs), 2, 2);
    cg->addWidget(new QLabel(QStringLiteral("кН/с"), outputs), 2, 3);
    column->addWidget(outputs);

    column->addStretch(1);
    addAcceptRow(tab, "btGOSTnew", "btGOSTclear");
    return tab;
}

// Builds the six-row specimen table for GOST 10180. buildResults places it in PanelGostResult
// above the journal.
QWidget* TMainForm::buildGostSeriesRows(QWidget* parent) {
    auto* rows = new QWidget(parent);
    auto* g = new QGridLayout(rows);
    g->setContentsMargins(4, 0, 4, 0);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(1);
    // Row 0 holds the headers of columns 1–3. Column 0 stays empty there, above the specimen
    // numbers.
    g->addWidget(new QLabel(QStringLiteral("Fmax, кН"), rows), 0, 1, Qt::AlignHCenter);
    g->addWidget(new QLabel(QStringLiteral("R, Н/мм.кв"), rows), 0, 2, Qt::AlignHCenter);
    g->addWidget(new QLabel(QStringLiteral("Брак"), rows), 0, 3, Qt::AlignHCenter);
    // j is both the grid row and the name suffix. For j = 3, row 3 holds " №3", stRezF3, stRezR3
    // and brak3.
    for (int j = 1; j <= 6; ++j) {
        g->addWidget(new QLabel(QStringLiteral(" №%1").arg(j), rows), j, 0);
        g->addWidget(valueLabel(QStringLiteral("stRezF%1").arg(j).toLatin1().constData(), rows, 84), j, 1);
        g->addWidget(valueLabel(QStringLiteral("stRezR%1").arg(j).toLatin1().constData(), rows, 84), j, 2);
        // The check box has no text of its own. Its tooltip and accessible name carry the specimen
        // number instead.
        auto* reject = makeCheck(QStringLiteral("brak%1").arg(j), QString(), rows);
        reject->setToolTip(QStringLiteral("Брак: образец %1 не входит в расчёт серии").arg(j));
        reject->setAccessibleName(QStringLiteral("Брак, образец %1").arg(j));
        g->addWidget(reject, j, 3, Qt::AlignHCenter);
    }
    // The average's caption is right-aligned in column 1, so it sits against the value in column
    // 2, under the R column.
    g->addWidget(new QLabel(QStringLiteral("Rср, Н/мм.кв"), rows), 7, 1, Qt::AlignRight);
    g->addWidget(valueLabel("stRezRaver", rows, 84), 7, 2);
    g->setColumnStretch(4, 1);
    return rows;
}

// Creates a pane on the platform's journal and laboratory models for the given journal. Its
// callback passes the pane's flag to showLaboratory for that same journal.
JournalPane* TMainForm::journalPane(const QString& name, station::Journal journal, QWidget* parent) {
    auto* pane = new JournalPane(name, platform_.journalModel(journal), platform_.laboratoryModel(journal),
                                 [this, journal](bool laboratory) { platform_.showLaboratory(journal, laboratory); },
                                 parent);
    // Every pane made here is kept in journalPanes_, one entry per call.
    journalPanes_.push_back(pane);
    // A double click on a record shows its curves, as "Кривые..." does.
    const QString curves = journal == station::Journal::Gost10180 ? QStringLiteral("btGOSTcurves")
                                                                   : QStringLiteral("btCurves12801");
    // Both the local and the laboratory view get the connection. The cast gives the initializer
    // list a single element type.
    for (QAbstractItemView* grid : {static_cast<QAbstractItemView*>(&pane->localView()),
                                    static_cast<QAbstractItemView*>(&pane->laboratoryView())}) {
        // The form is the connection's context, so the connection ends when the form is destroyed.
        // The lambda ignores the clicked index and clicks the curves button by name. It does
        // nothing while binder_ is null.
        connect(grid, &QAbstractItemView::doubleClicked, this, [this, curves] {
            if (binder_) binder_->click(curves);
        });
    }
    return pane;
}

QGroupBox* TMainForm::buildGostJournal(QWidget* parent) {
    auto* box = new QGroupBox(QStringLiteral(" Журнал испытаний ГОСТ 10180 "), parent);
    box->setObjectName(QStringLiteral("gbJournal10180"));
    auto* column = journalFrame(box, {"btGOSTcalculate", "btGOSTWrite", "Записать", "Записать в базу данных",
                                      "btGOSTprotocol", "btExport10180", "btGOSTcurves"});
    auto* view = journalPane(QStringLiteral("dbg10180"), station::Journal::Gost10180, box);
    // The menu is parented to the pane and is deleted with it. Its actions are reached by their
    // objectNames.
    auto* menu = new QMenu(view);
    menu->setObjectName(QStringLiteral("mnDB"));
    menu->addAction(QStringLiteral("Протокол"))->setObjectName(QStringLiteral("mnDBprptocol"));
    menu->addAction(QStringLiteral("Кривые..."))->setObjectName(QStringLiteral("mnDBcurves"));
    menu->addAction(QStringLiteral("Справка"))->setObjectName(QStringLiteral("mnDBhelp"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Удалить"))->setObjectName(QStringLiteral("mnDBdelete"));
    view->setContextMenu(menu);
    // Stretch factor 1 gives the journal pane the column's spare height.
    column->addWidget(view, 1);
    return box;
}

}  // namespace app

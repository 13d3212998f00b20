// The free-loading tab of the main window. Every widget the station knows gets its control name as
// objectName; captions are the window's own texts.
#include "main_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "main_form_widgets.h"
#include "indicator_widgets.h"

namespace app {

using namespace layout;

// Builds the free-loading page as a widget with no parent. buildModeTabs adds it as the third tab
// and opens the window on it. The caller owns the returned widget once it adds it to the tab
// widget.
QWidget* TMainForm::buildFreeTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabFree"));
    // The column is set on the widget that scrollingContent returns for tab, not on tab itself.
    // Each box below is created with tab as parent, but Qt moves it under that widget when it is
    // added to the column.
    auto* column = new QVBoxLayout(scrollingContent(tab));
    column->setContentsMargins(6, 8, 6, 6);
    column->setSpacing(6);

    // Programme choice and, for hand control, the feedback loop.
    auto* programmes = new QGroupBox(QStringLiteral(" Программа "), tab);
    programmes->setObjectName(QStringLiteral("GroupBox3"));
    auto* pg = new QGridLayout(programmes);
    // The two programme buttons share row 0. Hand control below them spans both columns (row 1,
    // columns 0–1). The loop buttons sit in row 3 under their caption in row 2.
    pg->addWidget(makeButton(QStringLiteral("btFREEsimple"), QStringLiteral("Нагрузить"), programmes, true), 0, 0);
    pg->addWidget(makeButton(QStringLiteral("btFREEcycle"), QStringLiteral("Цикл"), programmes, true), 0, 1);
    pg->addWidget(makeButton(QStringLiteral("btFREEhand"), QStringLiteral("Ручное управление"), programmes, true),
                  1, 0, 1, 2);
    // The caption has no objectName, so nothing can look it up by name; it only labels the two
    // loop buttons under it.
    auto* loopCaption = new QLabel(QStringLiteral("Обратная связь:"), programmes);
    pg->addWidget(loopCaption, 2, 0, 1, 2);
    pg->addWidget(makeButton(QStringLiteral("btLoopF"), QStringLiteral("ОС-F"), programmes, true), 3, 0);
    pg->addWidget(makeButton(QStringLiteral("btLoopL"), QStringLiteral("ОС-L"), programmes, true), 3, 1);
    column->addWidget(programmes);

    // "Нагрузить": load to a force, hold, return.
    auto* simple = new QGroupBox(QStringLiteral(" Нагрузить "), tab);
    simple->setObjectName(QStringLiteral("panelFreeSimple"));
    auto* sg = new QGridLayout(simple);
    sg->setVerticalSpacing(4);
    // Each of the first three rows pairs a caption in column 0, an edit of width argument 64 in
    // column 1 and a unit in column 2. Row 3 closes the sentence across all three columns.
    sg->addWidget(new QLabel(QStringLiteral("Нагрузить до"), simple), 0, 0);
    sg->addWidget(makeEdit(QStringLiteral("edFreeSimpleSetForce"), simple, 64), 0, 1);
    sg->addWidget(unitCaption(QStringLiteral("кН"), simple), 0, 2);
    sg->addWidget(new QLabel(QStringLiteral("со скоростью "), simple), 1, 0);
    sg->addWidget(makeEdit(QStringLiteral("edFreeSimpleSetSpeed"), simple, 64), 1, 1);
    sg->addWidget(unitCaption(QStringLiteral("кН/с"), simple), 1, 2);
    sg->addWidget(new QLabel(QStringLiteral("выдержать"), simple), 2, 0);
    sg->addWidget(makeEdit(QStringLiteral("edFreeSimpleTime"), simple, 64), 2, 1);
    sg->addWidget(unitCaption(QStringLiteral("сек"), simple), 2, 2);
    sg->addWidget(new QLabel(QStringLiteral("и вернуться в \"Исходное\"."), simple), 3, 0, 1, 3);
    // The label shows this text until something sets another one. It is found by the name
    // lbSimpleTime, not through the holdLeft pointer, which is not kept after this method.
    auto* holdLeft = makeCaption(QStringLiteral("000 сек осталось"), simple, QStringLiteral("lbSimpleTime"));
    holdLeft->setStyleSheet(QStringLiteral("color: #e00000; font-weight: bold;"));
    sg->addWidget(holdLeft, 4, 0, 1, 3);
    // Column 3 holds no widget and takes all spare width. Columns 0–2 keep their natural widths
    // and stay packed at the left of the box.
    sg->setColumnStretch(3, 1);
    column->addWidget(simple);

    // "Цикл": cycles between two forces.
    auto* cycle = new QGroupBox(QStringLiteral(" Цикл "), tab);
    cycle->setObjectName(QStringLiteral("panelFreeCycle"));
    auto* cg = new QGridLayout(cycle);
    cg->setVerticalSpacing(4);
    cg->addWidget(new QLabel(QStringLiteral("Нагружать   от "), cycle), 0, 0);
    cg->addWidget(makeEdit(QStringLiteral("edFreeCycleSetForceMin"), cycle, 56), 0, 1);
    cg->addWidget(unitCaption(QStringLiteral("кН"), cycle), 0, 2);
    // The right alignment puts "до" against the edit beside it, so it reads as the continuation of
    // "Нагружать от" in the row above.
    cg->addWidget(new QLabel(QStringLiteral("до "), cycle), 1, 0, Qt::AlignRight);
    cg->addWidget(makeEdit(QStringLiteral("edFreeCycleSetForceMax"), cycle, 56), 1, 1);
    cg->addWidget(unitCaption(QStringLiteral("кН"), cycle), 1, 2);
    cg->addWidget(new QLabel(QStringLiteral("со скоростью "), cycle), 2, 0);
    cg->addWidget(makeEdit(QStringLiteral("edFreeCycleSetSpeed"), cycle, 56), 2, 1);
    cg->addWidget(unitCaption(QStringLiteral("кН/с"), cycle), 2, 2);
    cg->addWidget(new QLabel(QStringLiteral("в течение "), cycle), 3, 0);
    cg->addWidget(makeEdit(QStringLiteral("edFreeCycleCount"), cycle, 56), 3, 1);
    cg->addWidget(unitCaption(QStringLiteral("циклов"), cycle), 3, 2);
    // The check box stands where the other rows have a caption, and the pause edit in the same row
    // gives its time.
    cg->addWidget(makeCheck(QStringLiteral("checkFreeCyclePauseEn"), QStringLiteral("Площадка"), cycle), 4, 0);
    cg->addWidget(makeEdit(QStringLiteral("edFreeCyclePauseTime"), cycle, 56), 4, 1);
    cg->addWidget(unitCaption(QStringLiteral("сек."), cycle), 4, 2);
    // Cycles still to run, while a cycle programme runs.
    auto* remaining = new QHBoxLayout;
    auto* cyclesLeft = makeCaption(QStringLiteral("5"), cycle, QStringLiteral("lbCycle"));
    cyclesLeft->setStyleSheet(QStringLiteral("color: #e00000; font-weight: bold;"));
    // The right alignment keeps the number against "осталось" whatever its width.
    cyclesLeft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    remaining->addWidget(cyclesLeft);
    auto* left = makeCaption(QStringLiteral("осталось"), cycle, QStringLiteral("lbOff"));
    left->setStyleSheet(QStringLiteral("color: #e00000;"));
    remaining->addWidget(left);
    remaining->addStretch(1);
    cg->addLayout(remaining, 5, 0, 1, 3);
    // As in the "Нагрузить" box, the empty column 3 takes the spare width.
    cg->setColumnStretch(3, 1);
    column->addWidget(cycle);

    // The specimen.
    auto* specimen = new QGroupBox(QStringLiteral(" Образец "), tab);
    specimen->setObjectName(QStringLiteral("GroupBox4"));
    auto* og = new QGridLayout(specimen);
    og->addWidget(new QLabel(QStringLiteral("Площадь, мм.кв."), specimen), 0, 0);
    // Left alignment keeps the area edit at its own width instead of filling column 1.
    og->addWidget(makeEdit(QStringLiteral("edFREEsize"), specimen, 80), 0, 1, Qt::AlignLeft);
    og->addWidget(new QLabel(QStringLiteral("Маркировка"), specimen), 1, 0);
    auto* marking = makeEdit(QStringLiteral("edFREEmarka"), specimen, 220);
    marking->setMinimumWidth(140);  // 20 characters; narrower where the page is narrow
    marking->setMaximumWidth(220);
    // Expanding with a fixed height lets the edit take free width in its row, between the 140 and
    // 220 limits set above.
    marking->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    marking->setAlignment(Qt::AlignLeft);
    marking->setMaxLength(20);
    // The marking edit gets its own row 2 spanning three columns under its caption, so column 1's
    // width does not limit it.
    og->addWidget(marking, 2, 0, 1, 3);
    og->setColumnStretch(2, 1);
    column->addWidget(specimen);

    // The stretch takes the page's spare height, so the group boxes stay together at the top of
    // the column.
    column->addStretch(1);
    addAcceptRow(tab, "btFREEnew", "btFREEclear");
    return tab;
}

}  // namespace app

// The main window's frame: the indicators and the control column around the mode tabs
// and the results with their chart. Every widget the station knows gets its control name as
// objectName; captions are the window's own texts.
#include "main_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "chart_view.h"
#include "main_form_widgets.h"
#include "laboratory_view.h"

namespace app {

using namespace layout;

void TMainForm::buildWindow() {
    setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Panel1"));
    auto* outer = new QHBoxLayout(central);
    outer->setContentsMargins(6, 6, 6, 4);
    outer->setSpacing(6);

    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(buildIndicators());
    auto* work = new QHBoxLayout;
    work->setSpacing(6);
    work->addWidget(buildModeTabs());
    work->addWidget(buildResults(), 1);
    left->addLayout(work, 1);
    outer->addLayout(left, 1);
    outer->addWidget(buildControlColumn());
    setCentralWidget(central);

    buildMenu();
    buildStatusBar();
    // The window fits the smallest laboratory screen, 1024 × 768; where there is room it
    // opens larger (the constructor keeps it inside the screen).
    resize(1400, 900);
}

QWidget* TMainForm::buildModeTabs() {
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pcMode"));
    // The pages give way on a small screen: narrower, and their content scrolls.
    tabs->setMinimumWidth(282);
    tabs->setMaximumWidth(400);
    tabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The three tab captions fit the narrowest page in a condensed face, without arrows.
    tabs->tabBar()->setFont(QFont(QStringLiteral("DejaVu Sans Condensed"), 9));
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideNone);
    tabs->addTab(buildGostTab(), QStringLiteral("ГОСТ 10180"));
    tabs->addTab(buildG12801Tab(), QStringLiteral("ГОСТ 12801"));
    tabs->addTab(buildFreeTab(), QStringLiteral(" Произвольно"));
    tabs->setCurrentIndex(2);
    return tabs;
}

QGroupBox* TMainForm::buildResults() {
    auto* box = new QGroupBox(QStringLiteral(" результаты "), this);
    box->setObjectName(QStringLiteral("GroupBox2"));
    auto* stack = new QGridLayout(box);
    stack->setContentsMargins(4, 4, 4, 4);

    // The chart of free loading with its view, scale and file buttons.
    auto* free = new QWidget(box);
    free->setObjectName(QStringLiteral("PanelFreeResult"));
    auto* fl = new QVBoxLayout(free);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(4);
    auto* top = new QHBoxLayout;
    for (const auto& [name, text] : {std::pair{"btFT", "F( t )"}, std::pair{"btET", "D( t )"},
                                     std::pair{"btFE", "F( D )"}}) {
        auto* view = makeButton(QString::fromLatin1(name), QString::fromLatin1(text), free, true);
        view->setMinimumWidth(44);
        top->addWidget(view);
    }
    top->addStretch(1);
    auto* save = makeButton(QStringLiteral("btSaveToFile"), QStringLiteral("Сохранить"), free);
    save->setToolTip(QStringLiteral("Записать результаты в файл"));
    top->addWidget(save);
    auto* open = makeButton(QStringLiteral("btLoadFromFile"), QStringLiteral("Открыть"), free);
    open->setToolTip(QStringLiteral("Открыть файл с результатами"));
    top->addWidget(open);
    top->addWidget(makeButton(QStringLiteral("btPrintFile"), QStringLiteral("Печать"), free));
    fl->addLayout(top);
    chart_ = new ChartView(face_, free);
    chart_->setMinimumSize(300, 220);
    fl->addWidget(chart_, 1);
    auto* bottom = new QHBoxLayout;
    for (const char* name : {"stX", "stY"}) {
        auto* readout = new QLabel(free);
        readout->setObjectName(QString::fromLatin1(name));
        readout->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        readout->setMinimumWidth(80);
        readout->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
        bottom->addWidget(readout);
    }
    bottom->addStretch(1);
    auto* stretch = makeButton(QStringLiteral("Button2"), QStringLiteral("X+"), free);
    stretch->setToolTip(QStringLiteral("Растянуть по Х"));
    bottom->addWidget(stretch);
    auto* fit = makeButton(QStringLiteral("Button3"), QStringLiteral("Auto XY"), free);
    fit->setToolTip(QStringLiteral("АвтоМасштаб"));
    bottom->addWidget(fit);
    bottom->addWidget(makeButton(QStringLiteral("btClear"), QStringLiteral("очистить"), free));
    fl->addLayout(bottom);
    stack->addWidget(free, 0, 0);

    // The GOST results and journals share the same place.
    auto* gost = new QWidget(box);
    gost->setObjectName(QStringLiteral("PanelGostResult"));
    auto* gl = new QVBoxLayout(gost);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->addWidget(new QLabel(QStringLiteral("Серия образцов ГОСТ 10180"), gost));
    gl->addWidget(buildGostSeriesRows(gost));
    gl->addWidget(buildGostJournal(gost), 1);
    // The GOST panels take the place the chart's panel gives the results and never ask for
    // more: showing a journal does not make the window grow on a small screen.
    gost->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    stack->addWidget(gost, 0, 0);
    auto* g12801 = new QWidget(box);
    g12801->setObjectName(QStringLiteral("PanelGOST12801"));
    auto* g2 = new QVBoxLayout(g12801);
    g2->setContentsMargins(0, 0, 0, 0);
    g2->addWidget(new QLabel(QStringLiteral("Серия образцов ГОСТ 12801"), g12801));
    g2->addWidget(buildG12801Rows(g12801));
    g2->addWidget(buildG12801Journal(g12801), 1);
    g12801->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    stack->addWidget(g12801, 0, 0);
    return box;
}

}  // namespace app

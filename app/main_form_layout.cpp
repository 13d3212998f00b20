// The main window's widgets and their layout. Every widget the station knows gets its
// control name as objectName; captions are the window's own texts.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <string_view>
#include <tuple>

#include "chart_view.h"
#include "indicator_widgets.h"
#include "journal_view.h"
#include "laboratory_view.h"
#include "panel_binder.h"
#include "main_form.h"
#include "procedures/gost10180_rules.h"
#include "station_lock.h"
#include "verification_form.h"

namespace app {

namespace {

const QColor kIndicatorYellow(255, 255, 0);
const QColor kRateSilver(192, 192, 192);

QPushButton* makeButton(const QString& name, const QString& text, QWidget* parent, bool checkable = false) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCheckable(checkable);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QToolButton* makeImageButton(const QString& name, const QString& hint, QWidget* parent, bool checkable) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setCheckable(checkable);
    button->setIconSize(QSize(44, 36));
    button->setFixedSize(58, 48);
    // Reached with Tab (and by assistive tools); a click leaves the focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QLineEdit* makeEdit(const QString& name, QWidget* parent, int width, const QString& hint = {}) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFixedWidth(width);
    edit->setAlignment(Qt::AlignRight);
    if (!hint.isEmpty()) {
        edit->setToolTip(hint);
    }
    return edit;
}

QCheckBox* makeCheck(const QString& name, const QString& text, QWidget* parent) {
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(name);
    return check;
}

// The emergency button's face: a red mushroom head on a yellow ring.
QIcon emergencyIcon() {
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 0), 1));
    p.setBrush(QColor(255, 210, 0));
    p.drawEllipse(QRectF(1, 1, 38, 38));
    QRadialGradient head(QPointF(16, 15), 16);
    head.setColorAt(0, QColor(255, 120, 120));
    head.setColorAt(1, QColor(170, 0, 0));
    p.setPen(QPen(QColor(90, 0, 0), 1));
    p.setBrush(head);
    p.drawEllipse(QRectF(7, 7, 26, 26));
    return QIcon(pixmap);
}

// A tab page whose content scrolls when the window is too low or narrow for it; returns
// the widget to lay the content out on. The page itself stays the tab strip's page.
QWidget* scrollingContent(QWidget* page) {
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    pageLayout->addWidget(scroll);
    return content;
}

// "Принять" and "Сброс" under a page's scrolling content, always in sight.
void addAcceptRow(QWidget* page, const char* acceptName, const char* resetName) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(6, 4, 6, 6);
    row->addWidget(makeButton(QString::fromLatin1(acceptName), QStringLiteral("Принять"), page));
    row->addWidget(makeButton(QString::fromLatin1(resetName), QStringLiteral("Сброс"), page));
    static_cast<QVBoxLayout*>(page->layout())->addLayout(row);
}

// A round lamp, grey for a button that is up and green for one that is down.
QIcon pumpLampIcon() {
    QIcon icon;
    for (const auto& [state, face] : {std::pair{QIcon::Off, QColor(150, 150, 150)}, std::pair{QIcon::On, QColor(0, 200, 0)}}) {
        QPixmap pixmap(14, 14);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(face);
        p.drawEllipse(QRectF(1, 1, 12, 12));
        p.end();
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
            icon.addPixmap(pixmap, mode, state);
        }
    }
    return icon;
}

// A closed list: the operator chooses one of its items and cannot type another.
template <std::size_t N>
QComboBox* makeList(const QString& name, const std::array<std::string_view, N>& items, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setEditable(false);
    for (const std::string_view item : items) {
        list->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
    }
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

// A field of free text for the journal, left-aligned.
QLineEdit* textEdit(const char* name, int maxLength, QWidget* parent) {
    auto* edit = makeEdit(QString::fromLatin1(name), parent, 140);
    edit->setAlignment(Qt::AlignLeft);
    edit->setMaxLength(maxLength);
    edit->setMinimumWidth(90);
    edit->setMaximumWidth(160);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return edit;
}

// A number the logic computes, in a sunken box.
QLabel* valueLabel(const char* name, QWidget* parent, int width = 56) {
    auto* value = new QLabel(parent);
    value->setObjectName(QString::fromLatin1(name));
    value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMinimumWidth(width);
    value->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
    return value;
}

QLabel* unitCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 4);
    return label;
}

}  // namespace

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

QWidget* TMainForm::buildIndicators() {
    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);

    struct Channel {
        const char* caption;
        const char* value;
        const char* rate;
        const char* rateUnit;
    };
    const Channel channels[] = {
        {"Нагрузка, кН", "stFORCE", "stSPEEDf", "кН/с"},
        {"Перемещение, мм", "stLEN", "stSPEEDl", "мм/с"},
        {"Деформация, мм", "stDIS", "stSPEEDe", "мм/с"},
    };
    int column = 0;
    for (const Channel& ch : channels) {
        auto* caption = new QLabel(QString::fromUtf8(ch.caption), box);
        QFont captionFont = caption->font();
        captionFont.setBold(true);
        caption->setFont(captionFont);
        grid->addWidget(caption, 0, column, 1, 2);
        // The three indicators share the row's width equally; their face shrinks to fit it.
        QLabel* value = makeFittingIndicator(QString::fromLatin1(ch.value), 26, QStringLiteral(" -0000.000"),
                                             kIndicatorYellow, box);
        value->setText(QStringLiteral("   0.000"));
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        value->setMinimumSize(130, 52);
        value->setFixedHeight(52);
        grid->addWidget(value, 1, column, 1, 2);
        grid->setColumnStretch(column, 1);
        QLabel* rate = makeFittingIndicator(QString::fromLatin1(ch.rate), 12, QStringLiteral(" -0000.00"), kRateSilver, box);
        rate->setText(QStringLiteral("    0.00"));
        rate->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        rate->setMinimumSize(84, 24);
        rate->setFixedHeight(24);
        grid->addWidget(rate, 2, column);
        grid->addWidget(unitCaption(QString::fromUtf8(ch.rateUnit), box), 2, column + 1, Qt::AlignLeft);
        column += 2;
        if (column == 2) {
            // The force warning bar stands beside the force indicator; the linearization
            // mark sits at the right end of the force caption, its place kept while it is
            // hidden, so showing it moves nothing.
            auto* warn = makeLamp(QStringLiteral("ForceWrn"), 10, 52, box);
            warn->setToolTip(QStringLiteral("предупреждение: 90 % авто-стопа по нагрузке"));
            grid->addWidget(warn, 1, column);
            auto* lin = makeCaption(QStringLiteral("лин."), box, QStringLiteral("lbLinEN"));
            lin->setStyleSheet(QStringLiteral("color: #0000c0; font-weight: bold;"));
            QSizePolicy keepPlace = lin->sizePolicy();
            keepPlace.setRetainSizeWhenHidden(true);
            lin->setSizePolicy(keepPlace);
            grid->addWidget(lin, 0, column - 1, 1, 1, Qt::AlignRight);
            column += 1;
        }
    }

    // Maxima of the run and the stress at the force maximum.
    auto* maxima = new QGridLayout;
    maxima->setHorizontalSpacing(4);
    maxima->setVerticalSpacing(3);
    struct Maximum {
        const char* caption;
        const char* name;
        const char* unit;
    };
    const Maximum rows[] = {
        {"Fmax=", "stFMAXind", "кН"}, {"Dmax=", "stDMAXind", "мм"}, {"Rmax=", "stCurrR", "Н/мм.кв"}};
    int row = 0;
    for (const Maximum& m : rows) {
        auto* caption = new QLabel(QString::fromLatin1(m.caption), box);
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        maxima->addWidget(caption, row, 0, Qt::AlignRight);
        QLabel* value = makeIndicator(QString::fromLatin1(m.name), 11, kIndicatorYellow, box);
        value->setText(QStringLiteral("0"));
        value->setFixedSize(value->fontMetrics().horizontalAdvance(QStringLiteral("-00000.000")) + 14, 24);
        maxima->addWidget(value, row, 1);
        maxima->addWidget(unitCaption(QString::fromUtf8(m.unit), box), row, 2);
        ++row;
    }
    box->findChild<QLabel*>(QStringLiteral("stCurrR"))->setToolTip(QStringLiteral("Н/мм.кв"));
    grid->addLayout(maxima, 0, column, 3, 1, Qt::AlignVCenter);

    // The four message plates in one strip under the indicators.
    auto* plates = new QHBoxLayout;
    plates->setSpacing(6);
    plates->addWidget(makePlate(QStringLiteral("stBreak"), QStringLiteral("образец разрушен"), box));
    plates->addWidget(makePlate(QStringLiteral("stEndTest"), QStringLiteral("испытание завершено"), box));
    plates->addWidget(makePlate(QStringLiteral("stLimit"), QStringLiteral("регулятор >> предел"), box));
    plates->addWidget(makePlate(QStringLiteral("stZeroState"), QStringLiteral(">>> ИСХОДНОЕ<<<"), box));
    grid->addLayout(plates, 3, 0, 1, column + 2);
    return box;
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

QWidget* TMainForm::buildFreeTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabFree"));
    auto* column = new QVBoxLayout(scrollingContent(tab));
    column->setContentsMargins(6, 8, 6, 6);
    column->setSpacing(6);

    // Programme choice and, for hand control, the feedback loop.
    auto* programmes = new QGroupBox(QStringLiteral(" Программа "), tab);
    programmes->setObjectName(QStringLiteral("GroupBox3"));
    auto* pg = new QGridLayout(programmes);
    pg->addWidget(makeButton(QStringLiteral("btFREEsimple"), QStringLiteral("Нагрузить"), programmes, true), 0, 0);
    pg->addWidget(makeButton(QStringLiteral("btFREEcycle"), QStringLiteral("Цикл"), programmes, true), 0, 1);
    pg->addWidget(makeButton(QStringLiteral("btFREEhand"), QStringLiteral("Ручное управление"), programmes, true),
                  1, 0, 1, 2);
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
    auto* holdLeft = makeCaption(QStringLiteral("000 сек осталось"), simple, QStringLiteral("lbSimpleTime"));
    holdLeft->setStyleSheet(QStringLiteral("color: #e00000; font-weight: bold;"));
    sg->addWidget(holdLeft, 4, 0, 1, 3);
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
    cg->addWidget(new QLabel(QStringLiteral("до "), cycle), 1, 0, Qt::AlignRight);
    cg->addWidget(makeEdit(QStringLiteral("edFreeCycleSetForceMax"), cycle, 56), 1, 1);
    cg->addWidget(unitCaption(QStringLiteral("кН"), cycle), 1, 2);
    cg->addWidget(new QLabel(QStringLiteral("со скоростью "), cycle), 2, 0);
    cg->addWidget(makeEdit(QStringLiteral("edFreeCycleSetSpeed"), cycle, 56), 2, 1);
    cg->addWidget(unitCaption(QStringLiteral("кН/с"), cycle), 2, 2);
    cg->addWidget(new QLabel(QStringLiteral("в течение "), cycle), 3, 0);
    cg->addWidget(makeEdit(QStringLiteral("edFreeCycleCount"), cycle, 56), 3, 1);
    cg->addWidget(unitCaption(QStringLiteral("циклов"), cycle), 3, 2);
    cg->addWidget(makeCheck(QStringLiteral("checkFreeCyclePauseEn"), QStringLiteral("Площадка"), cycle), 4, 0);
    cg->addWidget(makeEdit(QStringLiteral("edFreeCyclePauseTime"), cycle, 56), 4, 1);
    cg->addWidget(unitCaption(QStringLiteral("сек."), cycle), 4, 2);
    // Cycles still to run, while a cycle programme runs.
    auto* remaining = new QHBoxLayout;
    auto* cyclesLeft = makeCaption(QStringLiteral("5"), cycle, QStringLiteral("lbCycle"));
    cyclesLeft->setStyleSheet(QStringLiteral("color: #e00000; font-weight: bold;"));
    cyclesLeft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    remaining->addWidget(cyclesLeft);
    auto* left = makeCaption(QStringLiteral("осталось"), cycle, QStringLiteral("lbOff"));
    left->setStyleSheet(QStringLiteral("color: #e00000;"));
    remaining->addWidget(left);
    remaining->addStretch(1);
    cg->addLayout(remaining, 5, 0, 1, 3);
    cg->setColumnStretch(3, 1);
    column->addWidget(cycle);

    // The specimen.
    auto* specimen = new QGroupBox(QStringLiteral(" Образец "), tab);
    specimen->setObjectName(QStringLiteral("GroupBox4"));
    auto* og = new QGridLayout(specimen);
    og->addWidget(new QLabel(QStringLiteral("Площадь, мм.кв."), specimen), 0, 0);
    og->addWidget(makeEdit(QStringLiteral("edFREEsize"), specimen, 80), 0, 1, Qt::AlignLeft);
    og->addWidget(new QLabel(QStringLiteral("Маркировка"), specimen), 1, 0);
    auto* marking = makeEdit(QStringLiteral("edFREEmarka"), specimen, 220);
    marking->setMinimumWidth(140);  // 20 characters; narrower where the page is narrow
    marking->setMaximumWidth(220);
    marking->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    marking->setAlignment(Qt::AlignLeft);
    marking->setMaxLength(20);
    og->addWidget(marking, 2, 0, 1, 3);
    og->setColumnStretch(2, 1);
    column->addWidget(specimen);

    column->addStretch(1);
    addAcceptRow(tab, "btFREEnew", "btFREEclear");
    return tab;
}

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
    auto* kind = makeList(QStringLiteral("cbGOSTtest"), station::gost10180::kTestKinds, set);
    kind->setToolTip(QStringLiteral("Вид испытания"));
    top->addWidget(kind, 0, 1);
    top->setColumnStretch(2, 1);
    setColumn->addLayout(top);

    auto* specimen = new QGroupBox(QStringLiteral(" Образец "), set);
    auto* og = new QGridLayout(specimen);
    og->setVerticalSpacing(3);
    og->addWidget(new QLabel(QStringLiteral("Форма"), specimen), 0, 0);
    og->addWidget(makeList(QStringLiteral("cbGOSTshape"), station::gost10180::kShapes, specimen), 0, 1);
    og->addWidget(new QLabel(QStringLiteral("Размер, мм"), specimen), 1, 0);
    og->addWidget(makeList(QStringLiteral("cbGOSTsize"), station::gost10180::kSizes, specimen), 1, 1);
    og->addWidget(new QLabel(QStringLiteral("Влажность, %"), specimen), 2, 0);
    og->addWidget(makeList(QStringLiteral("cbGOSTvlaga"), station::gost10180::kMoistures, specimen), 2, 1);
    og->addWidget(new QLabel(QStringLiteral("Масса, гр"), specimen), 3, 0);
    og->addWidget(makeEdit(QStringLiteral("edGOSTmassa"), specimen, 80), 3, 1, Qt::AlignLeft);
    og->setColumnStretch(2, 1);
    setColumn->addWidget(specimen);

    auto* concrete = new QGroupBox(QStringLiteral(" Бетон "), set);
    auto* bg = new QGridLayout(concrete);
    bg->setVerticalSpacing(3);
    bg->addWidget(new QLabel(QStringLiteral("Тип"), concrete), 0, 0);
    bg->addWidget(makeList(QStringLiteral("cbGOSTbeton"), station::gost10180::kConcretes, concrete), 0, 1);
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
    s->addWidget(makeList(QStringLiteral("cbGOSTnum"), station::gost10180::kCounts, series), 2, 1, Qt::AlignLeft);
    s->setColumnStretch(2, 1);
    setColumn->addWidget(series);
    column->addWidget(set);

    // What "Принять" chose and computed.
    auto* outputs = new QGroupBox(QStringLiteral("Коэффициенты:"), tab);
    auto* cg = new QGridLayout(outputs);
    cg->setVerticalSpacing(3);
    int col = 0;
    for (const auto& [name, caption] : {std::pair{"stGOSTalfa", "ALFA"}, std::pair{"stGOSTgamma", "GAMMA"},
                                        std::pair{"stGOSTkw", "KW"}}) {
        cg->addWidget(new QLabel(QString::fromLatin1(caption), outputs), 0, col, Qt::AlignHCenter);
        cg->addWidget(valueLabel(name, outputs), 1, col);
        ++col;
    }
    cg->addWidget(new QLabel(QStringLiteral("Расчетная скорость"), outputs), 2, 0, 1, 2);
    cg->addWidget(valueLabel("stSetSpeed", outputs), 2, 2);
    cg->addWidget(new QLabel(QStringLiteral("кН/с"), outputs), 2, 3);
    column->addWidget(outputs);

    column->addStretch(1);
    addAcceptRow(tab, "btGOSTnew", "btGOSTclear");
    return tab;
}

namespace {

// A list whose items the station fills; long items do not widen the page.
QComboBox* makeList(const char* name, const char* hint, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setToolTip(QString::fromUtf8(hint));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return combo;
}

// A static text in a sunken frame, as the dimensions and the specimen rows show.
QLabel* makeStatic(const char* name, QWidget* parent, const char* hint = "") {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(48);
    if (*hint != 0) label->setToolTip(QString::fromUtf8(hint));
    return label;
}

// A text field whose whole text is selected when it is clicked into, so that the operator
// types over the placeholder "(...)" at once.
class SelectAllOnClick : public QObject {
public:
    explicit SelectAllOnClick(QLineEdit* edit) : QObject(edit) { edit->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* edit = static_cast<QLineEdit*>(watched);
            // After the toolkit has placed the cursor for the click.
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        }
        return false;
    }
};

}  // namespace

QWidget* TMainForm::buildG12801Tab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabG12801"));
    auto* column = new QVBoxLayout(scrollingContent(tab));
    column->setContentsMargins(6, 8, 6, 6);
    auto* set = new QGroupBox(QStringLiteral(" Исходные данные "), tab);
    set->setObjectName(QStringLiteral("gbG12801set"));
    auto* sc = new QVBoxLayout(set);
    sc->setContentsMargins(6, 6, 6, 6);
    sc->addWidget(new QLabel(QStringLiteral("вид испытания"), set));
    sc->addWidget(makeList("cbType12801", "вид испытания", set));

    auto* specimen = new QGroupBox(QStringLiteral(" Образец "), set);
    auto* og = new QGridLayout(specimen);
    og->addWidget(new QLabel(QStringLiteral("Форма"), specimen), 0, 0);
    og->addWidget(makeStatic("stSampleForm", specimen), 0, 1);
    og->addWidget(new QLabel(QStringLiteral("Размер"), specimen), 1, 0);
    og->addWidget(makeList("cb12801SampleSize", "размер образца", specimen), 1, 1);
    og->addWidget(new QLabel(QStringLiteral("T, грд."), specimen), 2, 0);
    og->addWidget(makeList("cbSampleT", "температура испытания", specimen), 2, 1);
    og->addWidget(new QLabel(QStringLiteral("Скорость, мм/мин"), specimen), 3, 0);
    og->addWidget(makeList("cbSpeed12801", "скорость нагружения", specimen), 3, 1);
    og->addWidget(new QLabel(QStringLiteral("Расстояние между опорами, мм "), specimen), 4, 0);
    og->addWidget(makeEdit(QStringLiteral("edPointLen"), specimen, 60), 4, 1, Qt::AlignLeft);
    auto* sizes = new QHBoxLayout;
    for (const auto& [caption, name, hint] :
         {std::tuple{"S=", "stSQR12801", "площадь"}, std::tuple{"d=", "stD12801", "диаметр"},
          std::tuple{"h=", "stH12801", "высота"}, std::tuple{"b=", "stB12801", "ширина"}}) {
        sizes->addWidget(new QLabel(QString::fromUtf8(caption), specimen));
        auto* value = makeStatic(name, specimen, hint);
        value->setMinimumWidth(36);
        sizes->addWidget(value, 1);
    }
    og->addLayout(sizes, 5, 0, 1, 2);
    og->setColumnStretch(1, 1);
    sc->addWidget(specimen);

    auto* mix = new QGroupBox(QStringLiteral("Смесь"), set);
    auto* mg = new QGridLayout(mix);
    const struct {
        const char* caption;
        const char* name;
        int maxLength;
    } texts[] = {{"Тип", "ed12801MixType", 20}, {"Марка", "ed12801MixMark", 20}};
    for (int row = 0; row < 2; ++row) {
        mg->addWidget(new QLabel(QString::fromUtf8(texts[row].caption), mix), row, 0);
        auto* edit = makeEdit(QString::fromLatin1(texts[row].name), mix, 160);
        edit->setAlignment(Qt::AlignLeft);
        edit->setMaxLength(texts[row].maxLength);
        edit->setMinimumWidth(100);
        edit->setMaximumWidth(220);
        edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        new SelectAllOnClick(edit);
        mg->addWidget(edit, row, 1);
    }
    sc->addWidget(mix);

    auto* series = new QGroupBox(QStringLiteral(" Серия "), set);
    auto* rg = new QGridLayout(series);
    rg->addWidget(new QLabel(QStringLiteral("Дата отбора"), series), 0, 0);
    auto* date = makeEdit(QStringLiteral("ed12801SeriaDate"), series, 100);
    date->setAlignment(Qt::AlignLeft);
    rg->addWidget(date, 0, 1, Qt::AlignLeft);
    rg->addWidget(new QLabel(QStringLiteral("Адрес"), series), 1, 0);
    auto* address = makeEdit(QStringLiteral("ed12801Seria"), series, 200);
    address->setAlignment(Qt::AlignLeft);
    address->setMaxLength(30);
    address->setMinimumWidth(100);
    address->setMaximumWidth(240);
    address->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    new SelectAllOnClick(address);
    rg->addWidget(address, 1, 1);
    sc->addWidget(series);

    column->addWidget(set);
    column->addStretch(1);
    addAcceptRow(tab, "btG12801new", "btG12801clear");
    return tab;
}

// The three specimen rows of the series and its result line.
QWidget* TMainForm::buildG12801Rows(QWidget* parent) {
    auto* rows = new QWidget(parent);
    auto* g = new QGridLayout(rows);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(2);
    const char* heads[] = {"", "Fmax, кН", "Dmax, мм", "Tисп, сек"};
    for (int c = 0; c < 4; ++c) g->addWidget(new QLabel(QString::fromUtf8(heads[c]), rows), 0, c);
    auto* result = new QLabel(QStringLiteral("R,МПа"), rows);
    result->setObjectName(QStringLiteral("lbRez"));
    g->addWidget(result, 0, 4);
    for (int r = 1; r <= 3; ++r) {
        const QString n = QString::number(r);
        auto* label = new QLabel(QStringLiteral("№") + n, rows);
        label->setObjectName(QStringLiteral("stSample") + n);
        g->addWidget(label, r, 0);
        int c = 1;
        for (const char* column : {"stFmax", "stDmax", "stTime", "stA"}) {
            g->addWidget(makeStatic((QByteArray(column) + n.toLatin1()).constData(), rows), r, c++);
        }
    }
    auto* line = new QLabel(rows);
    line->setObjectName(QStringLiteral("st12801Rez"));
    line->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
    g->addWidget(line, 4, 0, 1, 5);
    // The series results the journal stores; shown in the result line, not on their own.
    for (const char* name : {"str_R12801", "str_edef12801", "str_emod12801", "str_A12801"}) {
        auto* hidden = new QLabel(rows);
        hidden->setObjectName(QString::fromLatin1(name));
        hidden->hide();
    }
    for (int c = 1; c <= 4; ++c) g->setColumnStretch(c, 1);
    return rows;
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
    chart_ = new ChartView(station_, free);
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

namespace {

// The row of a journal's commands: calculate, write and protocol of the series on the
// left, the export on the right.
QHBoxLayout* journalCommands(QWidget* parent, std::initializer_list<std::pair<const char*, const char*>> series,
                             const char* exportName) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    for (const auto& [name, text] : series) {
        row->addWidget(makeButton(QString::fromLatin1(name), QString::fromUtf8(text), parent));
    }
    row->addStretch(1);
    auto* exporting = makeButton(QString::fromLatin1(exportName), QStringLiteral("В CSV..."), parent);
    exporting->setToolTip(QStringLiteral("Сохранить записи журнала в файл CSV..."));
    row->addWidget(exporting);
    return row;
}

// The row under a journal's commands: its curves window for the highlighted record (a
// line of its own, so the commands above keep their room on a small screen).
QHBoxLayout* curvesCommand(QWidget* parent, const char* name) {
    auto* row = new QHBoxLayout;
    auto* curves = makeButton(QString::fromLatin1(name), QStringLiteral("Кривые..."), parent);
    curves->setToolTip(QStringLiteral("Кривые нагружения образцов выбранной записи..."));
    row->addWidget(curves);
    row->addStretch(1);
    return row;
}

QLineEdit* filterEdit(const char* name, int maxLength, QWidget* parent) {
    auto* edit = makeEdit(QString::fromLatin1(name), parent, 110);
    edit->setAlignment(Qt::AlignLeft);
    edit->setMaxLength(maxLength);
    edit->setMinimumWidth(70);
    edit->setMaximumWidth(140);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return edit;
}

}  // namespace

QWidget* TMainForm::buildGostSeriesRows(QWidget* parent) {
    auto* rows = new QWidget(parent);
    auto* g = new QGridLayout(rows);
    g->setContentsMargins(4, 0, 4, 0);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(1);
    g->addWidget(new QLabel(QStringLiteral("Fmax, кН"), rows), 0, 1, Qt::AlignHCenter);
    g->addWidget(new QLabel(QStringLiteral("R, Н/мм.кв"), rows), 0, 2, Qt::AlignHCenter);
    g->addWidget(new QLabel(QStringLiteral("Брак"), rows), 0, 3, Qt::AlignHCenter);
    for (int j = 1; j <= 6; ++j) {
        g->addWidget(new QLabel(QStringLiteral(" №%1").arg(j), rows), j, 0);
        g->addWidget(valueLabel(QStringLiteral("stRezF%1").arg(j).toLatin1().constData(), rows, 84), j, 1);
        g->addWidget(valueLabel(QStringLiteral("stRezR%1").arg(j).toLatin1().constData(), rows, 84), j, 2);
        auto* reject = makeCheck(QStringLiteral("brak%1").arg(j), QString(), rows);
        reject->setToolTip(QStringLiteral("Брак: образец %1 не входит в расчёт серии").arg(j));
        reject->setAccessibleName(QStringLiteral("Брак, образец %1").arg(j));
        g->addWidget(reject, j, 3, Qt::AlignHCenter);
    }
    g->addWidget(new QLabel(QStringLiteral("Rср, Н/мм.кв"), rows), 7, 1, Qt::AlignRight);
    g->addWidget(valueLabel("stRezRaver", rows, 84), 7, 2);
    g->setColumnStretch(4, 1);
    return rows;
}

JournalPane* TMainForm::journalPane(const QString& name, station::Journal journal, QWidget* parent) {
    auto* pane = new JournalPane(name, platform_.journalModel(journal), platform_.laboratoryModel(journal),
                                 [this, journal](bool laboratory) { platform_.showLaboratory(journal, laboratory); },
                                 parent);
    journalPanes_.push_back(pane);
    // A double click on a record shows its curves, as "Кривые..." does.
    const QString curves = journal == station::Journal::Gost10180 ? QStringLiteral("btGOSTcurves")
                                                                   : QStringLiteral("btCurves12801");
    for (QAbstractItemView* grid : {static_cast<QAbstractItemView*>(&pane->localView()),
                                    static_cast<QAbstractItemView*>(&pane->laboratoryView())}) {
        connect(grid, &QAbstractItemView::doubleClicked, this, [this, curves] {
            if (binder_) binder_->click(curves);
        });
    }
    return pane;
}

QGroupBox* TMainForm::buildGostJournal(QWidget* parent) {
    auto* box = new QGroupBox(QStringLiteral(" Журнал испытаний ГОСТ 10180 "), parent);
    box->setObjectName(QStringLiteral("gbJournal10180"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(6, 6, 6, 6);
    column->addLayout(journalCommands(box,
                                      {{"btGOSTcalculate", "Расчитать"},
                                       {"btGOSTWrite", "Записать"},
                                       {"btGOSTprotocol", "Протокол"}},
                                      "btExport10180"));
    column->addLayout(curvesCommand(box, "btGOSTcurves"));
    box->findChild<QPushButton*>(QStringLiteral("btGOSTWrite"))->setToolTip(QStringLiteral("Записать в базу данных"));
    box->findChild<QPushButton*>(QStringLiteral("btGOSTprotocol"))
        ->setToolTip(QStringLiteral("Распечатать протокол..."));
    auto* view = journalPane(QStringLiteral("dbg10180"), station::Journal::Gost10180, box);
    auto* menu = new QMenu(view);
    menu->setObjectName(QStringLiteral("mnDB"));
    menu->addAction(QStringLiteral("Протокол"))->setObjectName(QStringLiteral("mnDBprptocol"));
    menu->addAction(QStringLiteral("Кривые..."))->setObjectName(QStringLiteral("mnDBcurves"));
    menu->addAction(QStringLiteral("Справка"))->setObjectName(QStringLiteral("mnDBhelp"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Удалить"))->setObjectName(QStringLiteral("mnDBdelete"));
    view->setContextMenu(menu);
    column->addWidget(view, 1);
    return box;
}

QGroupBox* TMainForm::buildG12801Journal(QWidget* parent) {
    auto* box = new QGroupBox(QStringLiteral(" Журнал испытаний ГОСТ 12801 "), parent);
    box->setObjectName(QStringLiteral("gbJournal12801"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(6, 6, 6, 6);
    column->addLayout(journalCommands(box,
                                      {{"btCalc12801", "Расчитать"},
                                       {"btSave12801", "Сохранить"},
                                       {"btPrint12801", "Протокол"}},
                                      "btExport12801"));
    column->addLayout(curvesCommand(box, "btCurves12801"));
    box->findChild<QPushButton*>(QStringLiteral("btSave12801"))->setToolTip(QStringLiteral("Сохранить в базу данных"));
    box->findChild<QPushButton*>(QStringLiteral("btPrint12801"))->setToolTip(QStringLiteral("Распечатать протокол..."));
    column->addWidget(journalPane(QStringLiteral("dbg12801"), station::Journal::Gost12801, box), 1);

    // The filter: each non-empty edit is the start of its field.
    auto* filters = new QGroupBox(QStringLiteral(" Фильтры "), box);
    filters->setObjectName(QStringLiteral("gbFilters"));
    auto* fg = new QGridLayout(filters);
    fg->setContentsMargins(6, 4, 6, 4);
    fg->setVerticalSpacing(2);
    const struct {
        const char* caption;
        const char* name;
        int maxLength;
    } edits[] = {{"дата", "edDate", 12}, {"дата отбора", "edSeria", 16}, {"вид испытания", "edType", 16}};
    int col = 0;
    for (const auto& e : edits) {
        fg->addWidget(new QLabel(QString::fromUtf8(e.caption), filters), 0, col);
        fg->addWidget(filterEdit(e.name, e.maxLength, filters), 1, col);
        ++col;
    }
    auto* buttons = new QHBoxLayout;
    auto* showAll = makeButton(QStringLiteral("BitBtn1"), QStringLiteral("Показать все"), filters);
    showAll->setToolTip(QStringLiteral("Показать все записи..."));
    buttons->addWidget(showAll);
    buttons->addStretch(1);
    auto* erase = makeButton(QStringLiteral("BitBtn2"), QStringLiteral("удалить"), filters);
    erase->setToolTip(QStringLiteral("удалить запись в базе данных..."));
    buttons->addWidget(erase);
    fg->addLayout(buttons, 2, 0, 1, col);
    column->addWidget(filters);
    return box;
}

QGroupBox* TMainForm::buildControlColumn() {
    auto* box = new QGroupBox(QStringLiteral(" управление "), this);
    box->setObjectName(QStringLiteral("gbControl"));
    box->setFixedWidth(276);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(8);

    // Drive buttons, each with the lamp of the controller's matching state under it.
    auto* drive = new QGridLayout;
    drive->setHorizontalSpacing(14);
    drive->setVerticalSpacing(2);
    struct Drive {
        const char* button;
        const char* hint;
        const char* lamp;
    };
    const Drive drives[] = {{"btPlay", "Старт", "ledRun"}, {"btStop", "Стоп", "ledStop"},
                            {"btBack", "в Исходное", "ledBack"}};
    int col = 0;
    for (const Drive& d : drives) {
        auto* button = makeImageButton(QString::fromLatin1(d.button), QString::fromUtf8(d.hint), box, true);
        drive->addWidget(button, 0, col, Qt::AlignHCenter);
        drive->addWidget(makeLamp(QString::fromLatin1(d.lamp), 58, 8, box), 1, col, Qt::AlignHCenter);
        auto* caption = new QLabel(QString::fromUtf8(d.hint), box);
        caption->setAlignment(Qt::AlignHCenter);
        drive->addWidget(caption, 2, col, Qt::AlignHCenter);
        ++col;
    }
    column->addLayout(drive);
    // What the press waits for, when Start cannot act (after an emergency, say).
    auto* hint = makeCaption(QString(), box, QStringLiteral("lbDriveHint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    // Its place is kept while it is hidden, so the emergency button below never moves.
    QSizePolicy keepPlace = hint->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    hint->setSizePolicy(keepPlace);
    hint->setMinimumHeight(3 * hint->fontMetrics().lineSpacing());
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hint->setVisible(false);
    column->addWidget(hint);

    // Emergency and pump.
    auto* safety = new QHBoxLayout;
    auto* emergency = new QToolButton(box);
    emergency->setObjectName(QStringLiteral("btEM"));
    emergency->setToolTip(QStringLiteral("АВАРИЯ (F12): насос выключается, пресс возвращается в исходное"));
    emergency->setAccessibleName(QStringLiteral("АВАРИЯ"));
    emergency->setIcon(emergencyIcon());
    emergency->setIconSize(QSize(40, 40));
    emergency->setFixedSize(52, 52);
    // Reached with Tab right after the drive buttons; Space or Enter presses it then. F12
    // presses it wherever the focus is.
    emergency->setFocusPolicy(Qt::TabFocus);
    safety->addWidget(emergency);
    auto* alarm = new QLabel(QStringLiteral("АВАРИЯ"), box);
    alarm->setStyleSheet(QStringLiteral("color: #e00000; font-weight: bold; font-size: 14pt;"));
    safety->addWidget(alarm);
    safety->addStretch(1);
    auto* pump = makeButton(QStringLiteral("btPUMP"), QStringLiteral("Насос"), box, true);
    pump->setMinimumSize(84, 36);
    // The pump's state is a lamp on its button: green while the pump runs, grey when off.
    pump->setIcon(pumpLampIcon());
    pump->setIconSize(QSize(14, 14));
    pump->setToolTip(QStringLiteral("Насос: зелёная лампа — включён, серая — выключен"));
    safety->addWidget(pump);
    column->addLayout(safety);

    // Auto-stop thresholds.
    auto* autoStop = new QGroupBox(QStringLiteral(" авто-стоп "), box);
    auto* ag = new QGridLayout(autoStop);
    ag->addWidget(new QLabel(QStringLiteral("по нагрузке"), autoStop), 0, 0);
    ag->addWidget(makeEdit(QStringLiteral("edAUTOSTOP"), autoStop, 64, QStringLiteral("значение авто-стоп по нагрузке")),
                  0, 1);
    ag->addWidget(unitCaption(QStringLiteral("кН"), autoStop), 0, 2);
    ag->addWidget(new QLabel(QStringLiteral("по деформации"), autoStop), 1, 0);
    ag->addWidget(
        makeEdit(QStringLiteral("edAUTOSTOPLen"), autoStop, 64, QStringLiteral("значение авто-стоп по деформации")), 1,
        1);
    ag->addWidget(unitCaption(QStringLiteral("мм"), autoStop), 1, 2);
    auto* lengthStop = makeCheck(QStringLiteral("cbAutoStopLenEn"), QString(), autoStop);
    lengthStop->setToolTip(QStringLiteral("разрешить авто-стоп по деформации"));
    ag->addWidget(lengthStop, 1, 3);
    ag->setColumnStretch(4, 1);
    column->addWidget(autoStop);

    column->addWidget(buildHandControl());
    column->addStretch(1);
    return box;
}

QWidget* TMainForm::buildHandControl() {
    auto* panel = new QGroupBox(QStringLiteral("Ручное управление вектором скорости"));
    panel->setObjectName(QStringLiteral("panelHandControl"));
    // A condensed face lets the whole title fit the narrow control column.
    panel->setFont(QFont(QStringLiteral("DejaVu Sans Condensed"), 9));
    auto* g = new QGridLayout(panel);
    g->setVerticalSpacing(6);
    g->setHorizontalSpacing(8);
    // Direction on the left, the set-point in the middle, faster and slower on the right.
    g->addWidget(makeImageButton(QStringLiteral("btUp"), QStringLiteral("вверх (нагружение)"), panel, true), 0, 0);
    g->addWidget(makeImageButton(QStringLiteral("btDown"), QStringLiteral("вниз"), panel, true), 1, 0);

    auto* speed = makeIndicator(QStringLiteral("stHandSpeed"), 16, kIndicatorYellow, panel);
    speed->setMinimumSize(speed->fontMetrics().horizontalAdvance(QStringLiteral("-000.00")) + 16, 44);
    g->addWidget(speed, 0, 1);
    auto* unit = makeCaption(QStringLiteral("V, кН/с"), panel, QStringLiteral("lbHandSpeedUnit"));
    unit->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont unitFont = unit->font();
    unitFont.setBold(true);
    unit->setFont(unitFont);
    g->addWidget(unit, 1, 1);

    auto* plus = new QToolButton(panel);
    plus->setObjectName(QStringLiteral("btPLUS"));
    plus->setText(QStringLiteral("+"));
    plus->setToolTip(QStringLiteral("увеличить скорость"));
    auto* minus = new QToolButton(panel);
    minus->setObjectName(QStringLiteral("btMINUS"));
    minus->setText(QStringLiteral("−"));
    minus->setToolTip(QStringLiteral("уменьшить скорость"));
    for (QToolButton* b : {plus, minus}) {
        QFont big = b->font();
        big.setPointSize(16);
        big.setBold(true);
        b->setFont(big);
        b->setFixedSize(48, 48);
        b->setFocusPolicy(Qt::NoFocus);
    }
    g->addWidget(plus, 0, 2);
    g->addWidget(minus, 1, 2);
    g->setColumnStretch(1, 1);

    auto* steps = new QHBoxLayout;
    for (const auto& [name, text] : {std::pair{"bt10X", "10x"}, std::pair{"bt1X", "1x"}, std::pair{"bt01X", "0,1x"}}) {
        auto* step = makeButton(QString::fromLatin1(name), QString::fromLatin1(text), panel, true);
        step->setMinimumWidth(52);
        steps->addWidget(step);
    }
    g->addLayout(steps, 2, 0, 1, 3);
    return panel;
}

void TMainForm::buildMenu() {
    QMenuBar* bar = menuBar();
    // Alt with the underlined letter opens a menu: Ф, П and С, one each.
    const auto item = [](QMenu* menu, const char* name, const QString& text, bool checkable = false) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(checkable);
        return action;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&Файл"));
    file->setObjectName(QStringLiteral("mnFile"));
    item(file, "menuBaseOpen", QStringLiteral("Открыть Журнал"))->setShortcut(QKeySequence(Qt::Key_F5));
    // Shown while a laboratory server is named.
    item(file, "menuLabSendOld", QStringLiteral("Отправить прежние записи…"))->setVisible(false);
    file->addSeparator();
    item(file, "menuExit", QStringLiteral("Выход"));

    QMenu* param = bar->addMenu(QStringLiteral("&Параметры"));
    param->setObjectName(QStringLiteral("mnParam"));
    item(param, "menuConfig", QStringLiteral("Конфигурация..."));
    item(param, "menuControl", QStringLiteral("Параметры управления..."));
    // The force verification's window: not modal, one at a time, brought forward when open.
    connect(item(param, "menuVerification", QStringLiteral("Поверка силоизмерителя…")), &QAction::triggered, this,
            [this] {
                auto* window = findChild<TVerificationForm*>(QStringLiteral("VerificationForm"), Qt::FindDirectChildrenOnly);
                if (window == nullptr) {
                    StationAccess access;
                    window = new TVerificationForm(station(), this);
                }
                window->show();
                window->raise();
                window->activateWindow();
            });
    QMenu* zone = param->addMenu(QStringLiteral("Выбор зоны нагружения..."));
    item(zone, "mnZ1", QStringLiteral("Зона 1"), true);
    item(zone, "mnZ2", QStringLiteral("Зона 2 ( малая )"), true);
    QMenu* mode = param->addMenu(QStringLiteral("Режим работы..."));
    item(mode, "mnNormalMode", QStringLiteral("Нормальный"), true);
    item(mode, "mnModelMode", QStringLiteral("Учебный"), true);

    QMenu* help = bar->addMenu(QStringLiteral("&Справка"));
    help->setObjectName(QStringLiteral("mnHelp"));
    item(help, "menuHelp", QStringLiteral("Помощь"))->setShortcut(QKeySequence(Qt::Key_F1));
    item(help, "menuAbout", QStringLiteral("О программе..."));
}

void TMainForm::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("stBar"));
    bar->setSizeGripEnabled(false);
    // The panels keep their widths; a condensed face lets the longest link text fit.
    QFont small(QStringLiteral("DejaVu Sans Condensed"), 8);
    small.setStretch(QFont::SemiCondensed);
    bar->setFont(small);
    // The panels share the bar in these proportions and give way together on a narrow
    // window.
    const int widths[] = {120, 250, 220, 230, 200};
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignHCenter,
                                        Qt::AlignHCenter};
    for (std::size_t i = 0; i < statusPanels_.size(); ++i) {
        // The machine's name gives way before the scale beside it.
        auto* label = makeStatusPanel(QStringLiteral("stBarPanel%1").arg(i), i == 1 ? QStringLiteral(" / Шкала=") : QString(), bar);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(widths[i] / 2);
        label->setMaximumWidth(widths[i] * 2);
        label->setAlignment(alignments[i] | Qt::AlignVCenter);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(3, 0, 3, 0);
        bar->addWidget(label, widths[i]);
        statusPanels_[i] = label;
    }
    // The laboratory journal's delivery, while a laboratory server is named.
    laboratoryPanel_ = new QLabel(bar);
    laboratoryPanel_->setObjectName(QStringLiteral("stBarLaboratory"));
    laboratoryPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    laboratoryPanel_->setMinimumWidth(130);
    laboratoryPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    laboratoryPanel_->setContentsMargins(3, 0, 3, 0);
    bar->addWidget(laboratoryPanel_, 260);
    laboratoryPanel_->setVisible(false);
}

}  // namespace app

// The main window's indicators and its control column: the drive buttons, the stop
// levels and hand control. Every widget the station knows gets its control name as
// objectName; captions are the window's own texts.
#include "main_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "main_form_widgets.h"
#include "indicator_widgets.h"

namespace app {

using namespace layout;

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

}  // namespace app

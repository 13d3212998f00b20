/*
 * Builds the linearizer dialog: two zone groups side by side, each with an enable box, an inner
 * group with three fields (one per load point), and a step label under them, followed by the apply
 * and cancel buttons. The widgets' object names come from kZones and the button names, and
 * bindPanel is called once all of them exist.
 */
#include "lin_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace app {

namespace {

// Object names of one zone's widgets; `fields` follow the order of kPointLabels, one per grid row.
struct ZoneNames {
    const char* group;
    const char* title;
    const char* box;
    const char* inner;
    const char* fields[3];
    const char* step;
};

constexpr ZoneNames kZones[] = {
    {"GroupBox1", " Зона 1 ", "cbLinEn", "gbLin", {"edE1", "edE2", "edE3"}, "lbStep"},
    {"GroupBox2", " Зона 2 ( малая ) ", "cbLinEn2", "gbLin2", {"ed2E1", "ed2E2", "ed2E3"}, "lbStep2"},
};

const char* const kPointLabels[3] = {"Ошибка в точке 10%, Ньютонов", "Ошибка в точке 50%, Ньютонов",
                                     "Ошибка в точке 100%, Ньютонов"};

QPushButton* pictureButton(const char* name, QStyle::StandardPixmap picture, const QString& hint, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(parent->style()->standardIcon(picture));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(72, 40);
    b->setToolTip(hint);
    // Without auto-default a picture button never becomes the button that Enter in a field
    // presses.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TLinForm::TLinForm(station::Station& station, QWidget* parent)
    : DialogForm(model_, QStringLiteral("btLinCancel"), parent), model_(station) {
    setObjectName(QStringLiteral("LinForm"));
    setWindowTitle(QStringLiteral("Tarvik Voziz Линеаризатор"));

    auto* zones = new QHBoxLayout;
    zones->setSpacing(12);
    for (const ZoneNames& zone : kZones) {
        auto* group = new QGroupBox(QString::fromUtf8(zone.title), this);
        group->setObjectName(QString::fromLatin1(zone.group));
        auto* box = new QCheckBox(QStringLiteral("Разрешить линеаризатор"), group);
        box->setObjectName(QString::fromLatin1(zone.box));
        auto* inner = new QGroupBox(QStringLiteral(" Параметры линеаризатора "), group);
        inner->setObjectName(QString::fromLatin1(zone.inner));
        auto* grid = new QGridLayout(inner);
        grid->setVerticalSpacing(8);
        for (int i = 0; i < 3; ++i) {
            grid->addWidget(label(QString::fromUtf8(kPointLabels[i]), inner), i, 0);
            QLineEdit* field = edit(zone.fields[i], 6);
            field->setAlignment(Qt::AlignRight);
            grid->addWidget(field, i, 1);
        }
        // What one step of the channel is, under the fields it explains.
        QLabel* step = label(QString(), inner);
        step->setObjectName(QString::fromLatin1(zone.step));
        step->setWordWrap(true);
        grid->addWidget(step, 3, 0, 1, 2);
        auto* column = new QVBoxLayout(group);
        column->addWidget(box);
        column->addWidget(inner);
        zones->addWidget(group);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(pictureButton("btLinOK", QStyle::SP_DialogApplyButton, QStringLiteral("принять, сохранить"), this));
    // Named as the cancel button given to DialogForm in the initializer list.
    buttons->addWidget(pictureButton("btLinCancel", QStyle::SP_DialogCancelButton, QStringLiteral("отмена"), this));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);
    layout->addLayout(zones);
    layout->addLayout(buttons);
    // The dialog takes the layout's size and cannot be resized by the operator.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Called last, after every named widget of the form has been made.
    bindPanel();
}

}  // namespace app

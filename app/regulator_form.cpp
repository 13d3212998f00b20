/*
 * Builds the regulator parameters dialog: two zone columns of channel groups, each group with a
 * gain edit and, where the channel has its own sensor, an invert checkbox, then a column of action
 * buttons and a read-only log across the bottom. Every widget gets its object name before
 * bindPanel runs at the end of the constructor. The first show defers model_.open() until the
 * window is on screen, and later shows do not read again.
 */
#include "regulator_form.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

// The client size fixed by setFixedSize at the end of the constructor; the zones, buttons and log
// all have to fit inside 712 × 462.
constexpr int kClientWidth = 712;
constexpr int kClientHeight = 462;

// One channel group's caption and the object names given to its gain edit and its invert checkbox.
struct Channel {
    const char* title;
    const char* gain;
    const char* invert;  // nullptr: the return has no sensor of its own
};

// One column per zone, a group per channel.
constexpr Channel kColumns[2][3] = {
    {{" Канал измерения нагрузки ", "edKF0", "cbINVF0"},
     {" Канал измерения перемещения ", "edKL0", "cbINVL0"},
     {" Возврат в исходное положение ", "edKZ0", nullptr}},
    {{" Канал измерения нагрузки ", "edKF1", "cbINVF1"},
     {" Канал измерения перемещения ", "edKL1", "cbINVL1"},
     {" Возврат в исходное положение ", "edKZ1", nullptr}},
};

// autoDefault is off, so Enter typed in a coefficient edit does not press whichever button last
// had focus.
QPushButton* button(const char* name, const QString& text, QStyle::StandardPixmap icon, QWidget* parent) {
    auto* b = new QPushButton(parent->style()->standardIcon(icon), text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumHeight(34);
    return b;
}

}  // namespace

TFormRegulator::TFormRegulator(station::Station& station, QWidget* parent)
    : DialogForm(model_, QStringLiteral("SpeedButton3"), parent), model_(station) {
    setObjectName(QStringLiteral("FormRegulator"));
    setWindowTitle(QStringLiteral("Tarvik   Параметры управления"));

    auto* zones = new QHBoxLayout;
    zones->setSpacing(10);
    const char* const headings[2] = {"Зона 1", "Зона 2 ( малая )"};
    // z indexes both headings and kColumns, so the two arrays must keep the same zone order.
    for (int z = 0; z < 2; ++z) {
        auto* column = new QVBoxLayout;
        column->setSpacing(6);
        QLabel* heading = label(QString::fromUtf8(headings[z]), this);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        heading->setAlignment(Qt::AlignCenter);
        column->addWidget(heading);
        // Each zone gets its three groups in kColumns order; the return group, whose invert is
        // nullptr, gets only the gain row.
        for (const Channel& channel : kColumns[z]) {
            auto* group = new QGroupBox(QString::fromUtf8(channel.title), this);
            auto* grid = new QGridLayout(group);
            grid->addWidget(label(QStringLiteral("Коэфф. усил. обратной связи"), group), 0, 0);
            QLineEdit* gain = edit(channel.gain, 3);
            gain->setAlignment(Qt::AlignRight);
            grid->addWidget(gain, 0, 1, Qt::AlignRight);
            // With no checkbox in row 1, the grid of the return group has a single row.
            if (channel.invert != nullptr) {
                auto* invert = new QCheckBox(QStringLiteral("инвертировать сигнал датчика"), group);
                invert->setObjectName(QString::fromLatin1(channel.invert));
                grid->addWidget(invert, 1, 0, 1, 2);
            }
            column->addWidget(group);
        }
        column->addStretch(1);
        zones->addLayout(column, 1);
    }

    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* actions = new QVBoxLayout;
    actions->setSpacing(8);
    actions->addSpacing(22);  // level with the first group under the zone headings
    actions->addWidget(button("SpeedButton1", QStringLiteral("Принять из БРУ"), QStyle::SP_ArrowDown, this));
    actions->addWidget(button("SpeedButton2", QStringLiteral("Загрузить в БРУ"), QStyle::SP_ArrowUp, this));
    actions->addWidget(button("btDefault", QStringLiteral("По умолчанию"), QStyle::SP_BrowserReload, this));
    actions->addStretch(1);
    // Named "SpeedButton3", the same name the constructor hands to DialogForm.
    actions->addWidget(button("SpeedButton3", QStringLiteral("Выход"), QStyle::SP_DialogCloseButton, this));
    zones->addLayout(actions);

    // The transfer log under the coefficients, across the window.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addLayout(zones);
    // Stretch 1 gives the log all the height the zones do not take.
    layout->addWidget(memo, 1);
    setFixedSize(kClientWidth, kClientHeight);

    // Runs last, once every widget the constructor makes exists under its name.
    bindPanel();
}

void TFormRegulator::showEvent(QShowEvent* event) {
    DialogForm::showEvent(event);
    // opened_ keeps a dialog that is hidden and shown again from reading the block a second time.
    if (opened_) {
        return;
    }
    opened_ = true;
    // The read of opening runs once the window is on screen, inside its own event loop.
    QTimer::singleShot(0, this, [this] {
        model_.open();
        afterCommand();
    });
}

}  // namespace app

/*
 * Builds the verification window: a set-up column and a training-model group on the left, the run
 * group with its keys, table and class on the right, each control under an object name. A
 * PanelBinder made over the model applies its state to the window once at construction, after each
 * command and after each refresh. A 200 ms timer updates the model under the station lock and
 * closes the window once the model reports itself closed. While the window exists, an
 * application-wide filter hands key presses straight to a focused line edit of this window.
 * Closing removes the filter, stops the timer and, under the lock, closes the model if it is still
 * open.
 */
#include "verification_form.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "panel_binder.h"
#include "station_lock.h"

namespace app {

namespace {

// Auto-default is off, so a focused button never turns into the default button that Enter would
// press.
QPushButton* button(const char* name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit* field(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QComboBox* combo(const char* name, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Fixed-width font and no wrapping keep the columns of each line aligned, however wide the text.
QPlainTextEdit* memo(const char* name, QWidget* parent) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

}  // namespace

TVerificationForm::TVerificationForm(station::Station& station, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(station) {
    setObjectName(QStringLiteral("VerificationForm"));
    setWindowTitle(QStringLiteral("Поверка силоизмерителя"));
    // The window deletes itself once closed, so closeEvent is the last point at which it can tell
    // the model.
    setAttribute(Qt::WA_DeleteOnClose);

    // Set-up: zone, method, steps, series, the reference.
    auto* setup = new QGroupBox(QStringLiteral(" Поверка "), this);
    auto* form = new QFormLayout(setup);
    // Captions above their fields: the column stays narrow and every text reads whole.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setVerticalSpacing(4);
    form->addRow(QStringLiteral("Зона"), combo("cbVerZone", setup));
    form->addRow(QStringLiteral("Метод"), combo("cbVerMethod", setup));
    form->addRow(QStringLiteral("Ступени, % шкалы"), field("edVerSteps", setup));
    auto* decreasing = new QCheckBox(QStringLiteral("4-я серия с убывающей силой (обратимость)"), setup);
    decreasing->setObjectName(QStringLiteral("cbVerDecreasing"));
    form->addRow(decreasing);
    form->addRow(QStringLiteral("Эталонный динамометр"), field("edVerDynName", setup));
    form->addRow(QStringLiteral("Заводской номер"), field("edVerDynNumber", setup));
    QLineEdit* until = field("edVerCertificate", setup);
    until->setPlaceholderText(QStringLiteral("ДД.ММ.ГГГГ"));
    form->addRow(QStringLiteral("Свидетельство действительно до"), until);
    form->addRow(button("btVerStart", QStringLiteral("Начать"), setup));

    // Training mode: the model's sensor error.
    auto* model = new QGroupBox(QStringLiteral(" Учебная модель: датчик силы "), this);
    model->setObjectName(QStringLiteral("gbVerModel"));
    auto* modelForm = new QFormLayout(model);
    modelForm->addRow(QStringLiteral("Ошибка шкалы модели, %"), field("edVerModelScale", model));
    modelForm->addRow(QStringLiteral("Нелинейность модели, %"), field("edVerModelNonLin", model));
    modelForm->addRow(QString(), button("btVerModelApply", QStringLiteral("Задать"), model));

    auto* left = new QVBoxLayout;
    left->addWidget(setup);
    left->addWidget(model);
    left->addStretch(1);

    // The run: what to do now, the reading, the table, the class.
    auto* runBox = new QGroupBox(QStringLiteral(" Ход поверки "), this);
    auto* runLayout = new QVBoxLayout(runBox);
    auto* message = new QLabel(runBox);
    message->setObjectName(QStringLiteral("lbVerMessage"));
    message->setWordWrap(true);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    runLayout->addWidget(message);
    // The reading and its keys; the drive keys on a row of their own, АВАРИЯ at its end.
    auto* reading = new QHBoxLayout;
    reading->addWidget(new QLabel(QStringLiteral("Показание эталона, кН"), runBox));
    QLineEdit* readingField = field("edVerReading", runBox);
    readingField->setMinimumWidth(110);
    readingField->setMaximumWidth(160);
    reading->addWidget(readingField);
    reading->addWidget(button("btVerReading", QStringLiteral("Принять показание"), runBox));
    reading->addStretch(1);
    runLayout->addLayout(reading);
    auto* keys = new QHBoxLayout;
    keys->addWidget(button("btVerSimulate", QStringLiteral("Эталон из модели"), runBox));
    keys->addWidget(button("btVerRecord", QStringLiteral("Записать"), runBox));
    keys->addStretch(1);
    runLayout->addLayout(keys);
    auto* drive = new QHBoxLayout;
    drive->addWidget(button("btVerInterrupt", QStringLiteral("Прервать"), runBox));
    drive->addWidget(button("btVerResume", QStringLiteral("Продолжить"), runBox));
    drive->addStretch(1);
    // Стоп, в Исходное and АВАРИЯ as on the main window, which this window may cover.
    QPushButton* stop = button("btVerStop", QStringLiteral("Стоп"), runBox);
    QPushButton* back = button("btVerBack", QStringLiteral("в Исходное"), runBox);
    QPushButton* emergency = button("btVerEM", QStringLiteral("АВАРИЯ"), runBox);
    emergency->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #c00000; font-weight: bold; }"));
    drive->addWidget(stop);
    drive->addWidget(back);
    drive->addWidget(emergency);
    runLayout->addLayout(drive);
    runLayout->addWidget(memo("memoVerTable", runBox), 3);
    auto* cls = new QLabel(runBox);
    cls->setObjectName(QStringLiteral("lbVerClass"));
    cls->setWordWrap(true);
    QFont large = cls->font();
    large.setBold(true);
    // The class reads at 1.2 times the base size, e.g. 10 pt becomes 12 pt.
    large.setPointSizeF(large.pointSizeF() * 1.2);
    cls->setFont(large);
    runLayout->addWidget(cls);
    runLayout->addWidget(memo("memoVerCorrections", runBox), 2);
    auto* after = new QHBoxLayout;
    after->addWidget(button("btVerPropose", QStringLiteral("Предложить поправки"), runBox));
    after->addWidget(button("btVerStore", QStringLiteral("Записать в линеаризатор…"), runBox));
    after->addWidget(button("btVerProtocol", QStringLiteral("Протокол…"), runBox));
    after->addStretch(1);
    after->addWidget(button("btVerClose", QStringLiteral("Закрыть"), runBox));
    runLayout->addLayout(after);

    // The set-up column keeps to its fields; the run takes the rest.
    auto* leftColumn = new QWidget(this);
    leftColumn->setLayout(left);
    leftColumn->setMaximumWidth(360);
    left->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(leftColumn, 0);
    layout->addWidget(runBox, 1);
    // As large as it reads well, within the screen it opens on (1024 × 768 included).
    const QRect screen = parent != nullptr && parent->screen() != nullptr ? parent->screen()->availableGeometry()
                                                                           : QRect(0, 0, 1024, 768);
    // On 1024 × 768 this gives min(1000, 1000) × min(660, 708) = 1000 × 660; on 800 × 600 it gives
    // 776 × 540.
    resize(std::min(1000, screen.width() - 24), std::min(660, screen.height() - 60));

    // The binder is made after every control exists and applied at once, so the window is filled
    // before the first tick.
    binder_ = new PanelBinder(model_, this);
    // After an operator command the window refreshes at once instead of waiting up to 200 ms for
    // the timer.
    binder_->setAfterCommand([this] { refresh(); });
    binder_->apply();

    // Installed after the main window's filter, so it sees a key first.
    qApp->installEventFilter(this);

    refreshTimer_.setInterval(200);
    connect(&refreshTimer_, &QTimer::timeout, this, &TVerificationForm::refresh);
    refreshTimer_.start();
}

// The model is updated and its closed state read under the station lock; the binder is applied
// after the lock is let go, so the exchange never waits on widget work.
void TVerificationForm::refresh() {
    bool closed = false;
    {
        StationAccess station;
        model_.refresh();
        closed = model_.closed();
    }
    binder_->apply();
    // The timer stops first so no tick comes between this close and the deletion; closeEvent then
    // finds the model closed and leaves it so.
    if (closed) {
        refreshTimer_.stop();
        close();
    }
}

// Only a key press aimed at the focused line edit of this window is taken; every other event
// passes on untouched.
bool TVerificationForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (edit == nullptr || watched != edit || edit->window() != this) return false;
    // F12 is left to go through the application's other filters as usual.
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F12) return false;
    // Straight to the field, past the application's filters.
    static_cast<QObject*>(edit)->event(event);
    // Returning true ends the normal delivery, so the field receives the key once.
    return true;
}

void TVerificationForm::closeEvent(QCloseEvent* event) {
    // The filter goes first, so no key reaches a window that is about to be deleted.
    qApp->removeEventFilter(this);
    refreshTimer_.stop();
    {
        StationAccess station;
        // The model is closed only if it is not closed already, as it is when refresh closed the
        // window.
        if (!model_.closed()) model_.btVerCloseClick();
    }
    event->accept();
}

}  // namespace app

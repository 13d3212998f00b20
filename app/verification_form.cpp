#include "verification_form.h"

#include <QCheckBox>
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
#include <QVBoxLayout>

#include "panel_binder.h"
#include "station_lock.h"

namespace app {

namespace {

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
    setAttribute(Qt::WA_DeleteOnClose);

    // Set-up: zone, method, steps, series, the reference.
    auto* setup = new QGroupBox(QStringLiteral(" Поверка "), this);
    auto* form = new QFormLayout(setup);
    form->addRow(QStringLiteral("Зона"), combo("cbVerZone", setup));
    form->addRow(QStringLiteral("Метод"), combo("cbVerMethod", setup));
    form->addRow(QStringLiteral("Ступени, % шкалы"), field("edVerSteps", setup));
    auto* decreasing = new QCheckBox(QStringLiteral("4-я серия с убывающей силой (обратимость)"), setup);
    decreasing->setObjectName(QStringLiteral("cbVerDecreasing"));
    form->addRow(QString(), decreasing);
    form->addRow(QStringLiteral("Эталонный динамометр"), field("edVerDynName", setup));
    form->addRow(QStringLiteral("Заводской номер"), field("edVerDynNumber", setup));
    QLineEdit* until = field("edVerCertificate", setup);
    until->setPlaceholderText(QStringLiteral("ДД.ММ.ГГГГ"));
    form->addRow(QStringLiteral("Свидетельство действительно до"), until);
    form->addRow(QString(), button("btVerStart", QStringLiteral("Начать"), setup));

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
    auto* reading = new QHBoxLayout;
    reading->addWidget(new QLabel(QStringLiteral("Показание эталона, кН"), runBox));
    QLineEdit* readingField = field("edVerReading", runBox);
    readingField->setMaximumWidth(140);
    reading->addWidget(readingField);
    reading->addWidget(button("btVerReading", QStringLiteral("Принять показание"), runBox));
    reading->addWidget(button("btVerSimulate", QStringLiteral("Эталон из модели"), runBox));
    reading->addWidget(button("btVerRecord", QStringLiteral("Записать"), runBox));
    reading->addStretch(1);
    runLayout->addLayout(reading);
    auto* drive = new QHBoxLayout;
    drive->addWidget(button("btVerInterrupt", QStringLiteral("Прервать"), runBox));
    drive->addWidget(button("btVerResume", QStringLiteral("Продолжить"), runBox));
    drive->addStretch(1);
    QPushButton* back = button("btVerBack", QStringLiteral("в Исходное"), runBox);
    QPushButton* emergency = button("btVerEM", QStringLiteral("АВАРИЯ"), runBox);
    emergency->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #c00000; font-weight: bold; }"));
    drive->addWidget(back);
    drive->addWidget(emergency);
    runLayout->addLayout(drive);
    runLayout->addWidget(memo("memoVerTable", runBox), 3);
    auto* cls = new QLabel(runBox);
    cls->setObjectName(QStringLiteral("lbVerClass"));
    cls->setWordWrap(true);
    QFont large = cls->font();
    large.setBold(true);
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

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(left, 0);
    layout->addWidget(runBox, 1);
    resize(980, 640);

    binder_ = new PanelBinder(model_, this);
    binder_->setAfterCommand([this] { refresh(); });
    binder_->apply();

    refreshTimer_.setInterval(200);
    connect(&refreshTimer_, &QTimer::timeout, this, &TVerificationForm::refresh);
    refreshTimer_.start();
}

void TVerificationForm::refresh() {
    bool closed = false;
    {
        StationAccess station;
        model_.refresh();
        closed = model_.closed();
    }
    binder_->apply();
    if (closed) {
        refreshTimer_.stop();
        close();
    }
}

void TVerificationForm::closeEvent(QCloseEvent* event) {
    refreshTimer_.stop();
    {
        StationAccess station;
        if (!model_.closed()) model_.btVerCloseClick();
    }
    event->accept();
}

}  // namespace app

/*
 * Builds the configuration dialog's widgets over its ConfigurationDialog model. The widgets are a
 * user group, a machine group with name, serial number and a grid of load and displacement scales
 * for two zones, a link group with port and baud-rate lists, and a row of linearizer, save and
 * exit buttons. The model is built from the station and the serial devices found on this system.
 * Every input carries an object name, and bindPanel is called only once all of them exist. The
 * layout then fixes the dialog's size to its contents.
 */
#include "config_form.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <span>
#include <string>
#include <vector>
#ifdef Q_OS_WIN
#include "win_serial_port.h"
#else
#include "link/port_selection.h"
#endif

namespace app {

namespace {

// autoDefault is off so that a button which merely has focus does not take Enter; only the button
// made default explicitly reacts to it.
QPushButton* button(const char* name, const QString& text, const QString& hint, QStyle::StandardPixmap icon,
                    QWidget* parent) {
    auto* b = new QPushButton(parent->style()->standardIcon(icon), text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    b->setMinimumWidth(120);
    return b;
}

// Each string_view is converted with its explicit length because it need not be null-terminated.
// An empty span leaves the box empty.
QComboBox* combo(const char* name, std::span<const std::string_view> items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (const std::string_view item : items) {
        box->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
    }
    box->setMinimumWidth(110);
    return box;
}

// The serial devices the system has besides COM1…COM3.
std::vector<std::string> systemPorts() {
#ifdef Q_OS_WIN
    // Windows lists its ports through its own helper, and other systems use the station's.
    return windowsSerialPorts();
#else
    return station::systemSerialPorts();
#endif
}

}  // namespace

TConfigForm::TConfigForm(station::Station& station, QWidget* parent)
    : DialogForm(model_, QStringLiteral("btConfigExit"), parent), model_(station, systemPorts()) {
    setObjectName(QStringLiteral("ConfigForm"));
    setWindowTitle(QStringLiteral("Tarvik  Конфигурация"));

    auto* user = new QGroupBox(QStringLiteral("Данные о пользователе"), this);
    auto* userRow = new QGridLayout(user);
    userRow->addWidget(label(QStringLiteral("Пользователь "), user), 0, 0);
    QLineEdit* userName = edit("edUserName", 40);
    userRow->addWidget(userName, 0, 1);
    // Column 2 takes the spare width, so the name field keeps its own size at the left.
    userRow->setColumnStretch(2, 1);

    auto* machine = new QGroupBox(QStringLiteral("Данные о машине"), this);
    auto* machineGrid = new QGridLayout(machine);
    machineGrid->addWidget(label(QStringLiteral("Машина испытательная:"), machine), 0, 0);
    // The name and serial-number fields span columns 1 to 3, across both zone columns.
    machineGrid->addWidget(edit("edMachineName", 32), 0, 1, 1, 3);
    machineGrid->addWidget(label(QStringLiteral("Заводской номер:"), machine), 1, 0);
    machineGrid->addWidget(edit("edSerNum", 16), 1, 1, 1, 3);

    // The scales: a row per channel, a column per zone.
    auto* zone1 = label(QStringLiteral("Зона 1"), machine);
    auto* zone2 = label(QStringLiteral("Зона 2 ( малая )"), machine);
    for (QLabel* heading : {zone1, zone2}) {
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        heading->setAlignment(Qt::AlignCenter);
    }
    machineGrid->addWidget(zone1, 2, 1);
    machineGrid->addWidget(zone2, 2, 2);
    machineGrid->addWidget(label(QStringLiteral("Шкала канала измерения нагрузки, кН"), machine), 3, 0);
    // Each scale field sits centred under its zone heading: column 1 for zone 1 and column 2 for
    // zone 2.
    machineGrid->addWidget(edit("edFscale", 6), 3, 1, Qt::AlignHCenter);
    machineGrid->addWidget(edit("edFscale2", 6), 3, 2, Qt::AlignHCenter);
    machineGrid->addWidget(label(QStringLiteral("Шкала канала измерения перемещения, мм"), machine), 4, 0);
    machineGrid->addWidget(edit("edLscale", 6), 4, 1, Qt::AlignHCenter);
    machineGrid->addWidget(edit("edLscale2", 6), 4, 2, Qt::AlignHCenter);
    machineGrid->setColumnStretch(3, 1);

    auto* link = new QGroupBox(QStringLiteral("Связь с контроллером"), this);
    auto* linkGrid = new QGridLayout(link);
    linkGrid->addWidget(label(QStringLiteral("Порт связи "), link), 0, 0);
    // The list is the model's: COM1…COM3 and the system's devices. A long device path
    // (/dev/serial/by-id/…) widens the open list, not the dialog.
    QComboBox* port = combo("cbLinkPort", {}, link);
    // The closed box is sized for 16 characters, while its open list is at least 40 widths of the
    // letter M. Long entries are elided in the middle so that both ends stay readable.
    port->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    port->setMinimumContentsLength(16);
    port->view()->setMinimumWidth(port->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 40);
    port->view()->setTextElideMode(Qt::ElideMiddle);
    linkGrid->addWidget(port, 0, 1);
    linkGrid->addWidget(label(QStringLiteral("Скорость обмена "), link), 0, 2);
    linkGrid->addWidget(combo("ComboBox2", station::kBaudRates, link), 0, 3);
    linkGrid->setColumnStretch(4, 1);
    linkGrid->setHorizontalSpacing(12);

    QPushButton* lin = button("btLin", QStringLiteral("Линеаризатор"), QStringLiteral("линеаризатор канала нагрузки..."),
                              QStyle::SP_FileDialogDetailedView, this);
    QPushButton* save = button("btConfigSave", QStringLiteral("Принять"), QStringLiteral("принять..."),
                               QStyle::SP_DialogApplyButton, this);
    QPushButton* exit = button("btConfigExit", QStringLiteral("Выход"), QStringLiteral("отмена, выйти..."),
                               QStyle::SP_DialogCancelButton, this);
    save->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lin);
    // The stretch keeps the linearizer button at the left and pushes save and exit to the right.
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(exit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    layout->addWidget(user);
    layout->addWidget(machine);
    layout->addWidget(link);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    // SetFixedSize makes the dialog take the layout's size hint and keep that size; the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Runs last, once every named widget has been created and placed.
    bindPanel();
    userName->setFocus();
}

}  // namespace app

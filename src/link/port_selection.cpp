#include "link/port_selection.h"

namespace station {

namespace {

bool isLinkPortName(const std::string& name) { return name == "COM1" || name == "COM2" || name == "COM3"; }

}  // namespace

void selectSerialPort(Station& station, const std::string& portName) {
    Platform& platform = station.platform;
    platform.setSerialExchangeEnabled(false);
    platform.processPendingEvents();
    platform.wait(200);
    platform.processPendingEvents();
    if (!isLinkPortName(portName)) {
        return;
    }
    const Platform::SerialPortOpening opening = platform.openSerialPort(portName);
    if (opening.opened) {
        station.panel.statusPanels[0] = "Порт " + portName + " - ОК";
        platform.setSerialExchangeEnabled(true);
    } else {
        platform.errorBeep();
        station.panel.statusPanels[0] = "Порт " + portName + " - ошибка";
        platform.warningBox(opening.statusText);
    }
}

}  // namespace station

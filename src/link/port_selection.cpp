#include "link/port_selection.h"

namespace station {

namespace {

bool isLinkPortName(const std::string& name) { return name == "COM1" || name == "COM2" || name == "COM3"; }

std::string portStateText(const std::string& portName, const char* state) { return "Порт " + portName + " - " + state; }

// The exchange is left stopped: outside training mode nothing answers any more, so the link
// counts as lost at once (the status bar shows no link and the display tick returns the
// drive) instead of showing the last good state for ever.
void exchangeLeftStopped(Station& station) {
    ExchangeState& link = station.state.link;
    if (link.trainingMode) {
        return;
    }
    link.linkLost = link.linkLost || link.linkWatchdog > 0;
    link.linkWatchdog = 0;
}

}  // namespace

std::string serialDeviceName(const Settings& settings, const std::string& portName) {
    if (!isLinkPortName(portName)) {
        return portName;
    }
    const std::size_t index = static_cast<std::size_t>(portName[3] - '1');
    if (!settings.comDevices[index].empty()) {
        return settings.comDevices[index];
    }
#ifdef _WIN32
    return portName;
#else
    return "/dev/ttyS" + std::to_string(index);
#endif
}

void selectSerialPort(Station& station, const std::string& portName) {
    Platform& platform = station.platform;
    ExchangeState& link = station.state.link;
    platform.setSerialExchangeEnabled(false);
    platform.processPendingEvents();
    platform.wait(200);
    platform.processPendingEvents();
    if (!isLinkPortName(portName)) {
        link.portName.clear();
        link.portAwaited = false;
        exchangeLeftStopped(station);
        return;
    }
    link.portName = portName;
    const Platform::SerialPortOpening opening =
        platform.openSerialPort(portName, serialDeviceName(station.settings, portName));
    link.portAwaited = !opening.opened;
    if (opening.opened) {
        station.panel.statusPanels[0] = portStateText(portName, "ОК");
        // In training mode the model answers and the serial exchange stays off, so no
        // training command reaches a press on the line; leaving training mode starts it.
        if (!station.state.link.trainingMode) {
            platform.setSerialExchangeEnabled(true);
        }
    } else {
        exchangeLeftStopped(station);
        platform.errorBeep();
        station.panel.statusPanels[0] = portStateText(portName, "ошибка");
        platform.warningBox(opening.statusText);
    }
}

void serialPortLost(Station& station) {
    ExchangeState& link = station.state.link;
    if (link.portName.empty()) {
        return;
    }
    link.portAwaited = true;
    station.panel.statusPanels[0] = portStateText(link.portName, "нет устройства");
}

void retryAwaitedSerialPort(Station& station) {
    ExchangeState& link = station.state.link;
    if (!link.portAwaited || link.portName.empty()) {
        return;
    }
    const Platform::SerialPortOpening opening =
        station.platform.openSerialPort(link.portName, serialDeviceName(station.settings, link.portName));
    if (!opening.opened) {
        return;  // a box every second would bury the operator: panel 0 already tells
    }
    link.portAwaited = false;
    station.panel.statusPanels[0] = portStateText(link.portName, "ОК");
    if (!link.trainingMode) {
        link.pendingDriveCommand = true;
        station.platform.setSerialExchangeEnabled(true);
    }
}

}  // namespace station

#include "link/port_selection.h"

namespace station {

namespace {

bool isLinkPortName(const std::string& name) { return name == "COM1" || name == "COM2" || name == "COM3"; }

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
    platform.setSerialExchangeEnabled(false);
    platform.processPendingEvents();
    platform.wait(200);
    platform.processPendingEvents();
    if (!isLinkPortName(portName)) {
        exchangeLeftStopped(station);
        return;
    }
    const Platform::SerialPortOpening opening =
        platform.openSerialPort(portName, serialDeviceName(station.settings, portName));
    if (opening.opened) {
        station.panel.statusPanels[0] = "Порт " + portName + " - ОК";
        // In training mode the model answers and the serial exchange stays off, so no
        // training command reaches a press on the line; leaving training mode starts it.
        if (!station.state.link.trainingMode) {
            platform.setSerialExchangeEnabled(true);
        }
    } else {
        exchangeLeftStopped(station);
        platform.errorBeep();
        station.panel.statusPanels[0] = "Порт " + portName + " - ошибка";
        platform.warningBox(opening.statusText);
    }
}

}  // namespace station

#include "link/port_selection.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace station {

namespace {

bool isNumberedComName(const std::string& name) { return name == "COM1" || name == "COM2" || name == "COM3"; }

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

#ifndef _WIN32
// A ttyS line the kernel knows no UART for (type 0) is a placeholder, not a port.
bool hasUart(const std::filesystem::path& ttyClass, const std::string& name) {
    std::ifstream type(ttyClass / name / "type");
    int value = -1;
    if (!(type >> value)) return true;  // no word from the kernel: offered all the same
    return value != 0;
}
#endif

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

bool isLinkPortName(const std::string& name) {
    if (isNumberedComName(name)) return true;
#ifdef _WIN32
    return name.size() > 3 && startsWith(name, "COM") &&
           std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; }) && name[3] != '0';
#else
    return name.size() > 5 && startsWith(name, "/dev/");
#endif
}

std::vector<std::string> systemSerialPorts([[maybe_unused]] const std::filesystem::path& devices,
                                           [[maybe_unused]] const std::filesystem::path& ttyClass) {
    std::vector<std::string> ports;
#ifndef _WIN32
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator it(devices, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const bool uart = startsWith(name, "ttyS");
        if ((uart || startsWith(name, "ttyUSB") || startsWith(name, "ttyACM")) && name.size() > 4 &&
            (!uart || hasUart(ttyClass, name))) {
            ports.push_back((devices / name).string());
        }
    }
    std::vector<std::string> byId;
    error.clear();
    for (fs::directory_iterator it(devices / "serial" / "by-id", error), end; !error && it != end;
         it.increment(error)) {
        byId.push_back(it->path().string());
    }
    // /dev/ttyS10 after /dev/ttyS9: shorter names first within a kind. The kind is read from
    // the device's own name, not from the folder's path, which may hold digits of its own.
    std::sort(ports.begin(), ports.end(), [](const std::string& a, const std::string& b) {
        const auto kind = [](const std::string& path) {
            const std::string name = path.substr(path.find_last_of('/') + 1);
            return name.substr(0, name.find_first_of("0123456789"));
        };
        if (kind(a) != kind(b)) return kind(a) < kind(b);
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    std::sort(byId.begin(), byId.end());
    ports.insert(ports.end(), byId.begin(), byId.end());
#endif
    return ports;
}

PortOpenFailure classifyPortOpenFailure(bool deviceExists, bool accessPermitted, bool refusedForAccess) {
    if (!deviceExists) return PortOpenFailure::NotFound;
    if (!accessPermitted) return PortOpenFailure::NoPermission;
    // The device is there and the user may use it, yet the open was refused: another
    // program holds the line.
    if (refusedForAccess) return PortOpenFailure::Busy;
    return PortOpenFailure::Other;
}

std::string portOpenFailureText(const std::string& portName, const std::string& device, PortOpenFailure reason,
                                const std::string& systemText) {
    std::string text = "  Внимание: ошибка при попытке открыть порт связи " + portName + "   \nУстройство " + device;
    switch (reason) {
        case PortOpenFailure::NotFound:
            return text + ": не найдено (нет такого порта в системе).";
        case PortOpenFailure::Busy:
            return text + ": занято другой программой.";
        case PortOpenFailure::NoPermission:
            return text + ": нет прав на его использование.";
        case PortOpenFailure::Other:
            break;
    }
    return text + ": не открывается" + (systemText.empty() ? std::string(".") : " (" + systemText + ").");
}

std::string serialDeviceName(const Settings& settings, const std::string& portName) {
    if (!isNumberedComName(portName)) {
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

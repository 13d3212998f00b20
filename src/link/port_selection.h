#pragma once
// Choosing the serial port of the link: the exchange stops, the named port is opened and,
// when it opens, the exchange starts again. Status-bar panel 0 tells the result. A selected
// port that is not open (it failed to open, or its device went away) is tried again once a
// second until it opens.
#include <filesystem>
#include <string>
#include <vector>

#include "core/station.h"

namespace station {

// "COM1", "COM2", "COM3" and the system's own serial devices (isLinkPortName) are opened;
// any other name leaves the exchange stopped and
// the status bar unchanged, and no port is tried again. A port that does not open sounds the
// error beep, shows "Порт COMn - ошибка" in panel 0 and the port's status text in a warning;
// after that it is tried again silently. An exchange left stopped shows no link (outside
// training mode). In training mode a port that opens is not switched on: leaving training
// mode does that.
void selectSerialPort(Station& station, const std::string& portName);

// The port object has closed the open port because its device went away (a USB adapter
// unplugged). Panel 0 shows "Порт COMn - нет устройства", with no message box. A running
// exchange goes on against the closed port, so the link watchdog runs out as it does with a
// silent controller (no link shown, the return performed). The port is tried again by
// retryAwaitedSerialPort.
void serialPortLost(Station& station);

// One of the display tick's once-a-second duties: a selected port that is not open is opened
// again, silently when it still fails. When it opens, panel 0 shows "Порт COMn - ОК" and,
// outside training mode, the drive state is marked for sending (commands composed while the
// port was closed never left) and the exchange is switched on.
void retryAwaitedSerialPort(Station& station);

// The system's device for a port name: the settings file's [CONFIG] COMn_DEVICE when it is
// given, otherwise /dev/ttyS0 … /dev/ttyS2 for COM1 … COM3 (the name itself on Windows).
std::string serialDeviceName(const Settings& settings, const std::string& portName);

// A port name the link opens: "COM1", "COM2", "COM3" everywhere; besides them a device path
// under /dev/ (Linux), or COM4, COM5 … (Windows), which names the system's device itself.
bool isLinkPortName(const std::string& name);

// The serial devices the system has, for the configuration's port list: on Linux the
// existing /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM* and /dev/serial/by-id/* (a ttyS line whose
// kernel reports no UART behind it, type 0 in /sys/class/tty, is left out), sorted by name.
// The folders are parameters so that a test can stand in for them. Empty on Windows, where
// the window asks the toolkit.
std::vector<std::string> systemSerialPorts(const std::filesystem::path& devices = "/dev",
                                           const std::filesystem::path& ttyClass = "/sys/class/tty");

// Why the system refused to open a port's device.
enum class PortOpenFailure {
    NotFound,      // no such device
    Busy,          // another program holds it
    NoPermission,  // the user may not use it
    Other,         // anything else; the system's own words tell
};

// What the system told about the failed open: whether the device exists, whether the user
// may read and write it, whether the open was refused for access (the toolkit says so for a
// port another program holds as for a forbidden one).
PortOpenFailure classifyPortOpenFailure(bool deviceExists, bool accessPermitted, bool refusedForAccess);

// The status text of a failed open: the usual "  Внимание: ошибка при попытке открыть порт
// связи COMn   ", then on a line of its own the device and the reason; `systemText` (the
// system's own words) follows an Other reason.
std::string portOpenFailureText(const std::string& portName, const std::string& device, PortOpenFailure reason,
                                const std::string& systemText = {});

}  // namespace station

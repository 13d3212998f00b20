#pragma once
// Choosing the serial port of the link: the exchange stops, the named port is opened and,
// when it opens, the exchange starts again. Status-bar panel 0 tells the result. A selected
// port that is not open (it failed to open, or its device went away) is tried again once a
// second until it opens.
#include <string>

#include "core/station.h"

namespace station {

// Only "COM1", "COM2" and "COM3" are opened; any other name leaves the exchange stopped and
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

}  // namespace station

#pragma once
// Choosing the serial port of the link: the exchange stops, the named port is opened and,
// when it opens, the exchange starts again. Status-bar panel 0 tells the result.
#include <string>

#include "core/station.h"

namespace station {

// Only "COM1", "COM2" and "COM3" are opened; any other name leaves the exchange stopped and
// the status bar unchanged. A port that does not open sounds the error beep, shows
// "Порт COMn - ошибка" in panel 0 and the port's status text in a warning. An exchange left
// stopped shows no link (outside training mode). In training mode a port that opens is not
// switched on: leaving training mode does that.
void selectSerialPort(Station& station, const std::string& portName);

// The system's device for a port name: the settings file's [CONFIG] COMn_DEVICE when it is
// given, otherwise /dev/ttyS0 … /dev/ttyS2 for COM1 … COM3 (the name itself on Windows).
std::string serialDeviceName(const Settings& settings, const std::string& portName);

}  // namespace station

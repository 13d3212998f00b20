#pragma once
// What the station asks of the platform it runs on, by role: the clock, the timers and
// waits, the serial line, the journals and the operator's boxes, dialogs and printing.
// The application implements each role in a file of its own; tests implement them with a
// simulated clock and fakes that record what was asked.
#include <filesystem>

#include "core/clock.h"
#include "core/journal_port.h"
#include "core/operator_port.h"
#include "core/serial_link_port.h"
#include "core/timer_port.h"

namespace station {

class Platform : public Clock, public TimerPort, public SerialLinkPort, public JournalPort, public OperatorPort {
public:
    // The folder of the program file: the settings file, the journals and Res/ live there.
    virtual std::filesystem::path programFolder() const = 0;
};

}  // namespace station

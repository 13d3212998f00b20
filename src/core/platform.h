#pragma once
// What the station asks of the platform it runs on. The application implements these
// with the toolkit and the serial port; tests implement them with a simulated clock and
// fakes that record what was asked.
#include <string>

#include "core/clock.h"

namespace station {

class Platform : public Clock {
public:
    // The enable handshake of the serial exchange: start or stop the receive and
    // transmit loop of the port worker.
    virtual void setSerialExchangeEnabled(bool enabled) = 0;
    // A wait on the main thread that keeps the user interface and the workers'
    // handovers running.
    virtual void wait(int milliseconds) = 0;
    // Lets pending user-interface work run (repaints, queued events).
    virtual void processPendingEvents() = 0;

    // The system's error and question sounds.
    virtual void errorBeep() = 0;
    virtual void questionBeep() = 0;
    // A modal warning with one OK button; returns when it is closed.
    virtual void warningBox(const std::string& text) = 0;
    // A modal confirmation with OK and Cancel; true when OK closed it.
    virtual bool confirmBox(const std::string& text) = 0;
};

}  // namespace station

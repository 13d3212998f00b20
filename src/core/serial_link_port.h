#pragma once
// The serial line to the controller, as the station asks for it: the port opened by its
// name, and the exchange loop of its worker started and stopped.
#include <string>

namespace station {

class SerialLinkPort {
public:
    virtual ~SerialLinkPort() = default;

    // The enable handshake of the serial exchange: start or stop the receive and
    // transmit loop of the port worker.
    virtual void setSerialExchangeEnabled(bool enabled) = 0;

    // The serial port object: created at start-up with its exchange disabled; destroyed at
    // close (it waits for its worker, restores the line settings it found and closes the port).
    virtual void createSerialPort() = 0;
    virtual void destroySerialPort() = 0;
    struct SerialPortOpening {
        bool opened = false;
        std::string statusText;  // the port object's status text after the attempt
    };
    // Opens and configures the port known as `name` (COM1, COM2 or COM3), which is the
    // system's device `device`.
    virtual SerialPortOpening openSerialPort(const std::string& name, const std::string& device) = 0;
};

}  // namespace station

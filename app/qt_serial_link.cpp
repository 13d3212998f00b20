// The platform's serial line: the port object, its opening and its exchange loop.
#include "qt_platform.h"


#include "station_lock.h"

namespace app {

void QtPlatform::setSerialExchangeEnabled(bool enabled) {
    serialExchangeEnabled_ = enabled;
    if (const auto port = currentSerialPort()) {
        port->enableHandshake(enabled);
    }
}

void QtPlatform::createSerialPort() {
    auto port = std::make_shared<TKVCOM>(serialReply_, serialRequest_, serialLoss_);
    std::lock_guard lock(serialPortMutex_);
    serialPort_ = std::move(port);
}

void QtPlatform::destroySerialPort() {
    StationReleased released;
    serialExchangeEnabled_ = false;
    std::shared_ptr<TKVCOM> port;
    {
        std::lock_guard lock(serialPortMutex_);
        port.swap(serialPort_);
    }
    // Waits for the worker, restores the line settings, closes the port; a display tick that
    // is opening the port just now holds it until it has done so.
    port.reset();
}

station::Platform::SerialPortOpening QtPlatform::openSerialPort(const std::string& name, const std::string& device) {
    const auto port = currentSerialPort();
    if (!port) {
        return {false, "  Внимание: ошибка при попытке открыть порт связи " + name + "   "};
    }
    const bool opened = port->open(QString::fromStdString(device), QString::fromStdString(name));
    return {opened, port->statusText().toStdString()};
}

}  // namespace app

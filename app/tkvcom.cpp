#include "tkvcom.h"

#include <QFileInfo>
#ifdef Q_OS_WIN
#include "win_serial_port.h"
#else
#include <QSerialPort>
#endif

#include <chrono>
#include <cstdio>

#ifndef Q_OS_WIN
#include <poll.h>
#endif

#include "link/port_selection.h"
#include "link/reply_assembler.h"
#include "realtime_priority.h"
#include "station_lock.h"

namespace app {

namespace {

// Qt's serial port on Linux; on Windows the program's own, with the same interface.
#ifdef Q_OS_WIN
using SerialPort = WinSerialPort;
#else
using SerialPort = QSerialPort;
#endif

constexpr int kExchangePassMs = 50;
constexpr int kIdlePassMs = 20;
// The enable handshake's wait for the worker to follow.
constexpr int kHandshakeMs = 100;
// The longest wait for the worker to take a command (opening a port) and for it to end.
constexpr int kCommandDeadlineMs = 3000;
constexpr int kLongestJoinMs = 3000;

// Configures an open port for the controller link; false when the line refuses a setting.
// DTR and RTS are switched off where the line has them; a virtual line (a pseudo-terminal,
// some USB adapters) has no modem lines, which is no reason to refuse it.
bool configureLine(SerialPort& port) {
    const bool ok = port.setBaudRate(SerialPort::Baud57600) && port.setDataBits(SerialPort::Data8) &&
                    port.setStopBits(SerialPort::OneStop) && port.setParity(SerialPort::NoParity) &&
                    port.setFlowControl(SerialPort::NoFlowControl);
    if (ok) {
        port.setDataTerminalReady(false);
        port.setRequestToSend(false);
        port.clearError();
    }
    return ok;
}

// True when the open port's line has been hung up. The kernel hangs up a USB adapter's line
// when it is unplugged, and a pseudo-terminal's when its other end closes; reads then only
// see the end of the data, so the hang-up (or a write that fails) is what tells.
#ifdef Q_OS_WIN
bool lineHungUp(SerialPort& port) { return port.lineGone(); }
#else
bool lineHungUp(const SerialPort& port) {
    pollfd line{static_cast<int>(port.handle()), 0, 0};
    return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
#endif

// The status text of a failed open, with the device and the reason the system gave.
QString openFailureText(const SerialPort& port, const QString& portName, const QString& device) {
    const SerialPort::SerialPortError error = port.error();
    const QFileInfo file(device);
#ifdef Q_OS_WIN
    // A COM port has no file permissions: a refused open means another program holds it.
    const bool exists = error != SerialPort::DeviceNotFoundError;
    const bool permitted = true;
#else
    const bool exists = error != SerialPort::DeviceNotFoundError && file.exists();
    const bool permitted = file.isReadable() && file.isWritable();
#endif
    const station::PortOpenFailure reason =
        station::classifyPortOpenFailure(exists, permitted, error == SerialPort::PermissionError);
    return QString::fromStdString(station::portOpenFailureText(portName.toStdString(), device.toStdString(), reason,
                                                               port.errorString().toStdString()));
}

}  // namespace

TKVCOM::TKVCOM(ReplyHandler onReply, RequestSource takeRequest, LossHandler onLoss)
    : worker_(new TCOMport(ExchangeHandlers{std::move(onReply), std::move(takeRequest), std::move(onLoss)})) {
    worker_->start();
}

TKVCOM::~TKVCOM() {
    worker_->exchangeRequested = false;
    worker_->enabled = false;
    worker_->stopping = true;
    // The worker may be waiting for the station lock: let it go while the pass ends.
    StationReleased released;
    if (worker_->wait(kLongestJoinMs)) {
        delete worker_;
    } else {
        std::fprintf(stderr, "TarvikVoziz: the serial port's worker did not stop within %d ms; left to the end\n",
                     kLongestJoinMs);
    }
}

QString TKVCOM::statusText() const {
    std::lock_guard lock(mutex_);
    return status_;
}

TCOMport::PortCommand TCOMport::runCommand(PortCommand command, int deadlineMs) {
    StationReleased released;  // the worker's pass may need the station meanwhile
    // One command at a time (the window's port choice and the display tick's retry).
    std::lock_guard oneAtATime(oneCommand_);
    std::unique_lock lock(mutex_);
    command_ = std::move(command);
    commandTaken_ = false;
    const bool done =
        commandDone_.wait_for(lock, std::chrono::milliseconds(deadlineMs), [this] { return command_.done; });
    PortCommand result = command_;
    if (!done && !commandTaken_) {
        result.status = QStringLiteral("  Внимание: порт связи ") + result.portName +
                        QStringLiteral(" не ответил вовремя   ");
    }
    if (!done) result.ok = false;
    command_ = PortCommand{};
    return result;
}

bool TKVCOM::open(const QString& device, const QString& portName) {
    TCOMport::PortCommand command;
    command.command = TCOMport::Command::Open;
    command.device = device;
    command.portName = portName;
    const TCOMport::PortCommand result = worker_->runCommand(std::move(command), kCommandDeadlineMs);
    std::lock_guard lock(mutex_);
    status_ = result.status.isEmpty() ? status_ : result.status;
    return result.ok;
}

bool TKVCOM::enableHandshake(bool value) {
    worker_->exchangeRequested = value;
    worker_->enabled = value;
    StationReleased released;
    QThread::msleep(kHandshakeMs);
    return worker_->enabled == value;
}

void TCOMport::run() {
    // Set when a read or write failed because the device is no longer there. Taken from the
    // signal as it happens: a later timeout of the same pass overwrites the port's error.
    // (Declared before the port, which may still report while it is destroyed.)
    bool deviceLost = false;
    SerialPort port;
    station::ReplyAssembler assembler;
    QObject::connect(&port, &SerialPort::errorOccurred, [&deviceLost](SerialPort::SerialPortError error) {
        if (error == SerialPort::ResourceError) {
            deviceLost = true;
        }
    });

    auto serviceCommand = [&] {
        std::unique_lock lock(mutex_);
        if (command_.command != Command::Open || command_.done) {
            return;
        }
        commandTaken_ = true;
        const PortCommand c = command_;
        lock.unlock();
        portOpen = false;
        if (port.isOpen()) {
            port.close();
        }
        port.setPortName(c.device);
        deviceLost = false;
        bool ok = false;
        QString status;
        if (!port.open(QIODevice::ReadWrite)) {
            status = openFailureText(port, c.portName, c.device);
        } else if (!configureLine(port)) {
            status = QStringLiteral(" Внимание: ошибка при конфигурировании COM-порта ! ");
        } else {
            port.clear();
            ok = true;
            portOpen = true;
        }
        lock.lock();
        // A caller that gave up meanwhile has withdrawn the command; the port stays as opened.
        if (commandTaken_ && command_.command == Command::Open) {
            command_.ok = ok;
            command_.status = status;
            command_.done = true;
            commandDone_.notify_all();
        }
    };

    // A port whose device has gone is closed rather than read and written in vain, and the
    // main thread is told; it decides when to open it again.
    auto closeIfDeviceGone = [&] {
        if (!port.isOpen() || !(deviceLost || lineHungUp(port))) {
            return;
        }
        port.close();
        deviceLost = false;  // closing a dead line fails too
        portOpen = false;
        StationAccess station;
        if (!stopping && handlers_.onLoss) {
            handlers_.onLoss();
        }
    };

    bool timeCritical = false;
    while (!stopping) {
        serviceCommand();
        closeIfDeviceGone();
        if (!enabled) {
            busy = false;
            if (timeCritical) {
                setTimeCritical(false);
                timeCritical = false;
            }
            QThread::msleep(kIdlePassMs);
            continue;
        }
        busy = true;
        if (!timeCritical) {
            setTimeCritical(true);
            timeCritical = true;
        }
        QThread::msleep(kExchangePassMs);
        if (stopping) {
            break;
        }
        QByteArray received;
        if (port.isOpen()) {
            port.waitForReadyRead(1);
            received = port.readAll();
        }
        assembler.beginPass(!received.isEmpty());
        std::vector<std::vector<std::uint8_t>> replies;
        for (char c : received) {
            if (assembler.feed(static_cast<std::uint8_t>(c))) {
                const auto frame = assembler.frame();
                replies.emplace_back(frame.begin(), frame.end());
            }
        }
        // The pass's replies in the order they arrived, then the next request, all under the
        // station lock and on this thread: nothing here waits for the window.
        std::vector<std::uint8_t> request;
        {
            StationAccess station;
            if (stopping) {
                break;
            }
            for (const auto& reply : replies) {
                handlers_.onReply(reply);
            }
            request = handlers_.takeRequest();
        }
        if (!request.empty() && port.isOpen()) {
            port.write(reinterpret_cast<const char*>(request.data()), static_cast<qint64>(request.size()));
            // Hand the bytes to the line now: left in the port object's buffer they would go
            // out only with the next pass, a whole period late.
            port.flush();
            for (int tries = 0; port.bytesToWrite() > 0 && tries < 10; ++tries) {
                port.waitForBytesWritten(5);
            }
        }
        enabled = exchangeRequested.load();
    }
    busy = false;
    if (port.isOpen()) {
        port.close();  // puts back the line settings found at open
    }
    portOpen = false;
}

}  // namespace app

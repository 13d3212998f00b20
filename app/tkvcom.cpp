#include "tkvcom.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>

#include <poll.h>
#include <pthread.h>
#include <sched.h>

#include "event_pump.h"
#include "link/reply_assembler.h"

namespace app {

namespace {

constexpr int kExchangePassMs = 50;
constexpr int kIdlePassMs = 20;

// Configures an open port for the controller link; false when the line refuses a setting.
// DTR and RTS are switched off where the line has them; a virtual line (a pseudo-terminal,
// some USB adapters) has no modem lines, which is no reason to refuse it.
bool configureLine(QSerialPort& port) {
    const bool ok = port.setBaudRate(QSerialPort::Baud57600) && port.setDataBits(QSerialPort::Data8) &&
                    port.setStopBits(QSerialPort::OneStop) && port.setParity(QSerialPort::NoParity) &&
                    port.setFlowControl(QSerialPort::NoFlowControl);
    if (ok) {
        port.setDataTerminalReady(false);
        port.setRequestToSend(false);
        port.clearError();
    }
    return ok;
}

// While the exchange runs the worker gets a real-time round-robin priority, so a pass that
// is due is not kept waiting behind the window's drawing or other programs; between
// exchanges it goes back to the normal policy. Where the system refuses a real-time policy
// (an ordinary user without an rtprio allowance) the thread keeps its normal priority.
void setTimeCritical(bool on) {
    sched_param param{};
    param.sched_priority = on ? sched_get_priority_min(SCHED_RR) + 1 : 0;
    // Refused means the normal priority stays; the exchange works the same.
    (void)pthread_setschedparam(pthread_self(), on ? SCHED_RR : SCHED_OTHER, &param);
}

// True when the open port's line has been hung up. The kernel hangs up a USB adapter's line
// when it is unplugged, and a pseudo-terminal's when its other end closes; reads then only
// see the end of the data, so the hang-up (or a write that fails) is what tells.
bool lineHungUp(const QSerialPort& port) {
    pollfd line{static_cast<int>(port.handle()), 0, 0};
    return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

TKVCOM::TKVCOM(ReplyHandler onReply, RequestSource takeRequest, LossHandler onLoss, QObject* parent)
    : QObject(parent),
      onReply_(std::move(onReply)),
      takeRequest_(std::move(takeRequest)),
      onLoss_(std::move(onLoss)),
      worker_(*this) {
    worker_.start();
}

TKVCOM::~TKVCOM() {
    exchangeRequested_ = false;
    worker_.enabled = false;
    worker_.stopping = true;
    // The worker may be waiting for the main thread to run a handover: keep them running.
    while (!worker_.wait(10)) {
        runPendingEvents(10);
    }
}

QString TKVCOM::statusText() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void TKVCOM::waitKeepingEventsTurning(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        runPendingEvents(5);
        QThread::msleep(2);
    }
}

TKVCOM::PortCommand TKVCOM::runOnWorker(PortCommand command) {
    {
        std::lock_guard lock(mutex_);
        command_ = std::move(command);
    }
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (command_.done) {
                PortCommand result = command_;
                command_ = PortCommand{};
                return result;
            }
        }
        runPendingEvents(5);
        QThread::msleep(2);
    }
}

bool TKVCOM::open(const QString& device, const QString& portName) {
    PortCommand command;
    command.command = Command::Open;
    command.device = device;
    command.portName = portName;
    const PortCommand result = runOnWorker(std::move(command));
    std::lock_guard lock(mutex_);
    status_ = result.status.isEmpty() ? status_ : result.status;
    return result.ok;
}

bool TKVCOM::enableHandshake(bool value) {
    exchangeRequested_ = value;
    worker_.enabled = value;
    waitKeepingEventsTurning(100);
    return worker_.enabled == value;
}

void TCOMport::run() {
    // Set when a read or write failed because the device is no longer there. Taken from the
    // signal as it happens: a later timeout of the same pass overwrites the port's error.
    // (Declared before the port, which may still report while it is destroyed.)
    bool deviceLost = false;
    QSerialPort port;
    station::ReplyAssembler assembler;
    QObject::connect(&port, &QSerialPort::errorOccurred, [&deviceLost](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::ResourceError) {
            deviceLost = true;
        }
    });

    auto serviceCommand = [&] {
        std::unique_lock lock(owner_.mutex_);
        TKVCOM::PortCommand& c = owner_.command_;
        if (c.command != TKVCOM::Command::Open || c.done) {
            return;
        }
        lock.unlock();
        owner_.portOpen_ = false;
        if (port.isOpen()) {
            port.close();
        }
        port.setPortName(c.device);
        deviceLost = false;
        bool ok = false;
        QString status;
        if (!port.open(QIODevice::ReadWrite)) {
            status = QStringLiteral("  Внимание: ошибка при попытке открыть порт связи ") + c.portName +
                     QStringLiteral("   ");
        } else if (!configureLine(port)) {
            status = QStringLiteral(" Внимание: ошибка при конфигурировании COM-порта ! ");
        } else {
            port.clear();
            ok = true;
            owner_.portOpen_ = true;
        }
        lock.lock();
        c.ok = ok;
        c.status = status;
        c.done = true;
    };

    // A port whose device has gone is closed rather than read and written in vain, and the
    // main thread is told; it decides when to open it again.
    auto closeIfDeviceGone = [&] {
        if (!port.isOpen() || !(deviceLost || lineHungUp(port))) {
            return;
        }
        port.close();
        deviceLost = false;  // closing a dead line fails too
        owner_.portOpen_ = false;
        if (!stopping && owner_.onLoss_) {
            QMetaObject::invokeMethod(&owner_, [this] { owner_.onLoss_(); }, Qt::BlockingQueuedConnection);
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
        // One blocking handover per pass: the main thread processes the pass's replies in
        // the order they arrived, then composes the request. The order is the same as with
        // a handover per reply, and the main thread is woken once per pass instead of once
        // per reply and once more for the request: one scheduling delay less per pass.
        std::vector<std::uint8_t> request;
        QMetaObject::invokeMethod(
            &owner_,
            [this, &replies, &request] {
                for (const auto& reply : replies) {
                    owner_.onReply_(reply);
                }
                request = owner_.takeRequest_();
            },
            Qt::BlockingQueuedConnection);
        if (!request.empty() && port.isOpen()) {
            port.write(reinterpret_cast<const char*>(request.data()), static_cast<qint64>(request.size()));
            // Hand the bytes to the line now: left in the port object's buffer they would go
            // out only with the next pass, a whole period late.
            port.flush();
            for (int tries = 0; port.bytesToWrite() > 0 && tries < 10; ++tries) {
                port.waitForBytesWritten(5);
            }
        }
        enabled = owner_.exchangeRequested_.load();
    }
    busy = false;
    if (port.isOpen()) {
        port.close();  // puts back the line settings found at open
    }
    owner_.portOpen_ = false;
}

}  // namespace app

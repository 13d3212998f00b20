#include "tkvcom.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>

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

}  // namespace

TKVCOM::TKVCOM(ReplyHandler onReply, RequestSource takeRequest, QObject* parent)
    : QObject(parent), onReply_(std::move(onReply)), takeRequest_(std::move(takeRequest)), worker_(*this) {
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
    QSerialPort port;
    station::ReplyAssembler assembler;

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

    bool timeCritical = false;
    while (!stopping) {
        serviceCommand();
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

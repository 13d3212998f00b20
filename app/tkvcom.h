#pragma once
// The serial port of the controller link and its receive/transmit worker.
//
// TKVCOM opens the port (exclusively, 57600 baud, 8 data bits, one stop bit, no flow
// control, DTR and RTS off) and restores the line settings it found when it closes. Its
// worker TCOMport runs the exchange: about every 50 ms it cuts the received bytes into
// replies, hands each complete reply to the main thread and waits until it has been
// processed, then asks the main thread for the next request and writes it. When the device
// behind the open port goes away (a USB adapter unplugged) the worker closes the port and
// tells the main thread; opening it again is the main thread's decision. The worker never
// touches the station's state; everything it hands over runs on the main thread.
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace app {

class TKVCOM;

class TCOMport : public QThread {
    Q_OBJECT
public:
    explicit TCOMport(TKVCOM& owner) : owner_(owner) {}

    std::atomic<bool> enabled{false};
    std::atomic<bool> busy{false};
    std::atomic<bool> stopping{false};

protected:
    void run() override;

private:
    TKVCOM& owner_;
};

class TKVCOM : public QObject {
    Q_OBJECT
public:
    // Runs on the main thread with each complete reply frame.
    using ReplyHandler = std::function<void(std::span<const std::uint8_t>)>;
    // Runs on the main thread once per pass: the request frame to send (may be empty).
    using RequestSource = std::function<std::vector<std::uint8_t>()>;
    // Runs on the main thread when the worker has closed the open port because its device
    // went away.
    using LossHandler = std::function<void()>;

    TKVCOM(ReplyHandler onReply, RequestSource takeRequest, LossHandler onLoss = {}, QObject* parent = nullptr);
    // Stops the worker (keeping the event loop turning while it finishes its pass), then
    // closes the port, which puts back the line settings found when it was opened.
    ~TKVCOM() override;

    // Opens `device` for the port called `portName` (its name in messages). On failure the
    // status text tells why.
    bool open(const QString& device, const QString& portName);
    // Starts or stops the exchange; waits 100 ms for the worker to follow.
    bool enableHandshake(bool value);
    QString statusText() const;
    bool portOpen() const { return portOpen_.load(); }

private:
    friend class TCOMport;

    enum class Command { None, Open, Close };
    struct PortCommand {
        Command command = Command::None;
        QString device;
        QString portName;
        bool done = false;
        bool ok = false;
        QString status;
    };

    // Runs a command on the worker (which owns the port object) and waits for it while
    // the main thread keeps processing events.
    PortCommand runOnWorker(PortCommand command);
    void waitKeepingEventsTurning(int milliseconds);

    ReplyHandler onReply_;
    RequestSource takeRequest_;
    LossHandler onLoss_;
    TCOMport worker_;
    std::atomic<bool> exchangeRequested_{false};
    std::atomic<bool> portOpen_{false};

    mutable std::mutex mutex_;  // guards command_ and status_
    PortCommand command_;
    QString status_ = QStringLiteral(" COM-port has NO Errors ");
};

}  // namespace app

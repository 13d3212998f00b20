#pragma once
// The serial port of the controller link and its receive/transmit worker.
//
// TKVCOM opens the port (exclusively, 57600 baud, 8 data bits, one stop bit, no flow
// control, DTR and RTS off) and restores the line settings it found when it closes. Its
// worker TCOMport runs the exchange itself: about every 50 ms it cuts the received bytes
// into replies and, holding the station lock, processes them and composes the next request,
// which it then writes. It never waits for the window's thread. When the device behind the
// open port goes away (a USB adapter unplugged) the worker closes the port and reports it
// (under the station lock); opening it again is the station's decision.
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace app {

// What the worker is given: each runs on the port's thread with the station lock held.
struct ExchangeHandlers {
    // Each complete reply frame.
    std::function<void(std::span<const std::uint8_t>)> onReply;
    // Once per pass, after the replies: the request frame to send (may be empty).
    std::function<std::vector<std::uint8_t>()> takeRequest;
    // The worker has closed the open port because its device went away.
    std::function<void()> onLoss;
};

// The worker thread. Everything it touches is its own, so that a worker that could not be
// joined in time at close can be left running to the process's end without reaching into
// freed memory.
class TCOMport : public QThread {
    Q_OBJECT
public:
    explicit TCOMport(ExchangeHandlers handlers) : handlers_(std::move(handlers)) {}

    std::atomic<bool> enabled{false};
    std::atomic<bool> busy{false};
    std::atomic<bool> stopping{false};
    std::atomic<bool> exchangeRequested{false};
    std::atomic<bool> portOpen{false};

    enum class Command { None, Open };
    struct PortCommand {
        Command command = Command::None;
        QString device;
        QString portName;
        bool done = false;
        bool ok = false;
        QString status;
    };
    // Hands a command to the worker and waits up to `deadlineMs` for it; a command the
    // worker has not taken by then is withdrawn and answered as failed.
    PortCommand runCommand(PortCommand command, int deadlineMs);

protected:
    void run() override;

private:
    ExchangeHandlers handlers_;
    std::mutex oneCommand_;  // held by the caller of a command for the whole command
    std::mutex mutex_;       // guards command_
    std::condition_variable commandDone_;
    PortCommand command_;
    bool commandTaken_ = false;
};

class TKVCOM {
public:
    using ReplyHandler = decltype(ExchangeHandlers::onReply);
    using RequestSource = decltype(ExchangeHandlers::takeRequest);
    using LossHandler = decltype(ExchangeHandlers::onLoss);

    TKVCOM(ReplyHandler onReply, RequestSource takeRequest, LossHandler onLoss = {});
    // Stops the worker and closes the port, which puts back the line settings found when it
    // was opened. Waits at most a few seconds for the worker's pass to end (the station lock
    // let go meanwhile); a worker that does not end by then is left to the process's end.
    ~TKVCOM();
    TKVCOM(const TKVCOM&) = delete;
    TKVCOM& operator=(const TKVCOM&) = delete;

    // Opens `device` for the port called `portName` (its name in messages). On failure the
    // status text tells why. The worker opens it; the caller waits at most a few seconds.
    bool open(const QString& device, const QString& portName);
    // Starts or stops the exchange; waits 100 ms for the worker to follow.
    bool enableHandshake(bool value);
    QString statusText() const;
    bool portOpen() const { return worker_->portOpen.load(); }

private:
    TCOMport* worker_;  // deleted once joined; left running if it cannot be
    mutable std::mutex mutex_;  // guards status_
    QString status_ = QStringLiteral(" COM-port has NO Errors ");
};

}  // namespace app

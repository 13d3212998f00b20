#pragma once
// The thread timer: a worker thread sleeps `period` milliseconds, then hands the callback
// to the main thread and waits until it has run there; it re-reads `enabled` and `period`
// after every pass. A disabled timer's worker idles in steps of 200 ms.
//
// Destroying the timer stops the worker so that no callback runs afterwards, even when a
// handover is already queued: the queued call finds itself cancelled and does nothing,
// and the worker, which waits on the handover rather than inside the event loop, is woken
// and joined without the main thread having to serve the queue.
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace app {

class TKVThredTimer;

// One handover of the callback to the main thread, shared by the worker that waits for it
// and the queued call that runs it.
struct TimerHandover {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool cancelled = false;
};

// The worker thread of a thread timer.
class TKVTimer : public QThread {
public:
    explicit TKVTimer(TKVThredTimer& owner);

    // Copies of the owner's settings, written from the owner at once.
    std::atomic<bool> enabled{false};
    std::atomic<int> period{100};

    // Stops the loop: wakes a sleeping or waiting worker and cancels a queued callback.
    void stop();

protected:
    void run() override;

private:
    // Sleeps up to `ms`; returns false when stopped meanwhile.
    bool sleepFor(int ms);
    // Runs the owner's callback on the main thread and waits until it has finished (or
    // the timer is stopped).
    void handOver();

    TKVThredTimer& owner_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::shared_ptr<TimerHandover> pending_;
};

class TKVThredTimer {
public:
    using Callback = std::function<void()>;

    // Disabled, period 100 ms, no callback; the worker starts at once.
    TKVThredTimer();
    ~TKVThredTimer();
    TKVThredTimer(const TKVThredTimer&) = delete;
    TKVThredTimer& operator=(const TKVThredTimer&) = delete;

    void setEnabled(bool enabled);
    void setPeriod(int milliseconds);
    void setCallback(Callback callback);

    bool enabled() const { return enabled_; }
    int period() const { return period_; }

private:
    friend class TKVTimer;
    // Runs on the main thread from the worker's handover.
    void runCallback();

    bool enabled_ = false;
    int period_ = 100;
    Callback callback_;
    std::unique_ptr<TKVTimer> worker_;
};

}  // namespace app

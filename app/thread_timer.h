#pragma once
// The thread timer: a worker thread sleeps `period` milliseconds, then, holding the station
// lock, runs the callback on its own thread; it never waits for the window's thread. It
// re-reads `enabled` and `period` after every pass. A disabled timer's worker idles in steps
// of 200 ms.
//
// `enabled` is checked under the station lock just before each callback, so a timer
// disabled by a thread that holds the station runs no further callback. Destroying the timer
// stops the worker and joins it, the station lock let go meanwhile (the worker may be
// waiting for it).
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace app {

class TKVThredTimer;

// The worker thread of a thread timer.
class TKVTimer : public QThread {
public:
    explicit TKVTimer(TKVThredTimer& owner);

    // Copies of the owner's settings, written from the owner at once.
    std::atomic<bool> enabled{false};
    std::atomic<int> period{100};
    // Runs at real-time priority where the system allows (the training tick is the
    // exchange in training mode).
    std::atomic<bool> timeCritical{false};

    // Stops the loop: wakes a sleeping worker.
    void stop();

protected:
    void run() override;

private:
    // Sleeps up to `ms`; returns false when stopped meanwhile.
    bool sleepFor(int ms);

    TKVThredTimer& owner_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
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
    // Set before the timer is enabled (the worker reads it under the station lock).
    void setCallback(Callback callback);
    void setTimeCritical(bool on) { worker_->timeCritical = on; }

    bool enabled() const { return enabled_; }
    int period() const { return period_; }

private:
    friend class TKVTimer;
    // Runs on the worker's thread with the station lock held.
    void runCallback();

    std::atomic<bool> enabled_{false};
    std::atomic<int> period_{100};
    Callback callback_;
    std::unique_ptr<TKVTimer> worker_;
};

}  // namespace app

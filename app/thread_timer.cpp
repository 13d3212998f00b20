/*
 * A worker loop applies the real-time setting when it changes, sleeps the period on a condition
 * variable that stop() can cut short, then takes the station lock and checks for a stop once more
 * before calling the owner's callback. The owner copies every setting into the worker's atomics,
 * so a change reaches the loop at its next pass. The destructor stops the worker and joins it.
 */
#include "thread_timer.h"

#include <chrono>

#include "realtime_priority.h"
#include "station_lock.h"

namespace app {

TKVTimer::TKVTimer(TKVThredTimer& owner) : owner_(owner) {}

void TKVTimer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
}

bool TKVTimer::sleepFor(int ms) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
    return !stopping_;
}

void TKVTimer::run() {
    bool realTime = false;
    for (;;) {
        // The priority is changed only when the flag flips, so an unchanged setting costs each
        // pass one load.
        if (timeCritical.load() != realTime) {
            realTime = timeCritical.load();
            setTimeCritical(realTime);
        }
        if (enabled.load()) {
            if (!sleepFor(period.load())) {
                return;
            }
            // The station is taken only after the sleep; stop() may come while this thread waits
            // for it, which is why the flag is read again below.
            StationAccess station;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) {
                    return;
                }
            }
            owner_.runCallback();
        } else if (!sleepFor(200)) {
            return;
        }
    }
}

TKVThredTimer::TKVThredTimer() : worker_(std::make_unique<TKVTimer>(*this)) {
    worker_->enabled = enabled_.load();
    worker_->period = period_.load();
    worker_->start();
}

TKVThredTimer::~TKVThredTimer() {
    enabled_ = false;
    worker_->enabled = false;
    worker_->stop();
    {
        // The worker may be waiting for the station to run its last callback.
        StationReleased released;
        worker_->wait();
    }
    // Cleared only after the join, when the worker can no longer be inside runCallback.
    callback_ = nullptr;
}

void TKVThredTimer::setEnabled(bool enabled) {
    enabled_ = enabled;
    worker_->enabled = enabled;
}

void TKVThredTimer::setPeriod(int milliseconds) {
    period_ = milliseconds;
    worker_->period = milliseconds;
}

void TKVThredTimer::setCallback(Callback callback) {
    StationAccess station;  // the worker reads it under the same lock
    callback_ = std::move(callback);
}

void TKVThredTimer::runCallback() {
    // A timer disabled by a thread that held the station runs no further callback.
    if (enabled_ && callback_) {
        callback_();
    }
}

}  // namespace app

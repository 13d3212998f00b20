#include "thread_timer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>

namespace app {

TKVTimer::TKVTimer(TKVThredTimer& owner) : owner_(owner) {}

void TKVTimer::stop() {
    std::shared_ptr<TimerHandover> pending;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        pending = pending_;
    }
    if (pending) {
        std::lock_guard lock(pending->mutex);
        pending->cancelled = true;
        pending->done.notify_all();
    }
    wake_.notify_all();
}

bool TKVTimer::sleepFor(int ms) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
    return !stopping_;
}

void TKVTimer::handOver() {
    auto handover = std::make_shared<TimerHandover>();
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        pending_ = handover;
    }
    TKVThredTimer* owner = &owner_;
    // The queued call holds the handover, not the worker: when it runs after a stop it
    // sees the cancellation and leaves the owner alone.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [handover, owner] {
            {
                std::lock_guard lock(handover->mutex);
                if (handover->cancelled) {
                    return;
                }
            }
            // The stop and this call both run on the main thread, so the owner is alive
            // for the whole callback once the check above has passed.
            owner->runCallback();
            std::lock_guard lock(handover->mutex);
            handover->finished = true;
            handover->done.notify_all();
        },
        Qt::QueuedConnection);
    {
        std::unique_lock lock(handover->mutex);
        handover->done.wait(lock, [&] { return handover->finished || handover->cancelled; });
    }
    std::lock_guard lock(mutex_);
    pending_.reset();
}

void TKVTimer::run() {
    for (;;) {
        if (enabled.load()) {
            if (!sleepFor(period.load())) {
                return;
            }
            handOver();
        } else if (!sleepFor(200)) {
            return;
        }
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        // The owner's settings are already mirrored in the atomic copies, so the next pass
        // reads them as they are now.
    }
}

TKVThredTimer::TKVThredTimer() : worker_(std::make_unique<TKVTimer>(*this)) {
    worker_->enabled = enabled_;
    worker_->period = period_;
    worker_->start(QThread::TimeCriticalPriority);
}

TKVThredTimer::~TKVThredTimer() {
    enabled_ = false;
    worker_->enabled = false;
    worker_->stop();
    worker_->wait();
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

void TKVThredTimer::setCallback(Callback callback) { callback_ = std::move(callback); }

void TKVThredTimer::runCallback() {
    // A timer disabled while its handover was queued runs no further callback.
    if (enabled_ && callback_) {
        // A copy, so that the callback stays whole even if the timer is reset while it runs.
        const Callback callback = callback_;
        callback();
    }
}

}  // namespace app

/*
 * A recursive station lock: it records the owning thread and a depth count, over a
 * priority-inheriting pthread mutex on Linux or a plain mutex elsewhere. Nested lock calls by the
 * owner only raise the depth. releaseAll drops every level and returns the count, which reacquire
 * restores. stationLock gives the single process-wide instance.
 */
#include "station_lock.h"

namespace app {

StationLock::StationLock() {
#if defined(__linux__)
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Refused where the system has no priority inheritance; the lock then works as a plain one.
    (void)pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
#endif
}

StationLock::~StationLock() {
#if defined(__linux__)
    pthread_mutex_destroy(&mutex_);
#endif
}

void StationLock::lock() {
    if (heldByThisThread()) {
        ++depth_;
        return;
    }
#if defined(__linux__)
    pthread_mutex_lock(&mutex_);
#else
    mutex_.lock();
#endif
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    depth_ = 1;
}

void StationLock::unlock() {
    // An unlock from a thread that does not hold the lock does nothing.
    if (!heldByThisThread()) {
        return;
    }
    if (--depth_ > 0) {
        return;
    }
    owner_.store(std::thread::id{}, std::memory_order_relaxed);
#if defined(__linux__)
    pthread_mutex_unlock(&mutex_);
#else
    mutex_.unlock();
#endif
}

int StationLock::releaseAll() {
    if (!heldByThisThread()) {
        return 0;
    }
    // Example: at depth 3 the depth is set to 1, so the one unlock frees the mutex, and 3 is
    // returned for reacquire(3).
    const int levels = depth_;
    depth_ = 1;
    unlock();
    return levels;
}

void StationLock::reacquire(int levels) {
    if (levels <= 0) {
        return;
    }
    lock();
    depth_ = levels;
}

StationLock& stationLock() {
    // A function-local static, built on first use.
    static StationLock lock;
    return lock;
}

}  // namespace app

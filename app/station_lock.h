#pragma once
// The one lock around the station. The exchange (reply in, measurement, stop levels, test
// step, request out) runs on the port's thread, or in training mode on the training
// timer's thread, and the display tick on the display timer's thread; each takes this lock
// for its step, which costs the logic a few microseconds. The window's thread takes it for
// each operator command and to copy what it shows, and releases it around everything slow:
// a message box or dialog waiting for the operator, a file dialog, a print preview, a
// journal write with its disk sync, a wait. So the exchange never waits on the window.
//
// The lock may be taken again by the thread that holds it (a command inside a command).
// On Linux it inherits priority: the port's real-time thread waiting for it lifts the
// window's thread that holds it, so a busy machine cannot park the exchange behind it.
#include <atomic>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#else
#include <mutex>
#endif

namespace app {

class StationLock {
public:
    StationLock();
    ~StationLock();
    StationLock(const StationLock&) = delete;
    StationLock& operator=(const StationLock&) = delete;

    void lock();
    void unlock();
    bool heldByThisThread() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    // Releases every level this thread holds; gives the number of levels to take back.
    int releaseAll();
    void reacquire(int levels);

private:
#if defined(__linux__)
    pthread_mutex_t mutex_;
#else
    std::mutex mutex_;
#endif
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;  // written only by the owner
};

// The lock of the station of this process.
StationLock& stationLock();

// Holds the station for a scope.
class StationAccess {
public:
    StationAccess() { stationLock().lock(); }
    ~StationAccess() { stationLock().unlock(); }
    StationAccess(const StationAccess&) = delete;
    StationAccess& operator=(const StationAccess&) = delete;
};

// Lets the station go for a scope if this thread holds it (around a wait, a box, a disk
// write), and takes it back as deep as it was held.
class StationReleased {
public:
    StationReleased() : levels_(stationLock().releaseAll()) {}
    ~StationReleased() { stationLock().reacquire(levels_); }
    StationReleased(const StationReleased&) = delete;
    StationReleased& operator=(const StationReleased&) = delete;

private:
    int levels_;
};

}  // namespace app

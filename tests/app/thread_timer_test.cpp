#include "thread_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "station_lock.h"

namespace {

// Waits (without serving any events: the timer must not need the window's thread) until
// `done` holds or `limitMs` passes.
template <typename F>
bool waitFor(F done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) {
        QThread::msleep(2);
    }
    return done();
}

// The callback runs on the timer's own thread with the station held, whether or not the
// window's thread serves its events (here it only sleeps).
TEST(ThreadTimer, RunsTheCallbackOnItsOwnThreadWithTheStationHeldWithoutTheWindow) {
    app::TKVThredTimer timer;
    std::atomic<int> calls{0};
    std::atomic<bool> ownThread{true};
    std::atomic<bool> stationHeld{true};
    QThread* window = QCoreApplication::instance()->thread();
    timer.setPeriod(10);
    timer.setCallback([&] {
        ++calls;
        ownThread = ownThread && QThread::currentThread() != window;
        stationHeld = stationHeld && app::stationLock().heldByThisThread();
    });
    QThread::msleep(60);
    EXPECT_EQ(calls, 0) << "a disabled timer runs no callback";
    timer.setEnabled(true);
    EXPECT_TRUE(waitFor([&] { return calls >= 5; }, 5000));
    EXPECT_TRUE(ownThread);
    EXPECT_TRUE(stationHeld);
}

// A timer disabled by a thread that holds the station runs no further callback, not even
// one that was already waiting for the station.
TEST(ThreadTimer, DisabledWithTheStationHeldRunsNoFurtherCallback) {
    app::TKVThredTimer timer;
    std::atomic<int> calls{0};
    timer.setPeriod(1);
    timer.setCallback([&] { ++calls; });
    timer.setEnabled(true);
    ASSERT_TRUE(waitFor([&] { return calls >= 3; }, 5000));
    int atDisable = 0;
    {
        app::StationAccess station;
        QThread::msleep(20);  // the worker is due meanwhile and waits for the station
        timer.setEnabled(false);
        atDisable = calls;
    }
    QThread::msleep(100);
    EXPECT_EQ(calls, atDisable);
}

// Destroyed by a thread that holds the station while the worker waits for it: the
// destruction lets the station go, ends promptly, and no callback runs after it.
TEST(ThreadTimer, DestroyedWhileItsWorkerWaitsForTheStationNeitherDeadlocksNorRunsLater) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto timer = std::make_unique<app::TKVThredTimer>();
    timer->setPeriod(1);
    timer->setCallback([calls] { ++*calls; });
    app::StationAccess station;
    timer->setEnabled(true);
    QThread::msleep(30);  // the worker has slept its period and waits for the station
    QElapsedTimer destroying;
    destroying.start();
    timer.reset();
    EXPECT_LT(destroying.elapsed(), 1000);
    EXPECT_TRUE(app::stationLock().heldByThisThread()) << "the destruction did not give the station back";
    const int atDestroy = calls->load();
    QThread::msleep(30);
    EXPECT_EQ(calls->load(), atDestroy);
}

// The lock itself: taken again by its holder, let go fully around a wait and taken back as
// deep as it was; another thread gets it only while it is let go.
TEST(StationLock, ReentersAndIsLetGoFullyAroundAWait) {
    app::StationLock& lock = app::stationLock();
    std::atomic<bool> otherHadIt{false};
    {
        app::StationAccess outer;
        app::StationAccess inner;
        std::thread other([&] {
            app::StationAccess station;
            otherHadIt = true;
        });
        QThread::msleep(30);
        EXPECT_FALSE(otherHadIt) << "the lock was not held";
        {
            app::StationReleased released;
            EXPECT_FALSE(lock.heldByThisThread());
            EXPECT_TRUE(waitFor([&] { return otherHadIt.load(); }, 2000));
        }
        EXPECT_TRUE(lock.heldByThisThread());
        other.join();
    }
    EXPECT_FALSE(lock.heldByThisThread()) << "the two levels were not both given back";
}

}  // namespace

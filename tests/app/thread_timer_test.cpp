#include "thread_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Runs the event loop (the main thread's handovers) for about `ms` milliseconds.
void serveEvents(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

TEST(ThreadTimer, RunsTheCallbackOnTheMainThreadAtItsPeriod) {
    app::TKVThredTimer timer;
    int calls = 0;
    bool onMainThread = true;
    timer.setPeriod(10);
    timer.setCallback([&] {
        ++calls;
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    serveEvents(60);
    EXPECT_EQ(calls, 0) << "a disabled timer runs no callback";
    timer.setEnabled(true);
    serveEvents(300);
    EXPECT_GE(calls, 5);
    EXPECT_LE(calls, 31);
    EXPECT_TRUE(onMainThread);
}

TEST(ThreadTimer, DisablingStopsFurtherCallbacks) {
    app::TKVThredTimer timer;
    int calls = 0;
    timer.setPeriod(5);
    timer.setCallback([&] { ++calls; });
    timer.setEnabled(true);
    // Served until the first callbacks came (a busy machine may start the worker late).
    for (int waited = 0; calls < 3 && waited < 3000; waited += 50) {
        serveEvents(50);
    }
    ASSERT_GT(calls, 0);
    timer.setEnabled(false);
    const int atDisable = calls;
    serveEvents(300);
    EXPECT_EQ(calls, atDisable);
}

// The worker has handed a callback over and blocks on it while the main thread, instead of
// serving it, destroys the timer: the destruction must finish, and the queued call must
// find the timer gone and run nothing.
TEST(ThreadTimer, DestroyingWithAPendingCallbackNeitherDeadlocksNorRunsIt) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto timer = std::make_unique<app::TKVThredTimer>();
    timer->setPeriod(1);
    timer->setCallback([calls] { ++*calls; });
    timer->setEnabled(true);
    // Do not serve events: the worker sleeps 1 ms, queues its handover and waits for it.
    QThread::msleep(50);
    QElapsedTimer destroying;
    destroying.start();
    timer.reset();
    EXPECT_LT(destroying.elapsed(), 1000);
    serveEvents(50);  // the queued handover is delivered now
    EXPECT_EQ(calls->load(), 0);
}

}  // namespace

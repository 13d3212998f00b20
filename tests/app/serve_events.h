#pragma once
// For the picture-taking tools: lets the event loop run for a while, so that the window
// lays itself out, paints, and its timers and workers deliver their work.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace test_support {

inline void serveEvents(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

}  // namespace test_support

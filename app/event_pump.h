#pragma once
// Lets the main thread's pending work run while it waits: the user interface's events and
// the calls the workers have posted to it (their blocking handovers).
//
// The posted calls are also delivered explicitly. Under the GLib event loop a nested
// processEvents() does not deliver posted calls while the main thread is itself running
// one (a display tick, a queued close): a wait there for a worker that is blocked in its
// handover would wait for ever.
#include <QCoreApplication>
#include <QEventLoop>

namespace app {

inline void runPendingEvents(int maxMilliseconds = 0) {
    if (maxMilliseconds > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, maxMilliseconds);
    } else {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    QCoreApplication::sendPostedEvents();
}

}  // namespace app

#pragma once
// Drives a modal dialog from inside its own event loop: the test's steps run once the
// dialog's exec() has started, and a dialog a failed step left open is closed, so the
// command that opened it returns and the test never hangs on it.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "station_lock.h"

namespace test_support {

// Waits, serving events, until `done` holds or `limitMs` passes; tells which. `done` runs
// with the station held, since the exchange and the ticks change it on their own threads.
inline bool waitUntil(const std::function<bool()>& done, int limitMs) {
    const auto check = [&done] {
        app::StationAccess station;
        return done();
    };
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < limitMs) {
        if (check()) return true;
        QTest::qWait(10);
    }
    return check();
}

// The modal dialog of type T now shown, or null.
template <typename T>
T* modalDialog() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

// Runs `open` (which returns when its dialog has closed) with `drive` running inside the
// dialog's loop. The dialog `open` showed is closed after `drive` if it is still open.
inline void whileModal(const std::function<void()>& open, const std::function<void()>& drive) {
    QTimer::singleShot(0, [&drive] {
        const QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        drive();
        if (dialog && dialog->isVisible()) dialog->done(QDialog::Rejected);
    });
    open();
}

}  // namespace test_support

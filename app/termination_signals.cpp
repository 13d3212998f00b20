#include "termination_signals.h"

#include <QMetaObject>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#ifdef _WIN32
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <windows.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "main_form.h"

namespace app {

namespace {

#ifndef _WIN32
int signalPipe[2] = {-1, -1};
#endif

// The window the signals go to; guarded by its mutex, which a window's destructor takes
// to forget it.
std::mutex windowMutex;
std::condition_variable windowClosed;
TMainForm* signalWindow = nullptr;

#ifdef _WIN32
// On Windows the console's control events and the end of the session set this event.
HANDLE terminationEvent = nullptr;

// Waits until a termination is asked for.
bool awaitTermination() { return ::WaitForSingleObject(terminationEvent, INFINITE) == WAIT_OBJECT_0; }

bool terminationWindowGone() {
    std::lock_guard lock(windowMutex);
    return signalWindow == nullptr || signalWindow->closed();
}

// A console's close, the user's logoff or the system's shutdown: the system ends the process
// as soon as the handler returns, so it waits for the close (Ctrl+C and Ctrl+Break do not).
BOOL WINAPI onConsoleControl(DWORD type) {
    ::SetEvent(terminationEvent);
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLongestCloseSeconds);
        while (!terminationWindowGone() && std::chrono::steady_clock::now() < deadline) ::Sleep(50);
    }
    return TRUE;
}

// The end of the Windows session (WM_ENDSESSION) reaches a window program as a message, not
// a console event. The process ends when the message has been answered, so the window's
// thread runs the close here, with its events, before it answers.
class SessionEndFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg == nullptr || msg->message != WM_ENDSESSION || msg->wParam == FALSE) return false;
        ::SetEvent(terminationEvent);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLongestCloseSeconds);
        while (!terminationWindowGone() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return false;
    }
};
#else
extern "C" void onTerminationSignal(int) {
    const char byte = 1;
    // Only an async-signal-safe write here; a full pipe means a close is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Waits until a termination is asked for; false when none can come any more.
bool awaitTermination() {
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(signalPipe[0], &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        return got > 0;
    }
}
#endif

void watchSignals() {
    while (awaitTermination()) {
        std::unique_lock lock(windowMutex);
        if (signalWindow == nullptr) continue;
        signalWindow->returnOnTermination();
        TMainForm* window = signalWindow;
        QMetaObject::invokeMethod(window, [window] { window->closeOnTermination(); }, Qt::QueuedConnection);
        // The window's thread closes the program; if it cannot (it is stuck), the process
        // ends here once the return has had its time to go out.
        if (!windowClosed.wait_for(lock, std::chrono::seconds(kLongestCloseSeconds),
                                   [window] { return signalWindow != window || window->closed(); })) {
            std::fprintf(stderr,
                         "TarvikVoziz: the window did not close within %d s of a termination signal; ending\n",
                         kLongestCloseSeconds);
            std::_Exit(1);
        }
    }
}

}  // namespace

void closeOnTerminationSignals(TMainForm& window) {
    {
        std::lock_guard lock(windowMutex);
        signalWindow = &window;
    }
#ifdef _WIN32
    if (terminationEvent != nullptr) {
        return;  // the handlers and the watching thread are in place
    }
    terminationEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (terminationEvent == nullptr) {
        return;
    }
    std::thread(watchSignals).detach();
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
    static SessionEndFilter sessionEnd;
    QCoreApplication::instance()->installNativeEventFilter(&sessionEnd);
#else
    if (signalPipe[0] >= 0) {
        return;  // the handlers and the watching thread are in place
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;  // without the pipe the signals keep their default action
    }
    std::thread(watchSignals).detach();
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
#endif
}

void forgetTerminationWindow(const TMainForm* window) {
    std::lock_guard lock(windowMutex);
    if (signalWindow == window) signalWindow = nullptr;
    windowClosed.notify_all();
}

void terminationWindowClosed() {
    std::lock_guard lock(windowMutex);
    windowClosed.notify_all();
}

}  // namespace app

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
#include <sys/socket.h>
#include <unistd.h>

#include "main_form.h"

namespace app {

namespace {

int signalPipe[2] = {-1, -1};

// The window the signals go to; guarded by its mutex, which a window's destructor takes
// to forget it.
std::mutex windowMutex;
std::condition_variable windowClosed;
TMainForm* signalWindow = nullptr;

extern "C" void onTerminationSignal(int) {
    const char byte = 1;
    // Only an async-signal-safe write here; a full pipe means a close is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void watchSignals() {
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(signalPipe[0], &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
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

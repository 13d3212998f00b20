#pragma once
// The end of a worker thread that holds `running` locked for as long as it runs and owns
// its state through a shared pointer: it is joined when it finishes within `longest`, else
// left to finish on its own (a host name lookup in the client library cannot be cut short),
// so that closing the program never waits on a server.
#include <chrono>
#include <mutex>
#include <thread>

namespace app {

inline void joinOrLeave(std::thread& thread, std::mutex& running,
                        std::chrono::milliseconds longest = std::chrono::milliseconds(500)) {
    std::unique_lock finished(running, std::defer_lock);
    const auto deadline = std::chrono::steady_clock::now() + longest;
    while (!finished.try_lock() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (finished.owns_lock()) {
        finished.unlock();
        thread.join();
    } else {
        thread.detach();
    }
}

}  // namespace app

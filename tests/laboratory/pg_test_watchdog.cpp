// The watchdog of a test's PostgreSQL server (see startWatchdog in postgres_server.cpp).
//   pg-test-watchdog <folder> <data dir>
// Started with the read end of a pipe as its standard input, whose only writer is the test
// program. It leaves the test's process tree and session at once (its first process ends,
// so the test reaps it), waits until the pipe's end, which comes when the test program ends
// however it ends, and then ends the server left in the folder and removes the folder.
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "postgres_server.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    if (::fork() != 0) ::_exit(0);
    ::setsid();
    // Holding none of the test's descriptors that were left open to it: its output pipe,
    // its connections and other servers' watchdog pipes must close when the test closes them.
    if (::close_range(3, ~0U, 0) != 0) {
        for (int fd = 3; fd < 4096; ++fd) ::close(fd);
    }
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGTERM, SIG_IGN);
    char byte;
    ssize_t n;
    while ((n = ::read(0, &byte, 1)) > 0 || (n < 0 && errno == EINTR)) {
    }
    labtest::cleanUpAfter(argv[1], argv[2]);
    return 0;
}

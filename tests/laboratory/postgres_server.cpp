/*
 * Starts, configures and tears down throw-away PostgreSQL servers for tests, each in its own
 * temporary folder with its socket there. A server is built in a fixed order: prepare makes the
 * folder, starts a watchdog and finds the server programs; then initdb, optional TLS files and
 * settings, pg_ctl start, the password file, and finally the database and the stations' roles. The
 * server programs run through runProcess, in a clean environment and, under root, as a non-root
 * user. The destructor, and the watchdog process if the test dies first, share cleanUpAfter, which
 * ends any postmaster still left and removes the folder.
 */
#include "postgres_server.h"

#include <libpq-fe.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace labtest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What is kept of a program's output or a file read for a message: enough to see the reason.
constexpr std::size_t maxMessageBytes = 16 * 1024;
// The schema is a few kilobytes; anything far larger is not the file we mean.
constexpr std::size_t maxSchemaBytes = 1024 * 1024;

// unique_ptr deleter, so every return path in executeIn and queryValue closes its libpq
// connection.
struct ConnectionCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
// unique_ptr deleter that frees a libpq result on every return path.
struct ResultClearer {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Connection = std::unique_ptr<PGconn, ConnectionCloser>;
using Result = std::unique_ptr<PGresult, ResultClearer>;

// Only the end is trimmed, and only newlines, carriage returns and spaces: "initdb failed\n"
// becomes "initdb failed", while leading blanks stay.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// At most maxBytes of a file; empty optional when it cannot be opened.
std::optional<std::string> readFile(const fs::path& path, std::size_t maxBytes) {
    // A missing or unreadable file gives nullopt, so callers can fall back with value_or, for
    // example "(none)" for an absent server log.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The buffer is sized to the cap up front, and the read stops at whichever comes first, the
    // cap or the end of the file.
    std::string text(maxBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(maxBytes));
    // gcount is the number of bytes actually read, so a 300-byte file read with a cap of 64 yields
    // exactly 64 characters.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// Reads errno when called, so it must come straight after the failing call, before anything else
// can change errno.
std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// A value in a libpq connection string: quoted, with ' and \ escaped.
}  // namespace

// Example: a'b\c becomes 'a\'b\\c'. The quotes let a socket folder path holding spaces or '=' stay
// a single value in the connection string.
std::string conninfoValue(const std::string& value) {
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

namespace {

// A field of libpq's password file: ':' and '\' escaped with '\'.
std::string passwordFileField(const std::string& value) {
    // Example: /tmp/x:y becomes /tmp/x\:y, so a colon in a socket folder's path is not read as the
    // end of the host field.
    std::string escaped;
    for (char c : value) {
        if (c == ':' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// A string constant in postgresql.conf: quotes doubled, backslashes escaped.
std::string configString(const std::string& value) {
    // Example: it's becomes 'it''s', and a\b becomes 'a\\b'. The result is the whole quoted
    // constant, ready to follow "name = ".
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'')
            quoted += '\'';
        else if (c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// SQL quoting for the names and passwords the helper puts into statements
// (standard_conforming_strings is on: only the quote itself is doubled).
std::string sqlIdentifier(const std::string& name) {
    // Example: a"b becomes "a""b". Quoting keeps the role name's letter case and characters as
    // given.
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}
}  // namespace

// Example: O'Neil becomes 'O''Neil'. Backslashes pass through unchanged, as the note above it
// relies on.
std::string sqlLiteral(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

namespace {

// Reads from std::random_device each time, never from a seeded engine, so each server gets a fresh
// password.
std::string randomPassword() {
    std::random_device device;
    // Each draw gives one hex digit, 4 bits, so the 32 digits carry 128 bits.
    std::uniform_int_distribution<int> digit(0, 15);
    std::string password;
    for (int i = 0; i < 32; ++i)
        password += "0123456789abcdef"[digit(device)];
    return password;
}

// access() checks with the real user and group ids; a missing file also counts as not executable.
bool isExecutable(const fs::path& path) { return ::access(path.c_str(), X_OK) == 0; }

// Describes a single run for runProcess. Aggregate initialisation can leave the last three fields
// out, as findBinDir does, and the program then runs as the caller.
struct Process {
    fs::path program;
    std::vector<std::string> args;
    fs::path workingDir;
    fs::path outputFile;
    // When true, uid and gid are the identity the child takes before exec; they are ignored
    // otherwise.
    bool switchUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Runs a program (no shell), its standard output and error into a file, in a clean
// environment; as another user when asked (the caller is root then). True when it exits
// with 0 within the time-out; otherwise false and why, with the program's output.
bool runProcess(const Process& p, std::chrono::seconds timeout, std::string& whyNot) {
    // argv[0] is the full path, and execve is given that path directly, so no PATH search takes
    // place.
    std::vector<std::string> argStrings{p.program.string()};
    argStrings.insert(argStrings.end(), p.args.begin(), p.args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Nothing of the caller's PG* variables or locale reaches the server's programs.
    std::vector<std::string> envStrings{"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C", "LANG=C",
                                        "HOME=" + p.workingDir.string()};
    // TZ is the only variable carried over from the caller, so the server's programs see the same
    // time zone as the test.
    if (const char* tz = std::getenv("TZ"))
        envStrings.push_back(std::string("TZ=") + tz);
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // O_CLOEXEC keeps these descriptors out of any other program; dup2 in the child makes copies
    // without that flag, so the exec'd program keeps only fds 0, 1 and 2 from them.
    const int out = ::open(p.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        whyNot = errnoText("cannot create " + p.outputFile.string());
        return false;
    }
    // Standard input is /dev/null, so a tool that prompts, such as for a password, reads
    // end-of-file instead of waiting.
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        ::close(out);
        whyNot = errnoText("cannot open /dev/null");
        return false;
    }
    const std::string name = p.program.filename().string();

    // The child's steps before execve report failure only through distinct exit codes (125, 126,
    // 127), which the parent turns into words below.
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(out);
        ::close(in);
        whyNot = errnoText("cannot start " + name);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here to exec.
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (::chdir(p.workingDir.c_str()) != 0)
            ::_exit(125);
        // Order matters: once setuid drops root, setgroups and setgid are no longer allowed, so
        // the groups and the gid go first.
        if (p.switchUser) {
            const gid_t groups[] = {p.gid};
            if (::setgroups(1, groups) != 0 || ::setgid(p.gid) != 0 || ::setuid(p.uid) != 0)
                ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(in);

    // The wait polls with WNOHANG so the time-out can be checked. EINTR simply loops again.
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    bool finished = false;
    while (!finished) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            finished = true;
        } else if (done < 0 && errno != EINTR) {
            // waitpid failing for any reason other than EINTR, for example ECHILD, ends the run
            // without killing the child.
            whyNot = errnoText("cannot wait for " + name);
            return false;
        } else if (Clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            // After SIGKILL the child is reaped with a blocking wait, so no zombie is left. The
            // message then carries whatever the program had written so far.
            whyNot = name + " did not finish in " + std::to_string(timeout.count()) + " s: " +
                     readFile(p.outputFile, maxMessageBytes).value_or("");
            return false;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Success needs a normal exit with status 0. A signal, or any nonzero code, takes the failure
    // branch below.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    std::string how;
    // A signal is checked first, because WEXITSTATUS is meaningful only for a normal exit.
    if (WIFSIGNALED(status))
        how = "was killed by signal " + std::to_string(WTERMSIG(status));
    else if (WEXITSTATUS(status) == 125)
        how = "could not enter " + p.workingDir.string();
    else if (WEXITSTATUS(status) == 126)
        how = "could not switch to user id " + std::to_string(p.uid);
    else if (WEXITSTATUS(status) == 127)
        how = "could not be run";
    else
        how = "failed with exit code " + std::to_string(WEXITSTATUS(status));
    // The program's own output is appended, so initdb's or pg_ctl's complaint ends up in the
    // test's message.
    whyNot = name + " " + how + ": " + trimmed(readFile(p.outputFile, maxMessageBytes).value_or(""));
    return false;
}

// The folder of initdb, pg_ctl and postgres: the highest version under
// /usr/lib/postgresql (Debian keeps each major version there), else pg_config --bindir.
std::optional<fs::path> findBinDir(const fs::path& scratch, std::string& whyNot) {
    // Stays empty until a versioned folder with both initdb and pg_ctl turns up.
    std::optional<fs::path> best;
    int bestVersion = -1;
    std::error_code ec;
    // The error_code form means a missing /usr/lib/postgresql just skips this loop and falls
    // through to pg_config.
    for (fs::directory_iterator it("/usr/lib/postgresql", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        int version = 0;
        // Only the leading digits of the folder name count as its version; a name with no leading
        // digit is skipped.
        const auto [rest, err] = std::from_chars(name.data(), name.data() + name.size(), version);
        if (err != std::errc() || rest == name.data())
            continue;
        const fs::path bin = it->path() / "bin";
        // Example: with folders 15 and 16 both complete, 16 is chosen. A higher version lacking
        // initdb or pg_ctl is passed over.
        if (version > bestVersion && isExecutable(bin / "initdb") && isExecutable(bin / "pg_ctl")) {
            bestVersion = version;
            best = bin;
        }
    }
    if (best)
        return best;

    // pg_config is tried at each of these fixed places in turn, and the first one whose --bindir
    // holds both tools wins.
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/usr/local/pgsql/bin"}) {
        const fs::path pgConfig = fs::path(dir) / "pg_config";
        if (!isExecutable(pgConfig))
            continue;
        // Runs as the caller, since switchUser is left false; its output goes to a scratch file in
        // the new folder.
        Process p{pgConfig, {"--bindir"}, scratch, scratch / "pg_config.out"};
        std::string why;
        if (!runProcess(p, std::chrono::seconds(30), why))
            continue;
        // The output ends in a newline, which trimmed removes before it is used as a path.
        const fs::path bin = trimmed(readFile(p.outputFile, maxMessageBytes).value_or(""));
        if (!bin.empty() && isExecutable(bin / "initdb") && isExecutable(bin / "pg_ctl"))
            return bin;
    }
    whyNot = "no PostgreSQL server programs (initdb, pg_ctl) in /usr/lib/postgresql/*/bin or at "
             "pg_config --bindir; install Debian's postgresql package";
    return std::nullopt;
}

// Processes whose parent is the given one, from /proc.
std::vector<pid_t> childrenOf(pid_t parent) {
    // Lists each process whose parent, read from /proc at the time of the call, is the given one.
    std::vector<pid_t> children;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        pid_t pid = 0;
        const auto [rest, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // Only all-digit names in /proc are processes; entries such as "self" or "cpuinfo" are
        // skipped.
        if (err != std::errc() || rest != name.data() + name.size())
            continue;
        // A process may end between listing and reading; its stat file is then missing, and it is
        // skipped.
        const auto stat = readFile(it->path() / "stat", 4096);
        if (!stat)
            continue;
        // "pid (command) state ppid ...": the command may hold spaces and parentheses,
        // so the fields are counted from the last ')'.
        const auto close = stat->rfind(')');
        // At least four characters must follow ')', enough for " S 1", the state and a one-digit
        // parent id.
        if (close == std::string::npos || close + 4 >= stat->size())
            continue;
        // Example: "123 (my (cmd)) S 1 ..." leaves " S 1 ...", so state is "S" and the parent id
        // is 1.
        std::istringstream fields(stat->substr(close + 1));
        std::string state;
        long ppid = 0;
        if (fields >> state >> ppid && ppid == parent)
            children.push_back(pid);
    }
    return children;
}

// The postmaster's process id: the first line of postmaster.pid, there while it runs.
pid_t readPostmasterPid(const fs::path& dataDir) {
    // postmaster.pid is absent when the server is not running, which gives 0.
    const auto text = readFile(dataDir / "postmaster.pid", 64);
    if (!text)
        return 0;
    pid_t pid = 0;
    // from_chars stops at the first newline, so only the first line, the pid, is parsed.
    const auto [rest, err] = std::from_chars(text->data(), text->data() + text->size(), pid);
    // Zero, negative or unparsable values all read as "no postmaster", since 0 is never a usable
    // pid here.
    if (err != std::errc() || rest == text->data() || pid <= 0)
        return 0;
    return pid;
}

// Whether a process lives; a zombie nobody has reaped yet does not.
bool processLives(pid_t pid) {
    // No stat file means the process is gone, or has been reaped.
    const auto stat = readFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!stat)
        return false;
    const auto close = stat->rfind(')');
    // In "pid (cmd) S ..." the state letter sits two characters after the last ')'; 'Z' marks an
    // exited process nobody has reaped yet.
    return close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] != 'Z';
}

}  // namespace

// Shared by the destructor and the watchdog. Whichever runs second finds the folder already gone
// and returns at once.
void cleanUpAfter(const fs::path& folder, const fs::path& dataDir) {
    std::error_code ec;
    if (!fs::exists(folder, ec))
        return;
    // The pid comes from the data folder, so a live postmaster is ended even when no
    // PostgresServer object is left.
    if (const pid_t pid = readPostmasterPid(dataDir); pid != 0 && processLives(pid)) {
        ::kill(pid, SIGCONT);
        for (pid_t child : childrenOf(pid))
            ::kill(child, SIGCONT);
        ::kill(pid, SIGQUIT);
        // SIGQUIT makes the postmaster shut down at once. It gets 10 s, checked every 20 ms,
        // before everything is killed outright.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (processLives(pid) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The children are listed before the postmaster is killed; once it dies they are
        // re-parented and can no longer be found by parent id.
        if (processLives(pid)) {
            for (pid_t child : childrenOf(pid))
                ::kill(child, SIGKILL);
            ::kill(pid, SIGKILL);
        }
    }
    // Removes the folder, and with it the data, the socket, the password file and the TLS keys.
    // Errors are ignored.
    fs::remove_all(folder, ec);
}

namespace {

// A test program may end without the destructor: a crash, or a kill when it overruns its
// time-out. So that no server and no folder outlive it, a detached process (its own
// session, out of the test's process tree, which a test runner kills whole) waits for the
// end of a pipe whose only writer is the test program, then cleans up whatever is left.
// The destructor cleans up first and closes the pipe; the watchdog then finds nothing.
// The test program may run threads (the window's tests do), so the watchdog is a program
// of its own, started by posix_spawn: nothing runs in a copy of the test program.
// Returns the pipe's write end, -1 when no watchdog could be started.
int startWatchdog(const fs::path& folder, const fs::path& dataDir) {
    // Both ends get O_CLOEXEC, so later children such as initdb or pg_ctl never hold the write
    // end; otherwise the pipe would stay open after the test dies.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 onto fd 0 gives the watchdog the read end without the close-on-exec flag, so it
    // survives the exec.
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // PG_TEST_WATCHDOG is the path of the watchdog program, defined outside this file.
    std::string program = PG_TEST_WATCHDOG;
    std::string folderText = folder.string();
    std::string dataText = dataDir.string();
    char* argv[] = {program.data(), folderText.data(), dataText.data(), nullptr};
    pid_t first = 0;
    const int spawned = ::posix_spawn(&first, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    // When the spawn fails, the write end is closed too, so nothing is left half set up.
    if (spawned != 0) {
        ::close(ends[1]);
        return -1;
    }
    // The watchdog leaves its first process at once (see pg_test_watchdog.cpp).
    int status = 0;
    // Reaps the watchdog's first process, which exits straight after forking, so the test keeps no
    // zombie.
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    // The parent keeps only the write end; the watchdog sees end-of-file once it is closed by the
    // destructor or by the process ending.
    return ends[1];
}

}  // namespace

std::unique_ptr<PostgresServer> PostgresServer::startWithTls(const fs::path& schemaFile,
                                                             const std::vector<Station>& stations,
                                                             std::string& whyNot) {
    // A port nobody listens on now: the kernel's choice for a socket bound to port 0.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binds to loopback with port 0; the kernel picks a port, and getsockname reports it.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        whyNot = errnoText("no free TCP port on 127.0.0.1");
        if (probe >= 0) ::close(probe);
        return nullptr;
    }
    // The probe socket is closed before the server starts, so the port is free again for it to
    // bind.
    const int port = ntohs(address.sin_port);
    ::close(probe);
    // A nonzero port makes prepare turn on TLS, and launch then runs makeTls.
    return launch(schemaFile, stations, whyNot, port);
}

// Passing 0 keeps TLS off and leaves port_ at the class's default; the server is then reachable
// only through its socket.
std::unique_ptr<PostgresServer> PostgresServer::start(const fs::path& schemaFile,
                                                      const std::vector<Station>& stations,
                                                      std::string& whyNot) {
    return launch(schemaFile, stations, whyNot, 0);
}

// Steps run in order and stop at the first failure, with its reason in whyNot. The half-built
// server is destroyed on return, which stops it and removes its folder.
std::unique_ptr<PostgresServer> PostgresServer::launch(const fs::path& schemaFile,
                                                            const std::vector<Station>& stations,
                                                            std::string& whyNot, int tlsPort) {
    const auto started = Clock::now();
    auto server = prepare(whyNot, tlsPort);
    if (!server)
        return nullptr;
    // makeTls must come after initdb, which creates the files it appends to, and before the first
    // start, so the server starts with TLS already on.
    if (!server->makeCluster(whyNot) || (server->tls_ && !server->makeTls(whyNot)) || !server->startServer(whyNot) || !server->writePasswordFile(stations, whyNot) ||
        !server->makeDatabase(schemaFile, stations, whyNot))
        return nullptr;
    // The time covers everything from preparing the folder to loading the schema.
    server->startupTime_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return server;
}

// Only prepares what every server needs: the owner, the folder, the watchdog, the programs and a
// password. No cluster is made yet.
std::unique_ptr<PostgresServer> PostgresServer::prepare(std::string& whyNot, int tlsPort) {
    std::unique_ptr<PostgresServer> server(new PostgresServer());
    // A nonzero port means TCP with TLS on that port. Zero keeps port_ as it was, for a
    // socket-only server.
    if (tlsPort != 0) {
        server->tls_ = true;
        server->port_ = tlsPort;
    }

    // PostgreSQL refuses to run as root, so under root the server's programs run as "postgres", or
    // as "nobody" if that user is missing.
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam("postgres");
        if (user == nullptr)
            user = ::getpwnam("nobody");
        if (user == nullptr) {
            whyNot = "running as root, and neither a \"postgres\" nor a \"nobody\" user exists to run "
                     "the server as";
            return nullptr;
        }
        // switchUser true makes runTool and makeTls drop to this user for every program they
        // start.
        server->owner_ = {true, user->pw_uid, user->pw_gid, user->pw_name};
    } else {
        server->owner_ = {false, ::geteuid(), ::getegid(), ""};
    }

    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) {
        whyNot = "no temporary folder: " + ec.message();
        return nullptr;
    }
    // mkdtemp replaces the XXXXXX in place and makes the folder with mode 0700.
    std::string pattern = (temp / "press-pg-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        whyNot = errnoText("cannot make a folder in " + temp.string());
        return nullptr;
    }
    // From here folder_ is set, so an early return hands cleanup to the destructor.
    server->folder_ = pattern;
    server->dataDir_ = server->folder_ / "data";
    server->passwordFile_ = server->folder_ / "pgpass";

    // The socket's path ("<folder>/.s.PGSQL.<port>.lock" the longest) must fit a sockaddr_un.
    const std::size_t socketPathLength =
        server->folder_.string().size() + std::string("/.s.PGSQL.").size() + std::to_string(server->port_).size() + 5;
    // Example: folder "/tmp/press-pg-ab12cd" (20 characters) + "/.s.PGSQL." (10) + "5432" (4) +
    // ".lock" (5) = 39, well under Linux's 108-byte sun_path.
    if (socketPathLength >= sizeof(sockaddr_un{}.sun_path)) {
        whyNot = "the temporary folder's path " + server->folder_.string() +
                 " is too long for a Unix socket; set TMPDIR to a shorter one";
        return nullptr;
    }
    // The watchdog starts before anything is made in the folder, so a crash from here on still
    // leaves nothing behind.
    server->watchdogPipe_ = startWatchdog(server->folder_, server->dataDir_);
    if (server->watchdogPipe_ < 0) {
        whyNot = errnoText("cannot start the process that cleans up after a crashed test");
        return nullptr;
    }
    // The server's user must own the folder to create the data folder and its socket there.
    if (server->owner_.switchUser && ::chown(server->folder_.c_str(), server->owner_.uid, server->owner_.gid) != 0) {
        whyNot = errnoText("cannot hand " + server->folder_.string() + " to user " + server->owner_.name);
        return nullptr;
    }

    // The new folder serves as scratch space for pg_config's output.
    const auto binDir = findBinDir(server->folder_, whyNot);
    if (!binDir)
        return nullptr;
    server->binDir_ = *binDir;
    // A random superuser password, which initdb receives through a file in makeCluster.
    server->adminPassword_ = randomPassword();
    // The password file gets entries for this folder as the socket host; startStandby adds the
    // primary's folder.
    server->passwordHosts_ = {server->folder_};
    return server;
}

// Copies a running primary with pg_basebackup, starts the copy as a streaming standby, and makes
// the primary wait for it on each commit before returning.
std::unique_ptr<PostgresServer> PostgresServer::startStandby(PostgresServer& primary,
                                                             const std::vector<Station>& stations,
                                                             std::string& whyNot) {
    const auto started = Clock::now();
    // Port 0 keeps the standby socket-only. The port number is then copied from the primary; the
    // two sockets sit in different folders, so they do not clash.
    auto standby = prepare(whyNot, 0);
    if (!standby)
        return nullptr;
    // The same port and password as the primary, so a single password-file entry pattern fits
    // either host.
    standby->port_ = primary.port_;
    standby->adminPassword_ = primary.adminPassword_;
    // Both folders are listed because multiHostConnectionString may reach either server, and the
    // password file must match each one.
    standby->passwordHosts_ = {primary.folder_, standby->folder_};
    // The copy, with what the standby needs to follow the primary (standby.signal and the
    // primary's address), taken through the primary's socket as its superuser.
    const std::string source = "host=" + conninfoValue(primary.folder_.string()) + " port=" +
                               std::to_string(primary.port_) + " user=" + conninfoValue(adminRole) +
                               " password=" + conninfoValue(primary.adminPassword_);
    // -R writes standby.signal and the primary's connection settings; -X stream copies the WAL
    // written during the copy; -c fast starts the copy without waiting for a checkpoint.
    if (!standby->runTool("pg_basebackup",
                          {"-D", standby->dataDir_.string(), "-R", "-X", "stream", "-c", "fast", "-d", source},
                          std::chrono::seconds(120), whyNot))
        return nullptr;
    {
        // The copy includes the primary's postgresql.conf. A later line for the same setting wins,
        // so this appended line moves the standby's socket into its own folder.
        std::ofstream conf(standby->dataDir_ / "postgresql.conf", std::ios::app);
        conf << "\n# The standby's own socket\n"
             << "unix_socket_directories = " << configString(standby->folder_.string()) << "\n";
        // The check runs while the stream is still open; a write error shows in its state.
        if (!conf) {
            whyNot = "cannot write the standby's settings";
            return nullptr;
        }
    }
    // The standby's password file is written, but no database is made; the standby already has the
    // primary's.
    if (!standby->startServer(whyNot) || !standby->writePasswordFile(stations, whyNot))
        return nullptr;
    // Every commit on the primary waits until the standby has it.
    for (const char* setting : {"ALTER SYSTEM SET synchronous_standby_names = '*'",
                                "ALTER SYSTEM SET synchronous_commit = 'on'", "SELECT pg_reload_conf()"}) {
        // '*' lets any standby count as synchronous. The reload applies the ALTER SYSTEM settings
        // without a restart.
        if (auto failed = primary.execute(setting)) {
            whyNot = "the primary does not wait for its standby: " + *failed;
            return nullptr;
        }
    }
    // The primary is polled every 50 ms for up to 60 s until exactly one standby streams in sync
    // mode.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    // A failed query gives nullopt, which never equals "1", so errors also keep the loop waiting
    // until the deadline.
    while (primary.queryValue("SELECT count(*) FROM pg_stat_replication WHERE state = 'streaming' AND "
                              "sync_state = 'sync'") != "1") {
        if (Clock::now() > deadline) {
            whyNot = "the standby does not follow the primary synchronously: " + primary.lastError() + "\nstandby log: " +
                     trimmed(readFile(standby->logFile(), maxMessageBytes).value_or("(none)"));
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    standby->startupTime_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return standby;
}

// Both hosts in a single string; libpq tries them in order, and target_session_attrs=read-write
// skips a server in recovery, so the connection reaches whichever of the two accepts writes.
std::string PostgresServer::multiHostConnectionString(const PostgresServer& primary, const std::string& role) const {
    // The host list and the port list pair up by position: the primary's folder with its port,
    // then this standby's folder with its own.
    return "host=" + conninfoValue(primary.folder_.string() + "," + folder_.string()) + " port=" +
           std::to_string(primary.port_) + "," + std::to_string(port_) + " dbname=" + conninfoValue(databaseName) +
           " user=" + conninfoValue(role) + " passfile=" + conninfoValue(passwordFile_.string()) +
           " target_session_attrs=read-write";
}

// Turns this standby into a primary; -w makes pg_ctl wait until promotion completes, up to 60 s.
bool PostgresServer::promote(std::string& whyNot) {
    return runTool("pg_ctl", {"-D", dataDir_.string(), "-w", "-t", "60", "promote"}, std::chrono::seconds(90), whyNot);
}

// Stops the server without a shutdown checkpoint, so the next start has to run crash recovery.
bool PostgresServer::crash(std::string& whyNot) {
    // A paused postmaster cannot act on pg_ctl's signal, so the server is resumed first.
    if (paused_ && !resume(whyNot))
        return false;
    if (!runTool("pg_ctl", {"-D", dataDir_.string(), "-m", "immediate", "-w", "-t", "60", "stop"},
                 std::chrono::seconds(90), whyNot))
        return false;
    // running_ goes false, so restart will accept a start afterwards.
    running_ = false;
    return true;
}

// Runs on every outcome, including a failed launch. An empty folder_ means prepare failed before
// the folder existed, and there is nothing to clean.
PostgresServer::~PostgresServer() {
    if (folder_.empty())
        return;
    // Only stops the server when a postmaster.pid exists; its absence means no server was started
    // or it is already down.
    if (postmasterPid() != 0) {
        std::string why;
        if (paused_)
            resume(why);
        // The fast stop's result picks the fallback; errors from the immediate stop are ignored,
        // as cleanUpAfter still ends the process.
        if (!stop(why)) {
            // A server that does not stop in fast mode is stopped without a shutdown, and
            // killed if even that fails, so no server outlives its test.
            runTool("pg_ctl", {"-D", dataDir_.string(), "-m", "immediate", "-w", "-t", "30", "stop"},
                    std::chrono::seconds(40), why);
        }
    }
    // Kills whatever is still alive and removes the folder before the pipe is closed, so the
    // watchdog then finds nothing left to do.
    cleanUpAfter(folder_, dataDir_);
    if (watchdogPipe_ >= 0)
        ::close(watchdogPipe_);
}

// Runs a program from the server's bin folder, inside the server's folder and as the server's
// user. Its output goes to <tool>.out, which the next run of the same tool overwrites.
bool PostgresServer::runTool(const std::string& tool, const std::vector<std::string>& args,
                             std::chrono::seconds timeout, std::string& whyNot) {
    // The working folder is also HOME, so relative paths and tool defaults stay inside the folder.
    Process p{binDir_ / tool, args, folder_, folder_ / (tool + ".out"), owner_.switchUser, owner_.uid, owner_.gid};
    return runProcess(p, timeout, whyNot);
}

// Makes the data folder with initdb, using the random superuser password, then appends the test
// settings to postgresql.conf.
bool PostgresServer::makeCluster(std::string& whyNot) {
    // initdb reads the superuser's password from a file the server's user can read; it is
    // removed once the cluster is made.
    const fs::path pwfile = folder_ / "admin-password";
    {
        // The stream is closed at the end of the block, before initdb reads the file.
        std::ofstream out(pwfile, std::ios::trunc);
        out << adminPassword_ << '\n';
        if (!out) {
            whyNot = "cannot write " + pwfile.string();
            return false;
        }
    }
    ::chmod(pwfile.c_str(), 0600);
    // initdb runs as the server's user, who must be able to read the file that root wrote.
    if (owner_.switchUser && ::chown(pwfile.c_str(), owner_.uid, owner_.gid) != 0) {
        whyNot = errnoText("cannot hand " + pwfile.string() + " to user " + owner_.name);
        return false;
    }
    // scram-sha-256 for both socket and host connections means every login needs a password, which
    // is why the password file exists.
    const bool made = runTool("initdb",
                              {"-D", dataDir_.string(), "-U", adminRole, "--pwfile=" + pwfile.string(),
                               "--auth-local=scram-sha-256", "--auth-host=scram-sha-256", "--no-locale",
                               "--encoding=UTF8", "--no-sync", "--no-instructions"},
                              std::chrono::seconds(120), whyNot);
    std::error_code ec;
    // The password file is removed whether initdb succeeded or not.
    fs::remove(pwfile, ec);
    // Under a switched user, the usual cause is a temporary folder whose parents that user cannot
    // enter, hence the hint.
    if (!made) {
        if (owner_.switchUser)
            whyNot += "\n(the server runs as user \"" + owner_.name + "\", who must be able to reach " +
                      folder_.string() + "; TMPDIR chooses where the folder is made)";
        return false;
    }

    // The socket in the folder and no TCP port at all, so tests never meet another server;
    // durability is not wanted of a throw-away cluster.
    std::ofstream conf(dataDir_ / "postgresql.conf", std::ios::app);
    // listen_addresses '' turns TCP off. makeTls later appends a line that sets it again, and the
    // later line wins.
    conf << "\n# Set for the tests' own throw-away server\n"
         << "listen_addresses = ''\n"
         << "unix_socket_directories = " << configString(folder_.string()) << "\n"
         << "port = " << port_ << "\n"
         << "fsync = off\n"
         << "synchronous_commit = off\n"
         << "full_page_writes = off\n";
    // Checked after all writes; a failure anywhere in the chain leaves the stream in a failed
    // state.
    if (!conf) {
        whyNot = "cannot add the test settings to " + (dataDir_ / "postgresql.conf").string();
        return false;
    }
    return true;
}

// -w waits until the server accepts connections, up to 60 s. runProcess's own limit of 90 s is
// longer, so pg_ctl's message is the one that shows.
bool PostgresServer::startServer(std::string& whyNot) {
    // The log file lies in the server's folder, so cleanup removes it along with everything else.
    if (!runTool("pg_ctl", {"-D", dataDir_.string(), "-l", logFile().string(), "-w", "-t", "60", "start"},
                 std::chrono::seconds(90), whyNot)) {
        // A failed start brings the server log into the message, since pg_ctl's own output rarely
        // gives the cause.
        whyNot += "\nserver log: " + trimmed(readFile(logFile(), maxMessageBytes).value_or("(none)"));
        return false;
    }
    running_ = true;
    return true;
}

// Writes libpq's password file: lines of host:port:database:user:password, with * matching any
// database.
bool PostgresServer::writePasswordFile(const std::vector<Station>& stations, std::string& whyNot) {
    // Owned by the test's user with mode 0600: libpq ignores a password file others may read.
    const int fd = ::open(passwordFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        whyNot = errnoText("cannot create " + passwordFile_.string());
        return false;
    }
    ::fchmod(fd, 0600);
    // For socket connections the host field is matched against the host parameter, the socket
    // folder. Example line: /tmp/press-pg-ab12cd:5432:*:station1:secret.
    std::string text;
    // Each host gets the superuser and every station; a standby lists two folders, giving two
    // blocks.
    for (const fs::path& host : passwordHosts_) {
        const std::string hostPort = passwordFileField(host.string()) + ":" + std::to_string(port_) + ":*:";
        text += hostPort + passwordFileField(adminRole) + ":" + passwordFileField(adminPassword_) + "\n";
        for (const auto& s : stations)
            text += hostPort + passwordFileField(s.role) + ":" + passwordFileField(s.password) + "\n";
    }
    // TCP entries exist only for stations and only on TLS servers; the superuser always connects
    // through the socket.
    for (const auto& s : stations) {
        if (tls_)
            text += "127.0.0.1:" + std::to_string(port_) + ":*:" + passwordFileField(s.role) + ":" +
                    passwordFileField(s.password) + "\n";
    }
    // A single write call; a short write counts as failure.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) {
        whyNot = errnoText("cannot write " + passwordFile_.string());
        return false;
    }
    return true;
}

// Creates the database, loads the schema into it, then makes a login role for each station and
// records it in laboratory_stations.
bool PostgresServer::makeDatabase(const fs::path& schemaFile, const std::vector<Station>& stations,
                                  std::string& whyNot) {
    // Sent through the "postgres" database, because the target database does not exist yet.
    if (auto error = executeIn("postgres", std::string("CREATE DATABASE ") + databaseName)) {
        whyNot = "cannot make the database: " + *error;
        return false;
    }
    std::error_code ec;
    // The size is checked before reading, so an oversized file is refused rather than cut short at
    // the cap.
    const auto size = fs::file_size(schemaFile, ec);
    if (ec || size > maxSchemaBytes) {
        whyNot = "cannot read the schema " + schemaFile.string() + (ec ? ": " + ec.message() : ": too large");
        return false;
    }
    // An empty schema counts as a failure, as a schema that makes nothing cannot be the intended
    // file.
    const auto schema = readFile(schemaFile, maxSchemaBytes);
    if (!schema || schema->empty()) {
        whyNot = "cannot read the schema " + schemaFile.string();
        return false;
    }
    // PQexec sends the whole text as one simple query, so the file may hold many statements.
    if (auto error = execute(*schema)) {
        whyNot = "the schema " + schemaFile.string() + " failed: " + *error;
        return false;
    }
    // All stations' statements are collected and sent together, in a single call.
    std::string sql;
    for (const auto& s : stations) {
        // A zero byte would cut the string passed through c_str, and the statement would then
        // differ from the values given.
        for (const std::string* text : {&s.role, &s.name, &s.password}) {
            if (text->find('\0') != std::string::npos) {
                whyNot = "a station's role, name or password holds a zero byte";
                return false;
            }
        }
        // Each role can log in with its station password and joins press_station.
        sql += "CREATE ROLE " + sqlIdentifier(s.role) + " LOGIN PASSWORD " + sqlLiteral(s.password) +
               " IN ROLE press_station;\n";
        sql += "INSERT INTO laboratory_stations (role_name, station) VALUES (" + sqlLiteral(s.role) + ", " +
               sqlLiteral(s.name) + ");\n";
    }
    // With no stations, nothing is sent.
    if (!sql.empty()) {
        if (auto error = execute(sql)) {
            whyNot = "cannot make the stations' roles: " + *error;
            return false;
        }
    }
    return true;
}

// Connects through the socket in this server's folder, with the password taken from the password
// file.
std::string PostgresServer::connectionString(const std::string& role) const {
    return "host=" + conninfoValue(folder_.string()) + " port=" + std::to_string(port_) +
           " dbname=" + conninfoValue(databaseName) + " user=" + conninfoValue(role) +
           " passfile=" + conninfoValue(passwordFile_.string());
}

std::string PostgresServer::tcpConnectionString(const std::string& role) const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + conninfoValue(databaseName) +
           " user=" + conninfoValue(role) + " passfile=" + conninfoValue(passwordFile_.string());
}

// Makes two self-signed CAs and a server certificate signed by the first, then turns on TLS and
// permits TCP only through hostssl.
bool PostgresServer::makeTls(std::string& whyNot) {
    // The files are made by the server's user, so the key is its own (mode 0600).
    const auto openssl = [&](const std::vector<std::string>& args) {
        // Working folder folder_, so every relative file name below is made there. The lambda
        // writes into whyNot, so the first failure's reason is the one kept.
        Process p{"/usr/bin/openssl", args, folder_, folder_ / "openssl.out", owner_.switchUser, owner_.uid, owner_.gid};
        return runProcess(p, std::chrono::seconds(60), whyNot);
    };
    {
        std::ofstream names(folder_ / "server-names.cnf");
        names << "subjectAltName = IP:127.0.0.1, DNS:localhost\n";
        if (!names) {
            whyNot = "cannot write the certificate's names";
            return false;
        }
    }
    // Each req makes a new P-256 key; -nodes leaves it unencrypted, so the server can load it
    // without a passphrase.
    const std::vector<std::string> ecKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // Appends the key options to a command.
    const auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Certificates last two days. other-ca.crt signs nothing here; the server certificate comes
    // from ca.crt via server.csr. server.key is then set to 0600, which PostgreSQL requires of its
    // key.
    if (!openssl(with({"req", "-x509", "-days", "2", "-subj", "/CN=Press test laboratory CA", "-keyout", "ca.key",
                       "-out", "ca.crt"},
                      ecKey)) ||
        !openssl(with({"req", "-x509", "-days", "2", "-subj", "/CN=Another laboratory CA", "-keyout", "other-ca.key",
                       "-out", "other-ca.crt"},
                      ecKey)) ||
        !openssl(with({"req", "-new", "-subj", "/CN=127.0.0.1", "-keyout", "server.key", "-out", "server.csr"}, ecKey)) ||
        !openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial", "-days",
                  "2", "-extfile", "server-names.cnf", "-out", "server.crt"}))
        return false;
    ::chmod((folder_ / "server.key").c_str(), 0600);
    // Appended after makeCluster's lines, so this listen_addresses replaces the earlier ''.
    std::ofstream conf(dataDir_ / "postgresql.conf", std::ios::app);
    conf << "listen_addresses = '127.0.0.1'\n"
         << "ssl = on\n"
         << "ssl_cert_file = " << configString((folder_ / "server.crt").string()) << "\n"
         << "ssl_key_file = " << configString((folder_ / "server.key").string()) << "\n";
    // Over TCP only with TLS (initdb's lines for TCP without it are not kept); the socket as before.
    std::ofstream hba(dataDir_ / "pg_hba.conf", std::ios::trunc);
    hba << "local all all scram-sha-256\n"
        << "hostssl all all 127.0.0.1/32 scram-sha-256\n";
    if (!conf || !hba) {
        whyNot = "cannot add the TLS settings";
        return false;
    }
    return true;
}

// Carries the superuser password itself, not the password file. connect_timeout makes an
// unreachable or paused server fail after 10 s instead of waiting without limit.
std::string PostgresServer::adminConnectionString(const std::string& database) const {
    return "host=" + conninfoValue(folder_.string()) + " port=" + std::to_string(port_) +
           " dbname=" + conninfoValue(database) + " user=" + conninfoValue(adminRole) +
           " password=" + conninfoValue(adminPassword_) + " connect_timeout=10";
}

// Opens a new connection for each call. Gives nullopt on success and the server's or libpq's
// message otherwise.
std::optional<std::string> PostgresServer::executeIn(const std::string& database, const std::string& sql) {
    // PQconnectdb returns null only when memory runs out; otherwise the status is checked.
    Connection c(PQconnectdb(adminConnectionString(database).c_str()));
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        return trimmed(c ? PQerrorMessage(c.get()) : "out of memory");
    Result r(PQexec(c.get(), sql.c_str()));
    // A null result counts as a fatal error, with the reason taken from the connection.
    const auto status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return std::nullopt;
    // Row-returning statements count as success too, their rows unread.
    return trimmed(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(c.get()));
}

// Runs in the test database and records the outcome, empty on success, for lastError().
std::optional<std::string> PostgresServer::execute(const std::string& sql) {
    auto error = executeIn(databaseName, sql);
    lastError_ = error.value_or("");
    return error;
}

// Expects exactly one row with one column. A SQL NULL gives an empty string; any failure gives
// nullopt, with the reason in lastError_.
std::optional<std::string> PostgresServer::queryValue(const std::string& sql) {
    Connection c(PQconnectdb(adminConnectionString(databaseName).c_str()));
    if (!c || PQstatus(c.get()) != CONNECTION_OK) {
        lastError_ = trimmed(c ? PQerrorMessage(c.get()) : "out of memory");
        return std::nullopt;
    }
    Result r(PQexec(c.get(), sql.c_str()));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        lastError_ = trimmed(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(c.get()));
        return std::nullopt;
    }
    // Example: "SELECT 1, 2" gives one row of two columns and is refused.
    if (PQntuples(r.get()) != 1 || PQnfields(r.get()) != 1) {
        lastError_ = "expected one value, the query gave " + std::to_string(PQntuples(r.get())) + " rows of " +
                     std::to_string(PQnfields(r.get())) + " columns";
        return std::nullopt;
    }
    lastError_.clear();
    // NULL and an empty text both come back as "".
    if (PQgetisnull(r.get(), 0, 0))
        return std::string();
    return std::string(PQgetvalue(r.get(), 0, 0), static_cast<std::size_t>(PQgetlength(r.get(), 0, 0)));
}

// 0 when the pid file is absent or unreadable, which is what the destructor and signalServer test
// for.
pid_t PostgresServer::postmasterPid() const { return readPostmasterPid(dataDir_); }

// All three must hold: started by this object, a pid file, and a live process. A postmaster killed
// from outside leaves running_ set, yet this returns false.
bool PostgresServer::running() const {
    const pid_t pid = postmasterPid();
    return running_ && pid != 0 && processLives(pid);
}

// Fast mode ends client sessions and shuts down cleanly; the server is resumed first, since a
// paused one cannot shut down.
bool PostgresServer::stop(std::string& whyNot) {
    if (paused_ && !resume(whyNot))
        return false;
    // A 60 s wait inside pg_ctl, and 90 s before runProcess kills pg_ctl itself.
    if (!runTool("pg_ctl", {"-D", dataDir_.string(), "-m", "fast", "-w", "-t", "60", "stop"},
                 std::chrono::seconds(90), whyNot))
        return false;
    running_ = false;
    return true;
}

// Starts the server again only when it is down, after stop or crash; the data folder and settings
// stay as they were.
bool PostgresServer::restart(std::string& whyNot) {
    if (running()) {
        whyNot = "the server is running";
        return false;
    }
    return startServer(whyNot);
}

// Only SIGSTOP and SIGCONT also go to the postmaster, before or after its children; for any other
// signal only the children are signalled.
bool PostgresServer::signalServer(int signal, std::string& whyNot) {
    const pid_t pid = postmasterPid();
    if (!running_ || pid == 0) {
        whyNot = "the server is not running";
        return false;
    }
    // Stopping: the postmaster first, so it starts no process while its children are
    // being stopped. Continuing: the children first, so nothing the postmaster does on
    // waking meets a stopped child.
    if (signal == SIGSTOP && ::kill(pid, signal) != 0) {
        whyNot = errnoText("cannot stop the postmaster " + std::to_string(pid));
        return false;
    }
    // The children are read from /proc once, and a failure to signal one of them is ignored.
    for (pid_t child : childrenOf(pid))
        ::kill(child, signal);
    if (signal == SIGCONT && ::kill(pid, signal) != 0) {
        whyNot = errnoText("cannot continue the postmaster " + std::to_string(pid));
        return false;
    }
    return true;
}

// Calling it again does nothing. paused_ makes stop, crash and the destructor resume the server
// first.
bool PostgresServer::pause(std::string& whyNot) {
    if (paused_)
        return true;
    if (!signalServer(SIGSTOP, whyNot))
        return false;
    paused_ = true;
    return true;
}

// Calling it when not paused does nothing; paused_ stays set if continuing fails.
bool PostgresServer::resume(std::string& whyNot) {
    if (!paused_)
        return true;
    if (!signalServer(SIGCONT, whyNot))
        return false;
    paused_ = false;
    return true;
}

}  // namespace labtest

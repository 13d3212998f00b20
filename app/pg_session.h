#pragma once
// One connection to the laboratory's PostgreSQL server through libpq, used from a worker
// thread. Connecting and every statement run without blocking the thread for longer than
// a tenth of a second at a time, so the owner can stop the worker at once (the program's
// close never waits on the server) and a server that answers slowly or not at all is given
// up after a deadline.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;

namespace app {

// The connection string of the settings as libpq parses it. Gives the operator's message
// for a string libpq cannot parse or one that holds a password (a password lives in the
// client library's password file, never in the settings file).
std::optional<std::string> connectionStringProblem(const std::string& connection);

// The connection checks whose server it reaches: it goes to a local socket only, or it
// asks for the server's certificate to be verified against the laboratory's authority and
// its name (sslmode=verify-full). Anything else may be talking to a machine posing as the
// server.
bool connectionVerifiesServer(const std::string& connection);

class PgSession {
public:
    // `stop` is polled while waiting on the server; when it turns true the wait ends.
    explicit PgSession(const std::atomic<bool>& stop);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    // Connects unless connected. Gives the client library's reason on failure.
    std::optional<std::string> connect(const std::string& connection, std::chrono::milliseconds timeout);
    bool connected() const;
    void disconnect();

    using Value = std::optional<std::string>;  // nothing for NULL
    struct Result {
        bool ok = false;
        bool connectionLost = false;  // the connection is gone (or the wait gave up); connect again
        std::string sqlState;         // the server's five-character code of a refusal
        std::string error;            // the server's (or the client library's) reason
        std::int64_t affected = 0;    // rows inserted or deleted
        std::vector<std::vector<Value>> rows;
    };
    // Runs one statement with its values bound as parameters (text form).
    Result exec(const std::string& sql, const std::vector<Value>& params, std::chrono::milliseconds timeout);

private:
    // Waits until the socket can be read (or written); false when stopped or past the deadline.
    bool waitSocket(bool forWrite, std::chrono::steady_clock::time_point deadline);

    const std::atomic<bool>& stop_;
    pg_conn* conn_ = nullptr;
};

}  // namespace app

/*
 * Checks connection strings through libpq's own parser and keeps one session whose connecting and
 * statements never block for long. Both `connectionStringProblem` and `connectionVerifiesServer`
 * parse the string with `PQconninfoParse` and only read the options. `PgSession::connect` runs the
 * asynchronous handshake (`PQconnectStartParams` / `PQconnectPoll`), and `exec` sends one
 * parameterised statement and collects its result. Every wait goes through `waitSocket`, which
 * checks the stop flag and one deadline per call. On any send, flush or read failure `exec` drops
 * the connection and sets `connectionLost`, so the caller's next step is `connect` again.
 */
#include "pg_session.h"

#include <libpq-fe.h>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include <algorithm>
#include <memory>

namespace app {

namespace {

// Each poll waits at most this long, so the stop flag is checked about ten times a second.
constexpr int kSliceMs = 100;

// The client library's message on one line, without its trailing newline.
std::string oneLine(const char* message) {
    // A null message gives an empty text; "FATAL: x\n" becomes "FATAL: x" because the newline
    // turns into a space that is then trimmed.
    std::string text = message != nullptr ? message : "";
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

std::optional<std::string> connectionStringProblem(const std::string& connection) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
    if (options == nullptr) {
        std::string reason = error != nullptr ? oneLine(error) : "нет памяти";
        PQfreemem(error);
        return "строка подключения не разобрана: " + reason;
    }
    std::optional<std::string> problem;
    // The parsed array lists every keyword libpq knows, with a null `val` where the string left it
    // unset, so only a password that is actually given is reported.
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (std::string_view(option->keyword) == "password" && option->val != nullptr) {
            problem = "в строке подключения указан пароль; пароль хранится не в файле настроек, а в файле паролей "
                      "клиента PostgreSQL (pgpass)";
        }
    }
    PQconninfoFree(options);
    return problem;
}

bool connectionVerifiesServer(const std::string& connection) {
    // No error text is asked for: a string that does not parse simply counts as not verifying its
    // server.
    PQconninfoOption* options = PQconninfoParse(connection.c_str(), nullptr);
    if (options == nullptr) return false;
    std::string hosts;
    std::string addresses;
    std::string sslmode;
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (option->val == nullptr) continue;
        const std::string_view keyword(option->keyword);
        if (keyword == "host") hosts = option->val;
        if (keyword == "hostaddr") addresses = option->val;
        if (keyword == "sslmode") sslmode = option->val;
    }
    PQconninfoFree(options);
    // With full certificate and name checking, any host is accepted.
    if (sslmode == "verify-full") return true;
    // Only sockets of this computer: every host a folder, no network address.
    if (!addresses.empty()) return false;
    if (hosts.empty()) return true;  // the library's own socket folder
    // Walks the comma-separated host list; `start <= size` also examines the empty element after a
    // trailing comma. "/tmp,db1" fails on "db1", and "/tmp," fails on the empty last host.
    std::size_t start = 0;
    while (start <= hosts.size()) {
        const std::size_t comma = std::min(hosts.find(',', start), hosts.size());
        const std::string_view host(hosts.data() + start, comma - start);
        // A leading '/' or '@' is libpq's form of a Unix-domain socket; anything else is a network
        // host.
        if (host.empty() || (host.front() != '/' && host.front() != '@')) return false;
        start = comma + 1;
    }
    return true;
}

PgSession::PgSession(const std::atomic<bool>& stop) : stop_(stop) {}

PgSession::~PgSession() { disconnect(); }

bool PgSession::connected() const { return conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK; }

void PgSession::disconnect() {
    if (conn_ != nullptr) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
}

bool PgSession::waitSocket(bool forWrite, std::chrono::steady_clock::time_point deadline) {
    const int socket = PQsocket(conn_);
    // A negative socket means libpq has no open socket to wait on.
    if (socket < 0) return false;
    while (!stop_.load()) {
        // The deadline is checked only between slices, so a wait can run up to one slice past it.
        if (std::chrono::steady_clock::now() >= deadline) return false;
#ifdef _WIN32
        WSAPOLLFD fd{static_cast<SOCKET>(socket), static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
        const int ready = ::WSAPoll(&fd, 1, kSliceMs);
        if (ready > 0) return true;
        if (ready < 0) return false;
#else
        pollfd fd{socket, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
        const int ready = ::poll(&fd, 1, kSliceMs);
        if (ready > 0) return true;
        // On POSIX an interrupted poll is retried; on Windows any error ends the wait.
        if (ready < 0 && errno != EINTR) return false;
#endif
    }
    return false;
}

std::optional<std::string> PgSession::connect(const std::string& connection, std::chrono::milliseconds timeout) {
    // An existing good connection is kept; a broken one is closed before starting anew.
    if (connected()) return std::nullopt;
    disconnect();
    // The program's name for the server's lists comes first, so the string's own wins; the
    // texts' encoding comes after it, so it is always the program's own (UTF-8), whatever
    // the string or the server's default says.
    const char* keywords[] = {"application_name", "dbname", "client_encoding", nullptr};
    const char* values[] = {"press-station", connection.c_str(), "UTF8", nullptr};
    // The final 1 makes libpq read the `dbname` value as the whole connection string.
    conn_ = PQconnectStartParams(keywords, values, 1);
    if (conn_ == nullptr) return std::string("нет памяти");
    if (PQstatus(conn_) == CONNECTION_BAD) {
        std::string reason = oneLine(PQerrorMessage(conn_));
        disconnect();
        return reason;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Starting in the writing state means the first wait is for the socket to become writable, as
    // libpq expects before the first `PQconnectPoll`.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK) {
        if (state == PGRES_POLLING_FAILED) {
            std::string reason = oneLine(PQerrorMessage(conn_));
            disconnect();
            return reason;
        }
        // One deadline covers the whole handshake, not each step of it.
        if (!waitSocket(state == PGRES_POLLING_WRITING, deadline)) {
            disconnect();
            return stop_.load() ? std::string("остановлено") : std::string("сервер не ответил вовремя");
        }
        state = PQconnectPoll(conn_);
    }
    // Non-blocking mode keeps `PQsendQueryParams` and `PQflush` from stalling on a full socket
    // buffer.
    PQsetnonblocking(conn_, 1);
    return std::nullopt;
}

PgSession::Result PgSession::exec(const std::string& sql, const std::vector<Value>& params,
                                  std::chrono::milliseconds timeout) {
    Result result;
    if (!connected()) {
        result.connectionLost = true;
        result.error = "нет соединения с сервером";
        return result;
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    // A missing value goes as a null pointer, which libpq sends as SQL NULL. Passing null lengths
    // and formats means every parameter is in text form.
    for (const Value& value : params) values.push_back(value ? value->c_str() : nullptr);
    // Drops the connection and hands back the result marked as lost.
    const auto lost = [&](std::string reason) {
        result.ok = false;
        result.connectionLost = true;
        result.error = std::move(reason);
        disconnect();
        return result;
    };
    if (PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                          nullptr, 0) == 0) {
        return lost(oneLine(PQerrorMessage(conn_)));
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Everything sent first: a long statement may not fit the socket's buffer at once.
    for (int flushed = PQflush(conn_); flushed != 0; flushed = PQflush(conn_)) {
        if (flushed < 0 || !waitSocket(true, deadline)) {
            return lost(stop_.load() ? "остановлено" : "сервер не принял запрос вовремя");
        }
    }
    bool gotResult = false;
    for (;;) {
        // While libpq is still busy, `PQgetResult` would block, so input is read only after the
        // socket is readable.
        while (PQisBusy(conn_) != 0) {
            if (!waitSocket(false, deadline)) {
                return lost(stop_.load() ? "остановлено" : "сервер не ответил вовремя");
            }
            if (PQconsumeInput(conn_) == 0) return lost(oneLine(PQerrorMessage(conn_)));
        }
        // Results are fetched until libpq returns null; this must happen before the connection can
        // take another statement. `PQclear` frees each result.
        std::unique_ptr<PGresult, decltype(&PQclear)> answer(PQgetResult(conn_), &PQclear);
        if (!answer) break;
        if (gotResult) continue;  // one statement gives one result; anything more is dropped
        gotResult = true;
        const ExecStatusType status = PQresultStatus(answer.get());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            result.ok = true;
            const char* affected = PQcmdTuples(answer.get());
            // The command tag's count, such as "3" for "INSERT 0 3"; it is empty for commands
            // without a count, and then `affected` stays 0.
            if (affected != nullptr && *affected != '\0') result.affected = std::strtoll(affected, nullptr, 10);
            const int rows = PQntuples(answer.get());
            const int columns = PQnfields(answer.get());
            result.rows.reserve(static_cast<std::size_t>(rows));
            for (int r = 0; r < rows; ++r) {
                std::vector<Value> row;
                row.reserve(static_cast<std::size_t>(columns));
                for (int c = 0; c < columns; ++c) {
                    if (PQgetisnull(answer.get(), r, c) != 0) {
                        row.emplace_back(std::nullopt);
                    } else {
                        // The explicit length keeps a value whole even if it holds zero bytes.
                        row.emplace_back(std::string(PQgetvalue(answer.get(), r, c),
                                                     static_cast<std::size_t>(PQgetlength(answer.get(), r, c))));
                    }
                }
                result.rows.push_back(std::move(row));
            }
        } else {
            const char* state = PQresultErrorField(answer.get(), PG_DIAG_SQLSTATE);
            const char* primary = PQresultErrorField(answer.get(), PG_DIAG_MESSAGE_PRIMARY);
            result.sqlState = state != nullptr ? state : "";
            // The primary message alone is kept when present; otherwise the full error text is
            // flattened to one line.
            result.error = primary != nullptr ? oneLine(primary) : oneLine(PQresultErrorMessage(answer.get()));
        }
    }
    // A connection that broke while results were being read, such as when the server closed it, is
    // reported as lost even though the statement's own result may be `ok`.
    if (PQstatus(conn_) != CONNECTION_OK) {
        result.connectionLost = true;
        if (result.error.empty()) result.error = oneLine(PQerrorMessage(conn_));
        disconnect();
    }
    return result;
}

}  // namespace app

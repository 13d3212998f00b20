// A PostgreSQL server of the tests' own: a fresh cluster in a temporary folder, reached only
// through a Unix socket in that folder, with the laboratory database made from its schema
// and the stations' login roles. Tests connect to it through libpq exactly as a station
// does, so the server's own rules (password, grants, row-level security) are what they check.
//
// initdb and pg_ctl refuse to run as root. When the tests run as root (as in CI), the
// folder is handed to an unprivileged user (the "postgres" system user where it exists,
// else "nobody") and the server's programs run as that user; otherwise they run as the
// test's own user.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace labtest {

// A value for a libpq connection string: quoted, with ' and \ escaped.
std::string conninfoValue(const std::string& value);
// A text as an SQL literal (standard_conforming_strings on: the quote itself is doubled).
std::string sqlLiteral(const std::string& text);

// Ends a server left behind in `folder` (its cluster in `dataDir`) and removes the folder:
// continues the server if it was paused, asks for an immediate shutdown, and kills what is
// left after ten seconds. The destructor's last step, and the watchdog's.
void cleanUpAfter(const std::filesystem::path& folder, const std::filesystem::path& dataDir);

class PostgresServer {
public:
    // A station's login role, its station name in laboratory_stations and its password.
    struct Station {
        std::string role, name, password;
    };

    // The superuser the cluster is made with; its password is random, in the password file.
    static constexpr const char* adminRole = "lab_admin";
    static constexpr const char* databaseName = "laboratory";

    // A streaming standby of a running server, as a laboratory keeps one on a second PC: a
    // copy of its cluster taken with pg_basebackup into a folder of its own, following the
    // primary's writes, with a socket of its own (the same port number in another folder).
    // The primary is then made to wait for the standby at every commit
    // (synchronous_standby_names = '*'), so a commit a station was told of is on the
    // standby too. The standby's password file holds every role for both servers.
    static std::unique_ptr<PostgresServer> startStandby(PostgresServer& primary, const std::vector<Station>& stations,
                                                        std::string& whyNot);
    // A libpq multi-host string for a station: the primary, then this standby, the first
    // that takes writes (target_session_attrs=read-write).
    std::string multiHostConnectionString(const PostgresServer& primary, const std::string& role) const;
    // The standby becomes a primary (pg_ctl promote), and takes writes when this returns.
    bool promote(std::string& whyNot);
    // The server's PC dies: the server ends at once, without a shutdown (immediate mode).
    bool crash(std::string& whyNot);

    // Starts a server with the database "laboratory" made from the schema file, and for each
    // station a LOGIN role IN ROLE press_station listed in laboratory_stations. Empty pointer
    // and the reason when the server cannot be made or started.
    static std::unique_ptr<PostgresServer> start(const std::filesystem::path& schemaFile,
                                                 const std::vector<Station>& stations,
                                                 std::string& whyNot);
    // The same, and besides the socket the server listens with TLS (only) on 127.0.0.1, on
    // a free port, with a certificate for 127.0.0.1 and localhost signed by a certificate
    // authority the fixture makes (caFile()); otherCaFile() is a second authority that
    // signed nothing of this server.
    static std::unique_ptr<PostgresServer> startWithTls(const std::filesystem::path& schemaFile,
                                                        const std::vector<Station>& stations,
                                                        std::string& whyNot);
    std::filesystem::path caFile() const { return folder_ / "ca.crt"; }
    std::filesystem::path otherCaFile() const { return folder_ / "other-ca.crt"; }
    // "host=127.0.0.1 port=<tcp port> dbname=laboratory user=<role> passfile=<passwordFile>"
    // (a server started with TLS).
    std::string tcpConnectionString(const std::string& role) const;

    // Stops the server (fast mode, after resuming it if paused) and removes the folder.
    // Should the test program end without it (a crash, a kill on time-out), a watchdog
    // process ends the server and removes the folder.
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // The folder holding the socket, the cluster ("data"), the server's log and the
    // password file.
    const std::filesystem::path& folder() const { return folder_; }
    // libpq's password file (mode 0600, owned by the test's user) with every role's password.
    const std::filesystem::path& passwordFile() const { return passwordFile_; }
    // The server's log (what the postmaster writes), for a failing test's message.
    std::filesystem::path logFile() const { return folder_ / "server.log"; }
    // The port number that names the socket (no TCP port is opened).
    int port() const { return port_; }
    // "host=<folder> port=<port> dbname=laboratory user=<role> passfile=<passwordFile>",
    // values quoted as libpq wants them.
    std::string connectionString(const std::string& role) const;

    // pg_ctl stop -m fast; the data stays for restart().
    bool stop(std::string& whyNot);
    // Starts the server again on the same data.
    bool restart(std::string& whyNot);
    // Whether the server was started, not stopped since, and its postmaster still lives.
    bool running() const;
    // The postmaster's process id (from postmaster.pid), 0 when not running.
    pid_t postmasterPid() const;

    // A server that answers nothing: SIGSTOP to the postmaster and every process it started.
    // Connection attempts hang (the kernel still queues them) and so does every statement
    // on an open connection, until resume() (SIGCONT). A real "slow server" for tests of
    // time-outs and cut-offs.
    bool pause(std::string& whyNot);
    bool resume(std::string& whyNot);
    bool paused() const { return paused_; }

    // Runs SQL (one or more statements) as lab_admin in "laboratory"; the server's message
    // on failure, empty optional on success.
    std::optional<std::string> execute(const std::string& sql);
    // The single value of a query as lab_admin ("" for NULL); empty optional on failure,
    // with the reason in lastError().
    std::optional<std::string> queryValue(const std::string& sql);
    const std::string& lastError() const { return lastError_; }

    // How long start() took: making the cluster, starting it, making the database.
    std::chrono::milliseconds startupTime() const { return startupTime_; }

private:
    PostgresServer() = default;
    // start() and startWithTls(): tlsPort 0 for a server on its socket only.
    static std::unique_ptr<PostgresServer> launch(const std::filesystem::path& schemaFile,
                                                       const std::vector<Station>& stations, std::string& whyNot,
                                                       int tlsPort);

    // Who runs the server's programs: the test's own user, or an unprivileged one when
    // the test runs as root.
    struct Owner {
        bool switchUser = false;
        uid_t uid = 0;
        gid_t gid = 0;
        std::string name;
    };

    // The folder, its user and the clean-up watchdog, before a cluster is made in it.
    static std::unique_ptr<PostgresServer> prepare(std::string& whyNot, int tlsPort);
    bool makeCluster(std::string& whyNot);
    // The authorities and the server's certificate, its TLS settings and the line that
    // lets the stations in over TCP with TLS only.
    bool makeTls(std::string& whyNot);
    bool startServer(std::string& whyNot);
    bool makeDatabase(const std::filesystem::path& schemaFile, const std::vector<Station>& stations,
                      std::string& whyNot);
    bool writePasswordFile(const std::vector<Station>& stations, std::string& whyNot);
    bool signalServer(int signal, std::string& whyNot);
    std::optional<std::string> executeIn(const std::string& database, const std::string& sql);
    std::string adminConnectionString(const std::string& database) const;
    // Runs one of the server's programs as the owner, its output into a file in the folder;
    // false with that output when it fails or outlives the time-out.
    bool runTool(const std::string& tool, const std::vector<std::string>& args,
                 std::chrono::seconds timeout, std::string& whyNot);

    std::filesystem::path folder_;
    std::filesystem::path dataDir_;
    std::filesystem::path binDir_;
    std::filesystem::path passwordFile_;
    std::string adminPassword_;
    Owner owner_;
    int port_ = 5432;
    bool tls_ = false;
    // The write end of the pipe the clean-up watchdog waits on.
    int watchdogPipe_ = -1;
    bool running_ = false;
    bool paused_ = false;
    std::string lastError_;
    std::chrono::milliseconds startupTime_{0};
    // The socket folders the password file names (this server's; a standby's adds its primary's).
    std::vector<std::filesystem::path> passwordHosts_;
};

}  // namespace labtest

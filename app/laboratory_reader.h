#pragma once
// Reads of the laboratory journal for the views, on a thread of their own with their own
// connection to the server. A read is handed over as a job; its answer comes back to the
// main thread as a queued call, so a slow or absent server never holds up the window or
// the exchange.
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pg_session.h"

namespace app {

class LaboratoryReader {
public:
    explicit LaboratoryReader(std::string connection,
                              std::chrono::milliseconds serverWait = std::chrono::milliseconds(10000));
    // Stops the worker; answers not yet handed back are dropped.
    ~LaboratoryReader();
    LaboratoryReader(const LaboratoryReader&) = delete;
    LaboratoryReader& operator=(const LaboratoryReader&) = delete;

    // A statement run on the worker: connects first when needed (a failure to connect is
    // given as a lost connection with the client library's reason).
    using Query = std::function<PgSession::Result(const std::string& sql, const std::vector<PgSession::Value>& params)>;
    // Runs `job` on the worker, then `answer` with its result on the main thread, in the
    // context of `receiver`, which must outlive the reader (no answer is handed back once
    // the reader is destroyed).
    void post(QObject* receiver, std::function<PgSession::Result(const Query&)> job,
              std::function<void(const PgSession::Result&)> answer);
    // Runs `job` on the worker (after the jobs before it) and waits for its result on the
    // calling thread, without an event loop, at most `longest`; nothing when the worker has
    // not answered by then (its late result is dropped).
    std::optional<PgSession::Result> runAndWait(std::function<PgSession::Result(const Query&)> job,
                                                std::chrono::milliseconds longest);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace app

/*
 * Runs the laboratory views' reads on one worker thread that owns one server session, taking jobs
 * in the order they were queued. `post` queues a job whose answer goes back through the receiver's
 * event loop, and `runAndWait` queues one that hands its result over through a promise. A fresh
 * connection is checked before any job's statement runs on it. The destructor sets the stop flag
 * and empties the queue under the mutex that also guards each hand-back.
 */
#include "laboratory_reader.h"

#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "laboratory_server_check.h"
#include "worker_stop.h"

namespace app {

// State shared by the reader and its worker; the thread holds its own shared_ptr copy, so this
// stays valid for the worker even if the reader is destroyed first.
struct LaboratoryReader::Shared {
    std::string connection;
    std::chrono::milliseconds serverWait{10000};
    std::atomic<bool> stop{false};
    std::mutex mutex;  // guards the queue, and the hand-back against the stop
    std::condition_variable wakeUp;
    struct Job {
        QObject* receiver;  // outlives the reader
        std::function<PgSession::Result(const Query&)> work;
        std::function<void(const PgSession::Result&)> answer;
    };
    std::deque<Job> jobs;
    std::mutex finished;  // held by the worker while it runs
    std::thread thread;
};

LaboratoryReader::LaboratoryReader(std::string connection, std::chrono::milliseconds serverWait)
    : shared_(std::make_shared<Shared>()) {
    shared_->connection = std::move(connection);
    shared_->serverWait = serverWait;
    shared_->thread = std::thread([shared = shared_] {
        std::lock_guard running(shared->finished);
        PgSession session(shared->stop);
        const Query query = [&](const std::string& sql, const std::vector<PgSession::Value>& params) {
            const bool fresh = !session.connected();
            if (auto failure = session.connect(shared->connection, shared->serverWait)) {
                PgSession::Result result;
                result.connectionLost = true;
                result.error = *failure;
                return result;
            }
            if (fresh) {
                // Nothing is read from a server of another schema: its fields may mean
                // something else.
                auto check = checkLaboratoryServer(session, shared->serverWait);
                // A failed check drops the connection, so the next statement connects afresh and
                // checks again instead of reading from an unfit server.
                if (!check.ok) {
                    session.disconnect();
                    return check;
                }
            }
            return session.exec(sql, params, shared->serverWait);
        };
        for (;;) {
            Shared::Job job;
            {
                std::unique_lock lock(shared->mutex);
                shared->wakeUp.wait(lock, [&] { return shared->stop.load() || !shared->jobs.empty(); });
                // Stop wins over waiting jobs: the worker returns without running anything left in
                // the queue.
                if (shared->stop.load()) return;
                job = std::move(shared->jobs.front());
                shared->jobs.pop_front();
            }
            // Runs outside the mutex, so posting and stopping are not held up by a slow server.
            auto result = std::make_shared<PgSession::Result>(job.work(query));
            std::lock_guard lock(shared->mutex);
            // A job someone waits for has handed its result over itself.
            if (shared->stop.load() || job.receiver == nullptr) continue;
            QMetaObject::invokeMethod(
                job.receiver, [answer = std::move(job.answer), result] { answer(*result); },
                Qt::QueuedConnection);
        }
    });
}

LaboratoryReader::~LaboratoryReader() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
        shared_->jobs.clear();
    }
    shared_->wakeUp.notify_all();
    joinOrLeave(shared_->thread, shared_->finished);
}

void LaboratoryReader::post(QObject* receiver, std::function<PgSession::Result(const Query&)> job,
                            std::function<void(const PgSession::Result&)> answer) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->jobs.push_back({receiver, std::move(job), std::move(answer)});
    }
    shared_->wakeUp.notify_all();
}

}  // namespace app

namespace app {

// The promise is shared with the queued job, so a result set after `longest` has passed still has
// somewhere to go and is never read. Example: with `longest` at 2 s and a server answering after 5
// s, this returns nothing, and the worker still finishes the job before starting the next one.
std::optional<PgSession::Result> LaboratoryReader::runAndWait(std::function<PgSession::Result(const Query&)> job,
                                                              std::chrono::milliseconds longest) {
    auto promise = std::make_shared<std::promise<PgSession::Result>>();
    auto future = promise->get_future();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->jobs.push_back({nullptr,
                                 [job = std::move(job), promise](const Query& query) {
                                     auto result = job(query);
                                     promise->set_value(result);
                                     return result;
                                 },
                                 {}});
    }
    shared_->wakeUp.notify_all();
    if (future.wait_for(longest) != std::future_status::ready) return std::nullopt;
    try {
        return future.get();
    } catch (const std::future_error&) {
        return std::nullopt;  // the job was dropped with the reader
    }
}

}  // namespace app

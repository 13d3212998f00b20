#include "laboratory_delivery_worker.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <set>

#include "journal_database.h"
#include "laboratory_server_check.h"
#include "pg_session.h"
#include "records/laboratory_curves.h"
#include "worker_stop.h"

namespace app {

namespace fs = std::filesystem;
using station::LaboratoryStatus;

struct LaboratoryDelivery::Shared {
    LaboratorySettings settings;
    std::vector<std::pair<station::Journal, fs::path>> files;
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    std::condition_variable wakeUp;
    bool woken = false;
    LaboratoryStatus status;
    // Counted anew by the window since the worker began its count: the worker's is older.
    std::uint64_t countsChanged = 0;
    std::atomic<std::uint64_t> delivered{0};
    std::mutex finished;  // held by the worker while it runs
};

namespace {

std::string columnName(std::string_view name) { return "\"" + std::string(name) + "\""; }

std::optional<std::string> valueText(const station::FieldValue& value, station::FieldKind kind) {
    if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
    if (kind == station::FieldKind::Boolean) {
        if (const auto number = station::numberOf(value)) return std::string(*number != 0 ? "true" : "false");
        return std::nullopt;
    }
    if (const auto* real = std::get_if<double>(&value)) {
        char buffer[64];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *real);
        if (error != std::errc{}) return std::nullopt;
        return std::string(buffer, end);
    }
    return station::textOf(value);
}

// Transient troubles of the server (connection, shutdown, resources, a conflict to retry):
// the record is tried again later. Anything else is the server refusing the record.
bool transient(const std::string& sqlState) {
    // A server that has become read-only (a standby the connection reached) is one too.
    if (sqlState == "25006") return true;
    for (const char* cls : {"08", "57", "53", "40", "58", "XX"}) {
        if (sqlState.rfind(cls, 0) == 0) return true;
    }
    return false;
}

class Worker {
public:
    explicit Worker(LaboratoryDelivery::Shared& shared) : shared_(shared), session_(shared.stop) {}

    void run() {
        station::DeliveryPause pause;
        auto wait = std::chrono::milliseconds(0);
        while (!shared_.stop.load()) {
            if (wait.count() > 0) sleep(wait);
            if (shared_.stop.load()) break;
            wait = std::chrono::milliseconds(0);
            openJournals();
            const auto counts = publishCounts();
            const bool fresh = !session_.connected();
            if (auto failure = session_.connect(shared_.settings.connection, shared_.settings.serverWait)) {
                setLink(LaboratoryStatus::Link::Unreachable, station::laboratoryReason({}, *failure));
                wait = pause.afterFailure();
                continue;
            }
            if (fresh) {
                // A server this program must not deliver into (another schema) is named, and
                // nothing is delivered until it is fit.
                const auto check = checkLaboratoryServer(session_, shared_.settings.serverWait);
                if (!check.ok) {
                    setLink(LaboratoryStatus::Link::Unreachable, station::laboratoryReason(check.sqlState, check.error));
                    session_.disconnect();
                    wait = pause.afterFailure();
                    continue;
                }
            }
            if (counts.first == 0) {
                // Nothing waits: the link is checked by telling the server the station is
                // there, then the worker sleeps until a record is written or the check is
                // due again.
                const auto check = reportPresence(counts.first);
                if (!check.ok && (check.connectionLost || transient(check.sqlState))) {
                    setLink(LaboratoryStatus::Link::Unreachable, station::laboratoryReason(check.sqlState, check.error));
                    if (!check.connectionLost) session_.disconnect();
                    wait = pause.afterFailure();
                    continue;
                }
                setLink(LaboratoryStatus::Link::Reachable);
                pause.reset();
                wait = kIdle;
                continue;
            }
            setLink(LaboratoryStatus::Link::Reachable);
            if (std::chrono::steady_clock::now() - lastPresence_ >= kIdle) {
                const auto report = reportPresence(counts.first);
                if (report.connectionLost) {
                    setLink(LaboratoryStatus::Link::Unreachable, station::laboratoryReason(report.sqlState, report.error));
                    wait = pause.afterFailure();
                    continue;
                }
            }
            const Outcome outcome = deliverAll();
            publishCounts();
            if (outcome == Outcome::Lost) {
                setLink(LaboratoryStatus::Link::Unreachable, lastFailure_);
                wait = pause.afterFailure();
            } else if (outcome == Outcome::SomeRefused) {
                wait = pause.afterFailure();
            } else {
                pause.reset();
            }
        }
    }

private:
    // How often an idle worker checks that the server is still there, for the status bar.
    static constexpr std::chrono::milliseconds kIdle{5000};
    enum class Outcome { Done, SomeRefused, Lost };

    // The worker's connections to the journals: their outbox work never holds up the
    // window's writes for more than a moment (no disk sync at their commits: a removal lost
    // in a power cut only delivers a record again, which the server ignores), and a wait for
    // the window's write ends at once when the worker is stopped.
    JournalDatabase::Sharing outboxSharing() const {
        JournalDatabase::Sharing sharing;
        sharing.longestWait = std::chrono::milliseconds(3000);
        sharing.stop = &shared_.stop;
        sharing.durableCommits = false;
        return sharing;
    }

    // Tells the server the station is there, with the records waiting in its outboxes and
    // its program version (the server keeps the time and the station's name). A server that
    // refuses it (a role not in its list) still takes the records it may.
    PgSession::Result reportPresence(std::int64_t waiting) {
        lastPresence_ = std::chrono::steady_clock::now();
        return session_.exec("INSERT INTO laboratory_presence (waiting, program_version) VALUES ($1, $2) "
                             "ON CONFLICT (station) DO UPDATE SET waiting = EXCLUDED.waiting, "
                             "program_version = EXCLUDED.program_version",
                             {std::to_string(waiting), std::string(station::kProgramVersion)},
                             shared_.settings.serverWait);
    }

    void sleep(std::chrono::milliseconds pause) {
        std::unique_lock lock(shared_.mutex);
        shared_.wakeUp.wait_for(lock, pause, [&] { return shared_.woken || shared_.stop.load(); });
        shared_.woken = false;
    }

    void setLink(LaboratoryStatus::Link link, station::LaboratoryReason reason = {}) {
        std::lock_guard lock(shared_.mutex);
        shared_.status.link = link;
        shared_.status.reason = std::move(reason);
    }

    void openJournals() {
        if (journals_.size() == shared_.files.size()) return;
        journals_.clear();
        for (const auto& [journal, file] : shared_.files) {
            auto opened = JournalDatabase::open(file, journal, outboxSharing());
            if (!opened.database) {
                setLink(LaboratoryStatus::Link::Unreachable,
                        station::laboratoryReason({}, "журнал " + file.filename().string() + " не открыт"));
                journals_.clear();
                return;
            }
            journals_.push_back(std::move(opened.database));
        }
    }

    // Waiting and refused records over both outboxes, published for the status bar.
    std::pair<std::int64_t, std::int64_t> publishCounts() {
        std::uint64_t changed = 0;
        {
            std::lock_guard lock(shared_.mutex);
            changed = shared_.countsChanged;
        }
        LaboratoryStatus counted;
        for (const auto& journal : journals_) {
            if (const auto counts = journal->outbox().counts()) {
                counted.waiting += counts->waiting;
                counted.refused += counts->refused;
                if (!counts->lastRefusal.empty()) counted.refusal = station::laboratoryReasonFromStored(counts->lastRefusal);
            }
        }
        std::lock_guard lock(shared_.mutex);
        if (changed != shared_.countsChanged) return {counted.waiting, counted.refused};
        shared_.status.waiting = counted.waiting;
        shared_.status.refused = counted.refused;
        shared_.status.refusal = counted.refusal;
        return {counted.waiting, counted.refused};
    }

    Outcome deliverAll() {
        bool someRefused = false;
        for (const auto& journal : journals_) {
            std::set<std::string> tried;
            for (;;) {
                if (shared_.stop.load()) return Outcome::Done;
                auto pending = journal->outbox().pending(LaboratoryDelivery::kBatch);
                if (!pending) break;
                std::vector<LaboratoryOutbox::Pending> fresh;
                std::vector<LaboratoryOutbox::Pending> again;
                for (auto& item : *pending) {
                    if (tried.contains(item.uid)) continue;
                    tried.insert(item.uid);
                    (item.refusedBefore ? again : fresh).push_back(std::move(item));
                }
                if (fresh.empty() && again.empty()) break;
                if (!fresh.empty()) {
                    const Outcome outcome = deliverBatch(*journal, fresh);
                    if (outcome == Outcome::Lost) return outcome;
                    someRefused = someRefused || outcome == Outcome::SomeRefused;
                    publishCounts();
                }
                for (const auto& item : again) {
                    const Outcome outcome = deliverBatch(*journal, {item});
                    if (outcome == Outcome::Lost) return outcome;
                    someRefused = someRefused || outcome == Outcome::SomeRefused;
                }
            }
        }
        return someRefused ? Outcome::SomeRefused : Outcome::Done;
    }

    // Inserts the records with their specimens' curves in one server transaction; if the
    // server refuses it, one by one, so only the records it refuses stay behind with its
    // reason. A record whose curves cannot be read from the journal file stays behind too,
    // with that reason: it is not delivered without them.
    Outcome deliverBatch(JournalDatabase& journal, const std::vector<LaboratoryOutbox::Pending>& batch) {
        std::vector<const LaboratoryOutbox::Pending*> sent;
        std::vector<std::vector<station::SpecimenCurve>> curves;
        bool someRefused = false;
        for (const auto& item : batch) {
            auto read = journal.curves(item.record.key);
            if (!read) {
                journal.outbox().markRefused(item.uid, station::storedLaboratoryReason(
                                                  {"кривые записи не прочитаны из журнала", journal.lastError()}));
                someRefused = true;
                continue;
            }
            sent.push_back(&item);
            curves.push_back(std::move(*read));
        }
        if (sent.empty()) return Outcome::SomeRefused;
        std::vector<std::optional<std::string>> values;
        std::vector<std::string> uids;
        for (const auto* item : sent) {
            auto row = laboratoryInsertValues(item->uid, shared_.settings.station, item->record);
            values.insert(values.end(), std::make_move_iterator(row.begin()), std::make_move_iterator(row.end()));
            uids.push_back(item->uid);
        }
        const auto result = insertWithCurves(journal.journal(), sent, curves, values);
        if (result.ok) {
            // Only now, with the server's commit done, do they leave the outbox: a cut-off in
            // between delivers them again, and the server ignores the second copies (and
            // adds no curves to a record it already has).
            if (auto failure = journal.outbox().delivered(uids)) {
                lastFailure_ = station::laboratoryReason({}, "журнал: " + *failure);
                return Outcome::Lost;
            }
            shared_.delivered += sent.size();
            return someRefused ? Outcome::SomeRefused : Outcome::Done;
        }
        if (result.connectionLost || transient(result.sqlState)) {
            lastFailure_ = station::laboratoryReason(result.sqlState, result.error);
            if (!result.connectionLost) session_.disconnect();
            return Outcome::Lost;
        }
        if (sent.size() == 1) {
            journal.outbox().markRefused(sent.front()->uid,
                                station::storedLaboratoryReason(station::laboratoryReason(result.sqlState, result.error)));
            return Outcome::SomeRefused;
        }
        for (const auto* item : sent) {
            const Outcome outcome = deliverBatch(journal, {*item});
            if (outcome == Outcome::Lost) return outcome;
            someRefused = someRefused || outcome == Outcome::SomeRefused;
        }
        return someRefused ? Outcome::SomeRefused : Outcome::Done;
    }

    // The records in one statement, and the curves of those the server did not have before
    // in the same transaction: a record arrives with its curves or not at all, and a record
    // delivered again (the server's commit done, the outbox not yet emptied) gets no second
    // copy of them. Records without curves need no transaction of their own.
    PgSession::Result insertWithCurves(station::Journal journal, const std::vector<const LaboratoryOutbox::Pending*>& sent,
                                       const std::vector<std::vector<station::SpecimenCurve>>& curves,
                                       const std::vector<std::optional<std::string>>& values) {
        const auto wait = shared_.settings.serverWait;
        const std::string insert = laboratoryInsertStatement(journal, sent.size());
        const bool anyCurves = std::any_of(curves.begin(), curves.end(), [](const auto& c) { return !c.empty(); });
        if (!anyCurves) return session_.exec(insert, values, wait);
        const auto undone = [&](PgSession::Result failed) {
            if (!failed.connectionLost) session_.exec("ROLLBACK", {}, wait);
            return failed;
        };
        auto begun = session_.exec("BEGIN", {}, wait);
        if (!begun.ok) return undone(std::move(begun));
        auto inserted = session_.exec(insert + " RETURNING record_uid", values, wait);
        if (!inserted.ok) return undone(std::move(inserted));
        std::set<std::string> added;
        for (const auto& row : inserted.rows) {
            if (!row.empty() && row[0]) added.insert(*row[0]);
        }
        std::vector<std::optional<std::string>> curveValues;
        std::size_t rows = 0;
        std::size_t bytes = 0;
        const auto flush = [&]() -> std::optional<PgSession::Result> {
            if (rows == 0) return std::nullopt;
            auto stored = session_.exec(laboratoryCurvesInsertStatement(journal, rows), curveValues, wait);
            curveValues.clear();
            rows = 0;
            bytes = 0;
            if (!stored.ok) return stored;
            return std::nullopt;
        };
        for (std::size_t i = 0; i < sent.size(); ++i) {
            if (!added.contains(sent[i]->uid)) continue;
            for (const station::SpecimenCurve& curve : curves[i]) {
                auto row = laboratoryCurveValues(sent[i]->uid, curve);
                bytes += row.back() ? row.back()->size() : 0;
                curveValues.insert(curveValues.end(), std::make_move_iterator(row.begin()),
                                   std::make_move_iterator(row.end()));
                ++rows;
                if (bytes >= kCurvesPerStatementBytes) {
                    if (auto failed = flush()) return undone(std::move(*failed));
                }
            }
        }
        if (auto failed = flush()) return undone(std::move(*failed));
        auto committed = session_.exec("COMMIT", {}, wait);
        if (!committed.ok) return undone(std::move(committed));
        return committed;
    }

    // The curves go to the server in statements of a few megabytes at most.
    static constexpr std::size_t kCurvesPerStatementBytes = 4 << 20;

    LaboratoryDelivery::Shared& shared_;
    PgSession session_;
    std::vector<std::unique_ptr<JournalDatabase>> journals_;
    station::LaboratoryReason lastFailure_;
    std::chrono::steady_clock::time_point lastPresence_{};
};

}  // namespace

std::string laboratoryInsertStatement(station::Journal journal, std::size_t rows) {
    const auto fields = station::journalFields(journal);
    std::string sql = "INSERT INTO " + columnName(station::journalTable(journal)) + " (record_uid, station, " +
                      columnName(station::journalKeyField(journal));
    for (const auto& field : fields) sql += ", " + columnName(field.name);
    sql += ") VALUES ";
    const std::size_t perRow = fields.size() + 3;
    std::size_t parameter = 1;
    for (std::size_t r = 0; r < rows; ++r) {
        sql += r == 0 ? "(" : ", (";
        for (std::size_t i = 0; i < perRow; ++i) {
            sql += (i == 0 ? "$" : ", $") + std::to_string(parameter++);
            if (i == 0) sql += "::uuid";
        }
        sql += ")";
    }
    return sql + " ON CONFLICT (record_uid) DO NOTHING";
}

std::vector<std::optional<std::string>> laboratoryInsertValues(const std::string& uid, const std::string& station,
                                                               const station::JournalRecord& record) {
    const auto fields = station::journalFields(record.journal);
    std::vector<std::optional<std::string>> values;
    values.reserve(fields.size() + 3);
    values.emplace_back(uid);
    values.emplace_back(station);
    values.emplace_back(std::to_string(record.key));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        values.push_back(i < record.values.size() ? valueText(record.values[i], fields[i].kind) : std::nullopt);
    }
    return values;
}

std::string laboratoryCurvesInsertStatement(station::Journal journal, std::size_t rows) {
    std::string sql = "INSERT INTO " + columnName(std::string(station::journalTable(journal)) + "_curves") +
                      " (record_uid, specimen, rejected, point_count, points) VALUES ";
    std::size_t parameter = 1;
    for (std::size_t r = 0; r < rows; ++r) {
        sql += r == 0 ? "(" : ", (";
        sql += "$" + std::to_string(parameter) + "::uuid, $" + std::to_string(parameter + 1) + "::smallint, $" +
               std::to_string(parameter + 2) + "::boolean, $" + std::to_string(parameter + 3) + "::integer, $" +
               std::to_string(parameter + 4) + "::bytea)";
        parameter += 5;
    }
    return sql;
}

std::vector<std::optional<std::string>> laboratoryCurveValues(const std::string& uid, const station::SpecimenCurve& curve) {
    return {uid, std::to_string(curve.specimen), std::string(curve.rejected ? "true" : "false"),
            std::to_string(curve.points.size()), station::laboratoryCurveText(curve.points)};
}

LaboratoryDelivery::LaboratoryDelivery(LaboratorySettings settings,
                                       std::vector<std::pair<station::Journal, fs::path>> journals)
    : shared_(std::make_shared<Shared>()) {
    shared_->settings = std::move(settings);
    shared_->files = std::move(journals);
    shared_->status.link = LaboratoryStatus::Link::Connecting;
    shared_->status.unverified = !connectionVerifiesServer(shared_->settings.connection);
    thread_ = std::thread([shared = shared_] {
        std::lock_guard running(shared->finished);
        Worker(*shared).run();
    });
}

LaboratoryDelivery::~LaboratoryDelivery() {
    {
        // Set under the lock the worker's sleep waits with, so the stop cannot fall between
        // its check and its wait (and leave it asleep for the whole pause).
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->wakeUp.notify_all();
    // The worker notices the stop at once when it sleeps or waits for the window's write,
    // and within a tenth of a second inside a server's statement (its session polls it).
    joinOrLeave(thread_, shared_->finished);
}

void LaboratoryDelivery::wake() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->woken = true;
    }
    shared_->wakeUp.notify_all();
}

station::LaboratoryStatus LaboratoryDelivery::status() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->status;
}

void LaboratoryDelivery::outboxChanged(std::int64_t waiting, std::int64_t refused, station::LaboratoryReason refusal) {
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->countsChanged;
        shared_->status.waiting = waiting;
        shared_->status.refused = refused;
        shared_->status.refusal = std::move(refusal);
    }
    wake();
}

std::uint64_t LaboratoryDelivery::delivered() const { return shared_->delivered.load(); }

}  // namespace app

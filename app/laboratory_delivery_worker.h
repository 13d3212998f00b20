#pragma once
// Delivery of the station's journal records to the laboratory journal on the server, on a
// thread of its own. The worker opens the local journal files itself, takes the records
// waiting in their outboxes, inserts them on the server (a record the server already has
// by its identifier is not added again) and takes them out of the outbox only once the
// server has committed them. A server that is down, slow or refuses is retried with a
// growing pause; nothing here ever makes the exchange or the window wait.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/journal_record.h"
#include "records/laboratory_delivery.h"

namespace app {

struct LaboratorySettings {
    std::string connection;  // a PostgreSQL connection string, without a password
    std::string station;     // the name this station's records carry on the server
    // The longest wait for the server: connecting, or one statement's answer.
    std::chrono::milliseconds serverWait{10000};
};

class LaboratoryDelivery {
public:
    // The journal files to deliver from; each must be a journal of ours with its outbox.
    LaboratoryDelivery(LaboratorySettings settings,
                       std::vector<std::pair<station::Journal, std::filesystem::path>> journals);
    // Stops the worker; a worker held up by the server is left to end on its own.
    ~LaboratoryDelivery();
    LaboratoryDelivery(const LaboratoryDelivery&) = delete;
    LaboratoryDelivery& operator=(const LaboratoryDelivery&) = delete;

    // A record was written: deliver now rather than after the pause.
    void wake();
    station::LaboratoryStatus status() const;
    // The window changed an outbox itself (a record deleted before it was delivered): the
    // counts it has just read stand at once, and the worker counts again.
    void outboxChanged(std::int64_t waiting, std::int64_t refused, station::LaboratoryReason refusal);
    // Records delivered since the start (a laboratory view shows them after its next read).
    std::uint64_t delivered() const;

    static constexpr std::int64_t kBatch = 100;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// The statement that inserts `rows` records of a journal, ignoring those the server has by
// their identifiers, and its parameters. Shared with the benchmarks.
std::string laboratoryInsertStatement(station::Journal journal, std::size_t rows);
std::vector<std::optional<std::string>> laboratoryInsertValues(const std::string& uid, const std::string& station,
                                                               const station::JournalRecord& record);
// The statement that inserts `rows` specimens' curves into a journal's curves table on the
// server, and the parameters of one curve of the record with the identifier.
std::string laboratoryCurvesInsertStatement(station::Journal journal, std::size_t rows);
std::vector<std::optional<std::string>> laboratoryCurveValues(const std::string& uid, const station::SpecimenCurve& curve);

}  // namespace app

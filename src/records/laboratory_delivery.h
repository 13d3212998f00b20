#pragma once
// The station's side of the laboratory journal on a database server: every record written
// into a local journal is also delivered there, in the background, from an outbox kept in
// the local journal's file. This part holds what does not depend on the server's client
// library: the record identifiers that make a delivery happen once, the growing pause
// between attempts, and the state the status bar shows.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/laboratory_reasons.h"

namespace station {

// The program's version as a station reports it to the laboratory server.
inline constexpr std::string_view kProgramVersion = "3.69D";

// A record's identifier, made when it is written: a random (version 4) UUID in its usual
// text form, 36 characters in lower case. The server ignores a second copy of a record by it.
std::string newRecordUid();
// A text read back from a journal file is a record identifier of that form.
bool isRecordUid(std::string_view text);

// The pause before the next attempt after failures in a row: 1 s, doubling, at most 60 s.
class DeliveryPause {
public:
    static constexpr std::chrono::milliseconds kFirst{1000};
    static constexpr std::chrono::milliseconds kLongest{60000};

    // A failed attempt: how long to wait before the next one.
    std::chrono::milliseconds afterFailure();
    // A successful attempt: the next failure waits the first pause again.
    void reset() { next_ = kFirst; }

private:
    std::chrono::milliseconds next_ = kFirst;
};

// Delivery as the operator sees it.
struct LaboratoryStatus {
    enum class Link {
        Off,          // no server named in the settings, or its settings are wrong
        Connecting,   // the first attempt is under way
        Reachable,    // the last attempt reached the server
        Unreachable,  // it did not; `reason` says why
    };
    Link link = Link::Off;
    LaboratoryReason reason;     // why the last attempt failed
    std::int64_t waiting = 0;    // records written here and not yet on the server
    std::int64_t refused = 0;    // of those, records the server refused
    LaboratoryReason refusal;    // the server's reason for the last refusal
    // The connection reaches the server over the network without checking its certificate
    // against the laboratory's authority: another machine could pose as the server.
    bool unverified = false;

    bool operator==(const LaboratoryStatus&) const = default;
};

// The whole state with the reasons, e.g. "Лаборатория: на связи, ждут отправки: 2".
std::string laboratoryStatusText(const LaboratoryStatus& status);
// The status bar's short form, with the reason in the operator's words, e.g.
// "Лаборатория: нет связи (сервер не отвечает), ждут 2" (the whole text, with the library's
// own words, is the panel's tool tip and, while it is a warning, stands above the grids).
std::string laboratoryStatusPanelText(const LaboratoryStatus& status);
// The text is a warning the operator must see (no link, or a record refused).
bool laboratoryStatusIsWarning(const LaboratoryStatus& status);

}  // namespace station

#pragma once
// The operator's words for what went wrong with the laboratory server. The server and its
// client library speak English (and the administrator needs their exact text); the
// operator is told in a few Russian words what happened, with the library's text after
// them for the administrator.
#include <string>
#include <string_view>

namespace station {

struct LaboratoryReason {
    std::string words;   // what the operator reads, in Russian
    std::string detail;  // the server's or the client library's own text (may be empty)

    bool operator==(const LaboratoryReason&) const = default;
};

// The reason of a failure from the server's five-character code (empty when the client
// library failed before the server answered) and the library's message. A message that
// is already in the program's own words (Russian) is kept as it is, without a detail.
LaboratoryReason laboratoryReason(std::string_view sqlState, std::string_view message);

// "words (detail)", or the words alone when there is no detail.
std::string laboratoryReasonText(const LaboratoryReason& reason);

// A reason kept in a text field of a file (the outbox's refusal): the words and the detail
// on two lines. A text kept before words were given is read as the detail, its words
// found again from it.
std::string storedLaboratoryReason(const LaboratoryReason& reason);
LaboratoryReason laboratoryReasonFromStored(std::string_view stored);

}  // namespace station

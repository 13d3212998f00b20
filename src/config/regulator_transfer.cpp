/*
 * Each request is a handshake on shared flags in station.state.link: the request is raised, then
 * the caller waits in two phases, first for it to go out and then for the reply. The outcome is
 * read from the flags after the waits, and a request left unanswered is lowered again.
 */
#include "config/regulator_transfer.h"

namespace station {

namespace {

// The acknowledgement byte before a write's reply has come.
constexpr std::uint8_t kNoAcknowledgement = 0x77;

// The condition is tested before each step, so the wait ends as soon as it turns false and lasts
// at most steps × 20 ms.
template <typename Condition>
void waitWhile(Platform& platform, int steps, Condition condition) {
    for (int i = 0; i < steps && condition(); ++i) {
        regulatorWaitStep(platform);
    }
}

}  // namespace

void regulatorWaitStep(Platform& platform) {
    platform.wait(kTransferStepMs);
    platform.processPendingEvents();
}

bool readRegulatorBlock(Station& station) {
    ExchangeState& link = station.state.link;
    Platform& platform = station.platform;
    // Cleared before the request is raised, so a block from an earlier read cannot count as this
    // reply.
    link.regulatorBlockReceived = false;
    link.pendingRegulatorRead = true;
    waitWhile(platform, kReadSendSteps, [&] { return link.pendingRegulatorRead; });
    waitWhile(platform, kReadReplySteps, [&] { return !link.regulatorBlockReceived; });
    if (link.regulatorBlockReceived) {
        return true;
    }
    link.pendingRegulatorRead = false;
    return false;
}

std::optional<std::uint8_t> writeRegulatorBlock(Station& station, const RegulatorBlock& block) {
    ExchangeState& link = station.state.link;
    Platform& platform = station.platform;
    link.regulatorBlockOut = block;
    // The sentinel is preset, so any other value seen afterwards can only be this write's reply.
    link.regulatorAck = kNoAcknowledgement;
    link.pendingRegulatorWrite = true;
    link.regulatorWriteSent = false;
    waitWhile(platform, kWriteSendSteps, [&] { return !link.regulatorWriteSent; });
    waitWhile(platform, kWriteReplySteps, [&] { return link.regulatorAck == kNoAcknowledgement; });
    if (link.regulatorAck != kNoAcknowledgement) {
        return link.regulatorAck;
    }
    // Lowered only after no acknowledgement, so the block cannot go out later.
    link.pendingRegulatorWrite = false;
    return std::nullopt;
}

}  // namespace station

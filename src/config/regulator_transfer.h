#pragma once
// Reading and writing the controller's RegulatorBlock through the exchange: the request is
// marked pending, then the caller's thread waits in steps of 20 ms that keep the user
// interface and the exchange's handovers running, until the reply has come or the time is
// up. Success and failure are decided by the reply's arrival, not by the steps counted, and
// a request that got no answer is withdrawn, so it cannot go out later (when the exchange
// resumes) after the operator was told that it failed.
#include <cstdint>
#include <optional>

#include "core/station.h"

namespace station {

// Up to 400 ms for a read request to go out, then up to 1 s for its reply.
inline constexpr int kReadSendSteps = 20;
inline constexpr int kReadReplySteps = 50;
// Up to 200 ms for a write request to go out, then up to 1 s for its acknowledgement.
inline constexpr int kWriteSendSteps = 10;
inline constexpr int kWriteReplySteps = 50;
inline constexpr int kTransferStepMs = 20;

// One wait step: 20 ms with the user interface turning, then its pending work.
void regulatorWaitStep(Platform& platform);

// Reads the block into regulatorBlockIn; true when a reply came. The received flag is
// cleared when the read is asked for, so a block of an earlier read never counts.
bool readRegulatorBlock(Station& station);

// Writes `block`; the controller's acknowledgement (0: stored, any other value: its memory
// error), or nothing when no acknowledgement came.
std::optional<std::uint8_t> writeRegulatorBlock(Station& station, const RegulatorBlock& block);

}  // namespace station

/*
 * Turns station state into the next request to the controller, and a reply back into state.
 * composeRequest sends one pending job per call and builds the drive command's ControlWord only
 * then, through buildControlWord. takeReply stores each reply by its code and rearms the watchdog
 * that composeRequest lowers, so a lost link is noticed, and the drive command is queued again on
 * the next reply.
 */
#include "link/exchange.h"

#include <algorithm>
#include <cmath>

namespace station {

namespace {

// Rearmed by each reply and lowered once per request, so the 40th unanswered request in a row sets
// linkLost.
constexpr std::int32_t kLinkAlive = 40;
// 10 kN/s at a force full scale of 500 kN gives trunc(10 × 26214 / 500) = 524 codes per second.
constexpr double kForceCodesFullScale = 26214.0;
constexpr double kDisplacementCodesFullScale = 65535.0;

// Speed value (kN/s or mm/s) to codes per second of the controlled channel, truncated
// toward zero. A set-point beyond the 16-bit range is held at its limit instead of
// wrapping (a wrapped value would reverse the drive), and a full scale that is not
// positive gives no speed at all.
std::int16_t speedSetPoint(double value, double codesFullScale, std::int16_t fullScale) {
    if (fullScale <= 0) {
        return 0;
    }
    const double codes = std::trunc(value * (codesFullScale / fullScale));
    if (!std::isfinite(codes)) {
        return 0;
    }
    // Clamped as a double before the cast: 2 mm/s at a displacement full scale of 1 is 131070
    // codes and is sent as 32767.
    return static_cast<std::int16_t>(std::clamp(codes, -32768.0, 32767.0));
}

}  // namespace

void buildControlWord(StationState& st, const Panel& panel) {
    ControlWord& word = st.link.controlWord;

    // The word persists in the link state. With several drive buttons down the later test wins
    // (Back over Stop over Play), and with none down the previous mode is sent again.
    if (panel.btPlay.down) word[cw::kMode] = kModeStart;
    if (panel.btStop.down) word[cw::kMode] = kModeStop;
    if (panel.btBack.down) word[cw::kMode] = kModeReturn;

    const RunState& run = st.run;
    if (run.testProgram == TestProgram::Gost10180 && run.testRunning) word[cw::kLoop] = kLoopForce;
    if (run.testProgram == TestProgram::Gost12801 && run.testRunning) word[cw::kLoop] = kLoopDisplacement;
    if (run.testProgram == TestProgram::FreeLoading) {
        // With both loop buttons down, force wins because it is set last.
        if (run.freeProgram == FreeProgram::Hand && panel.btLoopL.down) word[cw::kLoop] = kLoopDisplacement;
        if (run.freeProgram == FreeProgram::Hand && panel.btLoopF.down) word[cw::kLoop] = kLoopForce;
        if (run.freeProgram == FreeProgram::Simple) word[cw::kLoop] = kLoopForce;
        if (run.freeProgram == FreeProgram::Cycle) word[cw::kLoop] = kLoopForce;
    }

    const double handSpeed = st.drive.setPoint;
    // Only these two loops write a speed; with any other loop value the speed bytes keep their old
    // value.
    if (word[cw::kLoop] == kLoopDisplacement) {
        writeI16(word, cw::kSpeed, speedSetPoint(handSpeed, kDisplacementCodesFullScale, st.zone.displacementFullScale));
    } else if (word[cw::kLoop] == kLoopForce) {
        writeI16(word, cw::kSpeed, speedSetPoint(handSpeed, kForceCodesFullScale, st.zone.forceFullScale));
    }

    std::uint8_t flags = 0;
    if (panel.btPUMP.down) flags |= kFlagPump;
    if (st.link.unloadedFlag) flags |= kFlagUnloaded;
    if (st.zone.loadZone == 2) flags |= kFlagZone2;
    word[cw::kFlags] = flags;

    // These bytes are sent as zero in every drive command, whatever the word held before.
    word[2] = 0;
    word[4] = word[5] = word[6] = word[7] = 0;
    word[10] = word[11] = 0;
}

const RequestFrame& composeRequest(Station& station) {
    ExchangeState& link = station.state.link;
    // A pending write holds back a read, a read holds back a drive command, and a poll goes out
    // only when nothing is pending.
    if (link.pendingRegulatorWrite) {
        link.pendingRegulatorWrite = false;
        station.lastRequest = buildRequest(kRegulatorWrite, link.regulatorBlockOut);
        link.regulatorWriteSent = true;
    } else if (link.pendingRegulatorRead) {
        link.pendingRegulatorRead = false;
        station.lastRequest = buildRequest(kRegulatorRead, {});
        // This makes regulatorBlockReceived turn true only for a block answering this read.
        link.regulatorBlockReceived = false;
    } else if (link.pendingDriveCommand) {
        link.pendingDriveCommand = false;
        // Built now, so the command carries the panel and test state at sending, not at marking.
        buildControlWord(station.state, station.panel);
        station.lastRequest = buildRequest(kDriveCommand, link.controlWord);
        ++link.driveCommandsSent;
    } else {
        station.lastRequest = buildRequest(kPoll, {});
    }
    // linkLost turns true only on the step that reaches zero; at zero the count stays there until
    // a reply rearms it.
    if (link.linkWatchdog > 0) {
        --link.linkWatchdog;
        link.linkLost = link.linkWatchdog == 0;
    }
    return station.lastRequest;
}

bool takeReply(Station& station, const Reply& reply) {
    StationState& st = station.state;
    if (st.link.linkLost) {
        // Drive commands sent while nothing answered may never have arrived (the forced
        // return of a lost link among them): send the current drive state again.
        st.link.linkLost = false;
        st.link.pendingDriveCommand = true;
    }
    st.link.linkWatchdog = kLinkAlive;
    st.measure.lastReplyTime = station.platform.now();
    st.link.replyCode = reply.code;

    switch (reply.code) {
        case kPoll:
            // A measurement shorter than its 12 bytes carries no usable data.
            if (reply.payload.size() >= st.measure.measurement.size()) {
                ++st.link.ioCount;
                std::copy_n(reply.payload.begin(), st.measure.measurement.size(), st.measure.measurement.begin());
                return true;
            }
            break;
        case kRegulatorRead:
            if (reply.payload.size() >= st.link.regulatorBlockIn.size()) {
                ++st.link.ioCount;
                std::copy_n(reply.payload.begin(), st.link.regulatorBlockIn.size(), st.link.regulatorBlockIn.begin());
                st.link.regulatorBlockReceived = true;
            }
            break;
        case kRegulatorWrite:
            ++st.link.ioCount;
            st.link.regulatorAck = reply.ack;
            break;
        case kDriveCommand:
            // Marks every command sent so far as answered, not just the latest one.
            st.link.ioCount = 0;
            st.link.driveCommandsAnswered = st.link.driveCommandsSent;
            break;
        default:
            break;
    }
    return false;
}

}  // namespace station

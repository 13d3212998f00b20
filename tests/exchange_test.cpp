/*
 * Tests the station's link exchange against a simulated platform. composeRequest turns pending
 * flags into the next request, buildControlWord packs panel buttons and run state into the control
 * word, and processReply updates link and measurement state from a reply. The fixture gives each
 * test one Station and shortcuts to its state and panel. Calls within a test build on each other:
 * mode, loop and speed bytes persist between buildControlWord calls, and the link watchdog falls
 * with each request and is refilled by each reply.
 */
#include "link/exchange.h"

#include <gtest/gtest.h>

#include "core/number_text.h"
#include "station/exchange_step.h"
#include "support/simulated_clock.h"
#include "measure/drive_set_point.h"

using namespace station;

namespace {

struct ExchangeFixture : ::testing::Test {
    SimulatedPlatform platform;
    Station station{platform};
    StationState& st = station.state;
    Panel& panel = station.panel;

    // Each call composes one request and consumes the pending flag it served, so the order of
    // calls is the order of requests.
    std::uint8_t nextSubCommand() { return composeRequest(station).subCommand(); }
    const ControlWord& word() const { return station.state.link.controlWord; }

    // Payload defaults to empty and ack to 0, which is enough for codes that carry no data.
    void reply(std::uint8_t code, std::vector<std::uint8_t> payload = {}, std::uint8_t ack = 0) {
        Reply r;
        r.code = code;
        r.ack = ack;
        r.payload = payload;
        processReply(station, r);
    }
};

}  // namespace

TEST_F(ExchangeFixture, PendingRequestsGoOutInPriorityOrderThenPolls) {
    st.link.pendingRegulatorWrite = true;
    st.link.pendingRegulatorRead = true;
    st.link.pendingDriveCommand = true;
    st.link.regulatorBlockOut[2] = 42;
    st.link.regulatorBlockReceived = true;

    // The write goes first even though a read and a drive command are also pending.
    EXPECT_EQ(nextSubCommand(), kRegulatorWrite);
    EXPECT_TRUE(st.link.regulatorWriteSent);
    EXPECT_EQ(station.lastRequest.size, 26u);
    // The regulator block starts after the 8-byte header; 26 bytes is 8 + 16 + a 2-byte CRC.
    EXPECT_EQ(station.lastRequest.bytes[8 + 2], 42);

    EXPECT_EQ(nextSubCommand(), kRegulatorRead);
    // Sending the read clears the received flag set above, so a later reply marks fresh data.
    EXPECT_FALSE(st.link.regulatorBlockReceived);
    EXPECT_EQ(nextSubCommand(), kDriveCommand);
    // 22 bytes is 8 header bytes + 12 control word bytes + 2 CRC bytes.
    EXPECT_EQ(station.lastRequest.size, 22u);
    // With no flag left the exchange falls back to polling, repeatedly.
    EXPECT_EQ(nextSubCommand(), kPoll);
    EXPECT_EQ(nextSubCommand(), kPoll);

    // Setting a flag twice before an exchange sends one request.
    st.link.pendingDriveCommand = true;
    st.link.pendingDriveCommand = true;
    EXPECT_EQ(nextSubCommand(), kDriveCommand);
    EXPECT_EQ(nextSubCommand(), kPoll);
}

TEST_F(ExchangeFixture, ModeComesFromTheDriveButtonsAndPersists) {
    panel.btBack.down = false;
    panel.btPlay.down = true;
    buildControlWord(st, panel);
    EXPECT_EQ(word()[cw::kMode], kModeStart);
    panel.btPlay.down = false;
    buildControlWord(st, panel);  // none down: the previous mode stays
    EXPECT_EQ(word()[cw::kMode], kModeStart);
    panel.btStop.down = true;
    buildControlWord(st, panel);
    EXPECT_EQ(word()[cw::kMode], kModeStop);
    panel.btBack.down = true;  // a later rule overrides an earlier one
    buildControlWord(st, panel);
    EXPECT_EQ(word()[cw::kMode], kModeReturn);
}

TEST_F(ExchangeFixture, FeedbackLoopAndSetPointByProgramme) {
    struct Case {
        TestProgram program;
        FreeProgram free;
        bool running;
        bool loopL;
        const char* handSpeed;
        std::uint8_t loop;
        std::int16_t setPoint;
    };
    // Full scales 250 kN and 100 mm: 104.856 force codes per kN, 655.35 codes per mm.
    const Case cases[] = {
        {TestProgram::Gost10180, FreeProgram::None, true, false, "12.5", kLoopForce, 1310},
        {TestProgram::Gost12801, FreeProgram::None, true, false, "0.05", kLoopDisplacement, 32},
        {TestProgram::FreeLoading, FreeProgram::Hand, false, true, "-5.00", kLoopDisplacement, -3276},
        {TestProgram::FreeLoading, FreeProgram::Hand, false, false, " 2.00", kLoopForce, 209},
        {TestProgram::FreeLoading, FreeProgram::Simple, false, false, "5", kLoopForce, 524},
        {TestProgram::FreeLoading, FreeProgram::Cycle, false, false, "1,5", kLoopForce, 104},
        {TestProgram::FreeLoading, FreeProgram::Hand, false, false, "", kLoopForce, 0},
    };
    // The set-point is the shown text read leniently ("1,5" gives 1) times codes per unit, cut
    // toward zero: 12.5 × 104.856 = 1310.7 gives 1310, and −5.00 × 655.35 = −3276.75 gives −3276.
    for (const Case& c : cases) {
        // A fresh state per case, since loop and speed bytes left by the previous case would
        // persist.
        StationState fresh;
        fresh.run.testProgram = c.program;
        fresh.run.freeProgram = c.free;
        fresh.run.testRunning = c.running;
        panel.btLoopL.down = c.loopL;
        panel.btLoopF.down = !c.loopL;
        showDriveSetPoint(fresh.drive, panel, c.handSpeed);
        buildControlWord(fresh, panel);
        EXPECT_EQ(fresh.link.controlWord[cw::kLoop], c.loop) << c.handSpeed;
        EXPECT_EQ(readI16(fresh.link.controlWord, cw::kSpeed), c.setPoint) << c.handSpeed;
    }
}

TEST_F(ExchangeFixture, WithoutAChosenLoopTheLoopAndSpeedBytesKeepTheirValues) {
    st.run.testProgram = TestProgram::FreeLoading;
    st.run.freeProgram = FreeProgram::None;
    showDriveSetPoint(st.drive, panel, "10");
    buildControlWord(st, panel);
    EXPECT_EQ(word()[cw::kLoop], 0);
    EXPECT_EQ(readI16(word(), cw::kSpeed), 0);

    // Choosing a free programme sets the force loop: 10 kN/s × 104.856 = 1048.56 gives 1048.
    st.run.freeProgram = FreeProgram::Simple;
    buildControlWord(st, panel);
    EXPECT_EQ(readI16(word(), cw::kSpeed), 1048);
    st.run.freeProgram = FreeProgram::None;
    showDriveSetPoint(st.drive, panel, "1");
    buildControlWord(st, panel);
    EXPECT_EQ(word()[cw::kLoop], kLoopForce);
    EXPECT_EQ(readI16(word(), cw::kSpeed), 104);  // the loop byte persists, so the speed follows

    // A GOST programme that is not running leaves the loop as it was.
    StationState other;
    other.run.testProgram = TestProgram::Gost10180;
    buildControlWord(other, panel);
    EXPECT_EQ(other.link.controlWord[cw::kLoop], 0);
}

TEST_F(ExchangeFixture, SetPointNeverWrapsAndNeedsAPositiveFullScale) {
    st.run.testProgram = TestProgram::FreeLoading;
    st.run.freeProgram = FreeProgram::Simple;
    // 400 × 104.856 = 41942.4 exceeds int16, so the value clamps to 32767 instead of wrapping;
    // −400 clamps to −32768.
    showDriveSetPoint(st.drive, panel, "400");  // 400 kN/s at 250 kN: 41942 codes, beyond 16 bits
    buildControlWord(st, panel);
    EXPECT_EQ(readI16(word(), cw::kSpeed), 32767);
    showDriveSetPoint(st.drive, panel, "-400");
    buildControlWord(st, panel);
    EXPECT_EQ(readI16(word(), cw::kSpeed), -32768);
    st.zone.forceFullScale = 0;  // a settings file holding a zero scale
    buildControlWord(st, panel);
    EXPECT_EQ(readI16(word(), cw::kSpeed), 0);
}

TEST_F(ExchangeFixture, FlagsAndZeroBytes) {
    panel.btPUMP.down = true;
    st.link.unloadedFlag = true;
    st.zone.loadZone = 2;
    // Filling with 0xFF first proves that the listed bytes are written as zeros, not left alone.
    st.link.controlWord.fill(0xFF);
    buildControlWord(st, panel);
    EXPECT_EQ(word()[cw::kFlags], kFlagPump | kFlagUnloaded | kFlagZone2);
    for (std::size_t i : {2u, 4u, 5u, 6u, 7u, 10u, 11u}) {
        EXPECT_EQ(word()[i], 0) << i;
    }
    panel.btPUMP.down = false;
    st.link.unloadedFlag = false;
    // Load zone 1 sets no zone bit; only zone 2 does.
    st.zone.loadZone = 1;
    buildControlWord(st, panel);
    EXPECT_EQ(word()[cw::kFlags], 0);
}

TEST_F(ExchangeFixture, RepliesCountInputAndKeepTheLinkAlive) {
    // A 12-byte poll, a 16-byte regulator read and a write ack each raise ioCount by one; a drive
    // command reply sets it back to 0.
    reply(kPoll, std::vector<std::uint8_t>(12, 0));
    reply(kRegulatorRead, std::vector<std::uint8_t>(16, 7));
    reply(kRegulatorWrite, {}, 3);
    EXPECT_EQ(st.link.ioCount, 3);
    EXPECT_TRUE(st.link.regulatorBlockReceived);
    EXPECT_EQ(st.link.regulatorBlockIn[15], 7);
    EXPECT_EQ(st.link.regulatorAck, 3);
    reply(kDriveCommand);
    EXPECT_EQ(st.link.ioCount, 0);
    // Even an unknown code refills the watchdog and records replyCode.
    reply(0x33);  // unknown code: nothing but the watchdog and timing
    EXPECT_EQ(st.link.ioCount, 0);
    EXPECT_EQ(st.link.replyCode, 0x33);

    // Short payloads carry no data.
    reply(kPoll, std::vector<std::uint8_t>(11, 0xFF));
    reply(kRegulatorRead, std::vector<std::uint8_t>(15, 0));
    EXPECT_EQ(st.link.ioCount, 0);
    EXPECT_EQ(st.measure.measurement[0], 0);

    // A measurement longer than 12 bytes: only the first 12 are used.
    std::vector<std::uint8_t> longer(20, 0);
    longer[0] = 0x10;
    longer[12] = 0xEE;
    reply(kPoll, longer);
    EXPECT_EQ(readI16(st.measure.measurement, meas::kForce), 0x10);

    // Every reply sets the watchdog to 40; each composed request lowers it by one and it stops at
    // 0 instead of going negative.
    EXPECT_EQ(st.link.linkWatchdog, 40);
    for (int i = 0; i < 40; ++i) composeRequest(station);
    EXPECT_EQ(st.link.linkWatchdog, 0);
    composeRequest(station);
    EXPECT_EQ(st.link.linkWatchdog, 0);
    reply(kDriveCommand);
    EXPECT_EQ(st.link.linkWatchdog, 40);
    // The drive state is sent again once the link is back, since a drive command sent
    // into the silence may never have arrived.
    EXPECT_EQ(nextSubCommand(), kDriveCommand);
    EXPECT_EQ(nextSubCommand(), kPoll);
}

TEST_F(ExchangeFixture, ReplyTimeIsTakenFromTheClock) {
    // The simulated clock runs in milliseconds: 1234 splits into second 1 and millisecond 234.
    platform.advanceTo(1234);
    reply(kDriveCommand);
    EXPECT_EQ(st.measure.lastReplyTime.second, 1);
    EXPECT_EQ(st.measure.lastReplyTime.millisecond, 234);
}

// Optional leading whitespace and sign, then digits with an optional point; reading stops at the
// first other character. A comma is not a point, a space after the sign gives 0, and a bare point
// or sign gives 0.
TEST(LenientDecimal, ReadsTheNumberAtTheStart) {
    const std::pair<const char*, double> cases[] = {
        {"", 0.0},        {"0,0", 0.0},     {"12.5", 12.5},  {" -25.00", -25.0}, {"+3", 3.0},
        {"1,5", 1.0},     {"abc", 0.0},     {".", 0.0},      {"-", 0.0},         {".5", 0.5},
        {"7.25x", 7.25},  {"\t 0.10", 0.1}, {"- 4", 0.0},    {"3.", 3.0},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_DOUBLE_EQ(readLenientDecimal(text), value) << '"' << text << '"';
    }
}

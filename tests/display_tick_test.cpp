/*
 * Drives displayTick, the periodic display step, through a SimulatedPlatform and checks what it
 * writes. Covered are the force and maxima fields and their formats, the lamps and plates set from
 * the two status bytes, and the once-per-run reset at start. Also covered are the test-second and
 * hold counters, the link status text, and the status bar's date and time. Each fixture test
 * begins with zone 1 selected and the link watchdog above zero. tick() advances the simulated
 * clock by 100 ms before every call, so counters that step once per several ticks line up with
 * simulated time.
 */
#include "measure/display_tick.h"

#include <gtest/gtest.h>

#include "station/actions.h"
#include "support/simulated_clock.h"
#include "link/exchange.h"

using namespace station;

namespace {

struct TickFixture : ::testing::Test {
    SimulatedPlatform platform;
    Station station{platform};
    StationState& st = station.state;
    Panel& p = station.panel;

    TickFixture() {
        performAction(station, &Panel::mnZ1);
        st.link.linkWatchdog = 40;  // replies are arriving: no return for a lost link
    }
    void tick(int times = 1) {
        for (int i = 0; i < times; ++i) {
            // The clock advances before each call, so every tick sees 100 ms more than the last.
            platform.advanceTo(platform.elapsedMs() + 100);
            displayTick(station);
        }
    }
    void status(std::uint8_t status1, std::uint8_t status2 = 0) {
        // The status bytes are written straight into the measurement where displayTick reads them.
        st.measure.measurement[meas::kStatus1] = status1;
        st.measure.measurement[meas::kStatus2] = status2;
    }
};

}  // namespace

TEST_F(TickFixture, ForceFormatFollowsTheFullScale) {
    // Full scale up to 100 shows three decimals, up to 500 two, up to 2 500 one, and above that
    // none, so 12.6 rounds to 13. All fields are eight characters wide.
    const std::pair<int, const char*> cases[] = {
        {100, "  12.600"}, {101, "   12.60"}, {500, "   12.60"},
        {501, "    12.6"}, {2500, "    12.6"}, {2501, "      13"},
    };
    st.measure.forceAvg20 = 12.6;
    for (const auto& [scale, text] : cases) {
        station.settings.forceScale = static_cast<std::int16_t>(scale);
        tick();
        EXPECT_EQ(p.stFORCE.text, text) << scale;
        // The zone's full scale follows the setting after a single tick.
        EXPECT_EQ(st.zone.forceFullScale, scale);
    }
}

TEST_F(TickFixture, MaximaAndStressAreKeptWhileReturning) {
    p.btBack.down = false;
    st.measure.forceMax = 150;
    st.procedure.specimenArea = 10000;
    tick();
    // Stress is 150 / 10 000 × 1000 = 15.0.
    EXPECT_EQ(p.stFMAXind.text, " 150.000");
    EXPECT_EQ(p.stCurrR.text, "    15.0");
    st.procedure.specimenArea = 0;
    tick();
    // A zero area shows "0" rather than dividing by it.
    EXPECT_EQ(p.stCurrR.text, "0");
    p.btBack.down = true;
    st.measure.forceMax = 10;
    tick();
    // While returning, the smaller maximum of 10 is not shown and the field keeps 150.
    EXPECT_EQ(p.stFMAXind.text, " 150.000");
}

TEST_F(TickFixture, LampsAndPlatesMirrorTheStatus) {
    status(kStatusRunning | kStatusAtLimit, kStatusBreak);
    tick();
    EXPECT_EQ(p.ledRun.colour, Colour::Lime);
    EXPECT_EQ(p.ledBack.colour, Colour::Silver);
    EXPECT_EQ(p.stLimit.colour, Colour::Lime);
    EXPECT_EQ(p.stBreak.colour, Colour::Lime);
    // The break bit also marks the break as reported.
    EXPECT_TRUE(st.run.breakReported);

    status(kStatusReturning);
    st.measure.displacement = 2.5;
    st.measure.forceAvg20 = 0.1;
    tick();
    // Returning at 2.5, above 2, keeps the zero plate silver; the cleared break bit turns its
    // plate silver too.
    EXPECT_EQ(p.stZeroState.colour, Colour::Silver);
    EXPECT_EQ(p.stBreak.colour, Colour::Silver);
    st.measure.displacement = 1.5;
    tick();
    EXPECT_EQ(p.stZeroState.colour, Colour::Lime);
    status(0);  // neither returning nor beyond 2: unchanged
    tick();
    EXPECT_EQ(p.stZeroState.colour, Colour::Lime);
}

// Only the first tick that sees the running bit enables recording and clears the samples.
// Returning disables recording and clears the deformation zero, so the next run resets again.
TEST_F(TickFixture, RunStartResetHappensOncePerRun) {
    status(kStatusRunning);
    tick();
    EXPECT_TRUE(st.run.recordingEnabled);
    EXPECT_EQ(st.measure.sampleCount, 1);
    st.measure.sampleCount = 40;
    st.measure.samples.forceN[5] = 77;
    tick();  // still running: no second reset
    EXPECT_EQ(st.measure.sampleCount, 40);
    EXPECT_EQ(st.measure.samples.forceN[5], 77);

    status(kStatusReturning);
    st.measure.deformationZeroSet = true;
    tick();
    EXPECT_FALSE(st.run.recordingEnabled);
    EXPECT_FALSE(st.measure.deformationZeroSet);
    status(kStatusRunning);
    tick();
    EXPECT_EQ(st.measure.sampleCount, 1);
    EXPECT_EQ(st.measure.samples.forceN[5], 0);
}

// Seconds count only while the test runs, Start is down, Return is up and the force code exceeds
// 256. The code 256 itself counts nothing, and 20 ticks of 100 ms add 2 seconds.
TEST_F(TickFixture, TestSecondsCountOnlyWhileLoadingAboveTheThreshold) {
    st.run.testRunning = true;
    p.btBack.down = false;
    p.btPlay.down = true;
    st.measure.forceMaxCode = 256;
    tick(20);
    EXPECT_EQ(st.run.testSeconds, 0);
    st.measure.forceMaxCode = 257;
    tick(20);
    EXPECT_EQ(st.run.testSeconds, 2);
    EXPECT_EQ(p.statusPanels[3], " Время исп.  02 сек.");
    p.btPlay.down = false;
    tick(20);
    EXPECT_EQ(st.run.testSeconds, 2);
    p.btPlay.down = true;
    st.run.testRunning = false;
    tick(20);
    EXPECT_EQ(st.run.testSeconds, 2);
    // The machine name and the scale are shown in panel 1, while panel 4 shows the date and time.
    EXPECT_EQ(p.statusPanels[1], "Машина: -пресс- / Шкала=  250 кН");
    EXPECT_EQ(p.statusPanels[4], " 12.12.2026            09:00:08");
}

TEST_F(TickFixture, HoldCountsDownEveryHalfSecond) {
    tick(4);  // the next tick is count 5, a half-second step
    // The last half-second step is set 500 ms before the next tick, so the first of the following
    // five-tick groups steps at once.
    st.display.holdStepTime = platform.milliseconds() + 100 - 500;
    st.procedure.holdMs = 2600;
    st.procedure.holdActive = true;
    std::vector<std::string> shown;
    for (int step = 0; step < 6; ++step) {
        tick(5);
        shown.push_back(p.lbSimpleTime.visible ? p.lbSimpleTime.text : "hidden");
    }
    // 2 600 ms less 500 per step gives 2 100, 1 600, 1 100, 600 and 100, shown as whole seconds 2,
    // 1, 1, 0, 0. After that the hold ends and the label hides.
    EXPECT_EQ(shown, (std::vector<std::string>{"002 сек осталось", "001 сек осталось", "001 сек осталось",
                                               "000 сек осталось", "000 сек осталось", "hidden"}));
    EXPECT_FALSE(st.procedure.holdActive);

    st.procedure.holdMs = 300001;  // longer holds are discarded
    tick();
    EXPECT_EQ(st.procedure.holdMs, 0);
}

TEST_F(TickFixture, LostLinkBlinksAndTrainingLinkCounts) {
    st.link.linkWatchdog = 1;
    st.link.ioCount = 123;
    st.link.trainingMode = true;
    tick();
    // With the watchdog above zero the link shows as good. Training mode inserts the model mark,
    // and the I/O count is padded to six digits.
    EXPECT_EQ(p.statusPanels[2], "СВЯЗЬ-ОК МОДЕЛЬ ( I/O count: 000123 )");
    st.link.trainingMode = false;
    tick();
    EXPECT_EQ(p.statusPanels[2], "СВЯЗЬ-ОК  ( I/O count: 000123 )");

    st.link.linkWatchdog = 0;
    std::vector<std::string> panel2;
    for (int i = 0; i < 10; ++i) {
        tick();
        panel2.push_back(p.statusPanels[2]);
    }
    // Counts 3..10, then 1, 2: the text appears at 5 and is cleared at 9.
    EXPECT_EQ(panel2[2], "       НЕТ СВЯЗИ !!!    ");
    EXPECT_EQ(panel2[5], "       НЕТ СВЯЗИ !!!    ");
    // panel2[i] is the tick at count i + 3, so index 6 is count 9, where the text is cleared.
    EXPECT_EQ(panel2[6], "");
}

TEST_F(TickFixture, RatesAndIndicatorsThatRoundToZeroShowNoSign) {
    st.measure.forceRate = -0.004;
    st.measure.displacementRate = -0.006;
    st.measure.deformationRate = -0.0;
    st.measure.displacement = -0.0004;
    tick();
    // -0.004 rounds to 0.00 and loses its sign, while -0.006 rounds to -0.01 and keeps it. -0.0
    // and -0.0004 also show no sign.
    EXPECT_EQ(p.stSPEEDf.text, "    0.00");
    EXPECT_EQ(p.stSPEEDl.text, "   -0.01");
    EXPECT_EQ(p.stSPEEDe.text, "    0.00");
    EXPECT_EQ(p.stLEN.text, "   0.000");
}

// After an auto-stop the operator returns the press while the force is still over the stop
// level: the press goes on returning and only "в Исходное" is down.
TEST_F(TickFixture, AnAutoStopDuringTheReturnLeavesOnlyReturnDown) {
    st.run.testProgram = TestProgram::FreeLoading;
    st.run.testRunning = true;
    st.run.freeProgram = FreeProgram::Hand;
    performAction(station, &Panel::btPlay);
    tick();
    st.measure.window5[MeasurementState::kForce].fill(28000);  // 267 kN, over 0.99 × 262
    tick();
    ASSERT_TRUE(p.btStop.down);
    // Return is pressed while the force still exceeds the stop level.
    performAction(station, &Panel::btBack);
    tick();
    EXPECT_TRUE(p.btBack.down);
    EXPECT_FALSE(p.btStop.down);
    EXPECT_FALSE(p.btPlay.down);
    EXPECT_EQ(p.edAUTOSTOP.colour, Colour::Yellow);
    composeRequest(station);
    // The next request carries the return mode even though the auto-stop had tripped.
    EXPECT_EQ(st.link.controlWord[cw::kMode], kModeReturn);
}

TEST_F(TickFixture, ANewStartShowsNoMaximaOfTheRunBefore) {
    st.run.testProgram = TestProgram::FreeLoading;
    st.run.testRunning = true;
    st.measure.forceMax = 50;
    st.measure.deformationAtMax = 1.5;
    performAction(station, &Panel::btPlay);
    tick();
    // Start clears the maxima of the previous run before the first tick shows them.
    EXPECT_EQ(p.stFMAXind.text, "   0.000");
    EXPECT_EQ(p.stDMAXind.text, "   0.000");
}


// The clock the station reads counts in 64 bits: the status bar's date and time run on
// across the end of a 32-bit time_t (19.01.2038 03:14:07) and of an unsigned one
// (07.02.2106 06:28:15) as across any midnight.
TEST(StatusDateTime, TheClockRunsOnPastThirtyTwoBitLimits) {
    struct Case {
        DateTime start;
        std::uint64_t elapsedMs;
        const char* shown;
    };
    const Case cases[] = {
        {{2026, 12, 31, 23, 59, 59, 900}, 200, " 01.01.2027            00:00:00"},
        {{2038, 1, 19, 3, 14, 7, 0}, 1000, " 19.01.2038            03:14:08"},
        {{2038, 1, 19, 3, 14, 7, 999}, 86'400'001, " 20.01.2038            03:14:08"},
        {{2106, 2, 7, 6, 28, 15, 0}, 1000, " 07.02.2106            06:28:16"},
        {{2040, 2, 28, 23, 59, 59, 0}, 1000, " 29.02.2040            00:00:00"},
    };
    for (const Case& c : cases) {
        SimulatedPlatform platform(c.start);
        Station station(platform);
        platform.advanceTo(c.elapsedMs);
        // Count 9 makes the next tick the tenth of its second, the one that rewrites the date and
        // time.
        station.state.display.tickCount = 9;  // the tenth tick of a second shows the time
        displayTick(station);
        EXPECT_EQ(station.panel.statusPanels[4], c.shown) << c.start.year;
    }
}

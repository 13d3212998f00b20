// The auto-stop limits act on every measurement: a fast loading stops within one
// measurement of its level, and a single spike neither stops nor trips the emergency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <vector>

#include "core/actions.h"
#include "core/simulated_clock.h"
#include "link/exchange.h"
#include "measure/drive_commands.h"
#include "support/training_station.h"

using namespace station;
using station::test_support::startHandLoading;

namespace {

// A hand loading at the fastest hand speed of the force loop on the default 250 kN press
// (25 kN/s), against the force auto-stop the zone sets (262 kN, stop level 259.38 kN).
// The model's specimen fails early in the run and stiffens again, so the press loads on
// to the threshold.
TEST(AutoStop, FastestHandLoadingStopsWithinOnePercentOfFullScale) {
    auto ts = startHandLoading("btLoopF", 0);
    Station& s = ts->station;
    performAction(s, "bt10X");
    for (int i = 0; i < 3; ++i) performAction(s, "btPLUS");
    ASSERT_EQ(s.panel.stHandSpeed.text, "25.00");
    ASSERT_EQ(s.state.drive.autoStopForce, 262);

    const double scale = s.state.zone.forceScale;
    ASSERT_TRUE(ts->runUntil([&] { return s.panel.btStop.down; }, 30000));
    double peak = 0;
    ts->runUntil(
        [&] {
            peak = std::max(peak, s.model.state().forceOut * scale);
            return false;
        },
        2000);
    const double stopLevel = 0.99 * 262;
    const double overshoot = peak - stopLevel;
    std::cout << "[ figure ] 25 kN/s against 262 kN: stop level " << stopLevel << " kN, press stopped at " << peak
              << " kN (" << overshoot << " kN past, limit 2.5 kN = 1 % of 250 kN)\n";
    RecordProperty("stopped_at_kN", std::to_string(peak));
    EXPECT_EQ(s.model.state().cwMode, kModeStop);
    EXPECT_EQ(s.panel.edAUTOSTOP.colour, Colour::Yellow);
    EXPECT_LE(overshoot, 0.01 * 250);
    EXPECT_GE(peak, stopLevel - 0.01 * 250);  // not stopped early either
}

// Measurements fed through the exchange, with a hand programme running.
struct SpikeFixture : ::testing::Test {
    SimulatedPlatform platform;
    Station station{platform};
    Panel& p = station.panel;

    SpikeFixture() {
        performAction(station, &Panel::mnZ1);  // 250 kN, threshold 262 kN
        station.state.run.testProgram = TestProgram::FreeLoading;
        station.state.run.freeProgram = FreeProgram::Hand;
        station.state.run.testRunning = true;
        performAction(station, &Panel::btPlay);
        station.state.display.playLatch = true;
    }
    void measure(double kn) {
        Measurement m{};
        writeI16(m, meas::kForce, static_cast<std::int32_t>(kn / station.state.zone.forceScale));
        Reply reply;
        reply.code = kPoll;
        reply.payload = m;
        processReply(station, reply);
    }
};

TEST_F(SpikeFixture, ASteadyLoadingStopsAtTheFirstMeasurementOverTheLevel) {
    for (double kn : {251.0, 253.0, 255.0, 257.0, 259.0}) measure(kn);
    EXPECT_TRUE(p.btPlay.down);
    EXPECT_EQ(p.edAUTOSTOP.colour, Colour::White);
    measure(260.0);  // the stop level is 0.99 × 262 = 259.38 kN
    EXPECT_TRUE(p.btStop.down);
    EXPECT_FALSE(p.btPlay.down);
    EXPECT_EQ(p.edAUTOSTOP.colour, Colour::Yellow);
}

TEST_F(SpikeFixture, SingleSpikesNeitherStopNorTripTheEmergency) {
    for (double kn : {200.0, 201.0, 310.0, 202.0, 203.0, 300.0, 204.0}) measure(kn);
    EXPECT_TRUE(p.btPlay.down) << "a single sample over the level stopped the press";
    EXPECT_EQ(p.edAUTOSTOP.colour, Colour::White);

    for (double kn : {256.0, 260.0}) measure(kn);
    ASSERT_TRUE(p.btStop.down);
    measure(310.0);  // the press is stopped; one wild sample is not an emergency
    EXPECT_FALSE(p.btBack.down);
    measure(261.0);
    EXPECT_EQ(p.edAUTOSTOP.colour, Colour::Yellow);

    for (double kn : {265.0, 270.0, 275.0, 280.0, 285.0, 289.0}) measure(kn);  // 110 % is 288.2 kN
    EXPECT_TRUE(p.btBack.down);
    EXPECT_EQ(p.edAUTOSTOP.colour, Colour::Red);
}

}  // namespace

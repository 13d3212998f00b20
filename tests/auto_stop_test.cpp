// The auto-stop on a line, where the stop reaches the controller one exchange after the
// decision and the press moves meanwhile: the force stop is decided on the force expected
// when the stop takes effect, a wild sample neither stops the press nor delays the next
// decision, and the emergency level (110 % of the threshold, at most 121 % of the full
// scale) is reached without the codes wrapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "station/actions.h"
#include "support/simulated_clock.h"
#include "link/exchange.h"
#include "measure/drive_commands.h"
#include "measure/measurement_pipeline.h"
#include "station/exchange_step.h"
#include "support/training_station.h"

using namespace station;
using station::test_support::startHandLoading;
using station::test_support::TrainingStation;

namespace {

// A hand loading at the fastest hand speed of the force loop on the default 250 kN press
// (25 kN/s), run until the force auto-stop the zone sets (262 kN, stop level 259.38 kN)
// has stopped it. The model's specimen fails early in the run and stiffens again, so the
// press loads on to the threshold.
std::unique_ptr<TrainingStation> fastestHandLoadingToTheStop() {
    auto ts = startHandLoading("btLoopF", 0);
    Station& s = ts->station;
    performAction(s, "bt10X");
    for (int i = 0; i < 3; ++i) performAction(s, "btPLUS");
    EXPECT_EQ(s.panel.stHandSpeed.text, "25.00");
    EXPECT_EQ(s.state.drive.autoStopForce, 262);
    EXPECT_TRUE(ts->runUntil([&] { return s.panel.btStop.down; }, 30000));
    return ts;
}

TEST(AutoStop, FastestHandLoadingStopsWithinOnePercentOfFullScale) {
    auto ts = fastestHandLoadingToTheStop();
    Station& s = ts->station;
    const double scale = s.state.zone.forceScale;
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
    EXPECT_LT(peak, 262.0) << "above the operator's threshold";
    EXPECT_GE(peak, stopLevel - 0.01 * 250);  // not stopped early either
}

// Once the press is held, the exchange goes back to polls, so the lamps show the held
// press: "Стоп" lit, "Старт" dark.
TEST(AutoStop, TheHeldPressIsPolledAndItsLampsShowTheStop) {
    auto ts = fastestHandLoadingToTheStop();
    Station& s = ts->station;
    ts->runFor(1000);
    EXPECT_EQ(s.model.state().status1 & kStatusStopped, kStatusStopped);
    EXPECT_EQ(s.state.measure.measurement[meas::kStatus1] & (kStatusStopped | kStatusRunning), kStatusStopped);
    EXPECT_EQ(s.panel.ledStop.colour, Colour::Lime);
    EXPECT_EQ(s.panel.ledRun.colour, Colour::Silver);
    // A drive-command reply sets the count back to 0: polls alone answered for the last
    // second (about twenty), not a stop sent again after every measurement.
    EXPECT_GE(s.state.link.ioCount, 15);
    EXPECT_TRUE(s.panel.btStop.down);
}

// Measurements fed through the exchange, with a hand programme running in Zone 1
// (250 kN, force threshold 262 kN, deformation threshold 10 mm). The Station is large:
// create one with std::make_unique.
struct Line {
    SimulatedPlatform platform;
    Station station{platform};
    Panel& p = station.panel;

    Line() {
        performAction(station, &Panel::mnZ1);
        station.state.run.testProgram = TestProgram::FreeLoading;
        station.state.run.freeProgram = FreeProgram::Hand;
        station.state.run.testRunning = true;
        performAction(station, &Panel::btPlay);
        station.state.display.playLatch = true;
        // The contact point at displacement code 0: the deformation is the displacement.
        station.state.measure.deformationZeroSet = true;
        station.state.measure.deformationZeroCode = 0;
    }
    std::int32_t forceCode(double kn) const { return static_cast<std::int32_t>(kn / station.state.zone.forceScale); }
    std::int32_t deformationCode(double mm) const {
        return static_cast<std::int32_t>(mm / station.state.zone.displacementScale);
    }
    void measureCodes(std::int32_t force, std::int32_t displacement, std::uint8_t status1 = kStatusRunning) {
        Measurement m{};
        writeI16(m, meas::kForce, force);
        writeI16(m, meas::kDisplacement, displacement);
        m[meas::kStatus1] = status1;
        Reply reply;
        reply.code = kPoll;
        reply.payload = m;
        processReply(station, reply);
    }
    void measure(double kn) { measureCodes(forceCode(kn), 0); }
};

// A steady loading of `step` kN per exchange stops at the first measurement from which
// one more exchange reaches the level (0.99 × 262 = 259.38 kN), and not before.
TEST(AutoStopOnALine, ASteadyLoadingStopsWhenTheNextExchangeReachesTheLevel) {
    const double level = 0.99 * 262;
    for (const double step : {0.3, 1.25, 2.0, 4.5}) {
        const auto owner = std::make_unique<Line>();
        Line& line = *owner;
        for (double kn = 240; kn < 265; kn += step) {
            line.measure(kn);
            const double expected = kn + step;
            if (expected < level - 0.05) {
                ASSERT_TRUE(line.p.btPlay.down) << "stopped at " << kn << " kN with " << step << " kN per exchange";
            } else if (expected > level + 0.05) {
                ASSERT_TRUE(line.p.btStop.down) << "not stopped at " << kn << " kN with " << step << " kN per exchange";
                EXPECT_EQ(line.p.edAUTOSTOP.colour, Colour::Yellow);
                break;
            }
        }
    }
}

// A press on a line: each exchange the request goes out, the reply carries the force of that
// moment, and the press moves on by `step` until a stop arrives with a later request.
TEST(AutoStopOnALine, ThePressStopsWithinOneExchangePastTheLevel) {
    const double level = 0.99 * 262;
    for (const double step : {0.1, 0.5, 1.25, 2.5}) {  // 1.25 kN: 25 kN/s in 50 ms
        const auto owner = std::make_unique<Line>();
        Line& line = *owner;
        double force = 230;
        bool moving = true;
        int stopsSent = 0;
        for (int exchange = 0; exchange < 1000; ++exchange) {
            composeRequest(line.station);
            if (line.station.lastRequest.subCommand() == kDriveCommand &&
                line.station.state.link.controlWord[cw::kMode] == kModeStop) {
                moving = false;
                ++stopsSent;
            }
            line.measureCodes(line.forceCode(force), 0, moving ? kStatusRunning : kStatusStopped);
            if (moving) force += step;
        }
        std::cout << "[ figure ] " << step << " kN per exchange: stopped at " << force << " kN, " << force - level
                  << " kN past the level\n";
        EXPECT_FALSE(moving);
        EXPECT_GE(force, level - 0.02) << step;
        EXPECT_LT(force, level + step) << step;
        EXPECT_EQ(stopsSent, 1) << "a held press was sent the stop again";
    }
}

TEST(AutoStopOnALine, SingleSpikesNeitherStopNorTripTheEmergency) {
    const auto owner = std::make_unique<Line>();
    Line& line = *owner;
    Panel& p = line.p;
    const auto measure = [&](double kn) { line.measure(kn); };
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

// A wild sample (a garbled reply) in either direction, fed just before the first sample
// over the level: it stops nothing and trips no emergency itself, and the real sample
// after it stops the press at once.
TEST(AutoStopOnALine, AWildSampleNeitherStopsNorDelaysTheNextDecision) {
    struct Case {
        bool deformation;
        std::int32_t wildCode;
    };
    const Case cases[] = {{false, -32768}, {false, -12000}, {false, 32767}, {true, -32768}, {true, 32767}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.deformation ? "deformation" : "force") + ", wild code " + std::to_string(c.wildCode));
        const auto owner = std::make_unique<Line>();
        Line& line = *owner;
        line.p.cbAutoStopLenEn.down = true;
        // Force stop level 259.38 kN; deformation stop level 9.8 mm, emergency 11 mm.
        const auto sample = [&](double value) {
            if (c.deformation) {
                line.measureCodes(line.forceCode(100), line.deformationCode(value));
            } else {
                line.measureCodes(line.forceCode(value), 0);
            }
        };
        for (double v : c.deformation ? std::vector<double>{9.0, 9.2, 9.4} : std::vector<double>{255.0, 256.0, 257.0}) {
            sample(v);
        }
        ASSERT_TRUE(line.p.btPlay.down);
        if (c.deformation) {
            line.measureCodes(line.forceCode(100), c.wildCode);
        } else {
            line.measureCodes(c.wildCode, 0);
        }
        EXPECT_TRUE(line.p.btPlay.down) << "the wild sample stopped the press";
        EXPECT_FALSE(line.p.btBack.down) << "the wild sample tripped the emergency";
        sample(c.deformation ? 9.9 : 260.0);
        EXPECT_TRUE(line.p.btStop.down) << "the stop came late";
        EXPECT_FALSE(line.p.btBack.down);
    }
}

// A fall is followed at once, however fast: after the stop and a return that takes the
// load off within a few exchanges, the next Start is not stopped by the force before it.
TEST(AutoStopOnALine, AReturnsFastFallIsFollowedAtOnce) {
    const auto owner = std::make_unique<Line>();
    Line& line = *owner;
    Station& s = line.station;
    for (double kn : {256.0, 258.0, 260.0}) line.measure(kn);
    ASSERT_TRUE(line.p.btStop.down);
    s.state.display.stopLatch = true;
    s.state.display.playLatch = false;
    performAction(s, &Panel::btBack);
    for (double kn : {200.0, 120.0, 40.0, 0.5}) {
        line.measureCodes(line.forceCode(kn), 0, kStatusReturning);
    }
    EXPECT_NEAR(guardedLatestForce(s.state).value, 0.5, 0.01);
    s.state.display.stopLatch = false;
    s.state.display.backLatch = true;
    performAction(s, &Panel::btPlay);
    line.measure(0.6);
    EXPECT_TRUE(line.p.btPlay.down) << "the force before the return stopped the new start";
    EXPECT_EQ(line.p.edAUTOSTOP.colour, Colour::White);
}

// The highest threshold the field takes is held to 110 % of the full scale, so the emergency
// level lies at 121 % (31719 codes): inside the 16-bit codes on every scale, with the
// linearization raising the codes or not, and the force stays positive up to the last code.
TEST(AutoStopLevels, TheEmergencyAt121PercentOfFullScaleIsReachedWithoutWrapping) {
    struct Case {
        std::int16_t fullScale;
        bool linearized;  // a sensor reading 300 codes low at full scale: codes are raised
    };
    for (const Case c : {Case{10, false}, Case{250, false}, Case{250, true}, Case{5000, false}, Case{5000, true}}) {
        SCOPED_TRACE("full scale " + std::to_string(c.fullScale) + (c.linearized ? ", linearized" : ""));
        SimulatedPlatform platform;
        auto station = std::make_unique<Station>(platform);
        Station& s = *station;
        s.settings.forceScale = c.fullScale;
        s.settings.forceLinEnable = c.linearized;
        s.settings.flin10 = s.settings.flin50 = s.settings.flin100 = c.linearized ? -300 : 0;
        performAction(s, &Panel::mnZ1);
        s.state.run.testProgram = TestProgram::FreeLoading;
        s.state.run.freeProgram = FreeProgram::Hand;
        s.state.run.testRunning = true;
        const long largestTyped = 32767L * c.fullScale / 26214;  // the force of the highest code
        s.panel.edAUTOSTOP.text = std::to_string(largestTyped);
        performAction(s, &Panel::btPlay);
        ASSERT_TRUE(s.panel.btPlay.down);
        ASSERT_EQ(s.state.drive.autoStopForce, static_cast<std::int16_t>(1.1 * c.fullScale));
        const double emergencyLevel = 1.1 * s.state.drive.autoStopForce;
        const double scale = s.state.zone.forceScale;
        EXPECT_LT(emergencyLevel / scale, 31720.0);

        const auto measure = [&](std::int32_t raw) {
            Measurement m{};
            writeI16(m, meas::kForce, raw);
            m[meas::kStatus1] = kStatusRunning;
            Reply reply;
            reply.code = kPoll;
            reply.payload = m;
            processReply(s, reply);
        };
        // The loading has reached 29000 codes (the first sample after the zeros of a fresh
        // station is a jump the guard holds back; the second counts).
        measure(29000);
        measure(29000);
        std::vector<std::int32_t> raws;
        for (std::int32_t raw = 29150; raw < 32767; raw += 150) raws.push_back(raw);
        raws.push_back(32767);
        for (const std::int32_t raw : raws) {
            measure(raw);
            const std::int32_t code = std::min(raw + (c.linearized ? 300 : 0), 32767);
            const GuardedValue force = guardedLatestForce(s.state);
            ASSERT_NEAR(force.value, code * scale, 1e-9) << raw;
            ASSERT_EQ(s.panel.btBack.down, code * scale >= emergencyLevel) << "code " << code;
        }
        EXPECT_EQ(s.panel.edAUTOSTOP.colour, Colour::Red);
        EXPECT_FALSE(s.panel.btPUMP.down);
    }
}

}  // namespace

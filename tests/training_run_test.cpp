// A whole loading in training mode, run on simulated time through the two periodic ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "station/hand_run_setup.h"
#include "support/simulated_clock.h"
#include "link/training_mode.h"
#include "measure/display_tick.h"
#include "station/exchange_step.h"
#include "support/training_station.h"

using namespace station;
using station::test_support::TrainingStation;

namespace {

struct RunObservation {
    std::uint64_t startMs = 0;     // the model first reports running
    std::uint64_t contactMs = 0;   // the model finds the specimen
    int peakForceCode = 0;
    int travelAtCollapse = 0;      // travel when the force first falls below half its peak
    bool collapsed = false;
    std::uint64_t collapseMs = 0;
    std::uint8_t modeAtStart = 0;  // the drive mode the model had received when it started
    std::int16_t speedAtStart = 0; // and the speed set-point, codes per second
    bool recordingAtPeak = false;  // the station recorded, from a contact point, at the peak
};

// Runs a started hand run in force feedback and watches the model after every tick, until
// a moment after the specimen collapsed (before the regulator drives the press into the
// broken specimen again), or the time limit.
RunObservation runHandLoading(TrainingStation& ts, const char* speed, std::uint64_t durationMs) {
    startTrainingHandRun(ts.station, speed);
    RunObservation obs;
    const std::uint64_t end = ts.platform.elapsedMs() + durationMs;
    ts.timers.runUntil(
        [&] {
            const TrainingModelState& m = ts.station.model.state();
            const std::uint64_t now = ts.platform.elapsedMs();
            if (obs.startMs == 0 && m.running) {
                obs.startMs = now;
                obs.modeAtStart = m.cwMode;
                obs.speedAtStart = m.cwSpeed;
            }
            if (obs.contactMs == 0 && m.contact) obs.contactMs = now;
            if (!obs.collapsed && m.contact && m.modelForce > obs.peakForceCode) {
                obs.peakForceCode = m.modelForce;
                obs.recordingAtPeak = ts.station.state.run.recordingEnabled && ts.station.state.measure.deformationZeroSet;
            }
            if (!obs.collapsed && obs.peakForceCode > 1000 && m.modelForce < obs.peakForceCode / 2) {
                obs.collapsed = true;
                obs.collapseMs = now;
                obs.travelAtCollapse = m.modelTravel;
            }
            return obs.collapsed && now >= obs.collapseMs + 150;
        },
        end);
    return obs;
}

}  // namespace

TEST(TrainingRun, HandLoadingInForceFeedbackApproachesLoadsAndBreaksTheSpecimen) {
    auto ts = std::make_unique<TrainingStation>();
    const RunObservation obs = runHandLoading(*ts, " 5.00", 30000);
    const MeasurementState& m = ts->station.state.measure;

    // The first request after entering training mode carried the start in force feedback
    // at 5 kN/s (524 codes/s at 250 kN); at the break the hand programme's guard returned the
    // press (the force fell more than 512 codes below its peak), keeping the loop. Hand
    // control stands still after a return: the return carries speed 0.
    EXPECT_EQ(obs.modeAtStart, kModeStart);
    EXPECT_EQ(obs.speedAtStart, 524);
    EXPECT_EQ(ts->station.state.link.controlWord[cw::kMode], kModeReturn);
    EXPECT_TRUE(ts->station.panel.btBack.down);
    EXPECT_EQ(ts->station.state.link.controlWord[cw::kLoop], kLoopForce);
    EXPECT_EQ(readI16(ts->station.state.link.controlWord, cw::kSpeed), 0);
    EXPECT_EQ(ts->station.panel.stHandSpeed.text, "0.0");

    ASSERT_NE(obs.startMs, 0u);
    ASSERT_NE(obs.contactMs, 0u);
    EXPECT_GE(obs.contactMs - obs.startMs, 2460u);
    ASSERT_TRUE(obs.collapsed);
    EXPECT_GT(obs.travelAtCollapse, 250);
    EXPECT_LE(obs.travelAtCollapse, 280);

    // The station saw it: the display tick started the recording, the pipeline took the
    // contact point and recorded the curve with its maximum (the return then ended the
    // recording).
    EXPECT_TRUE(obs.recordingAtPeak);
    EXPECT_FALSE(ts->station.state.run.recordingEnabled);
    EXPECT_GT(m.sampleCount, 50);
    const double peakKn = obs.peakForceCode * ts->station.state.zone.forceScale;
    EXPECT_NEAR(m.forceMax, peakKn, 0.1 * peakKn);
    EXPECT_GT(m.forceMax, 10.0);

    const SampleBuffer& buf = m.samples;
    int maxForceN = 0;
    int indexOfMax = 0;
    for (int i = 1; i < m.sampleCount; ++i) {
        ASSERT_GE(buf.timeMs[i], buf.timeMs[i - 1]) << i;
        if (buf.forceN[i] > maxForceN) {
            maxForceN = buf.forceN[i];
            indexOfMax = i;
        }
    }
    EXPECT_NEAR(maxForceN / 1000.0, m.forceMax, 0.05 * m.forceMax);
    // Loading: force and deformation grow together up to the maximum; then the force falls.
    EXPECT_GT(indexOfMax, 20);
    EXPECT_GT(buf.deformationUm[indexOfMax], buf.deformationUm[indexOfMax / 2]);
    EXPECT_GT(buf.forceN[indexOfMax], 2 * buf.forceN[indexOfMax / 4]);
    int lowestAfterMax = maxForceN;
    for (int i = indexOfMax; i < m.sampleCount; ++i) lowestAfterMax = std::min(lowestAfterMax, buf.forceN[i]);
    // The 5-sample mean has begun to fall; the return follows the first sample 512 codes
    // below the peak, so the recorded fall is only a few per cent.
    EXPECT_LT(lowestAfterMax, 0.95 * maxForceN);
    EXPECT_EQ(ts->station.chart.forceDeformation.points.size(), static_cast<std::size_t>(m.sampleCount));

    // The status bar shows the training link alive.
    EXPECT_NE(ts->station.panel.statusPanels[2].find("СВЯЗЬ-ОК МОДЕЛЬ"), std::string::npos);
}

TEST(TrainingRun, RunsRepeatExactly) {
    auto a = std::make_unique<TrainingStation>();
    auto b = std::make_unique<TrainingStation>();
    runHandLoading(*a, " 7.50", 20000);
    runHandLoading(*b, " 7.50", 20000);
    const MeasurementState& ma = a->station.state.measure;
    const MeasurementState& mb = b->station.state.measure;
    ASSERT_EQ(ma.sampleCount, mb.sampleCount);
    EXPECT_EQ(ma.samples.forceN, mb.samples.forceN);
    EXPECT_EQ(ma.samples.deformationUm, mb.samples.deformationUm);
    EXPECT_EQ(ma.samples.timeMs, mb.samples.timeMs);
}

TEST(TrainingMode, SwitchingInAndOut) {
    SimulatedPlatform platform;
    Station station(platform);
    mnModelModeClick(station);
    mnModelModeClick(station);  // already checked: nothing happens
    ASSERT_EQ(platform.exchangeSwitches(), std::vector<bool>{false});
    EXPECT_TRUE(station.state.link.trainingMode);
    EXPECT_TRUE(station.panel.mnModelMode.down);
    EXPECT_FALSE(station.panel.mnNormalMode.down);
    EXPECT_EQ(station.model.state().modelPosition, -512);

    // The first exchange sends the pending drive command; the model answers it as the
    // controller does, without a measurement, so only the watchdog and the time base move.
    for (int i = 0; i < 5; ++i) trainingTick(station);
    EXPECT_EQ(station.lastRequest.subCommand(), kDriveCommand);
    EXPECT_EQ(station.state.link.linkWatchdog, 40);
    EXPECT_EQ(station.state.link.replyCode, kDriveCommand);
    EXPECT_EQ(station.state.link.ioCount, 0);
    for (int i = 0; i < 5; ++i) trainingTick(station);
    EXPECT_EQ(station.lastRequest.subCommand(), kPoll);
    EXPECT_EQ(station.state.link.replyCode, kPoll);
    EXPECT_EQ(station.state.link.ioCount, 1);

    // A regulator read gets no answer from the model: the last poll reply is processed again.
    station.state.link.pendingRegulatorRead = true;
    for (int i = 0; i < 5; ++i) trainingTick(station);
    EXPECT_EQ(station.lastRequest.subCommand(), kRegulatorRead);
    EXPECT_FALSE(station.state.link.regulatorBlockReceived);

    mnNormalModeClick(station);
    mnNormalModeClick(station);
    EXPECT_EQ(platform.exchangeSwitches(), (std::vector<bool>{false, true}));
    EXPECT_FALSE(station.state.link.trainingMode);
    const auto requests = station.lastRequest.size;
    for (int i = 0; i < 10; ++i) trainingTick(station);  // ticks do nothing in normal mode
    EXPECT_EQ(station.lastRequest.size, requests);
    EXPECT_EQ(station.lastRequest.subCommand(), kRegulatorRead);
}

// "Сброс" stays within reach during a loading (only the tabs' contents are locked), so it
// must not leave a loading press unwatched: it sends the press home first, as the GOST
// tabs' "Сброс" does.
TEST(TrainingRun, ResetDuringAFreeLoadingReturnsThePressFirst) {
    auto ts = station::test_support::startHandLoading("btLoopF", 3);
    Station& s = ts->station;
    ts->runFor(4000);
    ASSERT_TRUE(s.panel.btPlay.down);
    ASSERT_EQ(s.model.state().cwMode, kModeStart);
    ASSERT_TRUE(performAction(s, "btFREEclear"));
    EXPECT_TRUE(s.panel.btBack.down);
    EXPECT_FALSE(s.panel.btPlay.down);
    EXPECT_FALSE(s.state.run.testRunning);
    EXPECT_TRUE(ts->runUntil([&] { return s.model.state().cwMode == kModeReturn; }, 1000)) << "the return reaches the press";
}

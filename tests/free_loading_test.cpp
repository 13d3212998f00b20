// Free loading: "Принять" and "Сброс", and whole runs of the three programmes in training
// mode on simulated time, driven through the operator's commands.
#include "procedures/free_loading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "station/actions.h"
#include "station/key_handler.h"
#include "support/simulated_clock.h"
#include "measure/display_tick.h"
#include "measure/mode_tabs.h"
#include "support/training_station.h"

using namespace station;
using station::test_support::TrainingStation;
using station::test_support::trainingPress;
using station::test_support::startHandLoading;
namespace msg = station::free_loading_messages;

namespace {

using Field = std::pair<Control Panel::*, const char*>;

// Chooses a programme with its button, types the fields and presses "Принять".
void accept(Station& s, const char* programme, std::initializer_list<Field> fields) {
    ASSERT_TRUE(performAction(s, programme));
    for (const auto& [field, text] : fields) (s.panel.*field).text = text;
    ASSERT_TRUE(performAction(s, "btFREEnew"));
}

std::int32_t forceNowCode(const Station& s) { return s.state.measure.forceCode; }

// What a load-and-hold run showed, sampled after every tick.
struct SimpleRun {
    int testSecondsWhenLoadPassed256 = -1;  // when forceMaxCode first exceeded 256 codes
    bool stopped = false;
    double forceAtStop = 0;
    std::uint64_t stopMs = 0;
    int testSecondsAtStop = -1;
    bool stopSent = false;  // the model received mode 0 while the press held
    std::vector<std::string> holdLabels;
    bool returned = false;
    double forceAtReturn = 0;
    std::uint64_t returnMs = 0;
    int testSecondsBeforeReturn = -1;
};

// Presses Start and follows the run until the return has reached the model.
SimpleRun runLoadAndHold(TrainingStation& ts) {
    Station& s = ts.station;
    const TrainingModelState& model = s.model.state();
    SimpleRun run;
    int lastTestSeconds = 0;
    EXPECT_TRUE(performAction(s, "btPlay"));
    ts.runUntil(
        [&] {
            const StationState& st = s.state;
            if (run.testSecondsWhenLoadPassed256 < 0 && st.measure.forceMaxCode > 256) {
                run.testSecondsWhenLoadPassed256 = st.run.testSeconds;
            }
            if (!run.stopped && s.panel.btStop.down) {
                run.stopped = true;
                run.forceAtStop = st.measure.force;
                run.stopMs = ts.nowMs();
                run.testSecondsAtStop = st.run.testSeconds;
            }
            if (run.stopped && !run.returned && model.cwMode == kModeStop) run.stopSent = true;
            if (s.panel.lbSimpleTime.visible &&
                (run.holdLabels.empty() || run.holdLabels.back() != s.panel.lbSimpleTime.text)) {
                run.holdLabels.push_back(s.panel.lbSimpleTime.text);
            }
            if (!run.returned && s.panel.btBack.down) {
                run.returned = true;
                run.forceAtReturn = st.measure.force;
                run.returnMs = ts.nowMs();
                run.testSecondsBeforeReturn = lastTestSeconds;
            }
            lastTestSeconds = st.run.testSeconds;
            return run.returned && model.cwMode == kModeReturn;
        },
        60000);
    return run;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Accept: validation

struct AcceptCase {
    const char* programme;
    std::vector<Field> fields;
    std::string_view refusal;  // empty: accepted
};

TEST(FreeLoadingAccept, ChecksTheSetUpAgainstTheFullScale) {
    const AcceptCase cases[] = {
        // Load and hold on a 250 kN press: loads 5 … 250 kN, rates 1 … 25 kN/s, at least
        // 5 s of loading, holds 0 … 300 s.
        {"btFREEsimple", {{&Panel::edFreeSimpleSetForce, "4"}, {&Panel::edFreeSimpleSetSpeed, "1"}}, msg::kLoad},
        {"btFREEsimple", {{&Panel::edFreeSimpleSetForce, "5"}, {&Panel::edFreeSimpleSetSpeed, "1"}}, {}},
        {"btFREEsimple", {{&Panel::edFreeSimpleSetForce, "251"}}, msg::kLoad},
        {"btFREEsimple", {{&Panel::edFreeSimpleSetForce, "250"}}, {}},
        // A number beyond 16 bits must not wrap into an accepted load (65636 = 65536 + 100).
        {"btFREEsimple", {{&Panel::edFreeSimpleSetForce, "65636"}}, msg::kLoad},
        {"btFREEsimple", {{&Panel::edFreeSimpleSetForce, "200"}, {&Panel::edFreeSimpleSetSpeed, "1"}}, {}},
        {"btFREEsimple", {{&Panel::edFreeSimpleSetForce, "200"}, {&Panel::edFreeSimpleSetSpeed, "25"}}, {}},
        {"btFREEsimple", {{&Panel::edFreeSimpleSetForce, "200"}, {&Panel::edFreeSimpleSetSpeed, "0.5"}}, msg::kSpeed},
        {"btFREEsimple", {{&Panel::edFreeSimpleSetForce, "200"}, {&Panel::edFreeSimpleSetSpeed, "26"}}, msg::kSpeed},
        {"btFREEsimple", {{&Panel::edFreeSimpleSetSpeed, ""}}, msg::kSpeed},  // an empty rate counts as 0
        {"btFREEsimple", {{&Panel::edFreeSimpleSetForce, "4"}, {&Panel::edFreeSimpleSetSpeed, "26"}}, msg::kSpeed},
        {"btFREEsimple", {{&Panel::edFreeSimpleSetForce, "100"}, {&Panel::edFreeSimpleSetSpeed, "25"}}, msg::kTime},
        {"btFREEsimple", {{&Panel::edFreeSimpleTime, "301"}}, msg::kHold},
        {"btFREEsimple", {{&Panel::edFreeSimpleTime, "300"}}, {}},
        {"btFREEsimple", {{&Panel::edFreeSimpleTime, "0"}}, {}},
        {"btFREEsimple",
         {{&Panel::edFreeSimpleSetForce, "4"}, {&Panel::edFreeSimpleSetSpeed, "0.5"}, {&Panel::edFreeSimpleTime, "-1"}},
         msg::kHold},
        // Cycles: the defaults 10 … 100 kN at 5 kN/s, 5 cycles, are accepted.
        {"btFREEcycle", {}, {}},
        {"btFREEcycle", {{&Panel::edFreeCycleSetForceMin, "4"}}, msg::kLoad},
        {"btFREEcycle", {{&Panel::edFreeCycleSetForceMax, "251"}}, msg::kLoad},
        {"btFREEcycle", {{&Panel::edFreeCycleSetSpeed, "26"}}, msg::kSpeed},
        {"btFREEcycle", {{&Panel::edFreeCycleSetSpeed, "0"}}, msg::kSpeed},
        {"btFREEcycle", {{&Panel::edFreeCycleSetForceMin, "95"}}, msg::kTime},  // (100 − 95) div 5 = 1
        {"btFREEcycle", {{&Panel::edFreeCycleSetForceMin, "75"}}, {}},          // (100 − 75) div 5 = 5
        {"btFREEcycle", {{&Panel::edFreeCycleSetForceMin, "100"}, {&Panel::edFreeCycleSetForceMax, "10"}}, msg::kTime},
        {"btFREEcycle", {{&Panel::edFreeCycleCount, "0"}}, msg::kCount},
        {"btFREEcycle", {{&Panel::edFreeCycleCount, "11"}}, msg::kCount},
        {"btFREEcycle", {{&Panel::edFreeCycleCount, "10"}}, {}},
        {"btFREEcycle", {{&Panel::edFreeCycleSetForceMin, "4"}, {&Panel::edFreeCycleCount, "0"}}, msg::kCount},
        {"btFREEcycle", {{&Panel::edFreeCycleSetForceMax, "300"}, {&Panel::edFreeCycleCount, "11"}}, msg::kCount},
        // Hand control has nothing to check.
        {"btFREEhand", {}, {}},
    };
    for (const AcceptCase& c : cases) {
        SimulatedPlatform platform;
        auto s = std::make_unique<Station>(platform);
        performAction(*s, "mnZ1");
        ASSERT_TRUE(performAction(*s, c.programme));
        for (const auto& [field, text] : c.fields) (s->panel.*field).text = text;
        ASSERT_TRUE(performAction(*s, "btFREEnew"));

        const std::string where = std::string(c.programme) + " " + (c.fields.empty() ? "" : c.fields.back().second);
        if (c.refusal.empty()) {
            EXPECT_TRUE(platform.warnings().empty()) << where << ": " << platform.warnings().front();
            EXPECT_TRUE(s->state.run.testRunning) << where;
            EXPECT_FALSE(s->panel.btFREEnew.enabled) << where;
        } else {
            EXPECT_EQ(platform.errorBeeps(), 1) << where;
            // The documented text, and the range in the units of the 250 kN scale after it.
            const std::pair<std::string_view, std::string_view> ranges[] = {
                {msg::kLoad, "\nДопустимо: от 5 до 250 кН"},
                {msg::kSpeed, "\nДопустимо: от 1 до 25 кН/с"},
                {msg::kHold, "\nДопустимо: от 0 до 300 сек"},
                {msg::kCount, "\nДопустимо: от 1 до 10"},
                {msg::kTime, ""},
            };
            std::string expected(c.refusal);
            for (const auto& [refusal, range] : ranges) {
                if (refusal == c.refusal) expected += range;
            }
            EXPECT_EQ(platform.warnings(), std::vector<std::string>{expected}) << where;
            EXPECT_FALSE(s->state.run.testRunning) << where;
            EXPECT_FALSE(s->state.run.recordingEnabled) << where;
            EXPECT_TRUE(s->panel.btFREEnew.enabled) << where;
            EXPECT_FALSE(s->panel.btFREEclear.enabled) << where;
        }
    }
}

TEST(FreeLoadingAccept, ArmsTheProgrammeAndLocksTheTab) {
    SimulatedPlatform platform;
    auto s = std::make_unique<Station>(platform);
    performAction(*s, "mnZ1");
    s->chart.addTestPoint(0.1, 2.0, 0.5);  // left from an earlier run
    s->state.procedure.holdActive = true;
    s->state.link.pendingDriveCommand = false;

    accept(*s, "btFREEsimple", {{&Panel::edFreeSimpleSetSpeed, "7.5"}, {&Panel::edFreeSimpleTime, "12"}});
    const ProcedureState& proc = s->state.procedure;
    EXPECT_EQ(s->state.run.freeProgram, FreeProgram::Simple);
    EXPECT_EQ(proc.freeForce, 100);
    EXPECT_EQ(proc.freeSpeed, 750);  // hundredths of kN/s
    EXPECT_EQ(proc.holdMs, 12000);
    EXPECT_FALSE(proc.holdActive);
    EXPECT_EQ(s->panel.stHandSpeed.text, "7.5");
    EXPECT_TRUE(s->state.run.testRunning);
    EXPECT_TRUE(s->state.run.recordingEnabled);
    EXPECT_TRUE(s->state.link.pendingDriveCommand);
    EXPECT_TRUE(s->chart.forceDeformation.points.empty());
    EXPECT_TRUE(s->chart.forceTime.points.empty());
    for (const Control* c : {&s->panel.btFREEnew, &s->panel.btPrintFile, &s->panel.btFREEsimple, &s->panel.btFREEcycle,
                             &s->panel.btFREEhand, &s->panel.panelFreeSimple, &s->panel.panelFreeCycle}) {
        EXPECT_FALSE(c->enabled);
    }
    EXPECT_TRUE(s->panel.btFREEclear.enabled);
    EXPECT_EQ(proc.specimenArea, 10.0);

    // Cycles: the drive starts upwards with the rate as a whole number.
    btFREEclearClick(*s);
    accept(*s, "btFREEcycle", {{&Panel::edFREEsize, "0"}});
    EXPECT_EQ(s->state.run.freeProgram, FreeProgram::Cycle);
    EXPECT_EQ(proc.freeMinForce, 10);
    EXPECT_EQ(proc.freeForce, 100);
    EXPECT_EQ(proc.freeSpeed, 5);
    EXPECT_EQ(proc.cycleCount, 5);
    EXPECT_EQ(proc.cyclesDone, 0);
    EXPECT_TRUE(s->panel.btUp.down);
    EXPECT_FALSE(s->panel.btDown.down);
    EXPECT_TRUE(s->state.drive.directionUp);
    EXPECT_EQ(s->panel.stHandSpeed.text, "5");
    EXPECT_EQ(proc.specimenArea, 0.0);  // an area below 1 mm² counts as none

    btFREEclearClick(*s);
    accept(*s, "btFREEhand", {{&Panel::edFREEsize, "-3"}});
    EXPECT_EQ(s->state.run.freeProgram, FreeProgram::Hand);
    EXPECT_EQ(proc.specimenArea, 0.0);
    EXPECT_TRUE(platform.warnings().empty());
}

TEST(FreeLoadingAccept, AFieldThatIsNotAnIntegerStopsAcceptAndArmsNothing) {
    const std::pair<const char*, Field> cases[] = {
        {"btFREEsimple", {&Panel::edFreeSimpleSetForce, ""}},
        {"btFREEsimple", {&Panel::edFreeSimpleTime, "1.5"}},
        {"btFREEcycle", {&Panel::edFreeCycleSetForceMin, "x"}},
        {"btFREEcycle", {&Panel::edFreeCycleCount, ""}},
        // The area is read before anything is armed: an unreadable area leaves the
        // programme unarmed instead of half armed.
        {"btFREEsimple", {&Panel::edFREEsize, "1e3"}},
        {"btFREEhand", {&Panel::edFREEsize, ""}},
    };
    for (const auto& [programme, field] : cases) {
        SimulatedPlatform platform;
        auto s = std::make_unique<Station>(platform);
        performAction(*s, "mnZ1");
        performAction(*s, programme);
        s->state.link.pendingDriveCommand = false;
        (s->panel.*field.first).text = field.second;
        performAction(*s, "btFREEnew");
        const std::string where = std::string(programme) + " \"" + field.second + "\"";
        ASSERT_EQ(platform.warnings().size(), 1U) << where;
        for (std::string_view refusal : {msg::kLoad, msg::kSpeed, msg::kTime, msg::kHold, msg::kCount}) {
            EXPECT_NE(platform.warnings().front(), refusal) << where;
        }
        EXPECT_EQ(platform.errorBeeps(), 1) << where;
        EXPECT_FALSE(s->state.run.testRunning) << where;
        EXPECT_FALSE(s->state.run.recordingEnabled) << where;
        EXPECT_FALSE(s->state.link.pendingDriveCommand) << where;
        EXPECT_TRUE(s->panel.btFREEnew.enabled) << where;
        EXPECT_TRUE(s->panel.panelFreeSimple.enabled) << where;
        EXPECT_FALSE(s->panel.btFREEclear.enabled) << where;
        EXPECT_EQ(s->state.run.freeProgram, FreeProgram::None) << where;
    }
}

TEST(FreeLoadingStart, TakesTheHoldTimeForEveryProgrammeWithoutOverflow) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"7", 7000},
        {"-2", -2000},
        // Beyond any hold the display tick keeps: discarded by the next tick.
        {"92233720368547758", 0},
    };
    for (const auto& [text, holdMs] : cases) {
        SimulatedPlatform platform;
        auto s = std::make_unique<Station>(platform);
        performAction(*s, "mnZ1");
        s->state.run.testProgram = TestProgram::FreeLoading;
        s->panel.edFreeSimpleTime.text = text;
        accept(*s, "btFREEcycle", {});
        ASSERT_TRUE(performAction(*s, "btPlay"));
        EXPECT_TRUE(s->panel.btPlay.down) << text;
        displayTick(*s);
        EXPECT_EQ(s->state.procedure.holdMs, holdMs) << text;
    }
}

// ---------------------------------------------------------------------------------------
// Reset

TEST(FreeLoadingReset, DisarmsAndClearsTheTab) {
    SimulatedPlatform platform;
    auto s = std::make_unique<Station>(platform);
    Panel& p = s->panel;
    StationState& st = s->state;
    performAction(*s, "mnZ1");
    s->state.run.testProgram = TestProgram::FreeLoading;
    accept(*s, "btFREEhand", {});
    performAction(*s, "bt10X");
    st.drive.handSpeed = 20;
    p.btDown.down = true;
    st.drive.directionUp = false;
    s->chart.addTestPoint(0.2, 15.0, 3.0);
    st.measure.sampleCount = 40;
    st.measure.forceMaxCode = 1800;
    st.measure.forceMax = 17.2;
    st.measure.deformationAtMaxCode = 300;
    st.measure.deformationAtMax = 0.45;
    p.stFMAXind.text = "  17.200";
    st.run.specimenBroken = true;
    st.run.testComplete = true;
    p.btFT.down = true;

    ASSERT_TRUE(performAction(*s, "btFREEclear"));
    EXPECT_FALSE(st.run.testRunning);
    EXPECT_FALSE(st.run.recordingEnabled);
    for (const Control* c : {&p.btFREEnew, &p.tabFree, &p.btFREEsimple, &p.btFREEcycle, &p.btFREEhand,
                             &p.panelFreeSimple, &p.panelFreeCycle}) {
        EXPECT_TRUE(c->enabled);
    }
    EXPECT_FALSE(p.btFREEclear.enabled);
    EXPECT_FALSE(p.btPrintFile.enabled);
    EXPECT_TRUE(s->chart.forceDeformation.points.empty());
    EXPECT_TRUE(s->chart.deformationTime.points.empty());
    EXPECT_TRUE(p.btFE.down);
    EXPECT_FALSE(p.btFT.down);
    EXPECT_FALSE(p.btET.down);
    EXPECT_EQ(st.measure.sampleCount, 0);
    EXPECT_FALSE(st.drive.directionUp);
    EXPECT_FALSE(p.btUp.down);
    EXPECT_FALSE(p.btDown.down);
    EXPECT_EQ(p.stHandSpeed.text, "0");
    EXPECT_TRUE(p.bt1X.down);  // the "1x" increment was performed
    EXPECT_FALSE(p.bt10X.down);
    EXPECT_EQ(st.drive.handSpeedIncrement, 1.0);
    EXPECT_EQ(st.drive.handSpeed, 0.0);
    EXPECT_EQ(st.measure.forceMaxCode, 0);
    EXPECT_EQ(st.measure.deformationAtMaxCode, 0);
    EXPECT_EQ(st.measure.forceMax, 0.0);
    EXPECT_EQ(st.measure.deformationAtMax, 0.0);
    EXPECT_EQ(p.stFMAXind.text, "0");
    EXPECT_EQ(p.stDMAXind.text, "0");
    EXPECT_EQ(p.stCurrR.text, "0");
    EXPECT_FALSE(st.run.specimenBroken);
    EXPECT_FALSE(st.run.testComplete);

    // Disarmed: Start is refused until the next Accept.
    performAction(*s, "btPlay");
    EXPECT_FALSE(p.btPlay.down);
    EXPECT_TRUE(p.btBack.down);
}

// ---------------------------------------------------------------------------------------
// The per-measurement step against set states: the guards and their thresholds

namespace {

struct StepStation {
    SimulatedPlatform platform;
    std::unique_ptr<Station> s = std::make_unique<Station>(platform);

    // A run under way: Start down and latched, two test seconds counted.
    explicit StepStation(FreeProgram programme) {
        performAction(*s, "mnZ1");
        StationState& st = s->state;
        st.run.testProgram = TestProgram::FreeLoading;
        st.run.freeProgram = programme;
        st.run.testRunning = true;
        performAction(*s, "btPlay");
        st.run.testSeconds = 2;
        st.display.playLatch = true;
        st.display.backLatch = false;
        ProcedureState& proc = st.procedure;
        proc.freeForce = 100;
        proc.freeMinForce = 10;
        proc.freeSpeed = programme == FreeProgram::Simple ? 500 : 5;
        proc.cycleCount = 5;
        proc.holdMs = 1000;
        st.drive.directionUp = true;
        s->panel.btUp.down = programme == FreeProgram::Cycle;
        st.measure.force = 50;  // between the cycle forces, below the load-and-hold target
    }
    void measure(std::int32_t peakCode, std::int16_t forceCode) {
        s->state.measure.forcePeakCode = peakCode;
        s->state.measure.forceCode = forceCode;
        freeLoadingStep(*s);
    }
    bool returned() const { return s->panel.btBack.down; }
};

}  // namespace

TEST(FreeLoadingStep, ReturnsOnAFallBelowThePeakBeyondEachProgrammesThreshold) {
    const std::pair<FreeProgram, std::int16_t> thresholds[] = {
        {FreeProgram::Simple, 512}, {FreeProgram::Cycle, 1024}, {FreeProgram::Hand, 512}};
    for (const auto& [programme, fall] : thresholds) {
        StepStation at(programme);
        at.measure(6000, static_cast<std::int16_t>(6000 - fall));
        EXPECT_FALSE(at.returned()) << static_cast<int>(programme);
        at.measure(6000, static_cast<std::int16_t>(6000 - fall - 1));
        EXPECT_TRUE(at.returned()) << static_cast<int>(programme);
        EXPECT_TRUE(at.s->state.run.testRunning) << "the programme stays accepted";
        EXPECT_EQ(at.s->state.measure.forcePeakCode, 0);
    }
}

TEST(FreeLoadingStep, ReturnsOnTheBreakFlagButOnlyOnceTheRunHasLoadedTwoSeconds) {
    for (FreeProgram programme : {FreeProgram::Simple, FreeProgram::Cycle, FreeProgram::Hand}) {
        StepStation at(programme);
        at.s->state.run.breakReported = true;
        at.s->state.run.testSeconds = 1;
        at.measure(5000, 5000);
        EXPECT_FALSE(at.returned()) << static_cast<int>(programme);
        at.s->state.run.testSeconds = 2;
        at.measure(5000, 5000);
        EXPECT_TRUE(at.returned()) << static_cast<int>(programme);
    }
    StepStation disarmed(FreeProgram::Hand);
    disarmed.s->state.run.testRunning = false;
    disarmed.s->state.run.breakReported = true;
    disarmed.measure(5000, 0);
    EXPECT_FALSE(disarmed.returned());
}

TEST(FreeLoadingStep, HandControlReturnsWhenUnloadedWhileMovingDown) {
    StepStation at(FreeProgram::Hand);
    at.measure(0, 15);  // moving up: a small force is no reason to return
    EXPECT_FALSE(at.returned());
    at.s->panel.btUp.down = false;
    at.s->panel.btDown.down = true;
    at.measure(3000, 16);  // moving down there is no peak to fall from
    EXPECT_FALSE(at.returned());
    EXPECT_EQ(at.s->state.measure.forcePeakCode, 0);
    at.measure(3000, 15);
    EXPECT_TRUE(at.returned());
}

TEST(FreeLoadingStep, ABreakDuringTheHoldReturnsThePressInsteadOfStoppingItAgain) {
    // Holding at the target: the force is above the reach threshold and a hold is still
    // to run, so the hold rules would stop the press right after the return.
    StepStation at(FreeProgram::Simple);
    StationState& st = at.s->state;
    performAction(*at.s, "btStop");
    st.display.stopLatch = true;
    st.display.playLatch = false;
    st.procedure.holdActive = true;
    st.procedure.holdMs = 4000;
    st.measure.force = 99.0;
    st.run.breakReported = true;
    at.measure(10400, 10400);
    EXPECT_TRUE(at.s->panel.btBack.down);
    EXPECT_FALSE(at.s->panel.btStop.down);
    EXPECT_FALSE(st.procedure.holdActive);
}

// ---------------------------------------------------------------------------------------
// Whole runs in training mode

struct HoldCase {
    const char* holdSeconds;
    bool stops;
    std::vector<std::string> labels;  // the remaining hold as counted down
    std::uint64_t minHoldMs;          // from the stop to the return
    std::uint64_t maxHoldMs;
};

// Load and hold to 100 kN at 5 kN/s. The model's specimen fails near 2000 force codes
// whatever the full scale, and the load-and-hold guard returns the press on a fall of
// more than 512 codes, so 100 kN is only reached without a break on a press whose full
// scale puts 100 kN well below that: a 2000 kN press (100 kN = 1311 codes, the failure
// near 150 kN). Loads from 40 kN and rates up to 200 kN/s are accepted there.
TEST(FreeLoadingRun, LoadAndHoldStopsAtTheTargetCountsTheHoldDownAndReturns) {
    // The countdown steps every half second and takes its first step from the half-second
    // tick before the stop; the hold ends when no more than 500 ms remain.
    const HoldCase cases[] = {
        {"0", false, {}, 0, 0},
        {"1", true, {"000 сек осталось"}, 1, 550},
        {"10",
         true,
         {"009 сек осталось", "008 сек осталось", "007 сек осталось", "006 сек осталось", "005 сек осталось",
          "004 сек осталось", "003 сек осталось", "002 сек осталось", "001 сек осталось", "000 сек осталось"},
         9001,
         9550},
    };
    for (const HoldCase& c : cases) {
        auto ts = trainingPress(2000);
        Station& s = ts->station;
        accept(s, "btFREEsimple", {{&Panel::edFreeSimpleTime, c.holdSeconds}});
        ASSERT_TRUE(s.state.run.testRunning) << c.holdSeconds;
        EXPECT_EQ(s.panel.stHandSpeed.text, "5.0");

        const SimpleRun run = runLoadAndHold(*ts);
        const std::string where = std::string("hold ") + c.holdSeconds;
        EXPECT_EQ(s.model.state().cwLoop, kLoopForce) << where;
        EXPECT_EQ(s.model.state().cwSpeed, 65) << where;  // 5 kN/s = 65.5 codes/s at 2000 kN

        // Test seconds count only while Start is down and the load exceeds 256 codes:
        // none during the approach, none during the hold.
        EXPECT_EQ(run.testSecondsWhenLoadPassed256, 0) << where;
        ASSERT_TRUE(run.returned) << where;
        EXPECT_EQ(s.model.state().cwMode, kModeReturn) << where;
        EXPECT_EQ(run.stopped, c.stops) << where;
        if (c.stops) {
            // Reached 0.4 s of loading before the set force: 98 kN.
            EXPECT_GE(run.forceAtStop, 98.0) << where;
            EXPECT_LT(run.forceAtStop, 98.6) << where;
            EXPECT_TRUE(run.stopSent) << where;
            EXPECT_GT(run.testSecondsAtStop, 10) << where;
            EXPECT_EQ(run.testSecondsBeforeReturn, run.testSecondsAtStop) << where;
            EXPECT_GE(run.returnMs - run.stopMs, c.minHoldMs) << where;
            EXPECT_LE(run.returnMs - run.stopMs, c.maxHoldMs) << where;
        } else {
            EXPECT_GE(run.forceAtReturn, 98.0) << where;
            EXPECT_LT(run.forceAtReturn, 98.6) << where;
        }
        EXPECT_EQ(run.holdLabels, c.labels) << where;
        EXPECT_EQ(s.state.run.testSeconds, 0) << where;
        EXPECT_TRUE(s.state.run.testRunning) << where;  // the return keeps the programme armed
        ts->runFor(600);
        EXPECT_FALSE(s.panel.lbSimpleTime.visible) << where;
        EXPECT_FALSE(s.state.procedure.holdActive) << where;
        EXPECT_EQ(s.state.procedure.holdMs, 0) << where;
    }
}

TEST(FreeLoadingRun, StartRunsTheAcceptedLoadAndHoldAgain) {
    auto ts = trainingPress(2000);
    Station& s = ts->station;
    accept(s, "btFREEsimple", {});
    const SimpleRun first = runLoadAndHold(*ts);
    ASSERT_TRUE(first.stopped);
    ASSERT_TRUE(first.returned);
    ts->runFor(3000);  // the press goes back to its initial position

    const SimpleRun second = runLoadAndHold(*ts);
    EXPECT_TRUE(second.stopped);
    EXPECT_GE(second.forceAtStop, 98.0);
    EXPECT_LT(second.forceAtStop, 98.6);
    EXPECT_TRUE(second.stopSent);
    EXPECT_TRUE(second.returned);
    EXPECT_EQ(s.model.state().cwMode, kModeReturn);
    EXPECT_TRUE(ts->platform.warnings().empty());
    EXPECT_FALSE(s.panel.btFREEnew.enabled);
    EXPECT_TRUE(s.panel.btSaveToFile.enabled);
}

// On the default 250 kN press the model's specimen fails near 19 kN: loading to 100 kN
// never reaches the target; the force falls more than 512 codes below its peak and the
// programme returns the press instead of holding.
TEST(FreeLoadingRun, LoadAndHoldReturnsWhenTheSpecimenBreaksOnTheWay) {
    auto ts = trainingPress(250);
    Station& s = ts->station;
    accept(s, "btFREEsimple", {});
    const SimpleRun run = runLoadAndHold(*ts);
    ASSERT_TRUE(run.returned);
    EXPECT_FALSE(run.stopped);
    EXPECT_TRUE(run.holdLabels.empty());
    EXPECT_EQ(s.model.state().cwMode, kModeReturn);
    EXPECT_GT(s.state.measure.forceMax, 15.0);
    EXPECT_LT(s.state.measure.forceMax, 20.0);
    EXPECT_LT(run.forceAtReturn, s.state.measure.forceMax);
}

// Cycles of 60 … 100 kN at 5 kN/s on a 3000 kN press. On the default 250 kN press the
// cycle guard (1024 codes) rides through the specimen's first failure near 19 kN, but
// every unloading passes the failing travel again and the reversals become artefacts of
// the model; and once the run has loaded for 45 s the model's specimen slowly softens, so
// the travel at 100 kN must stay well below the failure: on a 3000 kN press 100 kN is 874
// codes (about 110 codes of travel), and 60 kN is the lowest force accepted (scale / 50).
// The reversals come at 100 − 5 div 4 = 99 kN and 5 div 3 + 60 = 61 kN.
TEST(FreeLoadingRun, CyclesBetweenTheTwoForcesAndReturnsAfterTheLastCycle) {
    auto ts = trainingPress(3000);
    Station& s = ts->station;
    accept(s, "btFREEcycle", {{&Panel::edFreeCycleSetForceMin, "60"}});
    ASSERT_TRUE(s.state.run.testRunning);
    ASSERT_TRUE(performAction(s, "btPlay"));

    const TrainingModelState& model = s.model.state();
    std::vector<double> upperReversals;
    std::vector<double> lowerReversals;
    std::vector<std::string> cyclesLeft;
    std::vector<std::string> speedsShown;
    std::int16_t lowestSpeedSent = 0;
    std::int16_t highestSpeedSent = 0;
    bool up = s.state.drive.directionUp;
    int lowerReversalsAtReturn = -1;
    ts->runUntil(
        [&] {
            const StationState& st = s.state;
            if (up && !st.drive.directionUp) upperReversals.push_back(st.measure.force);
            if (!up && st.drive.directionUp) lowerReversals.push_back(st.measure.force);
            up = st.drive.directionUp;
            if (s.panel.lbCycle.visible && (cyclesLeft.empty() || cyclesLeft.back() != s.panel.lbCycle.text)) {
                cyclesLeft.push_back(s.panel.lbCycle.text);
                EXPECT_TRUE(s.panel.lbOff.visible);
            }
            if (speedsShown.empty() || speedsShown.back() != s.panel.stHandSpeed.text) {
                speedsShown.push_back(s.panel.stHandSpeed.text);
            }
            if (model.running) {
                lowestSpeedSent = std::min(lowestSpeedSent, model.cwSpeed);
                highestSpeedSent = std::max(highestSpeedSent, model.cwSpeed);
            }
            if (lowerReversalsAtReturn < 0 && s.panel.btBack.down) {
                lowerReversalsAtReturn = static_cast<int>(lowerReversals.size());
            }
            return lowerReversalsAtReturn >= 0 && model.cwMode == kModeReturn;
        },
        200000);

    ASSERT_EQ(lowerReversalsAtReturn, 5);
    EXPECT_EQ(s.model.state().cwMode, kModeReturn);
    ASSERT_EQ(upperReversals.size(), 5U);
    for (double force : upperReversals) {
        EXPECT_GE(force, 99.0);
        EXPECT_LT(force, 99.5);
    }
    for (double force : lowerReversals) {
        EXPECT_LE(force, 61.0);
        EXPECT_GT(force, 60.5);
    }
    EXPECT_EQ(cyclesLeft, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    EXPECT_FALSE(s.panel.lbCycle.visible);
    EXPECT_FALSE(s.panel.lbOff.visible);
    EXPECT_EQ(s.state.procedure.cyclesDone, 0);
    // The set-point turns at every reversal: 5 kN/s = 43 codes/s at 3000 kN.
    EXPECT_EQ(highestSpeedSent, 43);
    EXPECT_EQ(lowestSpeedSent, -43);
    ASSERT_GE(speedsShown.size(), 3U);
    EXPECT_EQ(speedsShown[0], "5");
    EXPECT_EQ(speedsShown[1], "-5.00");
    EXPECT_EQ(speedsShown[2], " 5.00");
    EXPECT_TRUE(s.state.run.testRunning);
}


// The specimen breaks in displacement feedback at 0.1 mm/s. (In force feedback the
// regulator answers the collapse by pushing the piston through the model's failing travel
// within a few 10 ms steps, which a measurement every 50 ms may or may not catch; in
// displacement feedback the piston crosses those 30 codes of travel in about 0.45 s, so the
// measurements see the force fall.)
TEST(FreeLoadingRun, HandControlReturnsWhenTheSpecimenBreaks) {
    auto ts = startHandLoading("btLoopL", 1);
    Station& s = ts->station;
    EXPECT_EQ(s.panel.stHandSpeed.text, " 0.10");
    std::int32_t forceNowAtReturn = 0;
    bool movingUpBeforeReturn = false;
    ASSERT_TRUE(ts->runUntil(
        [&] {
            forceNowAtReturn = forceNowCode(s);
            if (!s.panel.btBack.down) movingUpBeforeReturn = s.panel.btUp.down;
            return s.panel.btBack.down;
        },
        30000));
    EXPECT_EQ(s.model.state().cwLoop, kLoopDisplacement);
    // Moving up, loaded: the return came from the fall below the peak.
    EXPECT_TRUE(movingUpBeforeReturn);
    EXPECT_GT(s.state.measure.forceMaxCode - forceNowAtReturn, 512);
    EXPECT_GT(s.state.measure.forceMax, 15.0);
    EXPECT_LT(s.state.measure.forceMax, 20.0);
    ts->runFor(100);
    EXPECT_EQ(s.model.state().cwMode, kModeReturn);
}

TEST(FreeLoadingRun, HandControlReturnsWhenTheForceIsGoneWhileMovingDown) {
    auto ts = startHandLoading("btLoopF", 5);
    Station& s = ts->station;
    EXPECT_EQ(s.panel.stHandSpeed.text, " 5.00");
    ASSERT_TRUE(ts->runUntil([&] { return s.state.run.testSeconds >= 2; }, 30000));
    const double forceBeforeUnloading = s.state.measure.forceMax;
    EXPECT_GT(forceBeforeUnloading, 5.0);
    performAction(s, "btDown");
    EXPECT_EQ(s.panel.stHandSpeed.text, "-5.00");

    std::int32_t forceNowAtReturn = -1;
    ASSERT_TRUE(ts->runUntil(
        [&] {
            forceNowAtReturn = forceNowCode(s);
            return s.panel.btBack.down;
        },
        30000));
    EXPECT_EQ(s.model.state().cwLoop, kLoopForce);
    EXPECT_TRUE(s.panel.btDown.down);
    EXPECT_LT(forceNowAtReturn, 16);
    // The turn reaches the press with the next exchange: at most a few tenths of a second
    // of further loading.
    EXPECT_NEAR(s.state.measure.forceMax, forceBeforeUnloading, 1.5);
    ts->runFor(100);
    EXPECT_EQ(s.model.state().cwMode, kModeReturn);
}

namespace {

double forceKn(const Station& s) { return forceNowCode(s) * s.state.zone.forceScale; }

}  // namespace

// Space pauses a hand loading and Space resumes it: the resumed loading continues the same
// recording, so the curve holds the loading before the pause and the unloading after it.
TEST(FreeLoadingRun, HandLoadingPausedAndResumedKeepsOneRecording) {
    auto ts = startHandLoading("btLoopF", 5);
    Station& s = ts->station;
    ASSERT_TRUE(ts->runUntil([&] { return forceKn(s) > 10.0; }, 30000));
    ASSERT_TRUE(applicationKeyDown(s, Key::Space));
    ASSERT_TRUE(s.panel.btStop.down);
    ts->runFor(1000);
    ASSERT_EQ(s.model.state().cwMode, kModeStop);

    const MeasurementState& m = s.state.measure;
    const int pausedCount = m.sampleCount;
    ASSERT_GT(pausedCount, 20);
    const std::vector<std::int32_t> loadingPart(m.samples.deformationUm.begin(),
                                                m.samples.deformationUm.begin() + pausedCount);
    const std::int32_t deformationAtPause = loadingPart.back();
    const double forceMaxAtPause = m.forceMax;
    const std::string dmaxShown = s.panel.stDMAXind.text;
    ASSERT_GT(deformationAtPause, 0);

    performAction(s, "btDown");  // unload
    ASSERT_TRUE(applicationKeyDown(s, Key::Space));
    ASSERT_TRUE(s.panel.btPlay.down);
    ts->runUntil([&] { return forceKn(s) < 4.0; }, 5000);
    ts->runFor(300);

    ASSERT_GT(m.sampleCount, pausedCount + 3);
    EXPECT_TRUE(std::equal(loadingPart.begin(), loadingPart.end(), m.samples.deformationUm.begin()))
        << "the resume erased the curve recorded before the pause";
    EXPECT_EQ(s.chart.forceDeformation.points.size(), static_cast<std::size_t>(m.sampleCount));
    // The unloading is recorded against the same contact point: the deformation falls back
    // from where the pause left it instead of starting again from 0.
    const std::int32_t lastDeformation = m.samples.deformationUm[static_cast<std::size_t>(m.sampleCount - 1)];
    EXPECT_LT(lastDeformation, deformationAtPause);
    EXPECT_GT(lastDeformation, 0);
    EXPECT_DOUBLE_EQ(m.forceMax, forceMaxAtPause);
    EXPECT_EQ(s.panel.stDMAXind.text, dmaxShown);
}

// After "АВАРИЯ" the run recorded so far can be saved, the tab shows the programme disarmed,
// and the window says that the programme must be accepted again.
TEST(FreeLoadingRun, ARunStoppedByTheEmergencyCanBeSavedAndMustBeAcceptedAgain) {
    auto ts = startHandLoading("btLoopF", 5);
    Station& s = ts->station;
    Panel& p = s.panel;
    ASSERT_TRUE(ts->runUntil([&] { return forceKn(s) > 8.0; }, 30000));
    performAction(s, "btEM");
    ts->runFor(2000);
    EXPECT_EQ(s.model.state().cwMode, kModeReturn);

    const int count = s.state.measure.sampleCount;
    ASSERT_GT(count, 10);
    for (const Control* c : {&p.btSaveToFile, &p.btFREEnew, &p.btFREEhand, &p.btLoadFromFile, &p.edAUTOSTOP,
                             &p.edAUTOSTOPLen, &p.mnParam}) {
        EXPECT_TRUE(c->enabled);
    }
    EXPECT_TRUE(p.lbDriveHint.visible);
    EXPECT_NE(p.lbDriveHint.text.find("примите программу заново"), std::string::npos);

    performAction(s, "btPlay");  // refused: the programme is disarmed, and the hint stays
    EXPECT_TRUE(p.btBack.down);
    EXPECT_TRUE(p.lbDriveHint.visible);

    const auto file = std::filesystem::temp_directory_path() / "emergency-run.kvd";
    ts->platform.setProgramFolder(file.parent_path());
    ts->platform.answerFileDialog(file);
    performAction(s, "btSaveToFile");
    EXPECT_EQ(std::filesystem::file_size(file), 120u + 12u * static_cast<unsigned>(count));
    std::filesystem::remove(file);

    performAction(s, "btFREEnew");
    EXPECT_TRUE(s.state.run.testRunning);
    EXPECT_FALSE(p.lbDriveHint.visible);
    EXPECT_FALSE(p.btLoadFromFile.enabled);
}

// The results buttons act only where they can: "Сохранить" not after "Сброс" nor while a
// run goes on, "Открыть" not while a programme is accepted.
TEST(FreeLoadingRun, SaveAndOpenAreEnabledOnlyWhereTheyCanAct) {
    auto ts = startHandLoading("btLoopF", 5);
    Station& s = ts->station;
    Panel& p = s.panel;
    EXPECT_FALSE(p.btLoadFromFile.enabled);
    ASSERT_TRUE(ts->runUntil([&] { return forceKn(s) > 5.0; }, 30000));
    EXPECT_FALSE(p.btSaveToFile.enabled);
    performAction(s, "btBack");
    EXPECT_TRUE(p.btSaveToFile.enabled);
    ts->runFor(3000);
    performAction(s, "btPlay");  // the next run of the same programme
    EXPECT_FALSE(p.btSaveToFile.enabled);
    performAction(s, "btBack");
    ts->runFor(3000);
    performAction(s, "btFREEclear");
    EXPECT_FALSE(p.btSaveToFile.enabled);
    EXPECT_TRUE(p.btLoadFromFile.enabled);
}

#include "procedures/free_loading.h"

#include <cstdint>
#include <optional>
#include <string>

#include "core/field_reading.h"
#include "core/float_to_int.h"
#include "core/number_text.h"
#include "core/link_types.h"
#include "measure/chart_commands.h"
#include "measure/control_press.h"
#include "measure/drive_commands.h"
#include "measure/drive_set_point.h"

namespace station {

namespace {

namespace msg = free_loading_messages;

// Set-up limits: loads from full scale / 50 to full scale, rates from 1 to full scale / 10
// kN/s, at least 5 s of loading to the target (or between the cycle forces), holds of
// 0 to 300 s, 1 to 10 cycles.
constexpr long kLoadScaleDivisor = 50;
constexpr long kRateScaleDivisor = 10;
constexpr double kRateScaleShare = 0.1;
constexpr double kMinLoadingSeconds = 5.0;
constexpr long kMinCycleSeconds = 5;
constexpr long kMaxHoldSeconds = 300;
constexpr long kMaxCycles = 10;

// Guards of a run, in force codes.
constexpr std::int32_t kFallCodes = 512;        // load and hold, hand control
constexpr std::int32_t kCycleFallCodes = 1024;  // cycles
constexpr std::int32_t kUnloadedCodes = 16;     // hand control moving down
// The step waits until the press has loaded for this many test seconds.
constexpr std::int32_t kStepFromSeconds = 2;

// Load and hold: the target counts as reached this long, at the set rate, before the set
// force; a hold of at least kStopForHoldMs stops the press there; the hold ends when no
// more than kHoldEndMs remain.
constexpr double kReachLeadSeconds = 0.4;
constexpr std::int32_t kStopForHoldMs = 1000;
constexpr std::int32_t kHoldEndMs = 500;

enum class Refusal { None, Load, Speed, Time, Hold, Count };

std::string_view messageOf(Refusal refusal) {
    switch (refusal) {
        case Refusal::Load: return msg::kLoad;
        case Refusal::Speed: return msg::kSpeed;
        case Refusal::Time: return msg::kTime;
        case Refusal::Hold: return msg::kHold;
        case Refusal::Count: return msg::kCount;
        case Refusal::None: break;
    }
    return {};
}

// The documented refusal speaks of the scale; the line added to it gives the range in the
// units of the active zone's scale.
std::string rangeOf(Refusal refusal, long fullScale) {
    switch (refusal) {
        case Refusal::Load:
            return "\nДопустимо: от " + std::to_string(fullScale / kLoadScaleDivisor) + " до " + std::to_string(fullScale) +
                   " кН";
        case Refusal::Speed:
            return "\nДопустимо: от 1 до " + std::to_string(fullScale / kRateScaleDivisor) + " кН/с";
        case Refusal::Hold:
            return "\nДопустимо: от 0 до " + std::to_string(kMaxHoldSeconds) + " сек";
        case Refusal::Count:
            return "\nДопустимо: от 1 до " + std::to_string(kMaxCycles);
        case Refusal::Time:
        case Refusal::None:
            break;
    }
    return {};
}

// The fields as typed, before any check. The values are checked at their full width and
// narrowed to the state's 16-bit items only once they are known to be in range, so a huge
// number cannot wrap into an accepted one.
struct SimpleSetUp {
    long force = 0;         // kN
    double rate = 0;        // kN/s
    long holdSeconds = 0;
};

struct CycleSetUp {
    long minForce = 0;  // kN
    long maxForce = 0;  // kN
    long rate = 0;      // kN/s
    long count = 0;
};

std::optional<SimpleSetUp> readSimpleSetUp(Station& station) {
    const Panel& p = station.panel;
    SimpleSetUp setUp;
    const auto force = readIntegerField(station, p.edFreeSimpleSetForce);
    if (!force) return std::nullopt;
    setUp.force = *force;
    // The rate may have decimals; an empty or unreadable text counts as 0 (a speed error).
    setUp.rate = readLenientDecimal(p.edFreeSimpleSetSpeed.text);
    const auto hold = readIntegerField(station, p.edFreeSimpleTime);
    if (!hold) return std::nullopt;
    setUp.holdSeconds = *hold;
    return setUp;
}

std::optional<CycleSetUp> readCycleSetUp(Station& station) {
    const Panel& p = station.panel;
    CycleSetUp setUp;
    const Control* fields[] = {&p.edFreeCycleSetForceMin, &p.edFreeCycleSetForceMax, &p.edFreeCycleSetSpeed,
                               &p.edFreeCycleCount};
    long* values[] = {&setUp.minForce, &setUp.maxForce, &setUp.rate, &setUp.count};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const auto value = readIntegerField(station, *fields[i]);
        if (!value) return std::nullopt;
        *values[i] = *value;
    }
    return setUp;
}

// Only the last refusal found is reported: Speed replaces Load, Time is tested only when
// nothing failed, Hold replaces everything.
Refusal checkSimple(const SimpleSetUp& s, long fullScale) {
    Refusal refusal = Refusal::None;
    if (s.force < fullScale / kLoadScaleDivisor || s.force > fullScale) refusal = Refusal::Load;
    if (s.rate < 1.0 || s.rate > static_cast<double>(fullScale) * kRateScaleShare) refusal = Refusal::Speed;
    if (refusal == Refusal::None && static_cast<double>(s.force) / s.rate < kMinLoadingSeconds) refusal = Refusal::Time;
    if (s.holdSeconds < 0 || s.holdSeconds > kMaxHoldSeconds) refusal = Refusal::Hold;
    return refusal;
}

// As for load and hold, with Count replacing everything.
Refusal checkCycle(const CycleSetUp& c, long fullScale) {
    Refusal refusal = Refusal::None;
    if (c.minForce < fullScale / kLoadScaleDivisor || c.maxForce > fullScale) refusal = Refusal::Load;
    if (c.rate < 1 || c.rate > fullScale / kRateScaleDivisor) refusal = Refusal::Speed;
    // An upper force below the lower one gives a negative loading time: refused as too
    // short (testing the order first keeps the subtraction within range).
    if (refusal == Refusal::None && (c.maxForce < c.minForce || (c.maxForce - c.minForce) / c.rate < kMinCycleSeconds)) {
        refusal = Refusal::Time;
    }
    if (c.count < 1 || c.count > kMaxCycles) refusal = Refusal::Count;
    return refusal;
}

void takeSimple(Station& station, const SimpleSetUp& s) {
    ProcedureState& proc = station.state.procedure;
    proc.freeForce = static_cast<std::int16_t>(s.force);
    proc.freeSpeed = truncateToInt32(s.rate * 100);  // hundredths of kN/s
    proc.holdMs = static_cast<std::int32_t>(s.holdSeconds * 1000);
    // The set-point in kN/s, sent as the speed of the force loop.
    showDriveSetPoint(station.state.drive, station.panel, formatNumber("%3.1f", proc.freeSpeed * 0.01));
    station.state.run.freeProgram = FreeProgram::Simple;
}

void takeCycle(Station& station, const CycleSetUp& c) {
    ProcedureState& proc = station.state.procedure;
    Panel& p = station.panel;
    proc.freeMinForce = static_cast<std::int16_t>(c.minForce);
    proc.freeForce = static_cast<std::int16_t>(c.maxForce);
    proc.freeSpeed = static_cast<std::int32_t>(c.rate);  // whole kN/s
    proc.cycleCount = static_cast<std::int16_t>(c.count);
    proc.cyclesDone = 0;
    // The first half of a cycle loads: up, and the rate positive.
    p.btUp.down = true;
    p.btDown.down = false;
    station.state.drive.directionUp = true;
    showDriveSetPoint(station.state.drive, p, std::to_string(proc.freeSpeed));
    station.state.run.freeProgram = FreeProgram::Cycle;
}

void arm(Station& station, long area) {
    StationState& st = station.state;
    Panel& p = station.panel;
    st.run.testRunning = true;
    st.run.recordingEnabled = true;
    st.link.pendingDriveCommand = true;
    for (Control* c : {&p.btFREEnew, &p.btPrintFile, &p.btFREEsimple, &p.btFREEcycle, &p.btFREEhand,
                       &p.panelFreeSimple, &p.panelFreeCycle}) {
        c->enabled = false;
    }
    p.btFREEclear.enabled = true;
    // An armed programme owns the chart: no file is opened over it, and the run before it,
    // no longer shown, is not saved from here.
    p.btLoadFromFile.enabled = false;
    p.btSaveToFile.enabled = false;
    p.lbDriveHint.visible = false;  // what Start waited for is done
    st.procedure.specimenArea = area < 1 ? 0.0 : static_cast<double>(area);
}

bool fellBelowPeak(const StationState& st, std::int32_t forceNow, std::int32_t codes) {
    return st.measure.forcePeakCode - forceNow > codes;
}

void simpleStep(Station& station, std::int32_t forceNow) {
    StationState& st = station.state;
    ProcedureState& proc = st.procedure;
    if (fellBelowPeak(st, forceNow, kFallCodes) || st.run.breakReported) {
        press(station, &Panel::btBack, btBackClick);
        // The return stands: with the force still near the target the hold rules below
        // would otherwise stop the press again in the same step.
        return;
    }
    const double reachedAt = proc.freeForce - kReachLeadSeconds * (proc.freeSpeed * 0.01);
    if (st.measure.force < reachedAt) {
        return;
    }
    if (!proc.holdActive && proc.holdMs >= kStopForHoldMs) {
        press(station, &Panel::btStop, btStopClick);  // the press stops and holds the force
        proc.holdActive = true;
    }
    if (proc.holdMs <= kHoldEndMs && !station.panel.btBack.down) {
        proc.holdActive = false;
        proc.holdMs = 0;
        press(station, &Panel::btBack, btBackClick);
    }
}

// Turns the drive at the upper and lower force of a cycle; the states of Up and Down
// follow without their actions, and the reversed set-point is sent.
void reverseCycle(Station& station, bool up) {
    StationState& st = station.state;
    Panel& p = station.panel;
    p.btUp.down = up;
    p.btDown.down = !up;
    st.drive.directionUp = up;
    st.measure.forcePeakCode = 0;
    reverseDriveSetPoint(station.state.drive, p);
    st.link.pendingDriveCommand = true;
}

void cycleStep(Station& station, std::int32_t forceNow) {
    StationState& st = station.state;
    ProcedureState& proc = st.procedure;
    Panel& p = station.panel;
    const std::int32_t upper = proc.freeForce - proc.freeSpeed / 4;
    const std::int32_t lower = proc.freeSpeed / 3 + proc.freeMinForce;
    const double force = st.measure.force;

    if (force >= upper && st.drive.directionUp) {
        reverseCycle(station, false);
    }
    if (force <= lower && !st.drive.directionUp) {
        reverseCycle(station, true);
        ++proc.cyclesDone;
        if (proc.cyclesDone == proc.cycleCount) {
            press(station, &Panel::btBack, btBackClick);
            proc.cyclesDone = 0;
            p.lbCycle.visible = false;
            p.lbOff.visible = false;
            return;
        }
    }
    if (st.display.playLatch) {
        p.lbCycle.visible = true;
        p.lbOff.visible = true;
        p.lbCycle.text = std::to_string(proc.cycleCount - proc.cyclesDone);  // cycles still to run
    }
    if (fellBelowPeak(st, forceNow, kCycleFallCodes)) {
        press(station, &Panel::btBack, btBackClick);
    }
    if (st.run.breakReported) {
        press(station, &Panel::btBack, btBackClick);
    }
}

void handStep(Station& station, std::int32_t forceNow) {
    const StationState& st = station.state;
    if (station.panel.btDown.down && forceNow < kUnloadedCodes) {
        press(station, &Panel::btBack, btBackClick);  // unloaded while moving down
    }
    if (fellBelowPeak(st, forceNow, kFallCodes)) {
        press(station, &Panel::btBack, btBackClick);
    }
    if (st.run.breakReported) {
        press(station, &Panel::btBack, btBackClick);
    }
}

}  // namespace

void btFREEnewClick(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    chartAcceptClear(station);
    st.procedure.holdActive = false;

    const long fullScale = st.zone.forceFullScale;
    std::optional<SimpleSetUp> simple;
    std::optional<CycleSetUp> cycle;
    Refusal refusal = Refusal::None;
    if (p.btFREEsimple.down) {
        simple = readSimpleSetUp(station);
        if (!simple) return;
        refusal = checkSimple(*simple, fullScale);
    } else if (p.btFREEcycle.down) {
        cycle = readCycleSetUp(station);
        if (!cycle) return;
        refusal = checkCycle(*cycle, fullScale);
    } else if (!p.btFREEhand.down) {
        return;  // no programme chosen
    }

    if (refusal != Refusal::None) {
        station.platform.errorBeep();
        station.platform.warningBox(std::string(messageOf(refusal)) + rangeOf(refusal, fullScale));
        return;
    }
    // The area is read before anything is armed, so that an unreadable area leaves the
    // programme unarmed rather than half armed.
    const auto area = readIntegerField(station, p.edFREEsize);
    if (!area) return;

    if (simple) {
        takeSimple(station, *simple);
    } else if (cycle) {
        takeCycle(station, *cycle);
    } else {
        st.run.freeProgram = FreeProgram::Hand;
    }
    arm(station, *area);
}

void btFREEclearClick(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    // Nothing would watch a loading once the programme is disarmed: the press goes home
    // first.
    if (p.btPlay.down || st.display.playLatch) {
        press(station, &Panel::btBack, btBackClick);
    }
    st.run.testRunning = false;
    st.run.recordingEnabled = false;

    for (Control* c : {&p.btFREEnew, &p.tabFree, &p.btFREEsimple, &p.btFREEcycle, &p.btFREEhand,
                       &p.panelFreeSimple, &p.panelFreeCycle}) {
        c->enabled = true;
    }
    p.btFREEclear.enabled = false;
    p.btPrintFile.enabled = false;
    p.btSaveToFile.enabled = false;  // the run is cleared: nothing to save
    p.btLoadFromFile.enabled = true;

    chartResetToForceDeformation(station);

    st.measure.sampleCount = 0;
    st.drive.directionUp = false;
    p.btUp.down = false;
    p.btDown.down = false;
    showDriveSetPoint(st.drive, p, "0");
    press(station, &Panel::bt1X, bt1XClick);
    st.drive.handSpeed = 0;

    st.measure.forceMaxCode = 0;
    st.measure.deformationAtMaxCode = 0;
    st.measure.forceMax = 0;
    st.measure.deformationAtMax = 0;
    p.stFMAXind.text = "0";
    p.stDMAXind.text = "0";
    p.stCurrR.text = "0";

    st.run.specimenBroken = false;
    st.run.testComplete = false;
}

void freeLoadingStep(Station& station) {
    StationState& st = station.state;
    if (!st.run.testRunning || st.run.testSeconds < kStepFromSeconds) {
        return;
    }
    // While the press moves down there is no peak to fall from; after a reversal upwards
    // the peak is tracked afresh.
    if (station.panel.btDown.down) {
        st.measure.forcePeakCode = 0;
    }
    // The force code of the last measurement, already linearized.
    const std::int32_t forceNow = st.measure.forceCode;
    switch (st.run.freeProgram) {
        case FreeProgram::Simple:
            simpleStep(station, forceNow);
            break;
        case FreeProgram::Cycle:
            cycleStep(station, forceNow);
            break;
        case FreeProgram::Hand:
            handStep(station, forceNow);
            break;
        case FreeProgram::None:
            break;
    }
}

}  // namespace station

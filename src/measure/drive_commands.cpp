#include "measure/drive_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/field_reading.h"
#include "core/float_to_int.h"
#include "core/number_text.h"
#include "measure/chart_commands.h"
#include "measure/measurement_pipeline.h"
#include "measure/mode_tabs.h"
#include "measure/run_lock.h"
#include "measure/control_press.h"
#include "measure/drive_set_point.h"

namespace station {

namespace {

constexpr double kForceWarningShare = 0.9;
constexpr double kForceStopShare = 0.99;
constexpr double kDeformationStopShare = 0.98;
constexpr double kEmergencyShare = 1.1;

// Puts the drive buttons into the return state: Return down, Start and Stop up.
void showReturnState(Panel& p) {
    p.btBack.down = true;
    p.btPlay.down = false;
    p.btStop.down = false;
}

// Start refused: the buttons go back to Return, nothing is sent, and the hint under the
// drive buttons says what Start waits for.
void refuseStart(Panel& p, const char* reason = "Старт: сначала примите программу («Принять»)") {
    p.btPlay.down = false;
    p.btBack.down = true;
    showDriveHint(p, reason);
}

// The displacement code of the last measurement is the initial position of the run.
void takeHomePosition(StationState& st) {
    st.measure.homeDisplacementCode = readI16(st.measure.measurement, meas::kDisplacement);
}

// Start after Stop within the same accepted free-loading programme, while its recording
// runs: the loading goes on and the same recording continues (its points, maxima, contact
// point and test time). A new recording starts after Return or a new Accept.
bool resumesAfterStop(const Station& station) {
    const StationState& st = station.state;
    return st.run.testProgram == TestProgram::FreeLoading && st.run.testRunning && st.run.recordingEnabled &&
           st.display.stopLatch;
}

bool gostSeries(const RunState& run) {
    return run.testProgram == TestProgram::Gost10180 || run.testProgram == TestProgram::Gost12801;
}

// Start of an interrupted series: once the press is home the series is armed again and
// the interrupted specimen is loaded anew; before that Start is refused and the line says
// what it waits for.
bool resumeInterruptedSeries(Station& station) {
    RunState& run = station.state.run;
    if (!run.seriesInterrupted) {
        return true;
    }
    if (!pressAtInitialPosition(station.state)) {
        const std::string text = "Старт: дождитесь, пока пресс вернётся в исходное; затем «Старт» — образец №" +
                                 std::to_string(nextSpecimenNumber(station.state));
        refuseStart(station.panel, text.c_str());
        return false;
    }
    run.seriesInterrupted = false;
    run.testRunning = true;
    return true;
}

// The programme's own checks of Start; false when Start is refused or a field could not
// be read.
bool startAllowedByProgramme(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    switch (st.run.testProgram) {
        case TestProgram::Gost10180:
            if (!resumeInterruptedSeries(station)) {
                return false;
            }
            if (st.gost10180.specimenCount > 0 && st.gost10180.specimenIndex >= st.gost10180.specimenCount) {
                refuseStart(p, kGost10180Complete);
                return false;
            }
            if (!st.run.testRunning) {
                refuseStart(p);
                return false;
            }
            takeHomePosition(st);
            return true;
        case TestProgram::Gost12801:
            if (!resumeInterruptedSeries(station)) {
                return false;
            }
            if (st.procedure.specimenIndex >= 3 && !p.btG12801new.enabled) {
                refuseStart(p, kGost12801Complete);
                return false;
            }
            if (!st.run.testRunning) {
                refuseStart(p);
                return false;
            }
            // A break the controller reported for the last specimen belongs to it.
            st.run.breakReported = false;
            takeHomePosition(st);
            return true;
        case TestProgram::FreeLoading: {
            p.lbCycle.visible = false;
            if (!st.run.testRunning) {
                refuseStart(p);
                return false;
            }
            station.platform.processPendingEvents();
            if (st.run.freeProgram == FreeProgram::Cycle) {
                st.procedure.cyclesDone = 0;
                p.btUp.down = true;
                p.btDown.down = false;
                st.drive.directionUp = true;
                showDriveSetPoint(st.drive, p, std::to_string(st.procedure.freeSpeed));
            }
            const auto holdSeconds = readIntegerField(station, p.edFreeSimpleTime);
            if (!holdSeconds) {
                return false;
            }
            // Held within the 32-bit range before the multiplication (a longer hold is
            // discarded by the display tick anyway), so a long text cannot overflow it.
            constexpr long kLongestHoldSeconds = 2147483;
            st.procedure.holdMs =
                static_cast<std::int32_t>(std::clamp(*holdSeconds, -kLongestHoldSeconds, kLongestHoldSeconds) * 1000);
            takeHomePosition(st);
            return true;
        }
        case TestProgram::None:
            break;
    }
    refuseStart(p);
    return false;
}

// An auto-stop stops a loading press. A press already returning goes on returning, which
// takes the load off faster than a stop, and Return stays the one drive button down.
//
// The stop goes out when the drive changes to it, and again while the controller still
// reports running (a stop lost on the line goes out once more); a press the controller
// holds is not sent the same stop after every measurement, which would leave the exchange
// no turn for the polls that show the drive's state.
void stopUnlessReturning(StationState& st, Panel& p) {
    if (p.btBack.down) {
        return;
    }
    const bool stopAlreadySent = p.btStop.down && !p.btPlay.down;
    p.btPlay.down = false;
    p.btStop.down = true;
    const bool controllerRunning = (st.measure.measurement[meas::kStatus1] & kStatusRunning) != 0;
    if (!stopAlreadySent || controllerRunning) {
        st.link.pendingDriveCommand = true;
    }
}

// After a return or an emergency, hand control starts again from standstill: speed 0 and
// the direction down, as when hand control is chosen, so the next Start moves nothing
// until the operator sets the direction and the speed again.
void standHandControlStill(Station& station) {
    StationState& st = station.state;
    if (st.run.freeProgram != FreeProgram::Hand) {
        return;
    }
    Panel& p = station.panel;
    st.drive.handSpeed = 0;
    st.drive.directionUp = false;
    p.btUp.down = false;
    p.btDown.down = true;
    showDriveSetPoint(st.drive, p, "0.0");
}

// The largest auto-stop threshold the controller's codes carry: the force the force codes
// reach (32767 codes, 125 % of the full scale) and the deformation the displacement codes
// span (65535 codes over the full scale). Above it a threshold could never be measured, and
// a number beyond 16 bits would wrap into another, smaller threshold.
long largestForceThreshold(const ZoneState& zone) {
    return static_cast<long>(std::int64_t{32767} * std::max<std::int16_t>(zone.forceFullScale, 0) / 26214);
}
long largestDeformationThreshold(const ZoneState& zone) { return std::max<std::int16_t>(zone.displacementFullScale, 0); }

// A threshold outside 0 … largest is refused with the error beep and a message that names
// the field and its range; the field keeps its text.
bool thresholdCarried(Station& station, std::string_view fieldName, const Control& field, long value, long largest,
                      const char* unit) {
    if (value >= 0 && value <= largest) {
        return true;
    }
    station.platform.errorBeep();
    const std::string caption(fieldCaption(fieldName));
    station.platform.warningBox("Поле «" + caption + "»: " + field.text +
                                " — такой порог коды контроллера не передают\nДопустимо: от 0 до " +
                                std::to_string(largest) + " " + unit);
    return false;
}

// The stop levels' colours: white while clear, yellow once stopped, red after the emergency.
Colour stopLevelColour(StopLevel level) {
    switch (level) {
        case StopLevel::Stopped:
            return Colour::Yellow;
        case StopLevel::Emergency:
            return Colour::Red;
        case StopLevel::Clear:
            break;
    }
    return Colour::White;
}

void showStopLevels(const DriveState& drive, Panel& p) {
    p.edAUTOSTOP.colour = stopLevelColour(drive.forceStop);
    p.edAUTOSTOPLen.colour = stopLevelColour(drive.deformationStop);
}

// Start refused after the press: the drive buttons go back to the state they had, and
// nothing is sent.
void undoStartPress(Station& station) {
    Panel& p = station.panel;
    const DisplayState& latched = station.state.display;
    p.btPlay.down = false;
    p.btStop.down = latched.stopLatch;
    p.btBack.down = !latched.stopLatch;
}

struct IncrementColumn {
    const char* captionF;
    double incrementF;
    const char* captionL;
    double incrementL;
};
constexpr IncrementColumn kIncrements[3] = {
    {"10x", 10.0, "1x", 1.0},
    {"1x", 1.0, "0,1x", 0.1},
    {"0,1x", 0.1, "0,01x", 0.01},
};

void chooseIncrement(Station& station, std::uint8_t step) {
    const Panel& p = station.panel;
    DriveState& d = station.state.drive;
    if (p.btLoopF.down) {
        d.handSpeedIncrement = kIncrements[step].incrementF;
    } else if (p.btLoopL.down) {
        d.handSpeedIncrement = kIncrements[step].incrementL;
    } else {
        return;
    }
    d.handSpeedStep = step;
}

void chooseLoop(Station& station, bool displacementLoop, std::int16_t speedMax) {
    Panel& p = station.panel;
    DriveState& d = station.state.drive;
    Control* buttons[3] = {&p.bt10X, &p.bt1X, &p.bt01X};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->text = displacementLoop ? kIncrements[i].captionL : kIncrements[i].captionF;
    }
    d.handSpeed = 0;
    d.handSpeedMax = speedMax;
    d.handSpeedStep = 0;
    press(station, &Panel::bt1X, bt1XClick);
    showDriveSetPoint(d, p, "0.0");
    station.state.link.pendingDriveCommand = true;
}

void changeHandSpeed(Station& station, double delta) {
    StationState& st = station.state;
    if (st.run.freeProgram != FreeProgram::Hand) {
        return;
    }
    DriveState& d = st.drive;
    d.handSpeed += delta;
    if (d.handSpeed > d.handSpeedMax) d.handSpeed = d.handSpeedMax;
    if (d.handSpeed < 0) d.handSpeed = 0;
    showDriveSetPoint(d, station.panel, station.panel.btDown.down ? -d.handSpeed : d.handSpeed);
    st.link.pendingDriveCommand = true;
}

void selectZone(Station& station, int zone) {
    StationState& st = station.state;
    Panel& p = station.panel;
    const Settings& s = station.settings;
    // An armed GOST 10180 series keeps its zone: its loading speed and the forces it has
    // recorded belong to this zone's full scale.
    if (st.run.testProgram == TestProgram::Gost10180 && (st.run.testRunning || st.run.seriesInterrupted)) {
        p.mnZ1.down = st.zone.loadZone == 1;
        p.mnZ2.down = st.zone.loadZone == 2;
        return;
    }
    st.zone.loadZone = zone;
    st.zone.forceFullScale = zone == 2 ? s.z2ForceScale : s.forceScale;
    st.zone.displacementFullScale = zone == 2 ? s.z2LenScale : s.lenScale;
    st.zone.forceScale = st.zone.forceFullScale * (1.0 / 26214.0);
    st.zone.displacementScale = st.zone.displacementFullScale * (1.0 / 65535.0);
    p.tabGost.enabled = zone == 1;
    p.tabGost.visible = zone == 1;
    leaveHiddenGostTab(station);  // the strip cannot stay on a tab it no longer has
    p.mnZ1.down = zone == 1;
    p.mnZ2.down = zone == 2;
    st.drive.autoStopForce = low16(truncateToInt32(1.05 * st.zone.forceFullScale));
    p.edAUTOSTOP.text = std::to_string(st.drive.autoStopForce);
    st.drive.autoStopDeformation = static_cast<std::int16_t>(st.zone.displacementFullScale / 10);
    p.edAUTOSTOPLen.text = std::to_string(st.drive.autoStopDeformation);
    st.link.pendingDriveCommand = true;
}

}  // namespace

void interruptSeries(Station& station) {
    RunState& run = station.state.run;
    if (gostSeries(run) && run.testRunning) {
        run.seriesInterrupted = true;
    }
    run.testRunning = false;
}

int nextSpecimenNumber(const StationState& st) {
    if (st.run.testProgram == TestProgram::Gost12801) {
        return st.procedure.specimenIndex + 1;
    }
    return st.gost10180.specimenIndex + 1;
}

void btPlayClick(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    if (st.display.playLatch) {
        return;
    }
    if (st.drive.forceStop != StopLevel::Clear || st.drive.deformationStop != StopLevel::Clear) {
        return;  // a tripped threshold: Start stays pressed and nothing is sent
    }
    const bool resuming = resumesAfterStop(station);
    if (!resuming && !startAllowedByProgramme(station)) {
        return;
    }
    const auto force = readIntegerField(station, p.edAUTOSTOP);
    if (!force) return;
    const auto deformation = readIntegerField(station, p.edAUTOSTOPLen);
    if (!deformation) return;
    if (!thresholdCarried(station, "edAUTOSTOP", p.edAUTOSTOP, *force, largestForceThreshold(st.zone), "кН") ||
        !thresholdCarried(station, "edAUTOSTOPLen", p.edAUTOSTOPLen, *deformation,
                          largestDeformationThreshold(st.zone), "мм")) {
        undoStartPress(station);
        return;
    }
    st.drive.autoStopForce = static_cast<std::int16_t>(*force);
    st.drive.autoStopDeformation = static_cast<std::int16_t>(*deformation);
    p.edAUTOSTOP.enabled = false;
    p.edAUTOSTOPLen.enabled = false;

    const double fullForce = st.zone.forceFullScale;
    if (st.drive.autoStopForce > 1.1 * fullForce) {
        st.drive.autoStopForce = low16(truncateToInt32(1.1 * fullForce));
        p.edAUTOSTOP.text = std::to_string(st.drive.autoStopForce);
    }
    if (st.drive.autoStopForce <= 0.1 * fullForce) {
        st.drive.autoStopForce = low16(truncateToInt32(0.1 * fullForce));
        p.edAUTOSTOP.text = std::to_string(st.drive.autoStopForce);
    }
    const std::int16_t halfTravel = static_cast<std::int16_t>(st.zone.displacementFullScale / 2);
    if (st.drive.autoStopDeformation > halfTravel) {
        st.drive.autoStopDeformation = halfTravel;
        p.edAUTOSTOPLen.text = std::to_string(st.drive.autoStopDeformation);
    }

    if (!resuming) {
        chartStartOfRun(station);
        resetOnStartPressed(st);
        p.btSaveToFile.enabled = false;  // a new run: nothing of it to save yet
    }

    st.link.pendingDriveCommand = true;
    p.mnParam.enabled = false;
    p.lbDriveHint.visible = false;
}

void btStopClick(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    if (st.run.testProgram == TestProgram::FreeLoading) {
        if (st.display.stopLatch) {
            // Down at the last tick: the stop is not made again, but the drive is told once
            // more. Stop pressed within a tick of Start finds the latch of the Stop before
            // that Start, and the press must not go on loading under a Stop shown down.
            st.link.pendingDriveCommand = true;
            return;
        }
        if (st.display.playLatch) p.btPlay.down = false;
        p.btStop.down = true;
        st.link.pendingDriveCommand = true;
        return;
    }
    // A GOST test cannot be paused: the press is undone and nothing is sent.
    p.btStop.down = false;
    if (st.display.playLatch) p.btPlay.down = true;
    if (st.display.backLatch) p.btBack.down = true;
}

void btBackClick(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    if (st.display.backLatch) {
        // Down at the last tick: the return is not made again, but the drive is told once
        // more (Return pressed, or performed by a close, within a tick of Start).
        st.link.pendingDriveCommand = true;
        return;
    }
    const bool freeLoading = st.run.testProgram == TestProgram::FreeLoading;
    if (!freeLoading) {
        interruptSeries(station);
    }
    showReturnState(p);
    p.btPlay.visible = true;
    p.mnParam.enabled = true;
    st.run.testComplete = false;
    st.run.specimenBroken = false;
    st.measure.deformationZeroSet = false;
    st.link.pendingDriveCommand = true;
    p.lbCycle.visible = false;
    p.lbOff.visible = false;
    st.run.testSeconds = 0;
    p.edAUTOSTOP.enabled = true;
    p.edAUTOSTOPLen.enabled = true;
    // The run can be saved once the drive is back, if anything was recorded.
    if (freeLoading) p.btSaveToFile.enabled = st.measure.sampleCount > 0;
    st.measure.forcePeakCode = 0;
    st.drive.forceStop = StopLevel::Clear;
    st.drive.deformationStop = StopLevel::Clear;
    showStopLevels(st.drive, p);
    st.procedure.holdActive = false;
    standHandControlStill(station);
}

void btEMClick(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    p.btPUMP.down = false;
    showReturnState(p);
    st.link.pendingDriveCommand = true;
    // A series under way, or one already interrupted, goes on; a complete one waits for
    // its calculation and record.
    const bool series = gostSeries(st.run) && (st.run.testRunning || st.run.seriesInterrupted);
    const bool complete = gostSeries(st.run) && !series && st.run.testComplete;
    interruptSeries(station);
    p.mnParam.enabled = true;
    // The press returns: the thresholds may be set again. A free-loading programme, now
    // disarmed, must be accepted again; a GOST series goes on from the interrupted specimen.
    p.edAUTOSTOP.enabled = true;
    p.edAUTOSTOPLen.enabled = true;
    if (series) {
        showDriveHint(p, "АВАРИЯ: пресс возвращается. Серия сохранена: когда пресс в исходном, «Старт» — образец №" +
                             std::to_string(nextSpecimenNumber(st)) + "; «Сброс» — новая серия");
    } else if (complete) {
        showDriveHint(p, st.run.testProgram == TestProgram::Gost10180 ? kGost10180Complete : kGost12801Complete);
    } else {
        showDriveHint(p, "АВАРИЯ: пресс возвращается. Для продолжения примите программу заново");
    }
    standHandControlStill(station);
}

void btPUMPClick(Station& station) {
    station.state.link.pendingDriveCommand = true;
    station.state.drive.pumpLockSeconds = 1;
    station.panel.btPUMP.enabled = false;
}

void btUpClick(Station& station) {
    DriveState& d = station.state.drive;
    if (d.directionUp) {
        return;
    }
    d.directionUp = true;
    reverseDriveSetPoint(station.state.drive, station.panel);
    station.panel.btUp.down = true;
    station.state.link.pendingDriveCommand = true;
}

void btDownClick(Station& station) {
    DriveState& d = station.state.drive;
    if (!d.directionUp) {
        return;
    }
    d.directionUp = false;
    reverseDriveSetPoint(station.state.drive, station.panel);
    station.panel.btDown.down = true;
    station.state.link.pendingDriveCommand = true;
}

void btPLUSClick(Station& station) { changeHandSpeed(station, station.state.drive.handSpeedIncrement); }

void btMINUSClick(Station& station) { changeHandSpeed(station, -station.state.drive.handSpeedIncrement); }

void btLoopFClick(Station& station) {
    chooseLoop(station, false, static_cast<std::int16_t>(station.settings.forceScale / 10));
}

void btLoopLClick(Station& station) { chooseLoop(station, true, 5); }

void bt10XClick(Station& station) { chooseIncrement(station, 0); }
void bt1XClick(Station& station) { chooseIncrement(station, 1); }
void bt01XClick(Station& station) { chooseIncrement(station, 2); }

void btFREEhandClick(Station& station) { press(station, &Panel::btLoopF, btLoopFClick); }

void mnZ1Click(Station& station) { selectZone(station, 1); }
void mnZ2Click(Station& station) { selectZone(station, 2); }

void autoStopSupervision(Station& station) {
    StationState& st = station.state;
    // The warning may follow the one-second average: it only makes the bar blink.
    st.drive.forceWarning = st.measure.forceAvg20 >= kForceWarningShare * st.drive.autoStopForce;
    autoStopLimits(station);
}

void autoStopLimits(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    const GuardedValue force = guardedLatestForce(st);
    const double deformation = guardedLatestDeformation(st).value;
    const double a = st.drive.autoStopForce;
    const double b = st.drive.autoStopDeformation;

    // The stop reaches the controller with the next exchange, and the press moves until
    // then: the force stop is decided on the force expected at that moment, the latest
    // value plus its rise over one exchange.
    const double forceWhenStopped = force.value + std::max(0.0, force.rise);
    if (forceWhenStopped >= kForceStopShare * a && !p.btDown.down) {
        stopUnlessReturning(st, p);
        st.drive.forceStop = StopLevel::Stopped;
    } else {
        st.drive.forceStop = StopLevel::Clear;
    }
    if (force.value >= kEmergencyShare * a) {
        press(station, &Panel::btEM, emergency);
        st.drive.forceStop = StopLevel::Emergency;
    }
    if (p.cbAutoStopLenEn.down) {
        if (deformation >= kDeformationStopShare * b && !p.btDown.down) {
            p.btPlay.visible = false;
            stopUnlessReturning(st, p);
            st.drive.deformationStop = StopLevel::Stopped;
        } else {
            st.drive.deformationStop = StopLevel::Clear;
        }
        if (deformation >= kEmergencyShare * b) {
            press(station, &Panel::btEM, emergency);
            st.drive.deformationStop = StopLevel::Emergency;
        }
    }
    showStopLevels(st.drive, p);
}

void emergency(Station& station) {
    btEMClick(station);
    if (station.state.run.testProgram != TestProgram::FreeLoading) {
        return;
    }
    Panel& p = station.panel;
    for (Control* c : {&p.btFREEnew, &p.btFREEsimple, &p.btFREEcycle, &p.btFREEhand, &p.panelFreeSimple,
                       &p.panelFreeCycle, &p.btLoadFromFile}) {
        c->enabled = true;
    }
    p.btSaveToFile.enabled = station.state.measure.sampleCount > 0;
}

}  // namespace station

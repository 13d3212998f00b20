/*
 * Turns the station state into panel texts and lamps once per tick, keeping a tick counter that
 * runs from 1 to 10 and is reset once a second. Ticks 5 and 10 run the half-second duties, tick 10
 * the once-a-second ones, and ticks 4 and 8 the live chart scaling. Each step in displayTick reads
 * what the earlier steps set: the force full scale before the indicators, the lamps and run flags
 * before the latches, and the serial retry last of all. The latches record the drive buttons' down
 * state, and the click handlers read it as the state at the last tick.
 */
#include "measure/display_tick.h"

#include <cstdio>

#include "core/number_text.h"
#include "link/port_selection.h"
#include "measure/chart_commands.h"
#include "measure/drive_commands.h"
#include "measure/measurement_pipeline.h"
#include "measure/mode_tabs.h"
#include "measure/run_lock.h"
#include "measure/control_press.h"

namespace station {

namespace {

// Lime means lit and silver means unlit.
void setLamp(Control& lamp, bool lit) { lamp.colour = lit ? Colour::Lime : Colour::Silver; }

void showIndicators(Station& station) {
    const MeasurementState& m = station.state.measure;
    Panel& p = station.panel;
    // The decimals follow the full scale: a scale of 250 uses " %7.2f".
    p.stFORCE.text = formatNumber(forceFormat(station.state.zone.forceFullScale), m.forceAvg20);
    p.stLEN.text = formatNumber(" %7.3f", m.displacement);
    p.stDIS.text = formatNumber(" %7.3f", m.deformationAvg20);
    p.stSPEEDf.text = formatNumber(" %7.2f", m.forceRate);
    p.stSPEEDl.text = formatNumber(" %7.2f", m.displacementRate);
    p.stSPEEDe.text = formatNumber(" %7.2f", m.deformationRate);
    if (!p.btBack.down) {  // while returning the maxima of the last run stay shown
        p.stFMAXind.text = formatNumber("%8.3f", m.forceMax);
        p.stDMAXind.text = formatNumber("%8.3f", m.deformationAtMax);
        const double area = station.state.procedure.specimenArea;
        // Shows forceMax*1000/area, so a force of 150 on an area of 10000 shows 15.0. An area of 0
        // shows "0" so that nothing is divided by zero.
        p.stCurrR.text = area != 0 ? formatNumber(" %7.1f", m.forceMax * 1000.0 / area) : "0";
    }
}

void showLamps(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    const std::uint8_t status1 = st.measure.measurement[meas::kStatus1];
    const std::uint8_t status2 = st.measure.measurement[meas::kStatus2];
    setLamp(p.ledBack, status1 & kStatusReturning);
    setLamp(p.ledStop, status1 & kStatusStopped);
    setLamp(p.ledRun, status1 & kStatusRunning);
    setLamp(p.stLimit, status1 & kStatusAtLimit);
    // Rewritten from the controller's status on every tick, while the lamp also stays lit for a
    // break the station marked itself.
    st.run.breakReported = (status2 & kStatusBreak) != 0;
    setLamp(p.stBreak, st.run.breakReported || st.run.specimenBroken);
    const double displacement = st.measure.displacement;
    const double force = st.measure.forceAvg20;
    // The zero-state lamp lights only while the press is returning with both values at most 2. It
    // goes dark when either value exceeds 2, and in any other case it keeps its colour.
    if ((status1 & kStatusReturning) && displacement <= 2 && force <= 2) {
        setLamp(p.stZeroState, true);
    } else if (displacement > 2 || force > 2) {
        setLamp(p.stZeroState, false);
    }
    setLamp(p.stEndTest, st.run.testComplete);
}

void followRunFlags(Station& station) {
    StationState& st = station.state;
    const std::uint8_t status1 = st.measure.measurement[meas::kStatus1];
    if (status1 & kStatusReturning) {
        st.run.recordingEnabled = false;
        st.measure.deformationZeroSet = false;
    }
    // Running reported while recording is off is taken as the start of a run, so the chart and the
    // run state are reset.
    if ((status1 & kStatusRunning) && !st.run.recordingEnabled) {
        chartRunStartReset(station);
        resetOnControllerRunning(st);
    }
    const std::int32_t tick = st.display.tickCount;
    if ((tick == 4 || tick == 8) && st.run.recordingEnabled && st.run.testRunning && !(status1 & kStatusReturning)) {
        chartLiveScaling(station);
    }
}

void latchDriveButtons(Station& station) {
    DisplayState& d = station.state.display;
    const Panel& p = station.panel;
    d.playLatch = p.btPlay.down;
    d.stopLatch = p.btStop.down;
    d.backLatch = p.btBack.down;
    d.upLatch = p.btUp.down;
    d.downLatch = p.btDown.down;
}

void halfSecondDuties(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    // Under a warning the bar swaps red and silver every half second; without one it stays lime.
    if (st.drive.forceWarning) {
        p.ForceWrn.colour = p.ForceWrn.colour == Colour::Red ? Colour::Silver : Colour::Red;
    } else {
        p.ForceWrn.colour = Colour::Lime;
    }

    ProcedureState& proc = st.procedure;
    const std::uint32_t now = station.platform.milliseconds();
    // Counts the hold down by the milliseconds since the last step, and the unsigned subtraction
    // stays correct across a wrap of the millisecond counter. For example, 3000 ms minus a 500 ms
    // step gives 2500, shown as "002". A delta at or above the remaining time gives 0. Once 500 ms
    // or less remain the hold ends, and holdStepTime keeps following the clock so the next hold
    // measures from a recent time.
    if (proc.holdActive && proc.holdMs > 500) {
        const std::uint32_t delta = now - st.display.holdStepTime;
        st.display.holdStepTime = now;
        proc.holdMs = delta < static_cast<std::uint32_t>(proc.holdMs) ? proc.holdMs - static_cast<std::int32_t>(delta) : 0;
        p.lbSimpleTime.visible = true;
        p.lbSimpleTime.text = formatInteger("%03li сек осталось", proc.holdMs / 1000);
    } else {
        p.lbSimpleTime.visible = false;
        st.display.holdStepTime = now;
        proc.holdActive = false;
    }
}

void onceASecondDuties(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    st.measure.lastReplyTime = station.platform.now();
    p.statusPanels[4] = statusDateTime(st.measure.lastReplyTime);
    // The reset here is what keeps the counter within 1 to 10.
    st.display.tickCount = 0;
    if (st.run.testRunning && st.display.playLatch && st.measure.forceMaxCode > 256) {
        ++st.run.testSeconds;
    }
    // A lock of 1 second runs out on the next once-a-second call, and the pump button is enabled
    // again on the call after that.
    if (st.drive.pumpLockSeconds != 0) {
        --st.drive.pumpLockSeconds;
    } else if (!p.btPUMP.enabled) {
        p.btPUMP.enabled = true;
    }
    p.statusPanels[3] = formatInteger(" Время исп.  %02lu сек.", static_cast<long>(static_cast<std::uint32_t>(st.run.testSeconds)));
    char machine[512];
    std::snprintf(machine, sizeof machine, "Машина: %s / Шкала= %4u кН", station.settings.machine.c_str(),
                  static_cast<unsigned>(static_cast<std::uint16_t>(st.zone.forceFullScale)));
    p.statusPanels[1] = machine;
}

void showLinkState(Station& station) {
    const StationState& st = station.state;
    Panel& p = station.panel;
    if (st.link.linkWatchdog > 0) {
        p.statusPanels[2] = formatInteger(st.link.trainingMode ? "СВЯЗЬ-ОК МОДЕЛЬ ( I/O count: %06ld )"
                                                               : "СВЯЗЬ-ОК  ( I/O count: %06ld )",
                                          st.link.ioCount);
        return;
    }
    // With the link lost the warning shows at tick 5 and is cleared at tick 9, so it blinks once a
    // second.
    if (st.display.tickCount == 5) {
        p.statusPanels[2] = "       НЕТ СВЯЗИ !!!    ";
    } else if (st.display.tickCount == 9) {
        p.statusPanels[2].clear();
    }
    // Pressing Return through press sets the drive group's down state and the lock. The down check
    // sends the return only once, not on every tick.
    if (!p.btBack.down) {  // the link is lost: back to the initial position
        press(station, &Panel::btBack, btBackClick);
    }
}

}  // namespace

const char* forceFormat(int forceFullScale) {
    if (forceFullScale <= 100) return " %7.3f";
    if (forceFullScale <= 500) return " %7.2f";
    if (forceFullScale <= 2500) return " %7.1f";
    return " %7.0f";
}

std::string statusDateTime(const DateTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, " %02d.%02d.%04d            %02d:%02d:%02d", t.day, t.month, t.year, t.hour,
                  t.minute, t.second);
    return text;
}

void displayTick(Station& station) {
    StationState& st = station.state;
    ++st.display.tickCount;
    // The scale is picked anew from the zone on every tick, before any indicator is formatted with
    // it.
    st.zone.forceFullScale = st.zone.loadZone == 2 ? station.settings.z2ForceScale : station.settings.forceScale;
    showIndicators(station);
    showLamps(station);
    followRunFlags(station);
    latchDriveButtons(station);
    switchFreeProgrammePanels(station);
    autoStopSupervision(station);
    const std::int32_t tick = st.display.tickCount;
    if (tick == 5 || tick == 10) {
        halfSecondDuties(station);
    }
    // A hold longer than 300000 ms is dropped to 0.
    if (st.procedure.holdMs > 300000) {
        st.procedure.holdMs = 0;
    }
    if (tick == 10) {
        onceASecondDuties(station);
    }
    showLinkState(station);
    // The controller's report decides when a return has ended and the press rests.
    lockModalCommandsWhileMoving(station);
    if (tick == 10) {
        // Also once a second, but last: opening a port waits for the port's worker with the
        // user interface turning, so the tick has done everything else by then.
        retryAwaitedSerialPort(station);
    }
}

}  // namespace station

#pragma once
// The operator's control of the press: Start, Stop, Return, Emergency, the pump, hand
// control of the speed vector, the feedback loop and the load zone, and the auto-stop
// supervision. No command talks to the controller: each changes the buttons and the state
// and marks a drive command pending for the next exchange.
//
// These are the commands alone; pressing a control (measure/control_press.h) changes its
// down state first.
#include "core/station.h"

namespace station {

// The line under the drive buttons once a series has all its specimens: what comes next.
inline constexpr const char* kGost10180Complete =
    "Серия испытана полностью: «Расчитать», затем «Записать»; новая серия — «Сброс»";
inline constexpr const char* kGost12801Complete =
    "Три образца испытаны: «Расчитать», затем «Сохранить»; новая серия — «Сброс»";

void btPlayClick(Station& station);
void btStopClick(Station& station);
void btBackClick(Station& station);
void btEMClick(Station& station);
// АВАРИЯ as the button performs it: btEMClick, and when free loading ran, its tab's
// controls are given back to the operator (the programme is over).
void emergency(Station& station);
void btPUMPClick(Station& station);
void btUpClick(Station& station);
void btDownClick(Station& station);
void btPLUSClick(Station& station);
void btMINUSClick(Station& station);
void btLoopFClick(Station& station);
void btLoopLClick(Station& station);
void bt10XClick(Station& station);
void bt1XClick(Station& station);
void bt01XClick(Station& station);
void btFREEhandClick(Station& station);
void mnZ1Click(Station& station);
void mnZ2Click(Station& station);

// Return or the emergency during a programme: a free-loading programme is disarmed; a GOST
// series under way is marked interrupted, keeping what it has recorded.
void interruptSeries(Station& station);

// The number of the specimen the GOST series on the active tab loads next.
int nextSpecimenNumber(const StationState& st);

// Run by the display tick ten times a second: the force warning at 90 % of the threshold
// on the one-second average, then the limits below.
void autoStopSupervision(Station& station);

// The force and deformation stops (99 % and 98 %) and the emergency at 110 % of a
// threshold, on the latest measurement guarded against a single-sample spike. Run on
// every measurement, so a fast loading stops within one measurement of its level.
void autoStopLimits(Station& station);

}  // namespace station

#pragma once
// Puts the station into training mode with a started free-loading hand run in force
// feedback: the panel and state that accepting the hand programme and pressing Start
// leave behind. Used by the headless training demonstration, its tests and benchmarks.
#include "core/station.h"

namespace station {

void startTrainingHandRun(Station& station, const char* handSpeedText);

}  // namespace station

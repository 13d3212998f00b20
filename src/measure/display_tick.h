#pragma once
// The 100 ms display tick: turns the station state into indicators, lamps, plates and
// status-bar texts, and runs the periodic duties that depend on what is shown.
#include <string>

#include "core/station.h"

namespace station {

void displayTick(Station& station);

// The force indicator's format for a force full scale: more decimals on smaller presses.
const char* forceFormat(int forceFullScale);

// " dd.mm.yyyy            hh:nn:ss", the date and time shown in the status bar.
std::string statusDateTime(const DateTime& t);

}  // namespace station

#pragma once
// Start-up and close of the station, in the order the main window builds and tears down:
// settings, journals, the serial port and its selection, the two timers, the return to the
// initial position in Zone 1; and at close the chart, journals, settings, the exchange, the
// timers and the port, each producer stopped before it is destroyed. The window's own parts
// (layout, glyph images, showing and hiding it) are the application's.
#include "core/station.h"

namespace station {

// Runs when the main window is built, before it is shown. Ends with the show action of the
// free-loading tab, the tab the window shows first.
void startStation(Station& station);

// Runs from the main window's close event, after the window is hidden.
void closeStation(Station& station);

}  // namespace station

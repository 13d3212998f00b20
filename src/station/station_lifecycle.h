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

// Whether the press would be left working if the program closed now: the drive is in
// Start, or in Stop with a load on the specimen.
bool pressNeedsReturnBeforeClose(const Station& station);

// Runs from the main window's close event, before anything else. At rest it does nothing
// and the window closes. With the press working it first asks the operator (unless the
// close cannot be refused, as on a termination signal); on "no" it returns false and the
// window stays open. Otherwise it performs Return and waits, keeping the exchange turning,
// until the exchange has carried the return to the controller (at most five seconds with a
// live link; half a second without one, which nothing would carry it over), so the press is
// not left loading with nobody watching.
bool prepareClose(Station& station, bool operatorMayRefuse);

// Runs from the main window's close event, after the window is hidden.
void closeStation(Station& station);

}  // namespace station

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
// and the window closes. With the press working it first holds the press (Stop at once,
// whatever the programme) and asks the operator (unless the close cannot be refused, as on
// a termination signal); on "no" it returns false, the window stays open and the press stays
// held until the operator starts it again. Otherwise it performs Return and waits, the
// station let go, until the exchange has carried the return (or any drive command still
// pending) to the controller: at most five seconds with a live link, half a second without
// one, which nothing would carry it over.
bool prepareClose(Station& station, bool operatorMayRefuse);

// A termination signal, before the window's thread has closed anything: performs Return if
// the press works (the exchange sends it at its next pass whatever the window is doing).
// True when it did.
bool returnOnTermination(Station& station);

// Runs from the main window's close event, after the window is hidden.
void closeStation(Station& station);

}  // namespace station

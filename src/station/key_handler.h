#pragma once
// The application-wide key handler: sees every key press before any control and drives
// hand control from the keyboard while the hand programme runs in the free-loading tab.
#include "core/keys.h"
#include "core/station.h"

namespace station {

// Handles a key-down of the whole application. Only while free loading is selected,
// btFREEhand is down and btBack is not down: the arrows press btUp, btDown, btMINUS and
// btPLUS, Page Down moves to the next speed increment (1x, 0,1x, 10x, 1x ...), Space starts
// or stops. Returns true when the key was consumed; other keys, and every key outside hand
// control, pass on.
bool applicationKeyDown(Station& station, Key key);

}  // namespace station

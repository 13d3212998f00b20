#pragma once
// The notes window's commands: fix the current values as a numbered line, clear the log.
#include "core/keys.h"
#include "core/station.h"

namespace station {

// btLock (also the Insert key): records force, displacement and deformation, but only
// while hand control is chosen on the free-loading tab and the drive is not returning.
// Returns whether a note was added.
bool btLockClick(Station& station);

// BitBtn2, "очистить журнал".
void BitBtn2Click(Station& station);

// The main window sees key presses before its controls: Insert records the current values
// in the notes window while hand control runs (btFREEhand down, btBack not down). Returns
// true when the key was used; other keys pass on.
bool mainWindowKeyDown(Station& station, Key key);

}  // namespace station

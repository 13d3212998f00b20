#pragma once
// The application-wide key handler: sees every key press before any control. The emergency
// key acts as "АВАРИЯ" always; a focused drive button does what its caption says with Space
// and Enter; and while the hand programme runs in the free-loading tab the keyboard drives
// hand control.
#include <string_view>

#include "core/keys.h"
#include "core/station.h"

namespace station {

// Handles a key-down of the whole application; `focused` names the control that has the
// keyboard focus (empty for none, or for one the station does not know). Returns true when
// the key was consumed; other keys pass on.
//
// - The emergency key: the action of btEM, in every state, whatever has the focus.
// - Space or Enter on a focused drive button (btPlay "Старт", btStop "Стоп", btBack
//   "в Исходное", btEM "АВАРИЯ"): that button's action, so a focused "в Исходное" returns
//   the press and never starts it.
// - Otherwise, only while free loading is selected, btFREEhand is down and btBack is not
//   down: the arrows press btUp, btDown, btMINUS and btPLUS, Page Down moves to the next
//   speed increment (1x, 0,1x, 10x, 1x ...), Space starts or stops.
bool applicationKeyDown(Station& station, Key key, std::string_view focused = {});

}  // namespace station

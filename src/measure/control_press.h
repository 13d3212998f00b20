#pragma once
// Pressing a control as a click presses it: its down state changes first (a toggle flips,
// a button of a group goes down and releases the others), then its command runs, and a
// command that set the press moving locks at once what could block the emergency. The
// window's clicks arrive by name through the action table at the top; the logic presses
// controls through here, naming the command it means directly.
#include "core/station.h"

namespace station {

enum class PressKind {
    None,       // no down state (emergency, plus and minus, menu items)
    Toggle,     // the pump button, the reject marks
    Exclusive,  // one of a group: this one goes down, the others up
};

using StationCommand = void (*)(Station&);

// Changes the control's down state as a click of that kind does.
void pressDown(Panel& panel, Control Panel::*control, PressKind kind);

// The kind of a control the logic presses: one of a group, or none.
PressKind pressKindOf(Control Panel::*control);

// A click of the control by the logic: the down state as the control's kind changes it,
// then the command (none: the press alone is the action), then the lock while moving.
void press(Station& station, Control Panel::*control, StationCommand command);
void press(Station& station, Control Panel::*control, PressKind kind, StationCommand command);

}  // namespace station

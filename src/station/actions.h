#pragma once
// Performing the action of a button or menu item: the button's down state changes as a
// click changes it, then its command runs. The window routes every click through here by
// the control's name; the table that maps each control to its command knows every
// subsystem, so it lives at the top. The subsystems press controls directly, naming the
// command they mean (measure/control_press.h), with the same down-state rule, so a press
// made by the program behaves exactly as the operator's.
#include <string_view>

#include "core/station.h"

namespace station {

// By the control's name, as the window knows it. Returns false for a name with no action.
bool performAction(Station& station, std::string_view controlName);

// After the text of a field has changed (the field's text in the Panel is already the
// new one). Returns false for a field whose changes run no command.
bool performTextChange(Station& station, std::string_view controlName);

// By the control itself: performAction(station, &Panel::btBack).
void performAction(Station& station, Control Panel::*control);

}  // namespace station

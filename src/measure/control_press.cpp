/*
 * Presses panel controls the way a click would, using a fixed table of exclusive button groups
 * held as member pointers. groupOf searches that table, and pressKindOf calls a control Exclusive
 * when it is in a group and None otherwise, so a Toggle press only happens when a caller passes
 * that kind itself. press sets the down state first and then runs the command, so the command
 * finds the control already down; the lock while moving comes last.
 */
#include "measure/control_press.h"

#include <array>

#include "measure/run_lock.h"

namespace station {

namespace {

using Member = Control Panel::*;

// Exclusive groups of buttons: pressing one releases the others.
constexpr std::array<std::array<Member, 3>, 6> kGroups = {{
    {&Panel::btPlay, &Panel::btStop, &Panel::btBack},
    {&Panel::btFT, &Panel::btET, &Panel::btFE},
    {&Panel::btFREEsimple, &Panel::btFREEcycle, &Panel::btFREEhand},
    {&Panel::btUp, &Panel::btDown, nullptr},
    {&Panel::bt10X, &Panel::bt1X, &Panel::bt01X},
    {&Panel::btLoopF, &Panel::btLoopL, nullptr},
}};

// Scans the groups in table order and returns the first one holding the control, or null. The
// nullptr slots only pad the two-button groups, and the null check keeps a null control from
// matching them.
const std::array<Member, 3>* groupOf(Member control) {
    for (const auto& group : kGroups) {
        for (Member member : group) {
            if (member != nullptr && member == control) return &group;
        }
    }
    return nullptr;
}

}  // namespace

void pressDown(Panel& panel, Member control, PressKind kind) {
    switch (kind) {
        case PressKind::None:
            return;
        case PressKind::Toggle:
            (panel.*control).down = !(panel.*control).down;
            return;
        case PressKind::Exclusive:
            // Every member of the group goes up, the pressed one included, and then the pressed
            // one goes down. A control in no group simply goes down.
            if (const auto* group = groupOf(control)) {
                for (Member other : *group) {
                    if (other != nullptr) (panel.*other).down = false;
                }
            }
            (panel.*control).down = true;
            return;
    }
}

PressKind pressKindOf(Member control) { return groupOf(control) != nullptr ? PressKind::Exclusive : PressKind::None; }

void press(Station& station, Member control, StationCommand command) {
    press(station, control, pressKindOf(control), command);
}

void press(Station& station, Member control, PressKind kind, StationCommand command) {
    pressDown(station.panel, control, kind);
    // A null command leaves the change of down state as the whole action, and the lock still runs.
    if (command != nullptr) {
        command(station);
    }
    // A command that sets the press moving locks what could block the emergency at once,
    // not a tick later.
    lockModalCommandsWhileMoving(station);
}

}  // namespace station

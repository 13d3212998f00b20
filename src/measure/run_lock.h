#pragma once
// While the press moves, nothing the operator opens from the main window may stand between
// him and "АВАРИЯ", "Стоп" and "в Исходное". Every command that opens a window which must be
// closed before the main window answers again (a dialog, a print preview, a file dialog, a
// confirmation, a warning box it may show) is locked for that time and unlocked when the
// press rests. A locked control shows disabled whatever its own `enabled` says, and the
// main window refuses its command; `enabled` keeps what the commands decided, so the
// control comes back as it was.
#include <span>
#include <string_view>

#include "core/station.h"

namespace station {

// The press moves: Start is down (a programme loads, holds or cycles), the controller
// reports its drive running, or a return is under way ("в Исходное" is down and the
// controller has not yet reported the initial position). Without a link nothing reaches
// the press and a return is not taken as under way; Start down counts all the same.
bool pressMoving(const Station& station);

// The initial position as the ">>> ИСХОДНОЕ<<<" plate shows it: the controller returns and
// the press stands within 2 mm of its zero with at most 2 kN on it.
bool pressAtInitialPosition(const StationState& state);

// Locks the commands below while the press moves and unlocks them when it rests. Runs
// after every command and at the end of every display tick.
void lockModalCommandsWhileMoving(Station& station);

// The commands that open such windows, each with the reason.
struct ModalCommand {
    std::string_view name;
    Control Panel::*control;
    std::string_view opens;
};
std::span<const ModalCommand> modalCommands();

// The command by that name is locked (the operator's click on it does nothing).
bool commandLocked(const Station& station, std::string_view name);

}  // namespace station

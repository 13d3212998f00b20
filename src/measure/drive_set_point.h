#pragma once
// The drive's speed set-point (kN/s in the force loop, mm/s in the displacement loop,
// negative while the press moves down): kept in the drive's state, where the exchange and
// the procedures read it, and shown in stHandSpeed from here alone. The value kept is the
// one the text shows, so the controller is sent exactly what the operator reads.
#include <string>

#include "core/station.h"

namespace station {

// Shows the set-point as the text given ("0.0", "12", "1.5" …) and keeps what it reads.
void showDriveSetPoint(DriveState& drive, Panel& panel, const std::string& shown);

// Shows a set-point with two decimals (a zero shows no sign) and keeps what it reads.
void showDriveSetPoint(DriveState& drive, Panel& panel, double value);

// The set-point reversed: the drive turns between loading and unloading.
void reverseDriveSetPoint(DriveState& drive, Panel& panel);

}  // namespace station

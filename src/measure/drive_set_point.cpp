/*
 * Shows the set-point in stHandSpeed and keeps the value read back from that text, so a number is
 * formatted first and then reread.
 */
#include "measure/drive_set_point.h"

#include "core/number_text.h"

namespace station {

void showDriveSetPoint(DriveState& drive, Panel& panel, const std::string& shown) {
    panel.stHandSpeed.text = shown;
    drive.setPoint = readLenientDecimal(shown);
}

void showDriveSetPoint(DriveState& drive, Panel& panel, double value) {
    // A value of -0.0 compares equal to 0, so it is formatted as 0.0 and shows as 0.00 without a
    // minus sign.
    showDriveSetPoint(drive, panel, formatNumber("%5.2f", value == 0 ? 0.0 : value));
}

void reverseDriveSetPoint(DriveState& drive, Panel& panel) { showDriveSetPoint(drive, panel, -drive.setPoint); }

}  // namespace station

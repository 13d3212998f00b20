/*
 * Handles the notes window's buttons and the Insert shortcut; both record only during hand control
 * on the free-loading tab.
 */
#include "records/notes_commands.h"

namespace station {

bool btLockClick(Station& station) {
    // Refused unless btFREEhand is down and btBack is not; the Insert key passes through the same
    // test.
    if (!station.panel.btFREEhand.down || station.panel.btBack.down) {
        return false;
    }
    const MeasurementState& m = station.state.measure;
    station.notes.add(m.force, m.displacement, m.deformation);
    return true;
}

void BitBtn2Click(Station& station) { station.notes.clear(); }


bool mainWindowKeyDown(Station& station, Key key) {
    if (key != Key::Insert || !station.panel.btFREEhand.down || station.panel.btBack.down) {
        return false;
    }
    return btLockClick(station);
}

}  // namespace station

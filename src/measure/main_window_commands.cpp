#include "measure/main_window_commands.h"

#include <string>

#include "core/actions.h"
#include "link/port_selection.h"
#include "records/notes_commands.h"

namespace station {

void menuBaseOpenClick(Station& station) {
    bool& visible = station.state.windows.notesWindowVisible;
    visible = station.panel.tabFree.down ? !visible : false;
}

void noteFormClosed(Station& station) { station.state.windows.notesWindowVisible = false; }

void menuExitClick(Station& station) { station.platform.closeMainWindow(); }

void menuConfigClick(Station& station) {
    const std::string portBefore = station.settings.linkPort;
    station.platform.showConfigurationDialog();
    if (station.settings.linkPort != portBefore) {
        selectSerialPort(station, station.settings.linkPort);
    }
    if (station.state.zone.loadZone == 2) {
        performAction(station, &Panel::mnZ2);
    } else {
        performAction(station, &Panel::mnZ1);
    }
}

void menuControlClick(Station& station) { station.platform.showRegulatorDialog(); }

void menuHelpClick(Station& station) { station.platform.openHelp(); }

void menuAboutClick(Station& station) { station.platform.showAboutBox(); }

bool mainWindowKeyDown(Station& station, Key key) {
    if (key != Key::Insert || !station.panel.btFREEhand.down || station.panel.btBack.down) {
        return false;
    }
    return btLockClick(station);
}

}  // namespace station

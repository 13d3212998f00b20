/*
 * Menu actions of the main window: most hand off to platform dialogs, while the notes toggle and
 * the follow-up of the configuration dialog change the station's state.
 */
#include "measure/main_window_commands.h"

#include <string>

#include "link/port_selection.h"
#include "measure/control_press.h"
#include "measure/drive_commands.h"

namespace station {

void menuBaseOpenClick(Station& station) {
    bool& visible = station.state.windows.notesWindowVisible;
    visible = station.panel.tabFree.down ? !visible : false;
}

void noteFormClosed(Station& station) { station.state.windows.notesWindowVisible = false; }

void menuExitClick(Station& station) { station.platform.closeMainWindow(); }

void menuConfigClick(Station& station) {
    // The port is copied before the dialog so that a change made inside it can be detected
    // afterwards.
    const std::string portBefore = station.settings.linkPort;
    station.platform.showConfigurationDialog();
    if (station.settings.linkPort != portBefore) {
        selectSerialPort(station, station.settings.linkPort);
    }
    // Pressing the current zone's item again reapplies what the dialog may have changed; every
    // zone other than 2 is treated as zone 1.
    if (station.state.zone.loadZone == 2) {
        press(station, &Panel::mnZ2, mnZ2Click);
    } else {
        press(station, &Panel::mnZ1, mnZ1Click);
    }
}

void menuControlClick(Station& station) { station.platform.showRegulatorDialog(); }

void menuHelpClick(Station& station) { station.platform.openHelp(); }

void menuAboutClick(Station& station) { station.platform.showAboutBox(); }

}  // namespace station

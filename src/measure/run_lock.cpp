#include "measure/run_lock.h"

#include <array>

#include "core/link_types.h"

namespace station {

namespace {

constexpr double kInitialPositionMm = 2.0;
constexpr double kInitialPositionKn = 2.0;

// Every command of the main window's menus and tabs that can open a window of its own. The
// others open none: the drive and hand-control buttons, the pump, the programme and chart
// buttons, "Сброс", the filters, the mode tabs, the notes window (F5, a window beside the
// main one) and the help (F1, likewise). "Выход" asks its question by the close's own rules.
constexpr std::array<ModalCommand, 24> kModalCommands = {{
    {"btFREEnew", &Panel::btFREEnew, "a refused set-up is explained in a warning box"},
    {"btGOSTnew", &Panel::btGOSTnew, "a refused set-up is explained in a warning box"},
    {"btG12801new", &Panel::btG12801new, "a refused set-up is explained in a warning box"},
    {"btGOSTcalculate", &Panel::btGOSTcalculate, "a series without strength is explained in a warning box"},
    {"btCalc12801", &Panel::btCalc12801, "a result that is not a number is named in a warning box"},
    {"btGOSTWrite", &Panel::btGOSTWrite, "a failed journal write is reported in a warning box"},
    {"btSave12801", &Panel::btSave12801, "a failed journal write is reported in a warning box"},
    {"btGOSTprotocol", &Panel::btGOSTprotocol, "the protocol's print preview"},
    {"btPrint12801", &Panel::btPrint12801, "the protocol's print preview"},
    {"mnDBprptocol", &Panel::mnDBprptocol, "the protocol's print preview"},
    {"btExport10180", &Panel::btExport10180, "the file dialog of the CSV export"},
    {"btExport12801", &Panel::btExport12801, "the file dialog of the CSV export"},
    {"mnDBdelete", &Panel::mnDBdelete, "the confirmation of the delete"},
    {"BitBtn2", &Panel::BitBtn2, "the confirmation of the delete"},
    {"btSaveToFile", &Panel::btSaveToFile, "the file dialog of the results file"},
    {"btLoadFromFile", &Panel::btLoadFromFile, "the file dialog of the results file"},
    {"btPrintFile", &Panel::btPrintFile, "the chart's print preview"},
    {"mnParam", &Panel::mnParam, "the menu of the configuration and regulator dialogs"},
    {"menuConfig", &Panel::menuConfig, "the configuration dialog (and the linearizer dialog over it)"},
    {"menuControl", &Panel::menuControl, "the regulator parameters dialog"},
    {"menuAbout", &Panel::menuAbout, "the about box"},
    // A record of the laboratory's view has its curves read from the server, which may take
    // the window up to 5 s; the local journals' curves are read at once, but the command is
    // the same.
    {"btGOSTcurves", &Panel::btGOSTcurves, "the curves read from the laboratory server"},
    {"btCurves12801", &Panel::btCurves12801, "the curves read from the laboratory server"},
    {"mnDBcurves", &Panel::mnDBcurves, "the curves read from the laboratory server"},
}};

}  // namespace

bool pressAtInitialPosition(const StationState& state) {
    const std::uint8_t status1 = state.measure.measurement[meas::kStatus1];
    return (status1 & kStatusReturning) != 0 && state.measure.displacement <= kInitialPositionMm &&
           state.measure.forceAvg20 <= kInitialPositionKn;
}

bool pressMoving(const Station& station) {
    const Panel& p = station.panel;
    const StationState& st = station.state;
    if (p.btPlay.down) {
        return true;
    }
    if (st.link.linkWatchdog <= 0) {
        return false;
    }
    const std::uint8_t status1 = st.measure.measurement[meas::kStatus1];
    if ((status1 & kStatusRunning) != 0) {
        return true;  // a stop or a return not yet taken by the controller
    }
    return p.btBack.down && !pressAtInitialPosition(st);
}

void lockModalCommandsWhileMoving(Station& station) {
    const bool moving = pressMoving(station);
    for (const ModalCommand& command : kModalCommands) {
        (station.panel.*command.control).lockedWhileMoving = moving;
    }
}

std::span<const ModalCommand> modalCommands() { return kModalCommands; }

bool commandLocked(const Station& station, std::string_view name) {
    for (const ModalCommand& command : kModalCommands) {
        if (command.name == name) {
            return (station.panel.*command.control).lockedWhileMoving;
        }
    }
    return false;
}

}  // namespace station

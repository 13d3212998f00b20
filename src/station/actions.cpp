/*
 * Maps each button and menu item of the Panel to the way a press changes its down state and to the
 * command it runs, in one table that is searched linearly either by name or by member pointer. A
 * second table maps three journal filter fields to applyJournalFilter. Every matched action goes
 * through press, which applies the press kind and then the command, so both lookups act alike. A
 * name that is not in the tables yields false, and a member pointer that is not in them does
 * nothing.
 */
#include "station/actions.h"

#include <array>

#include "link/training_mode.h"
#include "measure/chart_commands.h"
#include "measure/control_press.h"
#include "measure/drive_commands.h"
#include "measure/main_window_commands.h"
#include "procedures/free_loading.h"
#include "procedures/gost12801_run.h"
#include "procedures/gost12801_setup.h"
#include "procedures/gost10180_series.h"
#include "records/curves_window.h"
#include "records/journal_commands.h"
#include "records/results_commands.h"

namespace station {

namespace {

using Press = PressKind;
using Command = StationCommand;  // none: the press alone is the action
using Member = Control Panel::*;

// One row of the table: the name the window knows the control by, the Panel member it is, how a
// press changes its down state, and the command. The command is null where the press alone is the
// action, as for btFREEsimple and btFREEcycle.
struct Action {
    std::string_view name;
    Member control;
    Press press;
    Command command;
};

// Both lookups stop at the first row that matches, so a second row with the same name or member
// would never run. One command may serve several rows: saveByProgramme serves btSaveToFile and
// btSave12801, btGOSTcurvesClick serves btGOSTcurves and mnDBcurves, and brakClick serves all six
// brak toggles. The btSaveToFile row runs saveByProgramme, not btSaveToFileClick.
const Action kActions[] = {
    {"btPlay", &Panel::btPlay, Press::Exclusive, btPlayClick},
    {"btStop", &Panel::btStop, Press::Exclusive, btStopClick},
    {"btBack", &Panel::btBack, Press::Exclusive, btBackClick},
    {"btEM", &Panel::btEM, Press::None, emergency},
    {"btPUMP", &Panel::btPUMP, Press::Toggle, btPUMPClick},
    {"btUp", &Panel::btUp, Press::Exclusive, btUpClick},
    {"btDown", &Panel::btDown, Press::Exclusive, btDownClick},
    {"btPLUS", &Panel::btPLUS, Press::None, btPLUSClick},
    {"btMINUS", &Panel::btMINUS, Press::None, btMINUSClick},
    {"btLoopF", &Panel::btLoopF, Press::Exclusive, btLoopFClick},
    {"btLoopL", &Panel::btLoopL, Press::Exclusive, btLoopLClick},
    {"bt10X", &Panel::bt10X, Press::Exclusive, bt10XClick},
    {"bt1X", &Panel::bt1X, Press::Exclusive, bt1XClick},
    {"bt01X", &Panel::bt01X, Press::Exclusive, bt01XClick},
    {"btFREEsimple", &Panel::btFREEsimple, Press::Exclusive, nullptr},
    {"btFREEcycle", &Panel::btFREEcycle, Press::Exclusive, nullptr},
    {"btFREEhand", &Panel::btFREEhand, Press::Exclusive, btFREEhandClick},
    {"btFREEnew", &Panel::btFREEnew, Press::None, btFREEnewClick},
    {"btFREEclear", &Panel::btFREEclear, Press::None, btFREEclearClick},
    {"btGOSTnew", &Panel::btGOSTnew, Press::None, btGOSTnewClick},
    {"btGOSTclear", &Panel::btGOSTclear, Press::None, btGOSTclearClick},
    {"btGOSTcalculate", &Panel::btGOSTcalculate, Press::None, btGOSTcalculateClick},
    {"btGOSTWrite", &Panel::btGOSTWrite, Press::None, btGOSTWriteClick},
    {"brak1", &Panel::brak1, Press::Toggle, brakClick},
    {"brak2", &Panel::brak2, Press::Toggle, brakClick},
    {"brak3", &Panel::brak3, Press::Toggle, brakClick},
    {"brak4", &Panel::brak4, Press::Toggle, brakClick},
    {"brak5", &Panel::brak5, Press::Toggle, brakClick},
    {"brak6", &Panel::brak6, Press::Toggle, brakClick},
    {"btFT", &Panel::btFT, Press::Exclusive, btFTClick},
    {"btET", &Panel::btET, Press::Exclusive, btETClick},
    {"btFE", &Panel::btFE, Press::Exclusive, btFEClick},
    {"Button2", &Panel::Button2, Press::None, Button2Click},
    {"Button3", &Panel::Button3, Press::None, Button3Click},
    {"btClear", &Panel::btClear, Press::None, btClearClick},
    {"mnZ1", &Panel::mnZ1, Press::None, mnZ1Click},
    {"mnZ2", &Panel::mnZ2, Press::None, mnZ2Click},
    {"btSaveToFile", &Panel::btSaveToFile, Press::None, saveByProgramme},
    {"btLoadFromFile", &Panel::btLoadFromFile, Press::None, btLoadFromFileClick},
    {"btPrintFile", &Panel::btPrintFile, Press::None, btPrintFileClick},
    {"menuBaseOpen", &Panel::menuBaseOpen, Press::None, menuBaseOpenClick},
    {"menuExit", &Panel::menuExit, Press::None, menuExitClick},
    {"menuConfig", &Panel::menuConfig, Press::None, menuConfigClick},
    {"menuControl", &Panel::menuControl, Press::None, menuControlClick},
    {"menuHelp", &Panel::menuHelp, Press::None, menuHelpClick},
    {"menuAbout", &Panel::menuAbout, Press::None, menuAboutClick},
    {"mnNormalMode", &Panel::mnNormalMode, Press::None, mnNormalModeClick},
    {"mnModelMode", &Panel::mnModelMode, Press::None, mnModelModeClick},
    {"mnDBprptocol", &Panel::mnDBprptocol, Press::None, mnDBprptocolClick},
    {"mnDBdelete", &Panel::mnDBdelete, Press::None, mnDBdeleteClick},
    {"btGOSTprotocol", &Panel::btGOSTprotocol, Press::None, btGOSTprotocolClick},
    {"cbType12801", &Panel::cbType12801, Press::None, cbType12801Change},
    {"btG12801new", &Panel::btG12801new, Press::None, btG12801newClick},
    {"btG12801clear", &Panel::btG12801clear, Press::None, btG12801clearClick},
    {"btCalc12801", &Panel::btCalc12801, Press::None, btCalc12801Click},
    {"btSave12801", &Panel::btSave12801, Press::None, saveByProgramme},
    {"btPrint12801", &Panel::btPrint12801, Press::None, btPrint12801Click},
    {"btGOSTcurves", &Panel::btGOSTcurves, Press::None, btGOSTcurvesClick},
    {"mnDBcurves", &Panel::mnDBcurves, Press::None, btGOSTcurvesClick},
    {"btCurves12801", &Panel::btCurves12801, Press::None, btCurves12801Click},
    {"btExport10180", &Panel::btExport10180, Press::None, btExport10180Click},
    {"btExport12801", &Panel::btExport12801, Press::None, btExport12801Click},
    {"BitBtn1", &Panel::BitBtn1, Press::None, BitBtn1Click},
    {"BitBtn2", &Panel::BitBtn2, Press::None, BitBtn2DeleteClick},
};

// Fields whose every change of text runs a command (typing, deleting, pasting).
struct TextChange {
    std::string_view name;
    Command command;
};
// Only these three fields react to a change of text. performTextChange returns false for every
// other field.
const TextChange kTextChanges[] = {
    {"edDate", applyJournalFilter},
    {"edType", applyJournalFilter},
    {"edSeria", applyJournalFilter},
};

// Both lookups end here, so a press by name and a press by member pointer change the down state
// and run the command in the same way.
void run(Station& station, const Action& action) { press(station, action.control, action.press, action.command); }

}  // namespace

// The comparison is exact, case included: "btplay" matches no row and returns false.
bool performAction(Station& station, std::string_view controlName) {
    for (const Action& action : kActions) {
        if (action.name == controlName) {
            run(station, action);
            return true;
        }
    }
    return false;
}

// A member pointer with no row is ignored without any report, unlike the name lookup. Every member
// that key_handler.cpp and hand_run_setup.cpp pass here has a row.
void performAction(Station& station, Control Panel::*control) {
    for (const Action& action : kActions) {
        if (action.control == control) {
            run(station, action);
            return;
        }
    }
}

// The command is called directly, without press, because these rows carry no control or press
// kind.
bool performTextChange(Station& station, std::string_view controlName) {
    for (const TextChange& change : kTextChanges) {
        if (change.name == controlName) {
            change.command(station);
            return true;
        }
    }
    return false;
}

}  // namespace station

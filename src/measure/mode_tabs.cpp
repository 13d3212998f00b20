/*
 * Maps each mode tab to its control and its show and hide actions, and keeps the free-loading
 * programme panels in step with the programme buttons. selectModeTab and leaveHiddenGostTab both
 * go through showTab, which runs the hide action of every other tab that is down before marking
 * the chosen tab down and running its show action. The show actions write run.testProgram, which
 * switchFreeProgrammePanels reads on each display tick while btBack is down. That tick compares
 * the programme buttons with run.freeProgram, so the panels are rebuilt only when the choice
 * changes.
 */
#include "measure/mode_tabs.h"

namespace station {

namespace {

constexpr Colour kHighlight = Colour::Lime;

constexpr const char* kUnitForce = "V, кН/с";
constexpr const char* kUnitDisplacement = "V, мм/с";

// Only the panel whose address matches resultPanel stays visible; passing any other control hides
// all three.
void showOnly(Panel& panel, Control& resultPanel) {
    for (Control* result : {&panel.PanelGostResult, &panel.PanelGOST12801, &panel.PanelFreeResult}) {
        result->visible = result == &resultPanel;
    }
}

void enableFreeSimplePanel(Panel& panel, bool enabled) {
    panel.panelFreeSimple.enabled = enabled;
    for (Control* field : {&panel.edFreeSimpleSetForce, &panel.edFreeSimpleSetSpeed, &panel.edFreeSimpleTime}) {
        field->colour = enabled ? Colour::White : Colour::Default;
    }
}

void enableFreeCyclePanel(Panel& panel, bool enabled) {
    panel.panelFreeCycle.enabled = enabled;
    for (Control* field : {&panel.edFreeCycleSetForceMin, &panel.edFreeCycleSetForceMax, &panel.edFreeCycleCount,
                           &panel.edFreeCycleSetSpeed, &panel.edFreeCyclePauseTime}) {
        field->colour = enabled ? Colour::White : Colour::Default;
    }
}

void enableHandControl(Panel& panel, bool enabled) {
    panel.panelHandControl.enabled = enabled;
    panel.btLoopF.enabled = enabled;
    panel.btLoopL.enabled = enabled;
}

// Simple wins over Cycle and Cycle over Hand when more than one button is down; with none down the
// result is None.
FreeProgram programmeChosen(const Panel& panel) {
    if (panel.btFREEsimple.down) return FreeProgram::Simple;
    if (panel.btFREEcycle.down) return FreeProgram::Cycle;
    if (panel.btFREEhand.down) return FreeProgram::Hand;
    return FreeProgram::None;
}

// Each branch fires only when its button is down and run.freeProgram still names another
// programme, so the panels are rebuilt once per change rather than on every tick. Up and Down are
// released, except that Hand then presses Down.
void switchFreeLoadingPanels(Station& station) {
    Panel& p = station.panel;
    RunState& run = station.state.run;
    if (p.btFREEsimple.down && run.freeProgram != FreeProgram::Simple) {
        enableFreeSimplePanel(p, true);
        enableFreeCyclePanel(p, false);
        enableHandControl(p, false);
        p.btUp.down = false;
        p.btDown.down = false;
        p.lbHandSpeedUnit.text = kUnitForce;
    }
    if (p.btFREEcycle.down && run.freeProgram != FreeProgram::Cycle) {
        enableFreeSimplePanel(p, false);
        enableFreeCyclePanel(p, true);
        enableHandControl(p, false);
        p.btUp.down = false;
        p.btDown.down = false;
        p.lbHandSpeedUnit.text = kUnitForce;
    }
    if (p.btFREEhand.down && run.freeProgram != FreeProgram::Hand) {
        enableFreeSimplePanel(p, false);
        enableFreeCyclePanel(p, false);
        enableHandControl(p, true);
        p.btUp.down = false;
        p.btDown.down = true;  // hand control starts in the down direction
        p.lbHandSpeedUnit.text = kUnitDisplacement;
    }
    // While a test runs, the armed programme stays recorded whatever button is down now.
    if (!run.testRunning) {
        run.freeProgram = programmeChosen(p);
    }
}

// Clearing freeProgram makes a later return to free loading look like a change, so the panels are
// rebuilt then.
void leaveHandControlForGost(Station& station, const char* unit) {
    Panel& p = station.panel;
    p.panelHandControl.enabled = false;
    p.btUp.down = false;
    p.btDown.down = false;
    station.state.run.freeProgram = FreeProgram::None;
    p.lbHandSpeedUnit.text = unit;
}

void runHideAction(Station& station, ModeTab tab) {
    switch (tab) {
        case ModeTab::Gost10180: tabGostHide(station); break;
        case ModeTab::Gost12801: tabG12801Hide(station); break;
        case ModeTab::Free: tabFreeHide(station); break;
    }
}

void runShowAction(Station& station, ModeTab tab) {
    switch (tab) {
        case ModeTab::Gost10180: tabGostShow(station); break;
        case ModeTab::Gost12801: tabG12801Show(station); break;
        case ModeTab::Free: tabFreeShow(station); break;
    }
}

// Each other tab that is down gets its hide action before the chosen tab's show action, so the old
// highlight is cleared first. The chosen tab's own hide action never runs here.
void showTab(Station& station, ModeTab tab) {
    for (ModeTab other : {ModeTab::Gost10180, ModeTab::Gost12801, ModeTab::Free}) {
        Control& control = modeTabControl(station.panel, other);
        if (other != tab && control.down) {
            control.down = false;
            runHideAction(station, other);
        }
    }
    modeTabControl(station.panel, tab).down = true;
    runShowAction(station, tab);
}

}  // namespace

// Any value other than the two GOST tabs maps to tabFree, so a control is always returned.
Control& modeTabControl(Panel& panel, ModeTab tab) {
    switch (tab) {
        case ModeTab::Gost10180: return panel.tabGost;
        case ModeTab::Gost12801: return panel.tabG12801;
        case ModeTab::Free: break;
    }
    return panel.tabFree;
}

void tabGostShow(Station& station) {
    Panel& p = station.panel;
    // The highlight is given only while the tab is enabled; the result panel and the programme
    // switch regardless.
    if (p.tabGost.enabled) {
        p.tabGost.colour = kHighlight;
    }
    showOnly(p, p.PanelGostResult);
    station.state.run.testProgram = TestProgram::Gost10180;
}

void tabG12801Show(Station& station) {
    Panel& p = station.panel;
    p.tabG12801.colour = kHighlight;
    showOnly(p, p.PanelGOST12801);
    station.state.run.testProgram = TestProgram::Gost12801;
}

void tabFreeShow(Station& station) {
    Panel& p = station.panel;
    p.tabFree.colour = kHighlight;
    showOnly(p, p.PanelFreeResult);
    station.state.run.testProgram = TestProgram::FreeLoading;
}

void tabGostHide(Station& station) { station.panel.tabGost.colour = Colour::Default; }

void tabG12801Hide(Station& station) { station.panel.tabG12801.colour = Colour::Default; }

void tabFreeHide(Station& station) {
    station.panel.tabFree.colour = Colour::Default;
    station.panel.btPrintFile.enabled = false;
}

// A tab may be left only when no test is running and no series is interrupted.
bool pcModeChanging(const Station& station) {
    // An interrupted series stays on its tab until it is finished or cleared.
    return !station.state.run.testRunning && !station.state.run.seriesInterrupted;
}

bool selectModeTab(Station& station, ModeTab tab) {
    const Control& chosen = modeTabControl(station.panel, tab);
    if (!pcModeChanging(station) || !station.panel.pcMode.enabled || !chosen.visible || !chosen.enabled) {
        return false;
    }
    // Choosing the tab already shown returns true without rerunning its actions.
    if (!chosen.down) {
        showTab(station, tab);
    }
    return true;
}

void leaveHiddenGostTab(Station& station) {
    // Acts only when the GOST tab is still the page shown after being hidden. selectModeTab's
    // checks are bypassed, so the switch happens even during a run.
    if (station.panel.tabGost.down && !station.panel.tabGost.visible) {
        showTab(station, ModeTab::Free);
    }
}

void switchFreeProgrammePanels(Station& station) {
    Panel& p = station.panel;
    // The strip is usable only while btBack is down; on every other tick it is disabled and no
    // panel changes.
    p.pcMode.enabled = p.btBack.down;
    if (!p.btBack.down) {
        return;
    }
    const TestProgram program = station.state.run.testProgram;
    // Gost12801 passes through switchFreeLoadingPanels first and then leaveHandControlForGost,
    // which leaves freeProgram at None and the unit in mm/s.
    if (program != TestProgram::Gost10180) {
        switchFreeLoadingPanels(station);
    }
    if (program == TestProgram::Gost10180) {
        leaveHandControlForGost(station, kUnitForce);
    }
    if (program == TestProgram::Gost12801) {
        leaveHandControlForGost(station, kUnitDisplacement);
    }
    const RunState& run = station.state.run;
    // With hand control chosen and no test running, the unit follows the loop button: btLoopF
    // gives kN/s and btLoopL gives mm/s. With neither down, the current text stays.
    if (run.freeProgram == FreeProgram::Hand && !run.testRunning) {
        if (p.btLoopF.down) {
            p.lbHandSpeedUnit.text = kUnitForce;
        } else if (p.btLoopL.down) {
            p.lbHandSpeedUnit.text = kUnitDisplacement;
        }
    }
}

}  // namespace station

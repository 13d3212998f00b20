#pragma once
// The station's picture of the operator's controls. For every named control it keeps
// what the window shows: down (pressed, checked, marked), enabled, visible, text and
// colour. The logic reads and writes these exactly as the handlers act on their
// controls; the application copies them into the widgets of the same name.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/panel_lists.h"

namespace station {

enum class Colour {
    Default,  // the widget's own colour
    White,    // auto-stop field: normal
    Yellow,   // auto-stop field: tripped
    Red,      // auto-stop field: over the limit; warning bar blink
    Lime,     // lit lamp or plate
    Silver,   // dark lamp or plate
    Blue,     // chart series F(t)
    Green,    // chart series D(t)
};

struct Control {
    bool down = false;
    bool enabled = true;
    // Held disabled while the press moves, whatever `enabled` says (measure/run_lock.h).
    bool lockedWhileMoving = false;
    bool visible = true;
    std::string text;
    Colour colour = Colour::Default;
    int itemIndex = -1;  // combo boxes: the selected item, -1 for none
    std::vector<std::string> items;  // combo boxes whose list the logic fills
};

// Whether the operator can use the control: enabled and not locked while the press moves.
inline bool usable(const Control& control) { return control.enabled && !control.lockedWhileMoving; }

// A combo box's selected item, or "" when none is selected.
inline std::string_view selectedText(const Control& combo) {
    if (combo.itemIndex < 0 || static_cast<std::size_t>(combo.itemIndex) >= combo.items.size()) return {};
    return combo.items[static_cast<std::size_t>(combo.itemIndex)];
}

// Every control the logic knows, by its name in the window.
#define STATION_PANEL_CONTROLS(X)                                                        \
    /* drive buttons and the control column */                                          \
    X(btPlay) X(btStop) X(btBack) X(btEM) X(btPUMP) X(lbDriveHint)                      \
    X(edAUTOSTOP) X(edAUTOSTOPLen) X(cbAutoStopLenEn)                                    \
    X(panelHandControl) X(btUp) X(btDown) X(btPLUS) X(btMINUS) X(stHandSpeed)           \
    X(lbHandSpeedUnit) X(bt10X) X(bt1X) X(bt01X)                                         \
    /* mode tabs and result panels */                                                    \
    X(pcMode) X(tabGost) X(tabG12801) X(tabFree)                                         \
    X(PanelGostResult) X(PanelGOST12801) X(PanelFreeResult)                              \
    /* free loading tab */                                                               \
    X(btFREEsimple) X(btFREEcycle) X(btFREEhand) X(btLoopF) X(btLoopL)                  \
    X(panelFreeSimple) X(panelFreeCycle)                                                 \
    X(edFreeSimpleSetForce) X(edFreeSimpleSetSpeed) X(edFreeSimpleTime)                 \
    X(edFreeCycleSetForceMin) X(edFreeCycleSetForceMax) X(edFreeCycleCount)             \
    X(edFreeCycleSetSpeed) X(edFreeCyclePauseTime) X(checkFreeCyclePauseEn)             \
    X(edFREEsize) X(edFREEmarka) X(btFREEnew) X(btFREEclear)                            \
    X(lbCycle) X(lbOff) X(lbSimpleTime)                                                  \
    X(btSaveToFile) X(btLoadFromFile) X(btPrintFile)                                     \
    /* load chart */                                                                     \
    X(chrtSignTraces) X(btFT) X(btET) X(btFE) X(stX) X(stY) X(Button2) X(Button3)       \
    X(btClear)                                                                           \
    /* GOST tabs: fields with keystroke filters */                                      \
    X(edGOSTmassa) X(edPointLen) X(edGOSTdate)                                           \
    /* GOST 12801 tab: set-up, the three specimen rows and the series result */         \
    X(gbG12801set) X(cbType12801) X(stSampleForm) X(cb12801SampleSize) X(cbSpeed12801)  \
    X(cbSampleT) X(lbRez) X(stSQR12801) X(stD12801) X(stH12801) X(stB12801)              \
    X(ed12801MixType) X(ed12801MixMark) X(ed12801SeriaDate) X(ed12801Seria)             \
    X(btG12801new) X(btG12801clear)                                                      \
    X(stFmax1) X(stFmax2) X(stFmax3) X(stDmax1) X(stDmax2) X(stDmax3)                   \
    X(stTime1) X(stTime2) X(stTime3) X(stA1) X(stA2) X(stA3)                             \
    X(str_R12801) X(str_edef12801) X(str_emod12801) X(str_A12801) X(st12801Rez)         \
    /* GOST 10180 set-up, its outputs and the series results */                         \
    X(gbGOSTset) X(cbGOSTtest) X(cbGOSTshape) X(cbGOSTsize) X(cbGOSTvlaga)              \
    X(cbGOSTbeton) X(cbGOSTnum) X(edGOSTmarka) X(edGOSTseria)                            \
    X(btGOSTnew) X(btGOSTclear)                                                          \
    X(stGOSTalfa) X(stGOSTgamma) X(stGOSTkw) X(stSetSpeed)                              \
    X(stRezF1) X(stRezF2) X(stRezF3) X(stRezF4) X(stRezF5) X(stRezF6)                    \
    X(stRezR1) X(stRezR2) X(stRezR3) X(stRezR4) X(stRezR5) X(stRezR6)                    \
    X(brak1) X(brak2) X(brak3) X(brak4) X(brak5) X(brak6) X(stRezRaver)                  \
    /* journals: the two views, their commands, the GOST 12801 journal's filter */     \
    X(dbg10180) X(dbg12801) X(mnDB) X(mnDBprptocol) X(mnDBhelp) X(mnDBdelete)           \
    X(btGOSTcalculate) X(btGOSTWrite) X(btGOSTprotocol) X(btExport10180)                \
    X(btCalc12801) X(btSave12801) X(btPrint12801) X(btExport12801)                      \
    X(btGOSTcurves) X(mnDBcurves) X(btCurves12801)                                       \
    X(edDate) X(edSeria) X(edType) X(BitBtn1) X(BitBtn2)                                 \
    /* menu */                                                                           \
    X(menuBaseOpen) X(menuExit) X(mnParam) X(menuConfig) X(menuControl)                 \
    X(mnZ1) X(mnZ2) X(mnNormalMode) X(mnModelMode) X(menuHelp) X(menuAbout)            \
    /* indicators, lamps and plates */                                                   \
    X(stFORCE) X(stLEN) X(stDIS) X(stSPEEDf) X(stSPEEDl) X(stSPEEDe)                    \
    X(stFMAXind) X(stDMAXind) X(stCurrR) X(ForceWrn) X(lbLinEN)                          \
    X(ledRun) X(ledStop) X(ledBack)                                                      \
    X(stBreak) X(stEndTest) X(stLimit) X(stZeroState)

struct Panel {
#define STATION_PANEL_MEMBER(name) Control name;
    STATION_PANEL_CONTROLS(STATION_PANEL_MEMBER)
#undef STATION_PANEL_MEMBER

    // The five panels of the status bar.
    std::array<std::string, 5> statusPanels;

    // Visits every control with its name, so a view can bind widgets by objectName.
    template <typename Visitor>
    void forEachControl(Visitor&& visit) {
#define STATION_PANEL_VISIT(name) visit(std::string_view(#name), name);
        STATION_PANEL_CONTROLS(STATION_PANEL_VISIT)
#undef STATION_PANEL_VISIT
    }
};

// The controls as the main window shows them right after it is built.
Panel initialPanel();

// The line under the drive buttons that tells the operator what the press waits for.
void showDriveHint(Panel& panel, const std::string& text);

}  // namespace station

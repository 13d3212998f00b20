#pragma once
// The three mode tabs of the main window and the free-loading programme panels.
//
// A tab's Control: `down` while it is the page shown, `visible` while its tab is in the
// strip, `enabled` while it can be chosen; its label is highlighted with the colour Lime
// while its page is shown and has the default colour otherwise. pcMode is the tab strip as
// a whole.
#include "core/station.h"

namespace station {

enum class ModeTab { Gost10180, Gost12801, Free };

Control& modeTabControl(Panel& panel, ModeTab tab);

// Show actions: the tab's result panel comes forward, the other two are hidden, and the
// tab selects the test programme.
void tabGostShow(Station& station);
void tabG12801Show(Station& station);
void tabFreeShow(Station& station);

// Hide actions: the label loses its highlight; leaving free loading disables btPrintFile.
void tabGostHide(Station& station);
void tabG12801Hide(Station& station);
void tabFreeHide(Station& station);

// Whether the shown tab may be left: not while a set-up is accepted (testRunning).
bool pcModeChanging(const Station& station);

// The operator chooses a tab: refused (false, nothing changes) while pcModeChanging says
// no, while the strip is disabled, or when the tab is hidden or disabled. Otherwise the
// shown tab's hide action runs, the chosen tab is shown and its show action runs.
bool selectModeTab(Station& station, ModeTab tab);

// Zone 2 takes the GOST 10180 tab out of the strip. When that tab was the page shown, the
// strip moves to the free-loading tab, with tabGost's hide and tabFree's show action.
void leaveHiddenGostTab(Station& station);

// Display tick: enables the tab strip while btBack is down and, while it is down, switches
// the free-loading programme panels once per change of the programme button. An enabled
// programme panel shows its fields White, a disabled one Default (the grey of the window).
void switchFreeProgrammePanels(Station& station);

}  // namespace station

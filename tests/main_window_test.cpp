// The main window's tabs, programme panels, menu commands and keyboard, without a window.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "station/actions.h"
#include "station/key_handler.h"
#include "support/simulated_clock.h"
#include "measure/display_tick.h"
#include "measure/main_window_commands.h"
#include "records/notes_commands.h"
#include "measure/mode_tabs.h"

using namespace station;

namespace {

// Fixture with a Station built on a SimulatedPlatform; st and p are references into the station's
// state and panel, so tests set up and read controls and flags directly instead of through a
// window.
struct MainWindow : ::testing::Test {
    SimulatedPlatform platform;
    Station station{platform};
    StationState& st = station.state;
    Panel& p = station.panel;

    // Each test starts in zone 1 with the free-loading tab shown. A non-zero linkWatchdog makes
    // the link look alive: LostLinkReturnsTheDriveOnce shows that a zero watchdog makes the next
    // tick return the drive.
    MainWindow() {
        performAction(station, &Panel::mnZ1);
        tabFreeShow(station);
        st.link.linkWatchdog = 40;  // replies are arriving
    }
    // Moves the simulated clock 100 ms forward, then runs one display tick. Several tests depend
    // on panels and labels changing only at this point, not when the action is performed.
    void tick() {
        platform.advanceTo(platform.elapsedMs() + 100);
        displayTick(station);
    }
    // Hand control as the operator sets it up: the programme button, one tick for the
    // panels, then the drive leaves the initial position (Stop is down, Return up).
    void enterHandControl() {
        // The tick between the programme button and Stop lets the panels take up the hand
        // programme before the drive is moved.
        performAction(station, &Panel::btFREEhand);
        tick();
        performAction(station, &Panel::btStop);
        tick();
    }
};

}  // namespace

TEST_F(MainWindow, EachTabShowsItsResultPanelAndSelectsItsProgramme) {
    struct Case {
        ModeTab tab;
        TestProgram program;
        Control Panel::*tabControl;
        Control Panel::*resultPanel;
    };
    const Case cases[] = {
        {ModeTab::Gost12801, TestProgram::Gost12801, &Panel::tabG12801, &Panel::PanelGOST12801},
        {ModeTab::Gost10180, TestProgram::Gost10180, &Panel::tabGost, &Panel::PanelGostResult},
        {ModeTab::Free, TestProgram::FreeLoading, &Panel::tabFree, &Panel::PanelFreeResult},
    };
    for (const Case& c : cases) {
        // Printing is switched on before every switch so the last check can see whether selecting
        // the tab turned it off; leavingFree records whether free loading was the page being left.
        p.btPrintFile.enabled = true;
        const bool leavingFree = p.tabFree.down;
        ASSERT_TRUE(selectModeTab(station, c.tab));
        EXPECT_EQ(st.run.testProgram, c.program);
        int shownTabs = 0;
        // Every tab and its result panel are checked: only the chosen tab is down and lime, and
        // only its result panel is visible.
        for (auto [tab, result] : {std::pair{&Panel::tabGost, &Panel::PanelGostResult},
                                   std::pair{&Panel::tabG12801, &Panel::PanelGOST12801},
                                   std::pair{&Panel::tabFree, &Panel::PanelFreeResult}}) {
            const bool chosen = tab == c.tabControl;
            shownTabs += (p.*tab).down;
            EXPECT_EQ((p.*tab).down, chosen);
            EXPECT_EQ((p.*tab).colour, chosen ? Colour::Lime : Colour::Default);
            EXPECT_EQ((p.*result).visible, result == c.resultPanel);
        }
        EXPECT_EQ(shownTabs, 1);
        // In the first case the free tab is down from the constructor, so printing must go off; in
        // the last case the page being left is GOST 10180, so printing stays on even though free
        // loading is selected again.
        EXPECT_EQ(p.btPrintFile.enabled, !leavingFree) << "leaving free loading disables printing";
    }
}

// Two separate locks are tested: an accepted set-up refuses the tab change and leaves tab,
// programme and result panel unchanged; a drive away from the initial position disables pcMode
// until Return brings it back.
TEST_F(MainWindow, TabsAreLockedWhileASetUpIsAcceptedOrTheDriveIsAway) {
    st.run.testRunning = true;  // a free-loading set-up accepted with "Принять"
    EXPECT_FALSE(selectModeTab(station, ModeTab::Gost10180));
    EXPECT_TRUE(p.tabFree.down);
    EXPECT_FALSE(p.tabGost.down);
    EXPECT_EQ(st.run.testProgram, TestProgram::FreeLoading);
    EXPECT_TRUE(p.PanelFreeResult.visible);

    st.run.testRunning = false;
    // Stop moves the drive away from the initial position. pcMode follows only after the tick,
    // which is why each press is followed by one.
    performAction(station, &Panel::btStop);
    tick();
    EXPECT_FALSE(p.pcMode.enabled);
    EXPECT_FALSE(selectModeTab(station, ModeTab::Gost12801));
    performAction(station, &Panel::btBack);
    tick();
    EXPECT_TRUE(p.pcMode.enabled);
    EXPECT_TRUE(selectModeTab(station, ModeTab::Gost12801));
}

// Zone 2 hides the GOST 10180 tab. When that tab was selected, the page falls back to free
// loading, and the hidden tab then refuses selection.
TEST_F(MainWindow, Zone2LeavesTheHiddenGostTabForFreeLoading) {
    ASSERT_TRUE(selectModeTab(station, ModeTab::Gost10180));
    performAction(station, &Panel::mnZ2);
    EXPECT_FALSE(p.tabGost.visible);
    EXPECT_FALSE(p.tabGost.down);
    EXPECT_EQ(p.tabGost.colour, Colour::Default);
    EXPECT_TRUE(p.tabFree.down);
    EXPECT_EQ(st.run.testProgram, TestProgram::FreeLoading);
    EXPECT_TRUE(p.PanelFreeResult.visible);
    EXPECT_FALSE(p.PanelGostResult.visible);
    EXPECT_FALSE(selectModeTab(station, ModeTab::Gost10180));

    // On another tab Zone 2 leaves the page where it is.
    performAction(station, &Panel::mnZ1);
    // Zone 1 is chosen first so that GOST 12801 can be selected from a normal state. Zone 2 then
    // leaves the GOST 12801 page and its programme unchanged.
    ASSERT_TRUE(selectModeTab(station, ModeTab::Gost12801));
    performAction(station, &Panel::mnZ2);
    EXPECT_TRUE(p.tabG12801.down);
    EXPECT_EQ(st.run.testProgram, TestProgram::Gost12801);
}

TEST_F(MainWindow, HandProgrammeTakesOverThePanelsOnTheNextTick) {
    // After the constructor's set-up, one tick shows the simple programme: its panel enabled with
    // a white force field, and the cycle panel disabled with default colours.
    tick();
    EXPECT_EQ(st.run.freeProgram, FreeProgram::Simple);
    EXPECT_TRUE(p.panelFreeSimple.enabled);
    EXPECT_EQ(p.edFreeSimpleSetForce.colour, Colour::White);
    EXPECT_FALSE(p.panelFreeCycle.enabled);
    EXPECT_EQ(p.edFreeCycleCount.colour, Colour::Default);

    performAction(station, &Panel::btFREEhand);
    EXPECT_FALSE(p.panelHandControl.enabled) << "the panels wait for the tick";
    tick();
    EXPECT_EQ(st.run.freeProgram, FreeProgram::Hand);
    EXPECT_TRUE(p.panelHandControl.enabled);
    EXPECT_TRUE(p.btLoopF.enabled);
    EXPECT_TRUE(p.btLoopL.enabled);
    EXPECT_TRUE(p.btDown.down);
    EXPECT_FALSE(p.btUp.down);
    EXPECT_FALSE(p.panelFreeSimple.enabled);
    EXPECT_FALSE(p.panelFreeCycle.enabled);
    for (const Control* field : {&p.edFreeSimpleSetForce, &p.edFreeSimpleTime, &p.edFreeCycleSetForceMax}) {
        EXPECT_EQ(field->colour, Colour::Default);
    }
    // The hand programme pressed ОС-F and nothing is accepted: the unit is the force
    // loop's on the same tick.
    EXPECT_EQ(p.lbHandSpeedUnit.text, "V, кН/с");
    // Switching the hand run to the length loop changes the speed unit to мм/с, again only after
    // the tick.
    performAction(station, &Panel::btLoopL);
    tick();
    EXPECT_EQ(p.lbHandSpeedUnit.text, "V, мм/с");

    // The cycle programme takes the panels back from hand control. Its loop buttons are disabled,
    // the direction buttons are released and the unit returns to кН/с.
    performAction(station, &Panel::btFREEcycle);
    tick();
    EXPECT_EQ(st.run.freeProgram, FreeProgram::Cycle);
    EXPECT_TRUE(p.panelFreeCycle.enabled);
    EXPECT_EQ(p.edFreeCycleCount.colour, Colour::White);
    EXPECT_FALSE(p.panelHandControl.enabled);
    EXPECT_FALSE(p.btLoopF.enabled);
    EXPECT_FALSE(p.btDown.down);
    EXPECT_EQ(p.lbHandSpeedUnit.text, "V, кН/с");
}

// With a set-up already accepted, the hand button still enables the hand panel. The recorded
// programme stays Simple, though, and the unit stays мм/с.
TEST_F(MainWindow, AnAcceptedSetUpKeepsItsProgramme) {
    tick();
    st.run.testRunning = true;  // the simple programme accepted
    performAction(station, &Panel::btFREEhand);
    tick();
    EXPECT_EQ(st.run.freeProgram, FreeProgram::Simple);
    EXPECT_TRUE(p.panelHandControl.enabled);
    EXPECT_EQ(p.lbHandSpeedUnit.text, "V, мм/с");  // no loop unit while a set-up is accepted
}

// After a tick, either GOST tab clears the free programme to None and releases the hand controls.
// The unit shown then depends on the tab: мм/с for GOST 12801, кН/с for GOST 10180.
TEST_F(MainWindow, GostTabsTakeHandControlAway) {
    performAction(station, &Panel::btFREEhand);
    tick();
    ASSERT_TRUE(selectModeTab(station, ModeTab::Gost12801));
    tick();
    EXPECT_FALSE(p.panelHandControl.enabled);
    EXPECT_FALSE(p.btUp.down);
    EXPECT_FALSE(p.btDown.down);
    EXPECT_EQ(st.run.freeProgram, FreeProgram::None);
    EXPECT_EQ(p.lbHandSpeedUnit.text, "V, мм/с");
    ASSERT_TRUE(selectModeTab(station, ModeTab::Gost10180));
    tick();
    EXPECT_EQ(st.run.freeProgram, FreeProgram::None);
    EXPECT_EQ(p.lbHandSpeedUnit.text, "V, кН/с");
}

TEST_F(MainWindow, LostLinkReturnsTheDriveOnce) {
    enterHandControl();
    // A zero watchdog means the link is lost. pendingDriveCommand is cleared first so the test can
    // see whether the tick queues a drive command.
    st.link.linkWatchdog = 0;
    st.link.pendingDriveCommand = false;
    tick();
    EXPECT_TRUE(p.btBack.down);
    EXPECT_FALSE(p.btStop.down);
    EXPECT_TRUE(st.link.pendingDriveCommand);
    // Clearing the flag again shows that the second tick queues nothing, because Return is already
    // down.
    st.link.pendingDriveCommand = false;
    tick();
    EXPECT_FALSE(st.link.pendingDriveCommand) << "with Return down nothing more is done";
}

// On the free tab each click toggles the journal window. The third click opens it again; after
// switching to GOST 10180, the next click leaves it hidden and a further click does not show it.
TEST_F(MainWindow, JournalWindowTogglesOnlyOnTheFreeLoadingTab) {
    menuBaseOpenClick(station);
    EXPECT_TRUE(st.windows.notesWindowVisible);
    menuBaseOpenClick(station);
    EXPECT_FALSE(st.windows.notesWindowVisible);
    menuBaseOpenClick(station);
    ASSERT_TRUE(selectModeTab(station, ModeTab::Gost10180));
    menuBaseOpenClick(station);
    EXPECT_FALSE(st.windows.notesWindowVisible);
    menuBaseOpenClick(station);
    EXPECT_FALSE(st.windows.notesWindowVisible);
}

TEST_F(MainWindow, PageDownCyclesTheHandSpeedIncrement) {
    enterHandControl();
    ASSERT_EQ(st.drive.handSpeedStep, 1);
    // Starting from step 1, PageDown moves to 2, then 0, then back to 1. Each step presses its own
    // increment button.
    const std::pair<int, Control Panel::*> expected[] = {{2, &Panel::bt01X}, {0, &Panel::bt10X}, {1, &Panel::bt1X}};
    for (const auto& [step, button] : expected) {
        EXPECT_TRUE(applicationKeyDown(station, Key::PageDown));
        EXPECT_EQ(st.drive.handSpeedStep, step);
        EXPECT_TRUE((p.*button).down);
    }
    // After a full cycle the step is 1 again and its increment is 1.0, which the next test's speed
    // arithmetic relies on.
    EXPECT_DOUBLE_EQ(st.drive.handSpeedIncrement, 1.0);
}

TEST_F(MainWindow, HandControlKeysDriveThePress) {
    enterHandControl();
    // Each Right adds the 1.0 increment, so two presses give 2.0. The display shows -2.00 because
    // the hand programme starts with Down pressed; Up shows the same magnitude as " 1.00", with a
    // leading space for the positive direction.
    EXPECT_TRUE(applicationKeyDown(station, Key::Right));
    EXPECT_TRUE(applicationKeyDown(station, Key::Right));
    EXPECT_EQ(st.drive.handSpeed, 2.0);
    EXPECT_EQ(p.stHandSpeed.text, "-2.00");  // the hand programme starts downward
    EXPECT_TRUE(applicationKeyDown(station, Key::Left));
    EXPECT_EQ(st.drive.handSpeed, 1.0);
    EXPECT_TRUE(applicationKeyDown(station, Key::Up));
    EXPECT_TRUE(p.btUp.down);
    EXPECT_EQ(p.stHandSpeed.text, " 1.00");
    EXPECT_TRUE(applicationKeyDown(station, Key::Down));
    EXPECT_TRUE(p.btDown.down);
    // Key::Other is not consumed, so the key handler returns false.
    EXPECT_FALSE(applicationKeyDown(station, Key::Other));

    // Space: with Start down it stops, with Start up it starts (refused here: nothing is
    // accepted, so the drive returns).
    p.btPlay.down = true;
    p.btStop.down = false;
    tick();
    EXPECT_TRUE(applicationKeyDown(station, Key::Space));
    EXPECT_TRUE(p.btStop.down);
    EXPECT_FALSE(p.btPlay.down);
    // With Stop down, Space asks for a start. Because no set-up is accepted the start is refused
    // and the drive returns instead, so Return ends up down.
    tick();
    EXPECT_TRUE(applicationKeyDown(station, Key::Space));
    EXPECT_TRUE(p.btBack.down);

    // Returning, the keys pass on untouched.
    EXPECT_FALSE(applicationKeyDown(station, Key::PageDown));
    EXPECT_FALSE(applicationKeyDown(station, Key::Right));
    EXPECT_EQ(st.drive.handSpeedStep, 1);
}

TEST_F(MainWindow, KeysPassOutsideHandControl) {
    // Stop moves the drive away from the initial position so that only the programme and the tab
    // decide whether keys are consumed.
    performAction(station, &Panel::btStop);  // away from the initial position
    tick();
    EXPECT_FALSE(applicationKeyDown(station, Key::PageDown)) << "simple programme";
    performAction(station, &Panel::btBack);
    performAction(station, &Panel::btFREEhand);
    tick();
    ASSERT_TRUE(selectModeTab(station, ModeTab::Gost12801));
    // Return is released and Start pressed to look like a GOST 12801 run. PageDown still passes
    // through and does not touch the speed step.
    p.btBack.down = false;  // a GOST 12801 run
    p.btPlay.down = true;
    EXPECT_FALSE(applicationKeyDown(station, Key::PageDown)) << "another tab";
    EXPECT_EQ(st.drive.handSpeedStep, 1);
}

// A focused drive button takes Space and Enter as its own click: during a hand run a
// focused "в Исходное" returns the press, never Start/Stop; Space elsewhere stays hand
// control's Start/Stop.
TEST_F(MainWindow, SpaceAndEnterPressTheFocusedDriveButton) {
    enterHandControl();
    // Puts the press into a loading hand run: Start down, Stop and Return up, the set-up accepted,
    // and a tick so the panels follow. Each case calls it first, so every case starts from the
    // same state.
    const auto handRunLoading = [&] {
        p.btBack.down = p.btStop.down = false;
        p.btPlay.down = true;
        st.run.testRunning = true;
        tick();
    };
    struct Case {
        Key key;
        const char* focused;
        Control Panel::*down;  // the drive button down afterwards
    };
    // Focus on btBack or btStop makes either key act as that button. Space on btEM returns the
    // press. Space on a field, or with nothing focused, is the Start/Stop toggle, which stops the
    // loading run.
    const Case cases[] = {
        {Key::Space, "btBack", &Panel::btBack}, {Key::Enter, "btBack", &Panel::btBack},
        {Key::Space, "btStop", &Panel::btStop}, {Key::Enter, "btStop", &Panel::btStop},
        {Key::Space, "btEM", &Panel::btBack},   {Key::Space, "edAUTOSTOP", &Panel::btStop},
        {Key::Space, "", &Panel::btStop},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels any failure with the focused control and the key.
        SCOPED_TRACE(std::string(c.focused) + (c.key == Key::Space ? " Space" : " Enter"));
        handRunLoading();
        EXPECT_TRUE(applicationKeyDown(station, c.key, c.focused));
        // After each key exactly one of Start, Stop and Return is down: the one the case names.
        for (Control Panel::*button : {&Panel::btPlay, &Panel::btStop, &Panel::btBack}) {
            EXPECT_EQ((p.*button).down, button == c.down);
        }
    }
    // "в Исходное" focused while the press is home: the key is its own and starts nothing.
    performAction(station, &Panel::btBack);
    tick();
    EXPECT_TRUE(applicationKeyDown(station, Key::Space, "btBack"));
    EXPECT_TRUE(p.btBack.down);
    EXPECT_FALSE(p.btPlay.down);
    // Enter on another control, and a focused Start that is hidden, do nothing.
    handRunLoading();
    // Enter is consumed only by a focused drive button, so Enter on edAUTOSTOP passes through.
    EXPECT_FALSE(applicationKeyDown(station, Key::Enter, "edAUTOSTOP"));
    p.btPlay.visible = false;  // after a deformation stop
    p.btPlay.down = false;
    p.btStop.down = true;
    tick();
    // A hidden Start still consumes Enter when focused, but the press stays stopped.
    EXPECT_TRUE(applicationKeyDown(station, Key::Enter, "btPlay"));
    EXPECT_TRUE(p.btStop.down);
    EXPECT_FALSE(p.btPlay.down);
}

// The emergency key is АВАРИЯ in every state and on every tab, and never starts the press.
TEST_F(MainWindow, TheEmergencyKeyIsTheEmergencyInEveryState) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"at rest, returned", [] {}},
        {"a hand run loading", [&] {
             enterHandControl();
             p.btStop.down = false;
             p.btPlay.down = true;
         }},
        {"a GOST 12801 run", [&] {
             ASSERT_TRUE(selectModeTab(station, ModeTab::Gost12801));
             p.btBack.down = false;
             p.btPlay.down = true;
             st.run.testRunning = true;
         }},
    };
    // Every case begins from the same state: Return pressed, a tick, and the Free tab selected.
    // The arrange step then sets up the state to test, including a switch to GOST 12801 in the
    // last case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        performAction(station, &Panel::btBack);
        tick();
        ASSERT_TRUE(selectModeTab(station, ModeTab::Free));
        c.arrange();
        // The pump is switched on before the key so the test can check that the emergency switches
        // it off. The focus on a text field shows the emergency key is handled whatever has focus.
        p.btPUMP.down = true;
        EXPECT_TRUE(applicationKeyDown(station, Key::Emergency, "edFREEmarka"));
        EXPECT_FALSE(p.btPUMP.down);
        EXPECT_TRUE(p.btBack.down);
        EXPECT_FALSE(p.btPlay.down);
        EXPECT_FALSE(p.btStop.down);
        EXPECT_FALSE(st.run.testRunning);
        // The emergency leaves only Return down, ends any accepted run and queues a drive command.
        EXPECT_TRUE(st.link.pendingDriveCommand);
    }
}

TEST_F(MainWindow, InsertRecordsANoteOnlyDuringHandControl) {
    performAction(station, &Panel::btFREEhand);
    // Right after the hand button, with no tick, Insert is not consumed while the press is still
    // at home.
    EXPECT_FALSE(mainWindowKeyDown(station, Key::Insert)) << "returning";
    performAction(station, &Panel::btStop);
    EXPECT_FALSE(mainWindowKeyDown(station, Key::Space));
    // Once Stop has moved the drive, Space is not one of mainWindowKeyDown's keys, but Insert is
    // consumed and writes a note.
    EXPECT_TRUE(mainWindowKeyDown(station, Key::Insert));
    performAction(station, &Panel::btFREEsimple);
    EXPECT_FALSE(mainWindowKeyDown(station, Key::Insert));
    // Only the Insert press made during hand control left a note, and it is numbered " [001] ".
    ASSERT_EQ(station.notes.lines().size(), 1u);
    EXPECT_EQ(station.notes.lines()[0].substr(0, 7), " [001] ");
}

TEST_F(MainWindow, ConfigurationSelectsAChangedPortAndReappliesTheZone) {
    // Zone 2 is selected before the dialog, so applying the new settings must re-apply that zone
    // with its changed scales.
    performAction(station, &Panel::mnZ2);
    // The callback acts for the operator: it changes the port and the zone 2 scales while the
    // dialog is open.
    platform.onConfigurationDialog([&] {
        station.settings.linkPort = "COM2";
        station.settings.z2ForceScale = 50;
        station.settings.z2LenScale = 20;
    });
    menuConfigClick(station);
    // Because the port changed, the serial port is opened right after the dialog closes. The
    // status panel reports it and serial exchange is enabled.
    EXPECT_EQ(platform.calls(), (std::vector<std::string>{"showConfigurationDialog", "openSerialPort COM2"}));
    EXPECT_EQ(p.statusPanels[0], "Порт COM2 - ОК");
    EXPECT_TRUE(platform.serialExchangeEnabled());
    EXPECT_EQ(st.zone.loadZone, 2);
    EXPECT_EQ(st.zone.forceFullScale, 50);
    EXPECT_EQ(p.edAUTOSTOP.text, "52");
    EXPECT_EQ(p.edAUTOSTOPLen.text, "2");

    // Port unchanged: no port is selected again.
    platform.onConfigurationDialog({});
    menuConfigClick(station);
    EXPECT_EQ(platform.calls().size(), 3u);
    EXPECT_EQ(platform.calls().back(), "showConfigurationDialog");
}

TEST_F(MainWindow, MenuCommandsOpenTheirWindows) {
    menuControlClick(station);
    menuHelpClick(station);
    menuAboutClick(station);
    menuExitClick(station);
    // Each menu command makes exactly one platform call, recorded in the order of the clicks.
    EXPECT_EQ(platform.calls(),
              (std::vector<std::string>{"showRegulatorDialog", "openHelp", "showAboutBox", "closeMainWindow"}));
}

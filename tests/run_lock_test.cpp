// While the press moves, the commands that open a window needing an answer are locked, so
// nothing the operator opens can stand between him and АВАРИЯ, Стоп and в Исходное.
#include "measure/run_lock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "station/actions.h"
#include "measure/display_tick.h"
#include "station/main_window_model.h"
#include "measure/mode_tabs.h"
#include "support/journal_station.h"
#include "support/training_station.h"

using namespace station;

namespace {

// Everything a window-opening command can ask of the platform, counted.
struct Opened {
    std::size_t calls, warnings, confirmations, fileDialogs, protocols, printouts, curvesWindows;
    bool operator==(const Opened&) const = default;
};

Opened opened(const SimulatedPlatform& platform) {
    return {platform.calls().size(),       platform.warnings().size(),  platform.confirmations().size(),
            platform.fileDialogs().size(), platform.protocols().size(), platform.printedTitles().size(),
            platform.curvesWindows().size()};
}

JournalRecord record(Journal journal) {
    JournalRecord r = JournalRecord::blank(journal);
    if (journal == Journal::Gost10180) {
        r["Series"] = std::string("А-1");
        r["NumSample"] = std::int64_t{2};
    } else {
        r["TestTypeNum"] = std::int64_t{0};
    }
    return r;
}

// The return of the press as the controller reports it: on its way home, or there.
void reportReturn(Station& station, bool home) {
    MeasurementState& m = station.state.measure;
    m.measurement[meas::kStatus1] = kStatusReturning;
    m.displacement = home ? 0.4 : 35.0;
    m.forceAvg20 = home ? 0.1 : 40.0;
}

struct RunLock : test_support::JournalStation {
    Panel& p = station->panel;
    StationState& st = station->state;
    MainWindowModel window{*station};

    void SetUp() override {
        JournalStation::SetUp();
        performAction(*station, &Panel::mnZ1);
        tabFreeShow(*station);
        st.link.linkWatchdog = 40;  // replies are arriving
        gost10180().seed(record(Journal::Gost10180));
        gost12801().seed(record(Journal::Gost12801));
    }
    void tick() {
        platform->advanceTo(platform->elapsedMs() + 100);
        displayTick(*station);
    }
};

}  // namespace

// Every such command, performed through the window while a return is under way, opens
// nothing; the same command with the press at home opens its window. The fixture is laid so
// that each would: journals with a record, fields a set-up refuses, a journal that fails.
TEST_F(RunLock, EveryCommandThatOpensAWindowDoesNothingWhileThePressMovesAndOpensItAtRest) {
    platform->setConfirmAnswer(false);  // the deletes are asked and declined
    p.edFreeSimpleSetForce.text = "";   // "Принять" of free loading: the field is no number
    p.edGOSTmassa.text = "";            // "Принять" of GOST 10180: likewise
    p.cbType12801.itemIndex = 0;        // "Принять" of GOST 12801: a kind without a size
    p.btGOSTcalculate.enabled = true;   // "Расчитать" of a series with no specimen
    p.stFmax1.text = "x";               // "Расчитать" of GOST 12801: a result no number
    gost10180().setFailure("диск заполнен");  // the journal writes fail
    gost12801().setFailure("диск заполнен");

    for (const ModalCommand& command : modalCommands()) {
        SCOPED_TRACE(std::string(command.name));
        st.run.testProgram = command.name == "btSave12801" ? TestProgram::Gost12801 : TestProgram::FreeLoading;
        p.btGOSTWrite.enabled = true;  // series ready to be written, into journals that fail
        p.btSave12801.enabled = true;
        reportReturn(*station, false);
        tick();
        ASSERT_TRUE(pressMoving(*station));
        EXPECT_TRUE((p.*command.control).lockedWhileMoving);
        EXPECT_FALSE(usable(p.*command.control));
        const Opened before = opened(*platform);
        EXPECT_TRUE(window.perform(command.name));
        EXPECT_EQ(opened(*platform), before) << command.opens << " opened while the press returned";

        reportReturn(*station, true);
        tick();
        ASSERT_FALSE(pressMoving(*station));
        EXPECT_FALSE((p.*command.control).lockedWhileMoving);
        if (command.name == "mnParam") {
            continue;  // the menu itself; its dialogs are the items below it
        }
        EXPECT_TRUE(window.perform(command.name));
        EXPECT_NE(opened(*platform), before) << command.opens << " did not open at rest";
    }
}

// A lock leaves the control's own state alone: what a command enabled or disabled while the
// press moved shows once it rests.
TEST_F(RunLock, TheCommandsOwnEnabledStateComesBackAfterTheRun) {
    p.btSaveToFile.enabled = false;
    p.btGOSTprotocol.enabled = true;
    reportReturn(*station, false);
    tick();
    ASSERT_TRUE(p.btGOSTprotocol.lockedWhileMoving);
    p.btSaveToFile.enabled = true;  // a return after a recorded run offers its save
    reportReturn(*station, true);
    tick();
    EXPECT_TRUE(usable(p.btSaveToFile));
    EXPECT_TRUE(usable(p.btGOSTprotocol));
    EXPECT_FALSE(usable(p.btGOSTcalculate)) << "disabled before the run, disabled after it";
}

// What counts as moving: Start down, a drive the controller still reports running, a return
// short of the initial position; with the link down only Start counts.
TEST_F(RunLock, ThePressMovesWhileStartIsDownOrTheControllerRunsOrAReturnIsUnderWay) {
    struct Case {
        const char* what;
        Control Panel::*down;  // the drive button down
        std::uint8_t status;
        bool home;
        bool link;
        bool moving;
    };
    const Case cases[] = {
        {"Start down, loading", &Panel::btPlay, kStatusRunning, false, true, true},
        {"Start down, the link lost", &Panel::btPlay, 0, false, false, true},
        {"Stop, not yet taken", &Panel::btStop, kStatusRunning, false, true, true},
        {"Stop, holding", &Panel::btStop, kStatusStopped, false, true, false},
        {"return, on its way", &Panel::btBack, kStatusReturning, false, true, true},
        {"return, not yet taken", &Panel::btBack, kStatusRunning, false, true, true},
        {"return, home", &Panel::btBack, kStatusReturning, true, true, false},
        {"return, no link", &Panel::btBack, kStatusReturning, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.btPlay.down = p.btStop.down = p.btBack.down = false;
        (p.*c.down).down = true;
        reportReturn(*station, c.home);
        st.measure.measurement[meas::kStatus1] = c.status;
        st.link.linkWatchdog = c.link ? 40 : 0;
        EXPECT_EQ(pressMoving(*station), c.moving);
    }
}

namespace {

bool allLocked(const Station& station) {
    for (const ModalCommand& command : modalCommands()) {
        if (!(station.panel.*command.control).lockedWhileMoving) return false;
    }
    return true;
}

bool noneLocked(const Station& station) {
    for (const ModalCommand& command : modalCommands()) {
        if ((station.panel.*command.control).lockedWhileMoving) return false;
    }
    return true;
}

}  // namespace

// A hand run in training mode: Start locks at once, a Stop unlocks once the controller has
// taken it, and a Return keeps everything locked until the press is home.
TEST(RunLockInTraining, AHandRunLocksFromStartUntilThePressRestsOrIsHome) {
    auto ts = test_support::startHandLoading("btLoopF", 10);
    Station& s = ts->station;
    EXPECT_TRUE(allLocked(s)) << "locked by Start itself, before any tick";
    ASSERT_TRUE(ts->runUntil([&] { return s.state.measure.forceAvg20 > 10; }, 60000));
    EXPECT_TRUE(allLocked(s));

    performAction(s, "btStop");
    ts->runFor(300);
    EXPECT_TRUE(noneLocked(s)) << "the press holds: nothing moves";

    performAction(s, "btPlay");
    EXPECT_TRUE(allLocked(s));
    ts->runFor(200);
    performAction(s, "btBack");
    const std::uint64_t returned = ts->nowMs();
    bool unlockedAway = false;
    ASSERT_TRUE(ts->runUntil(
        [&] {
            unlockedAway = unlockedAway || (!allLocked(s) && !pressAtInitialPosition(s.state));
            return noneLocked(s);
        },
        60000));
    EXPECT_FALSE(unlockedAway) << "a command unlocked before the press was home";
    EXPECT_TRUE(pressAtInitialPosition(s.state));
    EXPECT_GT(ts->nowMs() - returned, 500u) << "the return took its time, locked";
}

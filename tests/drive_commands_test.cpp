#include "measure/drive_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "station/actions.h"
#include "support/simulated_clock.h"
#include "link/exchange.h"
#include "measure/display_tick.h"

using namespace station;

namespace {

struct DriveFixture : ::testing::Test {
    SimulatedPlatform platform;
    Station station{platform};
    StationState& st = station.state;
    Panel& p = station.panel;

    DriveFixture() {
        performAction(station, &Panel::mnZ1);
        st.run.testProgram = TestProgram::FreeLoading;
    }
    // A free-loading programme accepted, with the buttons latched in the return state.
    void acceptFreeLoading(FreeProgram program) {
        st.run.testRunning = true;
        st.run.freeProgram = program;
        latch();
    }
    void latch() {
        st.display.playLatch = p.btPlay.down;
        st.display.stopLatch = p.btStop.down;
        st.display.backLatch = p.btBack.down;
    }
    void press(const char* name) { ASSERT_TRUE(performAction(station, name)) << name; }
    std::uint8_t nextMode() {
        composeRequest(station);
        return st.link.controlWord[cw::kMode];
    }
    // The average and the last measurements all at this value (the codes just reach it).
    void setForce(double kn) {
        st.measure.forceAvg20 = kn;
        st.measure.window5[MeasurementState::kForce].fill(static_cast<std::int32_t>(std::ceil(kn / st.zone.forceScale)));
    }
    void setDeformation(double mm) {
        st.measure.deformationAvg20 = mm;
        st.measure.window5[MeasurementState::kDeformation].fill(
            static_cast<std::int32_t>(std::ceil(mm / st.zone.displacementScale)));
    }
};

}  // namespace

TEST_F(DriveFixture, ZoneSelectionSetsScalesAndDefaultThresholds) {
    EXPECT_EQ(st.drive.autoStopForce, 262);
    EXPECT_EQ(st.drive.autoStopDeformation, 10);
    EXPECT_EQ(p.edAUTOSTOP.text, "262");
    EXPECT_EQ(p.edAUTOSTOPLen.text, "10");
    EXPECT_TRUE(p.mnZ1.down);

    station.settings.z2ForceScale = 50;
    station.settings.z2LenScale = 40;
    press("mnZ2");
    EXPECT_EQ(st.zone.loadZone, 2);
    EXPECT_DOUBLE_EQ(st.zone.forceScale, 50.0 / 26214.0);
    EXPECT_EQ(p.edAUTOSTOP.text, "52");
    EXPECT_EQ(p.edAUTOSTOPLen.text, "4");
    EXPECT_FALSE(p.tabGost.visible);
    EXPECT_FALSE(p.tabGost.enabled);
    EXPECT_TRUE(p.mnZ2.down);
    EXPECT_FALSE(p.mnZ1.down);
    EXPECT_TRUE(st.link.pendingDriveCommand);
    composeRequest(station);
    EXPECT_EQ(st.link.controlWord[cw::kFlags] & kFlagZone2, kFlagZone2);
}

TEST_F(DriveFixture, StartLimitsTheThresholds) {
    struct Case {
        const char* force;
        const char* deformation;
        int expectedForce;
        const char* shownForce;
        int expectedDeformation;
        const char* shownDeformation;
    };
    const Case cases[] = {
        {"5", "10", 25, "25", 10, "10"},
        {"300", "10", 275, "275", 10, "10"},
        {"200", "80", 200, "200", 50, "50"},
        {"25", "50", 25, "25", 50, "50"},
    };
    for (const Case& c : cases) {
        press("btBack");
        acceptFreeLoading(FreeProgram::Hand);
        p.edAUTOSTOP.text = c.force;
        p.edAUTOSTOPLen.text = c.deformation;
        press("btPlay");
        EXPECT_TRUE(p.btPlay.down);
        EXPECT_EQ(st.drive.autoStopForce, c.expectedForce) << c.force;
        EXPECT_EQ(p.edAUTOSTOP.text, c.shownForce);
        EXPECT_EQ(st.drive.autoStopDeformation, c.expectedDeformation) << c.deformation;
        EXPECT_EQ(p.edAUTOSTOPLen.text, c.shownDeformation);
        EXPECT_FALSE(p.edAUTOSTOP.enabled);
        EXPECT_FALSE(p.mnParam.enabled);
        EXPECT_EQ(nextMode(), kModeStart);
    }
}

TEST_F(DriveFixture, RefusedStartsReturnTheButtonsWithoutSending) {
    latch();
    composeRequest(station);  // consume the zone's drive command
    press("btPlay");          // nothing accepted on the free-loading tab
    EXPECT_FALSE(p.btPlay.down);
    EXPECT_TRUE(p.btBack.down);
    EXPECT_FALSE(st.link.pendingDriveCommand);

    st.run.testProgram = TestProgram::Gost10180;  // a complete series
    st.run.testRunning = true;
    st.gost10180.specimenIndex = st.gost10180.specimenCount = 3;
    press("btPlay");
    EXPECT_TRUE(p.btBack.down);
    EXPECT_FALSE(st.link.pendingDriveCommand);

    st.run.testProgram = TestProgram::FreeLoading;  // an unreadable hold time
    acceptFreeLoading(FreeProgram::Simple);
    p.edFreeSimpleTime.text = "";
    press("btPlay");
    EXPECT_FALSE(st.link.pendingDriveCommand);
    ASSERT_EQ(platform.warnings().size(), 1u);
    EXPECT_NE(platform.warnings()[0].find("целым"), std::string::npos);

    // A threshold that has tripped keeps Start pressed but sends nothing.
    p.edFreeSimpleTime.text = "1";
    st.drive.forceStop = StopLevel::Stopped;
    press("btPlay");
    EXPECT_TRUE(p.btPlay.down);
    EXPECT_FALSE(st.link.pendingDriveCommand);
}

TEST_F(DriveFixture, RepeatedPressesAndGostStopAreIgnored) {
    acceptFreeLoading(FreeProgram::Hand);
    press("btPlay");
    latch();
    composeRequest(station);
    press("btPlay");  // already down at the last tick
    EXPECT_FALSE(st.link.pendingDriveCommand);

    st.run.testProgram = TestProgram::Gost10180;
    press("btStop");  // a GOST test cannot be paused
    EXPECT_TRUE(p.btPlay.down);
    EXPECT_FALSE(p.btStop.down);
    EXPECT_FALSE(st.link.pendingDriveCommand);

    st.run.testProgram = TestProgram::FreeLoading;
    press("btStop");
    EXPECT_TRUE(p.btStop.down);
    EXPECT_FALSE(p.btPlay.down);
    EXPECT_EQ(nextMode(), kModeStop);
}

// Stop or Return pressed within one display tick of Start find the latch of the state before
// that Start: the drive is still told, so the press never loads under a Stop or a Return
// shown down.
TEST_F(DriveFixture, StopOrReturnWithinATickOfStartStillReachTheDrive) {
    for (const char* second : {"btStop", "btBack"}) {
        SCOPED_TRACE(second);
        acceptFreeLoading(FreeProgram::Hand);
        press(second);  // down, and latched by a tick
        latch();
        composeRequest(station);
        press("btPlay");
        ASSERT_EQ(nextMode(), kModeStart);
        press(second);  // before the next tick
        EXPECT_TRUE(st.link.pendingDriveCommand);
        EXPECT_EQ(nextMode(), std::string(second) == "btStop" ? kModeStop : kModeReturn);
        press("btBack");
        latch();
    }
}

TEST_F(DriveFixture, ReturnKeepsAFreeSetUpButDisarmsAGost) {
    acceptFreeLoading(FreeProgram::Simple);
    press("btPlay");
    EXPECT_FALSE(p.btSaveToFile.enabled);  // nothing of the new run to save while it runs
    latch();
    st.measure.sampleCount = 12;  // the run recorded points
    st.procedure.holdActive = true;
    press("btBack");
    EXPECT_TRUE(st.run.testRunning);
    EXPECT_TRUE(p.btSaveToFile.enabled);
    EXPECT_FALSE(st.procedure.holdActive);
    EXPECT_TRUE(p.edAUTOSTOP.enabled);
    EXPECT_EQ(nextMode(), kModeReturn);

    st.run.testProgram = TestProgram::Gost12801;
    latch();
    press("btPlay");
    latch();
    press("btBack");
    EXPECT_FALSE(st.run.testRunning);
}

TEST_F(DriveFixture, EmergencySwitchesThePumpOffAndReturns) {
    press("btPUMP");
    EXPECT_TRUE(p.btPUMP.down);
    EXPECT_FALSE(p.btPUMP.enabled);  // a second press within the second is impossible
    acceptFreeLoading(FreeProgram::Hand);
    press("btPlay");
    press("btEM");
    EXPECT_FALSE(p.btPUMP.down);
    EXPECT_TRUE(p.btBack.down);
    EXPECT_FALSE(st.run.testRunning);
    composeRequest(station);
    EXPECT_EQ(st.link.controlWord[cw::kMode], kModeReturn);
    EXPECT_EQ(st.link.controlWord[cw::kFlags] & kFlagPump, 0);
}

TEST_F(DriveFixture, PumpIsEnabledAgainAfterOneToTwoSeconds) {
    SimulatedTimers timers(platform);
    timers.add(100, 100, [this] { displayTick(station); });
    timers.runFor(350);
    press("btPUMP");
    const std::uint64_t pressedAt = platform.elapsedMs();
    ASSERT_TRUE(timers.runUntil([this] { return p.btPUMP.enabled; }, pressedAt + 5000));
    const std::uint64_t lockedFor = platform.elapsedMs() - pressedAt;
    EXPECT_GE(lockedFor, 1000u);
    EXPECT_LE(lockedFor, 2000u);
}

TEST_F(DriveFixture, HandSpeedWithTheForceLoop) {
    st.run.freeProgram = FreeProgram::Hand;
    press("btFREEhand");
    EXPECT_TRUE(p.btLoopF.down);
    EXPECT_EQ(st.drive.handSpeedMax, 25);
    EXPECT_TRUE(p.bt1X.down);
    EXPECT_DOUBLE_EQ(st.drive.handSpeedIncrement, 1.0);
    EXPECT_EQ(p.stHandSpeed.text, "0.0");
    press("bt10X");
    st.drive.handSpeed = 20;
    press("btPLUS");
    EXPECT_EQ(p.stHandSpeed.text, "25.00");
    press("btDown");  // directionUp is clear: already going down, nothing changes
    EXPECT_EQ(p.stHandSpeed.text, "25.00");
    press("btUp");
    EXPECT_EQ(p.stHandSpeed.text, "-25.00");
    EXPECT_TRUE(st.drive.directionUp);
    press("btUp");  // already up: nothing
    EXPECT_EQ(p.stHandSpeed.text, "-25.00");
    press("btDown");
    EXPECT_EQ(p.stHandSpeed.text, "25.00");
    press("btMINUS");
    EXPECT_EQ(p.stHandSpeed.text, "-15.00");  // Down is pressed: the shown speed is negative

    press("bt01X");
    st.drive.handSpeed = 0.05;
    press("btMINUS");
    EXPECT_EQ(p.stHandSpeed.text, " 0.00");
    EXPECT_DOUBLE_EQ(st.drive.handSpeed, 0.0);

    st.run.freeProgram = FreeProgram::Simple;  // Plus and Minus only work in hand control
    composeRequest(station);
    press("btPLUS");
    EXPECT_FALSE(st.link.pendingDriveCommand);
}

TEST_F(DriveFixture, HandSpeedWithTheDisplacementLoop) {
    st.run.freeProgram = FreeProgram::Hand;
    press("btLoopL");
    EXPECT_EQ(st.drive.handSpeedMax, 5);
    EXPECT_EQ(p.bt10X.text, "1x");
    EXPECT_EQ(p.bt01X.text, "0,01x");
    press("bt01X");
    EXPECT_DOUBLE_EQ(st.drive.handSpeedIncrement, 0.01);
    EXPECT_EQ(st.drive.handSpeedStep, 2);
    for (int i = 0; i < 1000; ++i) press("btPLUS");
    EXPECT_DOUBLE_EQ(st.drive.handSpeed, 5.0);
}

TEST_F(DriveFixture, ForceAutoStop) {
    acceptFreeLoading(FreeProgram::Hand);
    p.edAUTOSTOP.text = "100";
    press("btPlay");
    latch();

    setForce(89.9);
    autoStopSupervision(station);
    EXPECT_FALSE(st.drive.forceWarning);
    setForce(90);
    autoStopSupervision(station);
    EXPECT_TRUE(st.drive.forceWarning);
    EXPECT_TRUE(p.btPlay.down);

    p.btDown.down = true;  // moving away from the specimen suspends the stop
    setForce(99);
    autoStopSupervision(station);
    EXPECT_TRUE(p.btPlay.down);
    EXPECT_EQ(p.edAUTOSTOP.colour, Colour::White);

    p.btDown.down = false;
    autoStopSupervision(station);
    EXPECT_TRUE(p.btStop.down);
    EXPECT_FALSE(p.btPlay.down);
    EXPECT_EQ(p.edAUTOSTOP.colour, Colour::Yellow);
    EXPECT_EQ(nextMode(), kModeStop);

    p.btPUMP.down = true;
    setForce(110.5);
    autoStopSupervision(station);
    EXPECT_EQ(p.edAUTOSTOP.colour, Colour::Red);
    EXPECT_TRUE(p.btBack.down);
    EXPECT_FALSE(p.btPUMP.down);
    EXPECT_EQ(nextMode(), kModeReturn);
}

TEST_F(DriveFixture, DeformationAutoStopOnlyWhenEnabled) {
    acceptFreeLoading(FreeProgram::Hand);
    press("btPlay");
    latch();
    setDeformation(9.9);  // threshold 10 mm
    autoStopSupervision(station);
    EXPECT_TRUE(p.btPlay.down);

    p.cbAutoStopLenEn.down = true;
    autoStopSupervision(station);
    EXPECT_TRUE(p.btStop.down);
    EXPECT_FALSE(p.btPlay.visible);
    EXPECT_EQ(p.edAUTOSTOPLen.colour, Colour::Yellow);

    setDeformation(11);
    autoStopSupervision(station);
    EXPECT_EQ(p.edAUTOSTOPLen.colour, Colour::Red);
    EXPECT_TRUE(p.btBack.down);
    EXPECT_FALSE(p.btPlay.visible);  // hidden until the next Return

    latch();
    st.display.backLatch = false;
    press("btBack");
    EXPECT_TRUE(p.btPlay.visible);
    EXPECT_EQ(p.edAUTOSTOPLen.colour, Colour::White);
}

// A field that does not hold a whole number stops the command with a message that names
// the field, so the operator can find an empty one.
TEST_F(DriveFixture, AFieldThatIsNotANumberIsNamedInTheMessage) {
    const std::pair<Control Panel::*, std::string> cases[] = {
        {&Panel::edAUTOSTOP, "Поле «авто-стоп по нагрузке, кН»: \"\" не является целым числом"},
        {&Panel::edAUTOSTOPLen, "Поле «авто-стоп по деформации, мм»: \"12a\" не является целым числом"},
    };
    for (const auto& [field, message] : cases) {
        acceptFreeLoading(FreeProgram::Hand);
        p.edAUTOSTOP.text = "100";
        p.edAUTOSTOPLen.text = "10";
        (p.*field).text = field == &Panel::edAUTOSTOP ? "" : "12a";
        press("btPlay");
        ASSERT_FALSE(platform.warnings().empty());
        EXPECT_EQ(platform.warnings().back(), message);
        EXPECT_TRUE(p.mnParam.enabled) << "the Start that stopped at the field went on";
        p.btPlay.down = false;
        p.btBack.down = true;
    }
}

// A threshold the controller's codes cannot carry (above the force of the highest force
// code, 312 kN on 250 kN; above the displacement full scale, 100 mm) is refused with a
// message that names the field and its range: it does not wrap into a smaller threshold,
// the field keeps its text and Start is refused. Within the range the limits of Start apply.
TEST_F(DriveFixture, AThresholdTheCodesCannotCarryIsRefused) {
    struct Case {
        const char* force;
        const char* deformation;
        const char* message;  // empty: accepted
        int expectedForce;
        int expectedDeformation;
    };
    const Case cases[] = {
        {"65786", "10", "Поле «авто-стоп по нагрузке, кН»: 65786 — такой порог коды контроллера не передают\n"
                        "Допустимо: от 0 до 312 кН", 0, 0},
        {"313", "10", "Поле «авто-стоп по нагрузке, кН»: 313 — такой порог коды контроллера не передают\n"
                      "Допустимо: от 0 до 312 кН", 0, 0},
        {"-65286", "10", "Поле «авто-стоп по нагрузке, кН»: -65286 — такой порог коды контроллера не передают\n"
                         "Допустимо: от 0 до 312 кН", 0, 0},
        {"200", "65546", "Поле «авто-стоп по деформации, мм»: 65546 — такой порог коды контроллера не передают\n"
                         "Допустимо: от 0 до 100 мм", 0, 0},
        {"312", "100", "", 275, 50},
        {"0", "0", "", 25, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.force) + " / " + c.deformation);
        latch();
        press("btBack");
        acceptFreeLoading(FreeProgram::Hand);
        composeRequest(station);  // the return went out
        st.drive.autoStopForce = 0;
        st.drive.autoStopDeformation = 0;
        p.edAUTOSTOP.text = c.force;
        p.edAUTOSTOPLen.text = c.deformation;
        const int beeps = platform.errorBeeps();
        const std::size_t warnings = platform.warnings().size();
        press("btPlay");
        if (*c.message != '\0') {
            EXPECT_EQ(platform.errorBeeps(), beeps + 1);
            ASSERT_EQ(platform.warnings().size(), warnings + 1);
            EXPECT_EQ(platform.warnings().back(), c.message);
            EXPECT_EQ(p.edAUTOSTOP.text, c.force);
            EXPECT_EQ(p.edAUTOSTOPLen.text, c.deformation);
            EXPECT_TRUE(p.edAUTOSTOP.enabled);
            EXPECT_FALSE(p.btPlay.down);
            EXPECT_TRUE(p.btBack.down);
            EXPECT_FALSE(st.link.pendingDriveCommand);
            EXPECT_EQ(st.drive.autoStopForce, 0);
            EXPECT_EQ(st.drive.autoStopDeformation, 0);
        } else {
            EXPECT_EQ(platform.warnings().size(), warnings);
            EXPECT_TRUE(p.btPlay.down);
            EXPECT_EQ(st.drive.autoStopForce, c.expectedForce);
            EXPECT_EQ(st.drive.autoStopDeformation, c.expectedDeformation);
            EXPECT_EQ(nextMode(), kModeStart);
        }
    }
}

// After an emergency or a return, hand control starts again from standstill: the next
// Start sends speed 0 until the operator sets the direction and the speed again. A Stop
// keeps them: Start after Stop goes on as before.
TEST_F(DriveFixture, HandControlStandsStillAfterAnEmergencyOrAReturn) {
    for (const char* ending : {"btEM", "btBack", "btStop"}) {
        SCOPED_TRACE(ending);
        latch();
        press("btBack");
        acceptFreeLoading(FreeProgram::Hand);
        press("btFREEhand");
        press("btPlay");
        latch();
        press("btUp");
        press("bt10X");
        for (int i = 0; i < 3; ++i) press("btPLUS");
        ASSERT_EQ(p.stHandSpeed.text, "25.00");
        ASSERT_EQ(nextMode(), kModeStart);
        ASSERT_EQ(readI16(st.link.controlWord, cw::kSpeed), 2621);  // 25 kN/s at 250 kN

        press(ending);
        composeRequest(station);
        latch();
        acceptFreeLoading(FreeProgram::Hand);  // "Принять" again (the emergency disarmed it)
        st.run.recordingEnabled = true;        // the run's recording went on up to the ending
        press("btPlay");
        EXPECT_EQ(nextMode(), kModeStart);
        const bool stopped = std::string(ending) == "btStop";
        EXPECT_EQ(readI16(st.link.controlWord, cw::kSpeed), stopped ? 2621 : 0);
        EXPECT_EQ(p.stHandSpeed.text, stopped ? "25.00" : "0.0");
        EXPECT_EQ(p.btUp.down, stopped);
        EXPECT_EQ(p.btDown.down, !stopped);
        EXPECT_EQ(st.drive.directionUp, stopped);

        if (!stopped) {  // the operator sets direction and speed again
            press("btUp");
            press("btPLUS");
            EXPECT_EQ(readI16(st.link.controlWord, cw::kSpeed), 0);
            composeRequest(station);
            EXPECT_EQ(readI16(st.link.controlWord, cw::kSpeed), 1048);  // 10 kN/s
        }
    }
}

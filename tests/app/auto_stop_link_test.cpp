// The auto-stop and the drive state after stops, through the real window (offscreen):
// against tools/press-sim on a pseudo-terminal, where the stop reaches the controller one
// exchange after the decision, and in training mode.
#include <QAbstractButton>
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/station.h"
#include "main_form.h"
#include "modal_answerer.h"
#include "press_sim_process.h"
#include "program_folder.h"
#include "station_lock.h"
#include "window_test.h"

namespace {

const QColor kLit(0, 255, 0);
const QColor kDark(192, 192, 192);

QColor lampColour(QWidget* root, const char* name) {
    auto* lamp = root->findChild<QFrame*>(QString::fromLatin1(name));
    return lamp != nullptr ? lamp->palette().color(QPalette::Window) : QColor();
}

// The program on a line to press-sim. Its exchange runs on the port's thread: the station is
// read only while holding the station lock, and the operator acts through the window's
// widgets.
class AutoStopLinkTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_FALSE(sim.device().isEmpty()) << "press-sim did not start";
        ASSERT_TRUE(test_support::prepareProgramFolder(folder, "LINK_PORT=COM1\r\nCOM1_DEVICE=" +
                                                                   sim.device().toUtf8() + "\r\n"));
        form = std::make_unique<app::TMainForm>(folder.path());
        ASSERT_TRUE(waitFor([](const station::Station& s) { return s.state.link.linkWatchdog > 0; }, 5000));
    }
    void TearDown() override {
        modals.expect(QStringLiteral("Пресс в работе"));  // a test may end with the press loaded
        if (form) form->close();
        form.reset();
    }

    template <typename F>
    auto read(F&& f) {
        app::StationAccess lock;
        return f(std::as_const(form->station()));
    }
    bool waitFor(const std::function<bool(const station::Station&)>& done, int limitMs) {
        for (int waited = 0; waited < limitMs; waited += 10) {
            if (read(done)) return true;
            QTest::qWait(10);
        }
        return read(done);
    }
    // Clicks a button once the operator could: commands that open a window wait until the
    // press rests (the return after start-up, an emergency's return).
    void click(const char* name) {
        auto* button = form->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QElapsedTimer waited;
        waited.start();
        while (!button->isEnabled() && waited.elapsed() < 15000) QTest::qWait(10);
        ASSERT_TRUE(button->isEnabled()) << name << " stayed locked";
        button->click();
    }
    std::string shown(const char* name) {
        auto* label = form->findChild<QLabel*>(QString::fromLatin1(name));
        return label != nullptr ? label->text().toStdString() : std::string("(no ") + name + ")";
    }
    static double measuredForce(const station::Station& s) {
        return station::readI16(s.state.measure.measurement, station::meas::kForce) * s.state.zone.forceScale;
    }
    // Hand control accepted, started, turned upwards and set to 25 kN/s.
    void startFastestHandLoading() {
        click("btPlay");
        click("btUp");
        click("bt10X");
        for (int i = 0; i < 3; ++i) click("btPLUS");
        ASSERT_EQ(read([](const station::Station& s) { return s.panel.stHandSpeed.text; }), "25.00");
    }
    // The last drive command press-sim received: mode and speed set-point.
    std::pair<int, int> lastDriveCommand() {
        const auto& requests = sim.requests();
        for (auto r = requests.rbegin(); r != requests.rend(); ++r) {
            if (r->bytes.size() == 13 && r->bytes[0] == 0x70) {
                return {r->bytes[1], static_cast<std::int16_t>(r->bytes[9] | (r->bytes[10] << 8))};
            }
        }
        return {-1, 0};
    }
    // The press is back: the plate ">>> ИСХОДНОЕ<<<" is lit (returning, the averaged force and
    // the displacement at most 2), as the operator waits for it before the next Start.
    bool returned() {
        return waitFor([](const station::Station& s) { return s.panel.stZeroState.colour == station::Colour::Lime; },
                       10000);
    }

    test_support::ModalAnswerer modals;
    QTemporaryDir folder;
    test_support::PressSimProcess sim;
    std::unique_ptr<app::TMainForm> form;
};

// Hand loading at the fastest hand speed (25 kN/s on the 250 kN zone) into the zone's
// threshold of 262 kN (stop level 259.38 kN), three runs: the press stops within 1 % of the
// full scale past the stop level and below the threshold, and the window's lamps show it
// held ("Стоп" lit, "Старт" dark).
TEST_F(AutoStopLinkTest, FastestHandLoadingStopsWithinOnePercentOfFullScaleBelowTheThreshold) {
    click("btFREEhand");
    // A display tick switches the programme panels: hand control starts going down.
    ASSERT_TRUE(waitFor([](const station::Station& s) { return s.panel.btDown.down; }, 3000));
    click("btFREEnew");
    ASSERT_TRUE(read([](const station::Station& s) { return s.state.run.testRunning; }));
    const double level = 0.99 * 262;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        startFastestHandLoading();
        double peak = 0;
        const auto track = [&](const station::Station& s) {
            peak = std::max(peak, measuredForce(s));
            return s.panel.btStop.down;
        };
        ASSERT_TRUE(waitFor(track, 40000)) << "no auto-stop; force " << peak << " kN";
        waitFor([&](const station::Station& s) { return !track(s); }, 1500);  // the press settles
        std::printf("[ figure ] run %d: 25 kN/s against 262 kN: stopped at %.2f kN, %.2f kN past the stop level "
                    "%.2f kN (limit 2.50 kN = 1 %% of 250 kN)\n",
                    run, peak, peak - level, level);
        std::fflush(stdout);
        EXPECT_LE(peak - level, 0.01 * 250);
        EXPECT_LT(peak, 262.0) << "above the operator's threshold";
        EXPECT_GE(peak, level - 0.01 * 250);
        EXPECT_EQ(lastDriveCommand().first, 0) << "press-sim's last drive command is not a stop";
        EXPECT_EQ(lampColour(form.get(), "ledStop"), kLit);
        EXPECT_EQ(lampColour(form.get(), "ledRun"), kDark);

        click("btBack");
        ASSERT_TRUE(returned());
    }
}

// After "АВАРИЯ" and the return, "Принять" and "Старт" start hand control at speed 0: the
// drive command carries no speed and the press, once it has found the specimen, does not
// load it until the operator sets direction and speed again.
TEST_F(AutoStopLinkTest, AfterTheEmergencyAStartMovesNothingUntilTheOperatorSetsTheSpeed) {
    click("btFREEhand");
    ASSERT_TRUE(waitFor([](const station::Station& s) { return s.panel.btDown.down; }, 3000));
    click("btFREEnew");
    startFastestHandLoading();
    ASSERT_TRUE(waitFor([](const station::Station& s) { return measuredForce(s) > 20; }, 15000));

    click("btEM");
    ASSERT_TRUE(returned());
    // press-sim reports what it took a little later than the program sees the press home.
    EXPECT_TRUE(waitFor([&](const station::Station&) { return lastDriveCommand().first == 34; }, 3000));
    click("btFREEnew");
    click("btPlay");
    QTest::qWait(7000);  // the approach finds the specimen within about 5 s
    const auto [mode, speed] = lastDriveCommand();
    EXPECT_EQ(mode, 17);
    EXPECT_EQ(speed, 0);
    const double force = read(measuredForce);
    EXPECT_LT(force, 2.0) << "the press loaded without a speed set by the operator";
    EXPECT_EQ(shown("stHandSpeed"), "0.0");
    EXPECT_EQ(lampColour(form.get(), "ledRun"), kLit);

    click("btUp");
    click("btPLUS");  // 10 kN/s, the increment chosen before
    QTest::qWait(1500);
    EXPECT_EQ(lastDriveCommand(), std::make_pair(17, 1048));
    EXPECT_GT(read(measuredForce), force + 5);
}

using AutoStopTrainingTest = test_support::WindowTest;

// In training mode the auto-stop holds the press and the lamps show it: "Стоп" lit,
// "Старт" dark, with the Stop button down.
TEST_F(AutoStopTrainingTest, AfterTheAutoStopTheLampsShowTheHeldPress) {
    // 100 ms of the two timers: ten training ticks, then a display tick.
    const auto tick = [&](int displayTicks, bool untilStopped = false) {
        for (int t = 0; t < displayTicks && !(untilStopped && panel().btStop.down); ++t) {
            for (int i = 0; i < 10; ++i) form->onTrainingTick();
            form->onDisplayTick();
        }
    };
    widget<QAction>("mnModelMode")->trigger();
    tick(1);
    widget<QAbstractButton>("btFREEhand")->click();
    tick(1);
    widget<QAbstractButton>("btFREEnew")->click();
    widget<QAbstractButton>("btPlay")->click();
    widget<QAbstractButton>("btUp")->click();
    widget<QAbstractButton>("bt10X")->click();
    for (int i = 0; i < 3; ++i) widget<QAbstractButton>("btPLUS")->click();
    ASSERT_EQ(panel().stHandSpeed.text, "25.00");
    tick(400, true);  // until the auto-stop, 40 s at most
    ASSERT_TRUE(panel().btStop.down) << "no auto-stop";
    tick(10);  // one second more
    EXPECT_TRUE(widget<QAbstractButton>("btStop")->isChecked());
    EXPECT_EQ(lampColour(form.get(), "ledStop"), kLit);
    EXPECT_EQ(lampColour(form.get(), "ledRun"), kDark);
}

}  // namespace

// Built only for Windows (tests/app/windows_tests.cmake); its name keeps it out of the Linux
// window tests, which take every *_test.cpp.
// The program for Windows on its own serial port, under Wine: COM1 is linked to a
// pseudo-terminal whose other end is tools/press-sim (scripts/windows_program_tests.sh sets
// the line up and names press-sim's report file in PRESS_SIM_REPORT). The link comes up, a
// hand loading runs into the auto-stop, and closing the window returns the press.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/station.h"
#include "core/link_types.h"
#include "main_form.h"
#include "modal_answerer.h"
#include "program_folder.h"
#include "station_lock.h"
#include "termination_signals.h"
#include "win_serial_port.h"

namespace {

// The drive commands press-sim has reported receiving ("<- t=… 70 mode …"), in order.
std::vector<int> driveModesReported() {
    std::vector<int> modes;
    const char* report = std::getenv("PRESS_SIM_REPORT");
    if (report == nullptr) return modes;
    QFile file(QString::fromLocal8Bit(report));
    if (!file.open(QIODevice::ReadOnly)) return modes;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const std::string line = raw.trimmed().toStdString();
        if (line.rfind("<- t=", 0) != 0) continue;
        std::istringstream in(line.substr(5));
        long long t = 0;
        std::vector<int> bytes;
        std::string hex;
        in >> t;
        while (in >> hex && bytes.size() < 16) bytes.push_back(std::stoi(hex, nullptr, 16));
        if (bytes.size() == 13 && bytes[0] == 0x70) modes.push_back(bytes[1]);
    }
    return modes;
}

int lastDriveMode() {
    const auto modes = driveModesReported();
    return modes.empty() ? -1 : modes.back();
}

class WindowsLinkRunTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("PRESS_SIM_REPORT"), nullptr) << "run by scripts/windows_program_tests.sh";
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(test_support::prepareProgramFolder(folder, "LINK_PORT=COM1\r\n"));
        form = std::make_unique<app::TMainForm>(folder.path());
        form->show();
    }
    void TearDown() override {
        modals.expect(QStringLiteral("Пресс в работе"));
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
    bool waitForMode(int mode, int limitMs) {
        for (int waited = 0; waited < limitMs; waited += 20) {
            if (lastDriveMode() == mode) return true;
            QTest::qWait(20);
        }
        return lastDriveMode() == mode;
    }
    void click(const char* name) {
        auto* button = form->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QElapsedTimer waited;
        waited.start();
        while (!button->isEnabled() && waited.elapsed() < 15000) QTest::qWait(10);
        ASSERT_TRUE(button->isEnabled()) << name << " stayed locked";
        button->click();
    }

    test_support::ModalAnswerer modals;
    QTemporaryDir folder;
    std::unique_ptr<app::TMainForm> form;
};

TEST_F(WindowsLinkRunTest, TheLinkComesUpAHandLoadingStopsItselfAndACloseReturnsThePress) {
    ASSERT_TRUE(waitFor(
        [](const station::Station& s) {
            return s.state.link.linkWatchdog > 0 && s.panel.statusPanels[2].rfind("СВЯЗЬ-ОК", 0) == 0;
        },
        10000))
        << "no link: " << read([](const station::Station& s) { return s.panel.statusPanels[2]; });

    // Hand loading at 25 kN/s into the 250 kN zone's threshold: the auto-stop holds the press.
    click("btFREEhand");
    ASSERT_TRUE(waitFor([](const station::Station& s) { return s.panel.btDown.down; }, 3000));
    click("btFREEnew");
    click("btPlay");
    click("btUp");
    click("bt10X");
    for (int i = 0; i < 3; ++i) click("btPLUS");
    ASSERT_TRUE(waitForMode(station::kModeStart, 5000)) << "press-sim was not started";
    ASSERT_TRUE(waitFor([](const station::Station& s) { return s.panel.btStop.down; }, 40000)) << "no auto-stop";
    EXPECT_TRUE(waitForMode(station::kModeStop, 2000)) << "press-sim's last drive command is not a stop";
    const double force = read([](const station::Station& s) { return s.state.measure.force; });
    EXPECT_GT(force, 200.0) << "stopped before the threshold's neighbourhood";
    EXPECT_LT(force, 262.0) << "above the operator's threshold";

    // Closing the window while the press is loaded asks, and on "yes" returns the press.
    modals.expect(QStringLiteral("Пресс в работе"));
    modals.answerYes = true;
    form->close();
    EXPECT_TRUE(waitForMode(station::kModeReturn, 5000)) << "the close did not return the press";
}

// The end of the Windows session, or a console's Ctrl+C, while the press loads by hand. Run
// only when scripts/windows_program_tests.sh names a mark file in PRESS_TERMINATION_MARK: the
// test loads the press, writes the mark and waits; the script then ends the Wine session (or
// sends the console's Ctrl+C) and judges from press-sim's report and the process's end, since
// the system may end this process as soon as the window has answered the session's end.
class WindowsTerminationTest : public WindowsLinkRunTest {
protected:
    void SetUp() override {
        if (std::getenv("PRESS_TERMINATION_MARK") == nullptr) {
            GTEST_SKIP() << "run by scripts/windows_program_tests.sh with a mark file";
        }
        WindowsLinkRunTest::SetUp();
    }
};

TEST_F(WindowsTerminationTest, ReturnsTheLoadedPressAndEnds) {
    app::closeOnTerminationSignals(*form);
    ASSERT_TRUE(waitFor([](const station::Station& s) { return s.state.link.linkWatchdog > 0; }, 10000)) << "no link";
    click("btFREEhand");
    ASSERT_TRUE(waitFor([](const station::Station& s) { return s.panel.btDown.down; }, 3000));
    click("btFREEnew");
    click("btPlay");
    click("btUp");
    // 5 kN/s: the auto-stop's threshold is most of a minute away.
    for (int i = 0; i < 5; ++i) click("btPLUS");
    ASSERT_TRUE(waitForMode(station::kModeStart, 5000)) << "press-sim was not started";
    ASSERT_TRUE(waitFor([](const station::Station& s) { return s.state.measure.force > 3.0; }, 10000)) << "no load";

    QFile mark(QString::fromLocal8Bit(std::getenv("PRESS_TERMINATION_MARK")));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly)) << "the mark file cannot be written";
    mark.write("loading\n");
    mark.close();
    // The end of the session reaches only windows the system has: the script checks this line.
    std::printf("loading at %.1f kN on the %s platform; waiting for the termination\n",
                read([](const station::Station& s) { return s.state.measure.force; }),
                qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);

    // No question may be asked: the termination closes without one.
    QElapsedTimer waited;
    waited.start();
    while (!form->closed() && waited.elapsed() < 60000) QTest::qWait(20);
    ASSERT_TRUE(form->closed()) << "no termination closed the window";
    EXPECT_TRUE(modals.texts.empty()) << "a termination asked a question";
    EXPECT_TRUE(waitForMode(station::kModeReturn, 5000)) << "the termination did not return the press";
    form.reset();
}

// The port's own failures: a port no machine has is reported as missing, and the line of a
// port that is open cannot be opened a second time.
TEST(WindowsSerialPort, AMissingPortIsReportedAsNotFound) {
    app::WinSerialPort port;
    port.setPortName(QStringLiteral("COM97"));
    EXPECT_FALSE(port.open(QIODevice::ReadWrite));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.error(), app::WinSerialPort::DeviceNotFoundError) << port.errorString().toStdString();
    EXPECT_FALSE(port.errorString().isEmpty());
}

}  // namespace

// The program's serial link against the press simulator over a real pseudo-terminal pair:
// the real main window (offscreen), its port object and worker, and tools/press-sim
// answering with the training model.
#include <fcntl.h>
#include <csignal>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "station/actions.h"
#include "main_form.h"
#include "station_lock.h"
#include "modal_answerer.h"
#include "modal_driver.h"
#include "press_sim_process.h"
#include "program_folder.h"
#include "termination_signals.h"

namespace {

using test_support::ModalAnswerer;

// press-sim on a pseudo-terminal, with the requests it reports.
using PressSimulator = test_support::PressSimProcess;

// The exchange runs on its own threads: every look at the station holds it.
template <typename F>
auto held(F look) {
    app::StationAccess station;
    return look();
}

// Waits, serving events, until `done` (which looks at the station with it held) holds, or
// `limitMs` passes: a generous deadline, never a window the test depends on.
bool waitFor(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < limitMs) {
        if (held(done)) return true;
        QTest::qWait(10);
    }
    return held(done);
}

// The drive commands the simulator received, from the first start on: their modes in order.
std::vector<int> driveModesAfterStart(PressSimulator& sim) {
    std::vector<int> modes;
    bool started = false;
    for (const auto& r : sim.requests()) {
        if (r.bytes.size() == 13 && r.bytes[0] == 0x70) {
            started = started || r.bytes[1] == 17;
            if (started) modes.push_back(r.bytes[1]);
        }
    }
    return modes;
}

std::string modesText(PressSimulator& sim) {
    std::string text;
    for (int mode : driveModesAfterStart(sim)) text += std::to_string(mode) + " ";
    const auto& r = sim.requests();
    for (std::size_t i = r.size() > 8 ? r.size() - 8 : 0; i < r.size(); ++i) {
        text += "\n t=" + std::to_string(r[i].t) + ":";
        for (int b : r[i].bytes) text += " " + std::to_string(b);
    }
    return text;
}

int lastDriveMode(PressSimulator& sim) {
    const auto modes = driveModesAfterStart(sim);
    return modes.empty() ? -1 : modes.back();
}

class SerialLinkTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_FALSE(sim.device().isEmpty()) << "press-sim did not start";
        ASSERT_TRUE(test_support::prepareProgramFolder(folder, "LINK_PORT=COM1\r\nCOM1_DEVICE=" + sim.device().toUtf8() + "\r\n"));
    }
    void TearDown() override {
        // A test may end with the press loading: its close asks first.
        modals.expect(QStringLiteral("Пресс в работе"));
        if (form) form->close();
        form.reset();
    }
    void startProgram() { form = std::make_unique<app::TMainForm>(folder.path()); }
    station::Station& station() { return form->station(); }
    void press(const char* name) {
        {
            app::StationAccess held;
            ASSERT_TRUE(station::performAction(station(), name)) << name;
        }
        form->applyPanel();
    }
    bool linkUp() { return held([&] { return station().state.link.linkWatchdog > 0; }); }
    // A free-loading hand run in force feedback, started and driving up at `speed` kN/s
    // (steps of 1 kN/s; 25 with the ten-times step, the fastest on a 250 kN zone), with the
    // auto-stop threshold `threshold` kN.
    void startHandRun(int speed = 5, const char* threshold = nullptr) {
        press("btFREEhand");
        // A display tick switches the programme panels: hand control starts going down.
        ASSERT_TRUE(waitFor([&] { return station().panel.btDown.down; }, 2000));
        press("btFREEnew");
        ASSERT_TRUE(held([&] { return station().state.run.testRunning; }));
        if (threshold != nullptr) held([&] { station().panel.edAUTOSTOP.text = threshold; });
        press("btPlay");
        press("btUp");
        if (speed >= 25) {
            press("bt10X");
            for (int i = 0; i < 3; ++i) press("btPLUS");
        } else {
            for (int i = 0; i < speed; ++i) press("btPLUS");
        }
        const std::string shown = held([&] { return station().panel.stHandSpeed.text; });
        ASSERT_EQ(std::stod(shown), std::min(speed, 25)) << shown;
    }
    double force() { return held([&] { return station().state.measure.force; }); }

    ModalAnswerer modals;
    QTemporaryDir folder;
    PressSimulator sim;
    std::unique_ptr<app::TMainForm> form;
};

// The program's COM1 is a link in the test's folder, pointed at a simulator's line the way
// the system points a stable name at whichever adapter is plugged in.
class SerialLinkReplugTest : public SerialLinkTest {
protected:
    void SetUp() override {
        SerialLinkTest::SetUp();
        line = folder.filePath(QStringLiteral("press"));
        ASSERT_TRUE(pointLineAt(sim.device()));
        ASSERT_TRUE(test_support::prepareProgramFolder(folder, "LINK_PORT=COM1\r\nCOM1_DEVICE=" + line.toUtf8() + "\r\n"));
    }
    void TearDown() override {
        SerialLinkTest::TearDown();
        replacement.reset();  // after the program has closed its port
    }
    // Points the link at `device` in one step: a new link renamed over the old one.
    bool pointLineAt(const QString& device) {
        const QString fresh = line + QStringLiteral(".new");
        QFile::remove(fresh);
        return QFile::link(device, fresh) && std::rename(fresh.toLocal8Bit().constData(), line.toLocal8Bit().constData()) == 0;
    }
    std::string portPanel() { return held([&] { return station().panel.statusPanels[0]; }); }

    QString line;
    std::optional<PressSimulator> replacement;
};

}  // namespace

// The pace of the exchange is the exchange-period benchmark's figure; here only its order.
TEST_F(SerialLinkTest, FirstReturnInZoneOneThenPolls) {
    startProgram();
    ASSERT_TRUE(waitFor([&] { return sim.requests().size() >= 41; }, 8000))
        << held([&] { return station().panel.statusPanels[0]; });
    const auto& requests = sim.requests();
    ASSERT_EQ(requests[0].bytes.size(), 13u);
    EXPECT_EQ(requests[0].bytes[0], 0x70);
    EXPECT_EQ(requests[0].bytes[1], 34);             // mode: return
    EXPECT_EQ(requests[0].bytes[1 + 3] & 0x80, 0);   // Zone 1
    // The start-up sends the return state once more when it ends; on a slow machine the
    // exchange has already made a pass or two by then. Every other request is a poll.
    int polls = 0;
    for (std::size_t i = 1; i < 41; ++i) {
        const auto& bytes = requests[i].bytes;
        ASSERT_FALSE(bytes.empty()) << i;
        if (bytes[0] == 0x70) {
            ASSERT_EQ(bytes.size(), 13u) << i;
            EXPECT_EQ(bytes[1], 34) << i;
            EXPECT_EQ(bytes[1 + 3] & 0x80, 0) << i;
        } else {
            EXPECT_EQ(bytes[0], 0x20) << i;
            ++polls;
        }
    }
    EXPECT_GE(polls, 37);

    ASSERT_TRUE(waitFor([&] { return station().state.link.ioCount > 10; }, 3000));
    EXPECT_TRUE(linkUp());
    // The status bar follows the display tick.
    EXPECT_TRUE(waitFor([&] { return station().panel.statusPanels[2].rfind("СВЯЗЬ-ОК  ( I/O count: ", 0) == 0; }, 3000));
    EXPECT_EQ(held([&] { return station().panel.statusPanels[0]; }), "Порт COM1 - ОК");
}

TEST_F(SerialLinkTest, AHandRunMovesTheSimulatedPress) {
    startProgram();
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 3000));
    startHandRun();
    const double before = held([&] { return station().state.measure.displacement; });
    // The approach runs at 250 codes/s, about 0.19 mm/s on this zone.
    EXPECT_TRUE(waitFor([&] { return station().state.measure.displacement - before > 0.3; }, 10000));
    const auto& requests = sim.requests();
    const bool started = std::any_of(requests.begin(), requests.end(), [](const auto& r) {
        return r.bytes.size() == 13 && r.bytes[0] == 0x70 && r.bytes[1] == 17 && r.bytes[2] == 1;
    });
    EXPECT_TRUE(started) << "a start in force feedback reached the simulator";
}

TEST_F(SerialLinkTest, SilenceShowsNoLinkAndTheReturnGoesOutWhenTheLinkIsBack) {
    startProgram();
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 3000));
    startHandRun();
    ASSERT_TRUE(waitFor([&] { return lastDriveMode(sim) == 17; }, 3000));
    sim.command("silence 4500");
    ASSERT_TRUE(waitFor([&] { return !linkUp(); }, 3000));
    EXPECT_TRUE(waitFor([&] { return station().panel.statusPanels[2] == "       НЕТ СВЯЗИ !!!    "; }, 1500));
    EXPECT_TRUE(waitFor([&] { return station().panel.btBack.down; }, 1000));
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 3000));
    ASSERT_TRUE(waitFor(
        [&] {
            const auto& requests = sim.requests();
            return std::any_of(requests.begin(), requests.end(),
                               [](const auto& r) { return r.bytes.size() == 13 && r.bytes[0] == 0x70 && r.bytes[1] == 34; });
        },
        2000))
        << "the return was not sent after the link came back";
}

TEST_F(SerialLinkTest, NoiseSplitFramesAndOversizedHeadersDoNotStopTheLink) {
    startProgram();
    ASSERT_TRUE(waitFor([&] { return station().state.link.ioCount > 5; }, 3000));
    for (const char* fault : {"noise 40", "split", "huge", "noise 3", "split", "huge"}) {
        sim.command(fault);
        // Each fault has passed once a few requests have been answered after it.
        const std::size_t asked = sim.requests().size();
        ASSERT_TRUE(waitFor([&] { return sim.requests().size() >= asked + 4; }, 5000)) << fault;
    }
    const int before = held([&] { return station().state.link.ioCount; });
    EXPECT_TRUE(waitFor([&] { return station().state.link.ioCount > before + 5; }, 5000));
    EXPECT_TRUE(linkUp());
}

TEST_F(SerialLinkTest, ARegulatorBlockWrittenIsReadBack) {
    startProgram();
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 3000));
    station::ExchangeState& link = station().state.link;
    held([&] {
        link.regulatorBlockOut = {0x77, 1, 11, 22, 0, 33, 44, 0, 55, 66, 1, 0, 1, 0, 0, 0x0A};
        link.regulatorAck = 0x77;
        link.pendingRegulatorWrite = true;
    });
    ASSERT_TRUE(waitFor([&] { return link.regulatorAck == 0; }, 3000));
    held([&] { link.pendingRegulatorRead = true; });
    ASSERT_TRUE(waitFor([&] { return link.regulatorBlockReceived; }, 3000));
    EXPECT_TRUE(held([&] { return link.regulatorBlockIn == link.regulatorBlockOut; }));
}

TEST_F(SerialLinkTest, ClosingPutsBackTheLineSettingsFoundAtOpen) {
    const int line = ::open(sim.device().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(line, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(line, &before), 0);
    before.c_lflag |= ECHO | ICANON;
    cfsetispeed(&before, B9600);
    cfsetospeed(&before, B9600);
    ASSERT_EQ(tcsetattr(line, TCSANOW, &before), 0);
    ASSERT_EQ(tcgetattr(line, &before), 0);

    startProgram();
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 3000));
    termios during{};
    ASSERT_EQ(tcgetattr(line, &during), 0);
    EXPECT_EQ(cfgetospeed(&during), static_cast<speed_t>(B57600));
    EXPECT_EQ(during.c_lflag & ICANON, 0u);

    form->close();
    form.reset();
    termios after{};
    ASSERT_EQ(tcgetattr(line, &after), 0);
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B9600));
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    ::close(line);
}

TEST_F(SerialLinkReplugTest, AnUnpluggedLineIsShownAndReopenedWhenItIsBackWithoutARestart) {
    startProgram();
    ASSERT_TRUE(waitFor([&] { return station().state.link.ioCount > 5; }, 5000));
    EXPECT_EQ(portPanel(), "Порт COM1 - ОК");
    press("btStop");
    ASSERT_FALSE(held([&] { return station().panel.btBack.down; }));

    sim.kill();
    ASSERT_TRUE(waitFor([&] { return portPanel() == "Порт COM1 - нет устройства"; }, 5000)) << portPanel();
    EXPECT_FALSE(form->platform().serialPort()->portOpen());
    // As with a silent controller: the link runs out and the press is sent home.
    EXPECT_TRUE(waitFor([&] { return !linkUp(); }, 5000));
    EXPECT_TRUE(waitFor([&] { return station().panel.btBack.down; }, 3000));
    // The missing line is tried once a second, with the clock in the status bar: three
    // retries have failed once it has shown three new seconds.
    for (int retry = 0; retry < 3; ++retry) {
        const std::string clock = held([&] { return station().panel.statusPanels[4]; });
        ASSERT_TRUE(waitFor([&] { return station().panel.statusPanels[4] != clock; }, 3000));
    }
    EXPECT_EQ(portPanel(), "Порт COM1 - нет устройства");

    replacement.emplace();
    ASSERT_FALSE(replacement->device().isEmpty()) << "the second press-sim did not start";
    ASSERT_TRUE(pointLineAt(replacement->device()));
    ASSERT_TRUE(waitFor([&] { return portPanel() == "Порт COM1 - ОК"; }, 10000)) << portPanel();
    EXPECT_TRUE(form->platform().serialPort()->portOpen());
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 5000));
    // The drive state goes out again (each drive reply puts the I/O count back to 0); once
    // polls follow it the count only rises while replies come.
    auto returnSentThenPolls = [&] {
        const auto& requests = replacement->requests();
        const auto lastDrive =
            std::find_if(requests.rbegin(), requests.rend(), [](const auto& r) { return r.bytes.at(0) == 0x70; });
        return lastDrive != requests.rend() && lastDrive->bytes.size() == 13 && lastDrive->bytes[1] == 34 &&
               lastDrive - requests.rbegin() >= 5;
    };
    ASSERT_TRUE(waitFor(returnSentThenPolls, 5000))
        << "the return performed while the line was away did not reach the new press";
    const int before = held([&] { return station().state.link.ioCount; });
    EXPECT_TRUE(waitFor([&] { return station().state.link.ioCount > before + 10; }, 5000))
        << "I/O count " << before << " -> " << held([&] { return station().state.link.ioCount; })
        << ", requests at the new press " << replacement->requests().size();
    for (const QString& text : modals.texts) {
        EXPECT_FALSE(text.contains(QStringLiteral("порт"))) << text.toStdString();
    }
}

TEST(SerialPortSelection, APortThatCannotBeOpenedIsReportedAndCom4OpensNothing) {
    ModalAnswerer modals;
    modals.expect(QStringLiteral("ошибка при попытке открыть порт связи COM2"));
    QTemporaryDir folder;
    ASSERT_TRUE(test_support::prepareProgramFolder(folder, "LINK_PORT=COM2\r\nCOM2_DEVICE=/dev/no-such-press-line\r\n"));
    auto form = std::make_unique<app::TMainForm>(folder.path());
    EXPECT_EQ(held([&] { return form->station().panel.statusPanels[0]; }), "Порт COM2 - ошибка");
    EXPECT_NE(std::find(modals.texts.begin(), modals.texts.end(),
                        QStringLiteral("  Внимание: ошибка при попытке открыть порт связи COM2   \n"
                                       "Устройство /dev/no-such-press-line: не найдено (нет такого порта в системе).")),
              modals.texts.end());
    form->close();
    form.reset();

    QTemporaryDir other;
    ASSERT_TRUE(test_support::prepareProgramFolder(other, "LINK_PORT=COM4\r\n"));
    ModalAnswerer quiet;
    form = std::make_unique<app::TMainForm>(other.path());
    EXPECT_EQ(held([&] { return form->station().panel.statusPanels[0]; }), "");
    EXPECT_EQ(form->platform().serialPort()->portOpen(), false);
    for (const QString& text : quiet.texts) {
        EXPECT_FALSE(text.contains(QStringLiteral("порт связи"))) << text.toStdString();
    }
    form->close();
}

// The question is modal, so nobody could reach АВАРИЯ while it is open: the press is held
// before it is asked, and stays held on "no" until the operator starts it again.
TEST_F(SerialLinkTest, ClosingDuringALoadingHoldsThePressAsksAndOnNoLeavesItHeld) {
    startProgram();
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 3000));
    startHandRun(25);
    ASSERT_TRUE(waitFor([&] { return lastDriveMode(sim) == 17 && station().state.measure.force > 5; }, 5000));

    modals.expect(QStringLiteral("Пресс в работе"));
    modals.answerYes = false;
    modals.holdOpenMs = 2500;
    double whenAsked = -1;
    double beforeAnswer = -1;
    int modeWhileAsked = -1;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(test_support::waitUntil([&] { return !modals.texts.empty(); }, 3000));
        // The hold has gone out once the simulator has taken it; then the force settles
        // where the regulator held it, instead of rising at 25 kN/s.
        EXPECT_TRUE(test_support::waitUntil([&] { return lastDriveMode(sim) == 0; }, 1000));
        QTest::qWait(300);
        whenAsked = force();
        QTest::qWait(1000);
        beforeAnswer = force();
        modeWhileAsked = lastDriveMode(sim);
    });
    form->close();
    EXPECT_FALSE(form->closed()) << "the operator said no";
    EXPECT_EQ(modeWhileAsked, 0) << "the press was not held while the question was open";
    // Loading on would have added 25 kN in that second; the regulator settling, a kilonewton.
    EXPECT_LT(beforeAnswer - whenAsked, 2.5) << "the press loaded while the program asked: " << whenAsked << " -> "
                                             << beforeAnswer << " kN";
    EXPECT_TRUE(held([&] { return station().panel.btStop.down && !station().panel.btPlay.down; }));
    EXPECT_TRUE(waitFor([&] { return sim.requests().size() > 5; }, 1000));
    EXPECT_EQ(lastDriveMode(sim), 0) << "a refused close sent something else";

    // The next close asks again.
    modals.holdOpenMs = 0;
    modals.answerYes = true;
    form->close();
    ASSERT_TRUE(form->closed());
    EXPECT_EQ(modals.texts.size(), 2u);
    // The port is closed now: whatever the simulator reports arrived before that (it may
    // take a while to say so on a busy machine).
    EXPECT_TRUE(test_support::waitUntil([&] { return lastDriveMode(sim) == 34; }, 3000)) << "the press was left loading";
}

TEST_F(SerialLinkTest, ATerminationSignalReturnsThePressWithoutAsking) {
    startProgram();
    app::closeOnTerminationSignals(*form);
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 3000));
    startHandRun();
    ASSERT_TRUE(waitFor([&] { return lastDriveMode(sim) == 17; }, 3000));

    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(test_support::waitUntil([&] { return form->closed(); }, 5000));
    EXPECT_TRUE(modals.texts.empty()) << "a termination asked a question";
    EXPECT_TRUE(test_support::waitUntil([&] { return lastDriveMode(sim) == 34; }, 3000))
        << "the press was left loading: " << modesText(sim);
}

// Each termination signal while the program waits for the operator: the close question, or
// any other box. The box closes, the press is returned and the program ends.
struct SignalWhileAsking {
    int signal;
    bool closeQuestion;  // else a warning box opened by a command
};

class TerminationWhileAskingTest : public SerialLinkTest, public testing::WithParamInterface<SignalWhileAsking> {};

TEST_P(TerminationWhileAskingTest, ClosesTheBoxReturnsThePressAndEnds) {
    const SignalWhileAsking c = GetParam();
    startProgram();
    app::closeOnTerminationSignals(*form);
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 3000));
    startHandRun(c.closeQuestion ? 25 : 5);
    // Loaded, so that the press held for the question must be returned.
    ASSERT_TRUE(waitFor([&] { return lastDriveMode(sim) == 17 && station().state.measure.force > 3; }, 5000));

    const QString boxText = c.closeQuestion ? QStringLiteral("Пресс в работе") : QStringLiteral("Проверка");
    modals.expect(boxText);
    modals.holdOpenMs = 60000;  // nobody answers
    bool signalled = false;
    QElapsedTimer sinceSignal;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(test_support::waitUntil([&] { return modals.saw(boxText); }, 3000));
        signalled = ::raise(c.signal) == 0;
        sinceSignal.start();
    });
    if (c.closeQuestion) {
        form->close();
    } else {
        app::StationAccess held;
        form->platform().warningBox("Проверка");
    }
    EXPECT_TRUE(signalled);
    ASSERT_TRUE(test_support::waitUntil([&] { return form->closed(); }, 5000)) << "the program did not end";
    std::printf("closed %lld ms after the signal\n", sinceSignal.elapsed());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(test_support::waitUntil([&] { return lastDriveMode(sim) == 34; }, 3000))
        << "the press was left loading: " << modesText(sim);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationWhileAskingTest,
                         testing::Values(SignalWhileAsking{SIGTERM, true}, SignalWhileAsking{SIGINT, true},
                                         SignalWhileAsking{SIGHUP, false}, SignalWhileAsking{SIGTERM, false}),
                         [](const testing::TestParamInfo<SignalWhileAsking>& info) {
                             const char* signal = info.param.signal == SIGTERM  ? "Sigterm"
                                                  : info.param.signal == SIGINT ? "Sigint"
                                                                                : "Sighup";
                             return std::string(signal) + (info.param.closeQuestion ? "WithTheCloseQuestion"
                                                                                    : "WithAWarningBox");
                         });

// A termination signal while the window's thread is busy (a journal write on a slow disk, a
// long redraw: here a call that sleeps 2 s): the return reaches the press during the block,
// and the program closes once the window is free.
TEST_F(SerialLinkTest, ATerminationSignalReturnsThePressWhileTheWindowIsBusy) {
    startProgram();
    app::closeOnTerminationSignals(*form);
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 3000));
    startHandRun(25);
    ASSERT_TRUE(waitFor([&] { return lastDriveMode(sim) == 17 && station().state.measure.force > 3; }, 5000));
    const long long blockedFrom = sim.requests().back().t;
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(::getpid(), SIGTERM);
    });
    QMetaObject::invokeMethod(qApp, [] { QThread::sleep(2); }, Qt::QueuedConnection);
    QTest::qWait(50);  // the window is blocked in here for 2 s
    signaller.join();
    ASSERT_TRUE(test_support::waitUntil([&] { return form->closed(); }, 5000)) << "the program did not end";
    long long returnedAt = -1;
    // The simulator's report comes through a pipe read only while events run: it is read
    // until the return shows or the deadline passes.
    test_support::waitUntil(
        [&] {
            for (const auto& r : sim.requests()) {
                if (r.t > blockedFrom && r.bytes.size() == 13 && r.bytes[0] == 0x70 && r.bytes[1] == 34) {
                    returnedAt = r.t - blockedFrom;
                    return true;
                }
            }
            return false;
        },
        3000);
    std::printf("the return reached the press %lld ms into the window's 2 s block\n", returnedAt);
    EXPECT_GE(returnedAt, 0) << "no return reached the press: " << modesText(sim);
    EXPECT_LT(returnedAt, 1500) << "the return waited for the window";
}

// A close and a termination signal arriving together while a load-and-hold programme runs
// its step on every measurement: the return reaches the press and the program ends.
TEST_F(SerialLinkTest, ACloseAndATerminationDuringALoadingProgrammeReturnThePressAndEnd) {
    startProgram();
    app::closeOnTerminationSignals(*form);
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 3000));
    press("btFREEsimple");
    held([&] {
        station().panel.edFreeSimpleSetForce.text = "100";
        station().panel.edFreeSimpleSetSpeed.text = "10";
        station().panel.edFreeSimpleTime.text = "60";
    });
    press("btFREEnew");
    ASSERT_TRUE(held([&] { return station().state.run.testRunning; }));
    press("btPlay");
    ASSERT_TRUE(waitFor([&] { return lastDriveMode(sim) == 17 && station().state.measure.force > 2; }, 10000));

    modals.expect(QStringLiteral("Пресс в работе"));
    modals.holdOpenMs = 60000;
    QTimer::singleShot(0, [&] { ::raise(SIGTERM); });
    form->close();
    ASSERT_TRUE(test_support::waitUntil([&] { return form->closed(); }, 5000)) << "the program did not end";
    EXPECT_TRUE(test_support::waitUntil([&] { return lastDriveMode(sim) == 34; }, 3000)) << "the press was left loading";
}

// The window's thread blocked on purpose for 3 s during a loading at the fastest hand
// speed: the requests keep their beat and the auto-stop stops the press on its own.
TEST_F(SerialLinkTest, TheExchangeAndTheAutoStopGoOnWhileTheWindowIsBlocked) {
    startProgram();
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 3000));
    // Threshold 60 kN on the 250 kN zone: the stop level is 99 % of it, 59.4 kN, about two
    // seconds of loading at 25 kN/s, inside the block.
    startHandRun(25, "60");
    ASSERT_TRUE(waitFor([&] { return lastDriveMode(sim) == 17 && station().state.measure.force > 3; }, 5000));
    const long long blockedFrom = sim.requests().back().t;
    QMetaObject::invokeMethod(qApp, [] { QThread::sleep(3); }, Qt::QueuedConnection);
    QTest::qWait(50);  // the queued call runs in here and blocks the window for 3 s
    // The simulator's report of the block reaches this process through a pipe that is read
    // only while events are processed, so it is read until it covers the whole block.
    const long long blockEnd = blockedFrom + 3000;
    ASSERT_TRUE(waitFor([&] { return !sim.requests().empty() && sim.requests().back().t > blockEnd; }, 3000))
        << "the simulator reported nothing past the block";
    const auto requests = sim.requests();
    long long longestGap = 0;
    std::size_t during = 0;
    long long stoppedAt = -1;
    for (std::size_t i = 1; i < requests.size(); ++i) {
        const auto& r = requests[i];
        if (r.t <= blockedFrom || r.t > blockEnd) continue;
        longestGap = std::max(longestGap, r.t - requests[i - 1].t);
        ++during;
        if (stoppedAt < 0 && r.bytes.size() == 13 && r.bytes[0] == 0x70 && r.bytes[1] == 0) stoppedAt = r.t - blockedFrom;
    }
    RecordProperty("longestGapWhileBlockedMs", static_cast<int>(longestGap));
    std::printf("window blocked 3 s: %zu requests, longest gap %lld ms, stop sent %lld ms into the block\n", during,
                longestGap, stoppedAt);
    EXPECT_GE(during, 30u) << "the exchange waited for the window";
    EXPECT_LT(longestGap, 250) << "a request came late while the window was blocked";
    EXPECT_GE(stoppedAt, 0) << "the auto-stop did not stop the press during the block: " << modesText(sim);

    const double level = 0.99 * 60;
    const double peak = held([&] { return station().state.measure.forceMax; });
    std::printf("auto-stop at the fastest hand speed: level %.2f kN, peak %.2f kN (%.2f kN past, 1 %% of full scale is 2.50)\n",
                level, peak, peak - level);
    EXPECT_LE(peak - level, 2.5) << "the press stopped more than 1 % of full scale past the stop level";
}

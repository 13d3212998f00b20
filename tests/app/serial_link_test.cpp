// The program's serial link against the press simulator over a real pseudo-terminal pair:
// the real main window (offscreen), its port object and worker, and tools/press-sim
// answering with the training model.
#include <fcntl.h>
#include <csignal>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/actions.h"
#include "main_form.h"
#include "modal_answerer.h"
#include "press_sim_process.h"
#include "program_folder.h"
#include "termination_signals.h"

namespace {

using test_support::ModalAnswerer;

// press-sim on a pseudo-terminal, with the requests it reports.
using PressSimulator = test_support::PressSimProcess;

bool waitFor(const std::function<bool()>& done, int limitMs) {
    for (int waited = 0; waited < limitMs; waited += 10) {
        if (done()) return true;
        QTest::qWait(10);
    }
    return done();
}

class SerialLinkTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_FALSE(sim.device().isEmpty()) << "press-sim did not start";
        ASSERT_TRUE(test_support::prepareProgramFolder(folder, "LINK_PORT=COM1\r\nCOM1_DEVICE=" + sim.device().toUtf8() + "\r\n"));
    }
    void TearDown() override {
        if (form) form->close();
        form.reset();
    }
    void startProgram() { form = std::make_unique<app::TMainForm>(folder.path()); }
    station::Station& station() { return form->station(); }
    void press(const char* name) {
        ASSERT_TRUE(station::performAction(station(), name)) << name;
        form->applyPanel();
    }
    bool linkUp() { return station().state.link.linkWatchdog > 0; }
    // A free-loading hand run in force feedback, started and driving up at 5 kN/s.
    void startHandRun() {
        press("btFREEhand");
        QTest::qWait(250);  // a display tick switches the programme panels
        press("btFREEnew");
        ASSERT_TRUE(station().state.run.testRunning);
        press("btPlay");
        press("btUp");
        for (int i = 0; i < 5; ++i) press("btPLUS");
        ASSERT_EQ(station().panel.stHandSpeed.text, " 5.00");
    }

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
    const std::string& portPanel() { return station().panel.statusPanels[0]; }

    QString line;
    std::optional<PressSimulator> replacement;
};

}  // namespace

TEST_F(SerialLinkTest, FirstReturnInZoneOneThenPollsEveryFiftyMilliseconds) {
    startProgram();
    ASSERT_TRUE(waitFor([&] { return sim.requests().size() >= 41; }, 8000)) << station().panel.statusPanels[0];
    const auto& requests = sim.requests();
    ASSERT_EQ(requests[0].bytes.size(), 13u);
    EXPECT_EQ(requests[0].bytes[0], 0x70);
    EXPECT_EQ(requests[0].bytes[1], 34);             // mode: return
    EXPECT_EQ(requests[0].bytes[1 + 3] & 0x80, 0);   // Zone 1
    // The start-up sends the return state once more when it ends; on a slow machine the
    // exchange has already made a pass or two by then. Every other request is a poll.
    std::vector<long long> gaps;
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
        if (i >= 2) gaps.push_back(requests[i].t - requests[i - 1].t);
    }
    EXPECT_GE(polls, 37);
    std::sort(gaps.begin(), gaps.end());
    EXPECT_GE(gaps[gaps.size() / 2], 45);
    EXPECT_LE(gaps[gaps.size() / 2], 70);

    ASSERT_TRUE(waitFor([&] { return station().state.link.ioCount > 10; }, 3000));
    EXPECT_TRUE(linkUp());
    EXPECT_EQ(station().panel.statusPanels[0], "Порт COM1 - ОК");
    EXPECT_EQ(station().panel.statusPanels[2].rfind("СВЯЗЬ-ОК  ( I/O count: ", 0), 0u);
}

TEST_F(SerialLinkTest, AHandRunMovesTheSimulatedPress) {
    startProgram();
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 3000));
    startHandRun();
    const double before = station().state.measure.displacement;
    QTest::qWait(2500);
    EXPECT_GT(station().state.measure.displacement - before, 0.3);  // 250 codes/s approach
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
    QTest::qWait(300);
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
        QTest::qWait(200);
    }
    const int before = station().state.link.ioCount;
    QTest::qWait(600);
    EXPECT_GT(station().state.link.ioCount, before + 5);
    EXPECT_TRUE(linkUp());
}

TEST_F(SerialLinkTest, ARegulatorBlockWrittenIsReadBack) {
    startProgram();
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 3000));
    station::ExchangeState& link = station().state.link;
    link.regulatorBlockOut = {0x77, 1, 11, 22, 0, 33, 44, 0, 55, 66, 1, 0, 1, 0, 0, 0x0A};
    link.regulatorAck = 0x77;
    link.pendingRegulatorWrite = true;
    ASSERT_TRUE(waitFor([&] { return link.regulatorAck == 0; }, 2000));
    link.pendingRegulatorRead = true;
    ASSERT_TRUE(waitFor([&] { return link.regulatorBlockReceived; }, 2000));
    EXPECT_EQ(link.regulatorBlockIn, link.regulatorBlockOut);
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
    ASSERT_FALSE(station().panel.btBack.down);

    sim.kill();
    ASSERT_TRUE(waitFor([&] { return portPanel() == "Порт COM1 - нет устройства"; }, 5000)) << portPanel();
    EXPECT_FALSE(form->platform().serialPort()->portOpen());
    // As with a silent controller: the link runs out and the press is sent home.
    EXPECT_TRUE(waitFor([&] { return !linkUp(); }, 5000));
    EXPECT_TRUE(waitFor([&] { return station().panel.btBack.down; }, 3000));
    QTest::qWait(2500);  // a few retries of the missing line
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
    const int before = station().state.link.ioCount;
    EXPECT_TRUE(waitFor([&] { return station().state.link.ioCount > before + 10; }, 5000))
        << "I/O count " << before << " -> " << station().state.link.ioCount << ", watchdog "
        << station().state.link.linkWatchdog << ", requests at the new press " << replacement->requests().size();
    for (const QString& text : modals.texts) {
        EXPECT_FALSE(text.contains(QStringLiteral("порт"))) << text.toStdString();
    }
}

TEST(SerialPortSelection, APortThatCannotBeOpenedIsReportedAndCom4OpensNothing) {
    ModalAnswerer modals;
    QTemporaryDir folder;
    ASSERT_TRUE(test_support::prepareProgramFolder(folder, "LINK_PORT=COM2\r\nCOM2_DEVICE=/dev/no-such-press-line\r\n"));
    auto form = std::make_unique<app::TMainForm>(folder.path());
    EXPECT_EQ(form->station().panel.statusPanels[0], "Порт COM2 - ошибка");
    EXPECT_NE(std::find(modals.texts.begin(), modals.texts.end(),
                        QStringLiteral("  Внимание: ошибка при попытке открыть порт связи COM2   ")),
              modals.texts.end());
    form->close();
    form.reset();

    QTemporaryDir other;
    ASSERT_TRUE(test_support::prepareProgramFolder(other, "LINK_PORT=COM4\r\n"));
    ModalAnswerer quiet;
    form = std::make_unique<app::TMainForm>(other.path());
    EXPECT_EQ(form->station().panel.statusPanels[0], "");
    EXPECT_EQ(form->platform().serialPort()->portOpen(), false);
    for (const QString& text : quiet.texts) {
        EXPECT_FALSE(text.contains(QStringLiteral("порт связи"))) << text.toStdString();
    }
    form->close();
}

namespace {

// The requests after the first start the simulator received: the drive modes, in order.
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

}  // namespace

TEST_F(SerialLinkTest, ClosingDuringALoadingAsksAndReturnsThePressBeforeThePortCloses) {
    startProgram();
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 3000));
    startHandRun();
    ASSERT_TRUE(waitFor([&] { return !driveModesAfterStart(sim).empty(); }, 2000));

    modals.answerYes = false;
    form->close();
    EXPECT_FALSE(form->closed()) << "the operator said no";
    EXPECT_TRUE(station().panel.btPlay.down);
    ASSERT_FALSE(modals.texts.empty());
    EXPECT_TRUE(modals.texts.back().contains(QStringLiteral("Пресс в работе")));
    QTest::qWait(300);
    EXPECT_EQ(driveModesAfterStart(sim).back(), 17) << "a refused close sent something";

    modals.answerYes = true;
    form->close();
    ASSERT_TRUE(form->closed());
    // The port is closed now: whatever the simulator reports arrived before that (it may
    // take a while to say so on a busy machine).
    EXPECT_TRUE(waitFor([&] { return driveModesAfterStart(sim).back() == 34; }, 3000)) << "the press was left loading";
}

TEST_F(SerialLinkTest, ATerminationSignalReturnsThePressWithoutAsking) {
    startProgram();
    app::closeOnTerminationSignals(*form);
    ASSERT_TRUE(waitFor([&] { return linkUp(); }, 3000));
    startHandRun();
    ASSERT_TRUE(waitFor([&] { return !driveModesAfterStart(sim).empty(); }, 2000));
    const std::size_t boxesBefore = modals.texts.size();

    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(waitFor([&] { return form->closed(); }, 5000));
    EXPECT_EQ(modals.texts.size(), boxesBefore) << "a termination asked a question";
    EXPECT_TRUE(waitFor([&] { return driveModesAfterStart(sim).back() == 34; }, 3000)) << "the press was left loading";
}

#include "link/port_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "config/settings_file.h"
#include "station/actions.h"
#include "support/simulated_clock.h"
#include "link/exchange.h"
#include "measure/display_tick.h"
#include "measure/mode_tabs.h"
#include "station/exchange_step.h"

using namespace station;
namespace fs = std::filesystem;

namespace {

// The system's own device of a port name when the settings file names none: COM1…COM3 are
// the system's ports on Windows, the first serial lines elsewhere.
std::string systemDevice(int number) {
#ifdef _WIN32
    return "COM" + std::to_string(number);
#else
    return "/dev/ttyS" + std::to_string(number - 1);
#endif
}

}  // namespace

TEST(PortSelection, PortNamesMapToDevicesAndASettingsKeyRedirectsThem) {
    const fs::path folder = fs::temp_directory_path() / "port-selection-test";
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        std::ofstream ini(folder / "TarvikVerez.ini", std::ios::binary);
        ini << "[CONFIG]\r\nLINK_PORT=COM1\r\ncom1_device = /dev/ttyUSB0\r\n";
    }
    Settings settings;
    SettingsFile file(folder);
    file.load(settings);
    EXPECT_EQ(serialDeviceName(settings, "COM1"), "/dev/ttyUSB0");
    EXPECT_EQ(serialDeviceName(settings, "COM2"), systemDevice(2));
    EXPECT_EQ(serialDeviceName(settings, "COM3"), systemDevice(3));

    settings.linkPort = "COM2";
    ASSERT_TRUE(file.save(settings).ok);
    Settings again;
    file.load(again);
    EXPECT_EQ(again.comDevices[0], "/dev/ttyUSB0");  // the key survives the save
    EXPECT_EQ(again.linkPort, "COM2");

    SimulatedPlatform platform;
    Station station(platform);
    station.settings = again;
    selectSerialPort(station, "COM1");
    EXPECT_EQ(platform.lastSerialDevice(), "/dev/ttyUSB0");
    EXPECT_EQ(station.panel.statusPanels[0], "Порт COM1 - ОК");
    fs::permissions(folder / "TarvikVerez.ini", fs::perms::owner_write, fs::perm_options::add);
    fs::remove_all(folder);
}

// The reason a failed open names, from what the system told; the documented text first.
TEST(PortSelection, AFailedOpenNamesTheDeviceAndTheReason) {
    struct Case {
        bool exists;
        bool permitted;
        bool refused;
        PortOpenFailure reason;
        std::string ending;
    };
    const Case cases[] = {
        {false, false, false, PortOpenFailure::NotFound, ": не найдено (нет такого порта в системе)."},
        {false, true, true, PortOpenFailure::NotFound, ": не найдено (нет такого порта в системе)."},
        {true, false, true, PortOpenFailure::NoPermission, ": нет прав на его использование."},
        {true, true, true, PortOpenFailure::Busy, ": занято другой программой."},
        {true, true, false, PortOpenFailure::Other, ": не открывается (Input/output error)."},
    };
    for (const Case& c : cases) {
        const PortOpenFailure reason = classifyPortOpenFailure(c.exists, c.permitted, c.refused);
        EXPECT_EQ(reason, c.reason) << c.exists << c.permitted << c.refused;
        EXPECT_EQ(portOpenFailureText("COM3", "/dev/ttyUSB1", reason, "Input/output error"),
                  "  Внимание: ошибка при попытке открыть порт связи COM3   \nУстройство /dev/ttyUSB1" + c.ending);
    }
    EXPECT_EQ(portOpenFailureText("COM1", "/dev/ttyS0", PortOpenFailure::Other),
              "  Внимание: ошибка при попытке открыть порт связи COM1   \nУстройство /dev/ttyS0: не открывается.");
}

#ifndef _WIN32
TEST(PortSelection, TheSystemsSerialDevicesAreListedAndOpenedByTheirPath) {
    const fs::path root = fs::temp_directory_path() / "port-list-test";
    fs::remove_all(root);
    const fs::path dev = root / "dev";
    const fs::path sys = root / "sys";
    fs::create_directories(dev / "serial" / "by-id");
    for (const char* name : {"ttyS0", "ttyS1", "ttyS10", "ttyS2", "ttyUSB0", "ttyACM0", "tty0", "ttyprintk", "ttyS",
                             "serial/by-id/usb-FTDI_FT232R-if00-port0"}) {
        std::ofstream(dev / name).put('\0');
    }
    // ttyS1 has no UART behind it; ttyS2 has no word from the kernel and is offered.
    for (const auto& [name, type] : {std::pair{"ttyS0", "4\n"}, std::pair{"ttyS1", "0\n"}, std::pair{"ttyS10", "4\n"}}) {
        fs::create_directories(sys / name);
        std::ofstream(sys / name / "type") << type;
    }
    const std::string d = dev.string();
    EXPECT_EQ(systemSerialPorts(dev, sys),
              (std::vector<std::string>{d + "/ttyACM0", d + "/ttyS0", d + "/ttyS2", d + "/ttyS10", d + "/ttyUSB0",
                                        d + "/serial/by-id/usb-FTDI_FT232R-if00-port0"}));
    EXPECT_TRUE(systemSerialPorts(root / "nothing-here", sys).empty());
    fs::remove_all(root);

    for (const auto& [name, accepted] : {std::pair{"COM1", true}, std::pair{"COM3", true}, std::pair{"COM4", false},
                                         std::pair{"/dev/ttyUSB0", true}, std::pair{"/dev/", false},
                                         std::pair{"", false}, std::pair{"ttyUSB0", false}}) {
        EXPECT_EQ(isLinkPortName(name), accepted) << name;
    }

    // A device chosen by its path is opened as itself and named so in the status bar.
    SimulatedPlatform platform;
    Station station(platform);
    platform.setAvailableSerialPorts({"/dev/ttyUSB0"});
    selectSerialPort(station, "/dev/ttyUSB0");
    EXPECT_EQ(platform.lastSerialDevice(), "/dev/ttyUSB0");
    EXPECT_EQ(station.panel.statusPanels[0], "Порт /dev/ttyUSB0 - ОК");
    EXPECT_TRUE(platform.serialExchangeEnabled());
    selectSerialPort(station, "/dev/ttyACM3");
    EXPECT_EQ(station.panel.statusPanels[0], "Порт /dev/ttyACM3 - ошибка");
}
#endif

namespace {

// A platform whose port devices can be unplugged and plugged back. The line is open after
// an open that succeeded, until the device goes.
class PluggablePlatform : public SimulatedPlatform {
public:
    SerialPortOpening openSerialPort(const std::string& name, const std::string& device) override {
        const SerialPortOpening opening = SimulatedPlatform::openSerialPort(name, device);
        lineOpen = opening.opened;  // the port object closes what it held before it opens
        return opening;
    }
    bool lineOpen = false;
};

// The station on simulated time in free loading, with the display tick every 100 ms and the
// port worker's pass every 50 ms while the exchange runs: each pass composes a request,
// which reaches the controller, and is answered, only while the line is open.
class PortRecovery : public ::testing::Test {
protected:
    PortRecovery() {
        performAction(station, &Panel::mnZ1);  // the zone's auto-stop thresholds, as at start-up
        tabFreeShow(station);
        timers.add(100, 100, [this] { displayTick(station); });
        timers.add(50, 50, [this] { exchangePass(); });
    }

    void exchangePass() {
        if (!platform.serialExchangeEnabled()) return;
        const RequestFrame& request = composeRequest(station);
        if (!platform.lineOpen) return;
        sent.push_back(request);
        Reply reply;
        reply.code = request.subCommand();
        if (reply.code == kPoll) reply.payload = measurement;
        processReply(station, reply);
    }
    // What the port object does when the device goes: it closes the line and reports it.
    void unplug() {
        platform.setAvailableSerialPorts({});
        platform.lineOpen = false;
        serialPortLost(station);
    }
    void plugBack() { platform.setAvailableSerialPorts({"COM1", "COM2", "COM3"}); }
    bool runUntil(const std::function<bool()>& done, std::uint64_t limitMs) {
        return timers.runUntil(done, platform.elapsedMs() + limitMs);
    }
    void runFor(std::uint64_t ms) { timers.runFor(ms); }
    long opens(const std::string& port) const {
        return std::count(platform.calls().begin(), platform.calls().end(), "openSerialPort " + port);
    }
    bool linkUpOnCom1() {
        selectSerialPort(station, "COM1");
        return runUntil([&] { return link.linkWatchdog == 40 && !link.pendingDriveCommand; }, 1000);
    }

    PluggablePlatform platform;
    Station station{platform};
    SimulatedTimers timers{platform};
    Panel& p = station.panel;
    ExchangeState& link = station.state.link;
    Measurement measurement{};
    std::vector<RequestFrame> sent;
};

}  // namespace

TEST_F(PortRecovery, AnUnpluggedDeviceIsShownRetriedSilentlyOnceASecondAndTheReturnGoesOutWhenItIsBack) {
    ASSERT_TRUE(linkUpOnCom1());
    performAction(station, &Panel::btStop);
    ASSERT_FALSE(p.btBack.down);
    runFor(300);

    unplug();
    EXPECT_EQ(p.statusPanels[0], "Порт COM1 - нет устройства");
    // The exchange runs on against the closed line, so the watchdog runs out as with a
    // silent controller and the press is sent home.
    EXPECT_TRUE(platform.serialExchangeEnabled());
    ASSERT_TRUE(runUntil([&] { return p.btBack.down; }, 3000));
    EXPECT_EQ(link.linkWatchdog, 0);

    const long opensBefore = opens("COM1");
    runFor(3000);
    EXPECT_EQ(opens("COM1") - opensBefore, 3);
    EXPECT_TRUE(platform.warnings().empty());
    EXPECT_EQ(platform.errorBeeps(), 0);
    EXPECT_EQ(p.statusPanels[0], "Порт COM1 - нет устройства");

    plugBack();
    const std::size_t sentBefore = sent.size();
    ASSERT_TRUE(runUntil([&] { return p.statusPanels[0] == "Порт COM1 - ОК"; }, 1100));
    EXPECT_TRUE(platform.serialExchangeEnabled());
    ASSERT_TRUE(runUntil([&] { return sent.size() > sentBefore; }, 200));
    // The return performed while the line was closed never left: it is the first request.
    EXPECT_EQ(sent[sentBefore].subCommand(), kDriveCommand);
    EXPECT_EQ(sent[sentBefore].bytes[RequestFrame::kHeaderSize + cw::kMode], kModeReturn);
    EXPECT_TRUE(runUntil([&] { return link.linkWatchdog == 40; }, 200));

    const long opensAfter = opens("COM1");
    runFor(3000);
    EXPECT_EQ(opens("COM1"), opensAfter) << "an open port is not opened again";
    EXPECT_TRUE(platform.warnings().empty());
}

TEST_F(PortRecovery, ACommandGivenWhileTheDeviceWasAwayGoesOutWhenItIsBackBeforeTheLinkCountsAsLost) {
    ASSERT_TRUE(linkUpOnCom1());
    ASSERT_TRUE(p.btBack.down);
    unplug();
    runFor(200);
    performAction(station, &Panel::btStop);  // composed into a request that goes nowhere
    runFor(100);
    ASSERT_FALSE(link.pendingDriveCommand);
    plugBack();
    const std::size_t sentBefore = sent.size();
    ASSERT_TRUE(runUntil([&] { return sent.size() > sentBefore; }, 1200));
    EXPECT_FALSE(link.linkLost) << "the device was away for less than the watchdog's two seconds";
    EXPECT_EQ(p.statusPanels[0], "Порт COM1 - ОК");
    EXPECT_EQ(sent[sentBefore].subCommand(), kDriveCommand);
    EXPECT_EQ(sent[sentBefore].bytes[RequestFrame::kHeaderSize + cw::kMode], kModeStop);
}

TEST_F(PortRecovery, APortMissingWhenSelectedIsReportedOnceThenOpensWhenItsDeviceAppears) {
    platform.setAvailableSerialPorts({});
    selectSerialPort(station, "COM2");
    EXPECT_EQ(p.statusPanels[0], "Порт COM2 - ошибка");
    runFor(5000);
    EXPECT_GE(opens("COM2"), 5);
    EXPECT_EQ(platform.warnings().size(), 1u);
    EXPECT_EQ(platform.errorBeeps(), 1);
    EXPECT_EQ(p.statusPanels[0], "Порт COM2 - ошибка");
    EXPECT_FALSE(platform.serialExchangeEnabled());

    plugBack();
    ASSERT_TRUE(runUntil([&] { return p.statusPanels[0] == "Порт COM2 - ОК"; }, 1100));
    EXPECT_EQ(platform.lastSerialDevice(), systemDevice(2));
    EXPECT_TRUE(platform.serialExchangeEnabled());
    EXPECT_TRUE(runUntil([&] { return link.linkWatchdog == 40; }, 500));
    EXPECT_EQ(platform.warnings().size(), 1u);
}

TEST_F(PortRecovery, ADeviceBackDuringTrainingLeavesTheSerialExchangeOffUntilNormalMode) {
    ASSERT_TRUE(linkUpOnCom1());
    performAction(station, &Panel::mnModelMode);
    ASSERT_FALSE(platform.serialExchangeEnabled());
    unplug();
    plugBack();
    ASSERT_TRUE(runUntil([&] { return p.statusPanels[0] == "Порт COM1 - ОК"; }, 1100));
    EXPECT_FALSE(platform.serialExchangeEnabled()) << "the model answers in training mode, not the line";
    performAction(station, &Panel::mnNormalMode);
    EXPECT_TRUE(platform.serialExchangeEnabled());
}

TEST_F(PortRecovery, SelectingAnotherPortEndsTheRetriesOfTheLostOne) {
    ASSERT_TRUE(linkUpOnCom1());
    unplug();
    selectSerialPort(station, "LPT1");  // no link port: nothing is opened or tried
    EXPECT_EQ(p.statusPanels[0], "Порт COM1 - нет устройства");
    const long com1Opens = opens("COM1");
    runFor(3000);
    EXPECT_EQ(opens("COM1"), com1Opens);
    EXPECT_FALSE(platform.serialExchangeEnabled());

    selectSerialPort(station, "COM1");
    EXPECT_EQ(p.statusPanels[0], "Порт COM1 - ошибка");
    plugBack();
    selectSerialPort(station, "COM2");
    EXPECT_EQ(p.statusPanels[0], "Порт COM2 - ОК");
    const long afterCom2 = opens("COM1");
    runFor(3000);
    EXPECT_EQ(opens("COM1"), afterCom2);
    EXPECT_EQ(opens("COM2"), 1);
}

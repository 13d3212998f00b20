// Start-up and close of the station against a simulated platform and a real settings file
// in a temporary program folder.
#include "core/station_lifecycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "config/settings_file.h"
#include "core/actions.h"
#include "core/simulated_clock.h"
#include "link/exchange.h"
#include "link/port_selection.h"

using namespace station;
namespace fs = std::filesystem;

namespace {

// Records the waits, event pumps, exchange switches and messages among the other port calls,
// so that the order of everything the station asks for can be checked.
class RecordingPlatform : public SimulatedPlatform {
public:
    void setSerialExchangeEnabled(bool enabled) override {
        recordCall(enabled ? "exchange on" : "exchange off");
        SimulatedPlatform::setSerialExchangeEnabled(enabled);
    }
    void wait(int milliseconds) override {
        recordCall("wait " + std::to_string(milliseconds));
        SimulatedPlatform::wait(milliseconds);
    }
    void processPendingEvents() override {
        recordCall("events");
        SimulatedPlatform::processPendingEvents();
    }
    void errorBeep() override {
        recordCall("errorBeep");
        SimulatedPlatform::errorBeep();
    }
    void warningBox(const std::string& text) override {
        recordCall("warning " + text);
        SimulatedPlatform::warningBox(text);
    }
};

class Lifecycle : public ::testing::Test {
protected:
    Lifecycle() {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::random_device random;
        do {
            folder_ = fs::temp_directory_path() / ("tarvik_lifecycle_" + test + "_" + std::to_string(random()));
        } while (!fs::create_directory(folder_));
        platform.setProgramFolder(folder_);
    }
    ~Lifecycle() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path settingsPath() const { return folder_ / SettingsFile::kFileName; }
    void writeSettingsFile(const std::string& content) {
        std::ofstream(settingsPath(), std::ios::binary) << content;
    }
    std::string settingsFileContent() const {
        std::ifstream in(settingsPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder_;
    RecordingPlatform platform;
    Station station{platform};
    StationState& st = station.state;
    Panel& p = station.panel;
};

}  // namespace

TEST_F(Lifecycle, StartUpReturnsInZone1WithTheTimersRunning) {
    startStation(station);

    const std::vector<std::string> expected = {
        "events",  // after loading the settings
        "openJournal 10180", "openJournal 12801",
        "createSerialPort",
        "exchange off", "events", "wait 200", "events", "openSerialPort COM1", "exchange on",
        "wait 5",
        "createTimer display", "createTimer training",
        "enableTimer display", "wait 5", "enableTimer training",
        "events", "events",  // around the Zone 1 action
    };
    EXPECT_EQ(platform.calls(), expected);
    EXPECT_TRUE(platform.warnings().empty());
    EXPECT_TRUE(fs::exists(settingsPath()));

    EXPECT_TRUE(p.btBack.down);
    EXPECT_FALSE(p.btPlay.down);
    EXPECT_TRUE(p.mnZ1.down);
    EXPECT_FALSE(p.mnZ2.down);
    EXPECT_TRUE(p.tabGost.visible);
    EXPECT_EQ(st.zone.loadZone, 1);
    EXPECT_EQ(st.zone.forceFullScale, 250);
    EXPECT_EQ(st.zone.displacementFullScale, 100);
    EXPECT_EQ(st.drive.autoStopForce, 262);
    EXPECT_EQ(st.drive.autoStopDeformation, 10);
    EXPECT_EQ(p.edAUTOSTOP.text, "262");
    EXPECT_EQ(p.edAUTOSTOPLen.text, "10");
    EXPECT_EQ(st.run.testProgram, TestProgram::FreeLoading);
    EXPECT_TRUE(p.PanelFreeResult.visible);
    EXPECT_EQ(st.drive.handSpeedStep, 1);
    EXPECT_EQ(st.measure.sampleSkip, 0);
    EXPECT_FALSE(p.lbCycle.visible);
    EXPECT_FALSE(st.link.trainingMode);
    EXPECT_EQ(p.statusPanels[0], "Порт COM1 - ОК");
    EXPECT_TRUE(platform.serialExchangeEnabled());
    EXPECT_TRUE(platform.timerEnabled(Platform::StationTimer::Display));
    EXPECT_TRUE(platform.timerEnabled(Platform::StationTimer::Training));
    const DateTime now = platform.now();
    EXPECT_EQ(st.measure.lastReplyTime.year, now.year);
    EXPECT_EQ(st.measure.lastReplyTime.day, now.day);
    EXPECT_EQ(st.measure.lastReplyTime.second, now.second);

    // The first request is a return in Zone 1.
    ASSERT_TRUE(st.link.pendingDriveCommand);
    EXPECT_EQ(composeRequest(station).subCommand(), kDriveCommand);
    EXPECT_EQ(st.link.controlWord[cw::kMode], kModeReturn);
    EXPECT_EQ(st.link.controlWord[cw::kFlags] & kFlagZone2, 0);
}

TEST_F(Lifecycle, OnlyAnotherVersionOfTheSettingsFileIsRebuilt) {
    struct Case {
        const char* name;
        const char* file;
        std::int16_t forceScale;
        const char* linkPort;
    };
    const Case cases[] = {
        {"version 2", "[USER]\r\nFORCE_SCALE=500\r\n[CONFIG]\r\nLINK_PORT=COM3\r\n[SYSTEM]\r\nVER_INI_FILE=2\r\n", 250, "COM1"},
        {"no version", "[USER]\r\nFORCE_SCALE=500\r\n[CONFIG]\r\nLINK_PORT=COM3\r\n", 500, "COM3"},
    };
    for (const Case& c : cases) {
        SimulatedPlatform fresh;
        fresh.setProgramFolder(folder_);
        Station started(fresh);
        std::error_code noFileYet;
        fs::permissions(settingsPath(), fs::perms::owner_write, fs::perm_options::add, noFileYet);
        writeSettingsFile(c.file);
        startStation(started);
        EXPECT_EQ(started.settings.forceScale, c.forceScale) << c.name;
        EXPECT_EQ(started.settings.linkPort, c.linkPort) << c.name;
        EXPECT_EQ(started.state.zone.forceFullScale, c.forceScale) << c.name;
        EXPECT_EQ(started.panel.statusPanels[0], std::string("Порт ") + c.linkPort + " - ОК") << c.name;
        EXPECT_EQ(settingsFileContent().find("VER_INI_FILE"), std::string::npos) << c.name;
    }
}

TEST_F(Lifecycle, MissingJournalsAreReportedAndTheStationRunsWithoutThem) {
    platform.setJournalPresent(Platform::Journal::Gost10180, false);
    platform.setJournalPresent(Platform::Journal::Gost12801, false);
    startStation(station);
    EXPECT_EQ(platform.errorBeeps(), 2);
    EXPECT_EQ(platform.warnings(),
              (std::vector<std::string>{
                  "   Ошибка отрытия базы данных ! \n\n    Не найден файл ..\\DB10180\\KROTEST.DB",
                  "   Ошибка отрытия базы данных ! \n\n    Не найден файл ..\\DB12801\\test12801.DB",
              }));
    // Each beep comes right before its warning.
    const auto& calls = platform.calls();
    const auto beep = std::find(calls.begin(), calls.end(), "errorBeep");
    ASSERT_NE(beep, calls.end());
    EXPECT_EQ(*(beep + 1), "warning " + platform.warnings()[0]);
    EXPECT_TRUE(platform.timerEnabled(Platform::StationTimer::Display));
    EXPECT_TRUE(st.link.pendingDriveCommand);
}

TEST_F(Lifecycle, AnUnknownPortNameOpensNothing) {
    writeSettingsFile("[CONFIG]\r\nLINK_PORT=COM4\r\n");
    startStation(station);
    for (const std::string& call : platform.calls()) {
        EXPECT_EQ(call.find("openSerialPort"), std::string::npos);
    }
    EXPECT_EQ(platform.exchangeSwitches(), std::vector<bool>{false});
    EXPECT_FALSE(platform.serialExchangeEnabled());
    EXPECT_EQ(p.statusPanels[0], "");
    EXPECT_TRUE(platform.warnings().empty());
}

TEST_F(Lifecycle, APortThatDoesNotOpenIsReported) {
    platform.setAvailableSerialPorts({"COM1"});
    selectSerialPort(station, "COM2");
    const std::string status = "  Внимание: ошибка при попытке открыть порт связи COM2   ";
    EXPECT_EQ(platform.calls(), (std::vector<std::string>{"exchange off", "events", "wait 200", "events",
                                                          "openSerialPort COM2", "errorBeep", "warning " + status}));
    EXPECT_EQ(p.statusPanels[0], "Порт COM2 - ошибка");
    EXPECT_FALSE(platform.serialExchangeEnabled());
}

TEST_F(Lifecycle, CloseStopsEveryProducerBeforeDestroyingIt) {
    startStation(station);
    station.chart.addTestPoint(0.1, 5.0, 0.2);
    station.settings.machine = "П-125";
    performAction(station, &Panel::mnModelMode);
    const std::size_t before = platform.calls().size();
    closeStation(station);

    const std::vector<std::string> calls(platform.calls().begin() + static_cast<std::ptrdiff_t>(before),
                                         platform.calls().end());
    const std::vector<std::string> pause = {"wait 50", "events", "wait 50", "events"};
    std::vector<std::string> expected = {"closeJournal 10180", "events", "closeJournal 12801", "events"};
    auto append = [&](std::initializer_list<std::vector<std::string>> parts) {
        for (const auto& part : parts) expected.insert(expected.end(), part.begin(), part.end());
    };
    append({pause, {"exchange off"}, pause, {"disableTimer display"}, pause, {"disableTimer training"}, pause,
            {"events", "destroySerialPort", "events", "destroyTimer display", "events", "destroyTimer training",
             "events"}});
    EXPECT_EQ(calls, expected);

    EXPECT_TRUE(station.chart.forceTime.points.empty());
    EXPECT_TRUE(station.chart.forceDeformation.points.empty());
    EXPECT_FALSE(st.link.trainingMode);
    Settings saved;
    SettingsFile(folder_).load(saved);
    EXPECT_EQ(saved.machine, "П-125");
    EXPECT_TRUE(platform.warnings().empty());
}

TEST_F(Lifecycle, ASettingsFileThatCannotBeSavedIsReportedAtClose) {
    startStation(station);
    fs::permissions(settingsPath(), fs::perms::owner_write, fs::perm_options::add);
    writeSettingsFile(std::string(SettingsFile::kMaxFileBytes + 1, ';'));
    closeStation(station);
    ASSERT_EQ(platform.warnings().size(), 1u);
    EXPECT_NE(platform.warnings()[0].find(settingsPath().filename().string()), std::string::npos);
    EXPECT_EQ(platform.errorBeeps(), 1);
    const auto& calls = platform.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "destroyTimer training"), calls.end()) << "the close goes on";
}

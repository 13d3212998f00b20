// Start-up and close of the station against a simulated platform and a real settings file
// in a temporary program folder.
#include "station/station_lifecycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "config/settings_file.h"
#include "station/actions.h"
#include "support/simulated_clock.h"
#include "link/exchange.h"
#include "link/port_selection.h"
#include "measure/display_tick.h"
#include "measure/main_window_commands.h"
#include "station/exchange_step.h"

using namespace station;
namespace fs = std::filesystem;

namespace {

// Records the waits, event pumps, exchange switches and messages among the other port calls,
// so that the order of everything the station asks for can be checked.
class RecordingPlatform : public SimulatedPlatform {
public:
    // Records the switch before the base class applies it, so the recorded order shows whether a
    // drive command reached the controller before the exchange was turned off.
    void setSerialExchangeEnabled(bool enabled) override {
        recordCall(enabled ? "exchange on" : "exchange off");
        SimulatedPlatform::setSerialExchangeEnabled(enabled);
    }
    // Records the wait, then lets the base class wait. Afterwards it acts as the port's worker,
    // but only while exchangeFor is set and the exchange is on.
    void wait(int milliseconds) override {
        recordCall("wait " + std::to_string(milliseconds));
        SimulatedPlatform::wait(milliseconds);
        // The port's worker exchanges while the main thread waits; a drive command it
        // takes is recorded with its mode, and the controller answers it.
        if (exchangeFor != nullptr && serialExchangeEnabled()) {
            // composeRequest shows the request the station would send next. Only a drive command
            // is recorded and answered; any other request passes without a reply.
            if (composeRequest(*exchangeFor).subCommand() == kDriveCommand) {
                // The mode is read from the control word at the moment the worker takes it. The
                // closing test finds the return by matching this text.
                recordCall("drive mode " + std::to_string(exchangeFor->state.link.controlWord[cw::kMode]));
                // The controller's answer carries only the drive command's code and goes through
                // processReply, just as a reply read from the port would.
                Reply answer;
                answer.code = kDriveCommand;
                processReply(*exchangeFor, answer);
            }
        }
    }
    // Recorded so the refusal case of the closing test can check that the question's beep was the
    // only call.
    void questionBeep() override {
        recordCall("questionBeep");
        SimulatedPlatform::questionBeep();
    }
    // Null by default, so waits only record. The closing test sets it after start-up, so the waits
    // it adds afterwards answer drive commands.
    Station* exchangeFor = nullptr;
    // Recorded so the event pumps around every wait and switch appear in the expected call lists.
    void processPendingEvents() override {
        recordCall("events");
        SimulatedPlatform::processPendingEvents();
    }
    // Recorded so expectBeepBeforeEachWarning can check that the beep sits right before its
    // warning.
    void errorBeep() override {
        recordCall("errorBeep");
        SimulatedPlatform::errorBeep();
    }
    // The text is prefixed with "warning ". The ordering checks look for calls by that prefix.
    void warningBox(const std::string& text) override {
        recordCall("warning " + text);
        SimulatedPlatform::warningBox(text);
    }
};

// A path as the messages show it: UTF-8 on every system.
std::string utf8(const fs::path& path) {
    // u8string keeps the path's UTF-8 bytes on Windows too, where string() would convert to the
    // ANSI code page and lose the Cyrillic folder name. The char8_t bytes are copied unchanged
    // into a std::string.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class Lifecycle : public ::testing::Test {
protected:
    // Each test gets its own new folder under the system temp directory. The name combines the
    // test's name with a random number.
    Lifecycle() {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::random_device random;
        // create_directory returns false when the name already exists. The loop then draws another
        // random number, so the folder is always new and empty.
        do {
            // The program folder's name is Cyrillic, as under a Russian user name on Windows.
            fs::path name = fs::path(u8"tarvik_программа_");
            name += test + "_" + std::to_string(random());
            folder_ = fs::temp_directory_path() / name;
        } while (!fs::create_directory(folder_));
        // Members are built before this body runs, so the fixture's station exists before the
        // platform has a program folder. Each test calls startStation only afterwards.
        platform.setProgramFolder(folder_);
    }
    // Uses the error_code overloads, so a failure to clean up never throws from the destructor.
    ~Lifecycle() override {
        std::error_code ignored;
        // Windows removes no read-only file: the settings file and its copies are made writable first.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        }
        fs::remove_all(folder_, ignored);
    }

    // The settings file's name comes from SettingsFile, so the tests follow whatever name the
    // program uses.
    fs::path settingsPath() const { return folder_ / SettingsFile::kFileName; }
    // Binary mode keeps "\r\n" exactly as written on every system.
    void writeSettingsFile(const std::string& content) {
        std::ofstream(settingsPath(), std::ios::binary) << content;
    }
    std::string settingsFileContent() const { return fileContent(settingsPath()); }
    // Reads the whole file as bytes. A file that does not open gives an empty string.
    static std::string fileContent(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A complete settings file as the program writes it, with the given lines (Windows-1251)
    // in place of the program's own: the file after an operator's edit. Nothing in it is left
    // for a save to add, so a save that keeps the operator's lines keeps the whole file.
    std::string editedSettingsFile(const std::vector<std::pair<std::string, std::string>>& lines) {
        // The old file may be read-only and may not exist yet. Both failures are ignored here.
        std::error_code noFileYet;
        fs::permissions(settingsPath(), fs::perms::owner_write, fs::perm_options::add, noFileYet);
        fs::remove(settingsPath(), noFileYet);
        // A save of default Settings gives the program's complete layout, which the replacements
        // below then edit.
        EXPECT_TRUE(SettingsFile(folder_).save(Settings{}).ok);
        std::string content = settingsFileContent();
        for (const auto& [key, text] : lines) {
            // The key is matched with the line break in front of it. This way FORCE_SCALE does not
            // match inside Z2_FORCE_SCALE.
            const std::string from = "\r\n" + key + "=";
            const std::size_t at = content.find(from);
            EXPECT_NE(at, std::string::npos) << key;
            // Replaces only the text between "=" and the line's end. The key and the line break
            // stay. For example, "FORCE_SCALE=250" with "-250" becomes "FORCE_SCALE=-250".
            const std::size_t end = content.find("\r\n", at + from.size());
            content.replace(at + from.size(), end - at - from.size(), text);
        }
        // The save may leave the file read-only. This overload throws if write access cannot be
        // added, so a test never writes into a file it cannot change.
        fs::permissions(settingsPath(), fs::perms::owner_write, fs::perm_options::add);
        writeSettingsFile(content);
        // The content is returned so a test can compare it with the file after the save at close.
        return content;
    }

    // The message at start-up about values replaced by their defaults.
    std::string replacedMessage(const std::vector<std::string>& lines) const {
        // The path goes through utf8 so the Cyrillic folder name matches the station's message
        // byte for byte.
        std::string text = "В файле настроек " + utf8(settingsPath()) + " есть значения вне допустимых пределов:\n\n";
        // Each reported line ends with its own newline, and a blank line then separates the list
        // from the closing sentence.
        for (const std::string& line : lines) text += line + "\n";
        return text + "\nПрограмма работает с указанными значениями; эти строки файла остаются как есть.";
    }

    // Each warning comes right after its error beep.
    static void expectBeepBeforeEachWarning(const RecordingPlatform& platform) {
        // A warning as the very first call fails the assertion, since no beep can precede it.
        const auto& calls = platform.calls();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].rfind("warning ", 0) == 0) {
                ASSERT_GT(i, 0u);
                EXPECT_EQ(calls[i - 1], "errorBeep") << calls[i];
            }
        }
        // Equal counts also rule out extra beeps that precede no warning.
        EXPECT_EQ(platform.errorBeeps(), static_cast<int>(platform.warnings().size()));
    }

    // Declaration order matters: station takes platform by reference, and st and p refer into
    // station, so each must follow what it uses.
    fs::path folder_;
    RecordingPlatform platform;
    Station station{platform};
    StationState& st = station.state;
    Panel& p = station.panel;
};

}  // namespace

// No settings file exists in the new folder. Start-up therefore runs on defaults and writes the
// file.
TEST_F(Lifecycle, StartUpReturnsInZone1WithTheTimersRunning) {
    startStation(station);

    // The exchange is switched off before the port is opened and back on after it. Each timer is
    // created before either is enabled.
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
    // The whole sequence must match, so any added or reordered platform call fails this test.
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
    // The GOST 10180 series starts cleared: set-up open, result rows empty and disabled.
    EXPECT_TRUE(p.btGOSTnew.enabled);
    EXPECT_TRUE(p.gbGOSTset.enabled);
    EXPECT_FALSE(p.btGOSTclear.enabled);
    EXPECT_FALSE(p.btGOSTWrite.enabled);
    EXPECT_FALSE(p.btGOSTcalculate.enabled);
    EXPECT_EQ(p.stRezF1.text, "0");
    EXPECT_FALSE(p.stRezF1.enabled);
    EXPECT_FALSE(p.brak6.enabled);
    EXPECT_EQ(p.stGOSTalfa.text, "1.0");
    EXPECT_EQ(p.stSetSpeed.text, "0.0");
    EXPECT_EQ(st.gost10180.specimenCount, 0);
    EXPECT_FALSE(st.link.trainingMode);
    EXPECT_EQ(p.statusPanels[0], "Порт COM1 - ОК");
    EXPECT_TRUE(platform.serialExchangeEnabled());
    EXPECT_TRUE(platform.timerEnabled(Platform::StationTimer::Display));
    EXPECT_TRUE(platform.timerEnabled(Platform::StationTimer::Training));
    // The last reply time is set at start-up from the platform clock. Year, day and second are
    // compared with that clock.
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

// A file with VER_INI_FILE=2 is rebuilt: its 500 and COM3 give way to the defaults 250 and COM1,
// and one warning is shown. A file without the key keeps its values and shows no warning.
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
        // Each case gets its own platform and station, so calls and warnings from one case never
        // reach the next. The fixture's station is not used here.
        SimulatedPlatform fresh;
        fresh.setProgramFolder(folder_);
        Station started(fresh);
        std::error_code noFileYet;
        // An earlier case's save may have left the file read-only. On the first case there is no
        // file, and the error is ignored.
        fs::permissions(settingsPath(), fs::perms::owner_write, fs::perm_options::add, noFileYet);
        writeSettingsFile(c.file);
        startStation(started);
        EXPECT_EQ(started.settings.forceScale, c.forceScale) << c.name;
        EXPECT_EQ(started.settings.linkPort, c.linkPort) << c.name;
        EXPECT_EQ(started.state.zone.forceFullScale, c.forceScale) << c.name;
        EXPECT_EQ(started.panel.statusPanels[0], std::string("Порт ") + c.linkPort + " - ОК") << c.name;
        // Neither case leaves a VER_INI_FILE key in the file after start-up.
        EXPECT_EQ(settingsFileContent().find("VER_INI_FILE"), std::string::npos) << c.name;
        // Only the rebuilt case, which falls back to 250, warns.
        EXPECT_EQ(fresh.warnings().size(), c.forceScale == 250 ? 1u : 0u) << c.name;
    }
}

// Each case edits one key. It then checks the value used, the single warning and the file after
// the save at close.
TEST_F(Lifecycle, ASettingsValueOutOfRangeIsNamedUsedAsTheDefaultAndKeptInTheFile) {
    struct Case {
        const char* name;
        const char* key;
        std::string text;  // as the operator wrote it (Windows-1251)
        // A pointer to the Settings member the key fills, so one loop can check every key.
        std::int16_t Settings::*member;
        std::int16_t used;
        std::string reported;  // the message's line; empty when the value is taken
        std::string savedText;  // the key's text in the file after the save at close
    };
    // The shared tail of every FORCE_SCALE-type line.
    const std::string scale = ": вне диапазона 10…5000, используется ";
    // "beyond 16 bits" is 66036 = 65536 + 500, which truncation to 16 bits would turn into the
    // valid 500. "hex beyond" is 100000 in hex. "hex in range" is 500: it is taken and saved back
    // as decimal "500", while every rejected text is saved as written.
    const Case cases[] = {
        {"negative", "FORCE_SCALE", "-250", &Settings::forceScale, 250, "FORCE_SCALE = \"-250\"" + scale + "250", "-250"},
        {"zero", "FORCE_SCALE", "0", &Settings::forceScale, 250, "FORCE_SCALE = \"0\"" + scale + "250", "0"},
        {"huge", "FORCE_SCALE", "100000", &Settings::forceScale, 250, "FORCE_SCALE = \"100000\"" + scale + "250",
         "100000"},
        {"beyond 16 bits", "FORCE_SCALE", "66036", &Settings::forceScale, 250,
         "FORCE_SCALE = \"66036\"" + scale + "250", "66036"},
        {"not a number", "LEN_SCALE", utf8ToCp1251("сто"), &Settings::lenScale, 100,
         "LEN_SCALE = \"сто\": не целое число, допустимо 10…5000, используется 100", utf8ToCp1251("сто")},
        {"hex beyond", "Z2_FORCE_SCALE", "0x186A0", &Settings::z2ForceScale, 250,
         "Z2_FORCE_SCALE = \"0x186A0\"" + scale + "250", "0x186A0"},
        {"just above", "Z2_LEN_SCALE", "5001", &Settings::z2LenScale, 100, "Z2_LEN_SCALE = \"5001\"" + scale + "100",
         "5001"},
        {"correction", "FLIN100%", "600", &Settings::flin100, 0,
         "FLIN100% = \"600\": вне диапазона -524…524, используется 0", "600"},
        {"hex in range", "FORCE_SCALE", "0x1F4", &Settings::forceScale, 500, "", "500"},
        {"in range", "FORCE_SCALE", "4000", &Settings::forceScale, 4000, "", "4000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes a fresh full file with only this key's text changed.
        const std::string written = editedSettingsFile({{c.key, c.text}});
        RecordingPlatform fresh;
        fresh.setProgramFolder(folder_);
        Station started(fresh);
        startStation(started);

        // Reads the member named by the case's pointer.
        EXPECT_EQ(started.settings.*c.member, c.used);
        if (c.reported.empty()) {
            EXPECT_TRUE(fresh.warnings().empty());
        } else {
            EXPECT_EQ(fresh.warnings(), std::vector<std::string>{replacedMessage({c.reported})});
        }
        expectBeepBeforeEachWarning(fresh);
        // The station runs on with the value used: the status bar shows the scale in force.
        for (int tick = 0; tick < 10; ++tick) displayTick(started);
        // A scale below 1000 gets one leading space, so 250 shows as " 250" and 4000 as "4000".
        EXPECT_EQ(started.panel.statusPanels[1],
                  "Машина: -пресс- / Шкала= " + std::string(started.settings.forceScale < 1000 ? " " : "") +
                      std::to_string(started.settings.forceScale) + " кН");
        EXPECT_TRUE(fresh.timerEnabled(Platform::StationTimer::Display));

        // The save at close must change nothing but this key's text. With a rejected value,
        // savedText equals text, so the file must come back byte for byte.
        closeStation(started);
        std::string expected = written;
        const std::string line = "\r\n" + std::string(c.key) + "=";
        const std::size_t at = expected.find(line) + line.size();
        // Replaces exactly the operator's text. For "0x1F4", five characters become "500".
        expected.replace(at, c.text.size(), c.savedText);
        EXPECT_EQ(settingsFileContent(), expected);
    }
}

// Four values are out of range, and one message names all four.
TEST_F(Lifecycle, AllValuesOutOfRangeAreNamedInOneMessage) {
    editedSettingsFile({{"FORCE_SCALE", "100000"}, {"LEN_SCALE", "abc"}, {"Z2_FORCE_SCALE", "-5"}, {"Z2_LEN_SCALE", "0"}});
    startStation(station);
    // The message lists the force scales before the displacement scales, not the order in which
    // the keys were edited.
    EXPECT_EQ(platform.warnings(),
              std::vector<std::string>{replacedMessage({
                  "FORCE_SCALE = \"100000\": вне диапазона 10…5000, используется 250",
                  "Z2_FORCE_SCALE = \"-5\": вне диапазона 10…5000, используется 250",
                  "LEN_SCALE = \"abc\": не целое число, допустимо 10…5000, используется 100",
                  "Z2_LEN_SCALE = \"0\": вне диапазона 10…5000, используется 100",
              })});
    expectBeepBeforeEachWarning(platform);
    EXPECT_EQ(st.zone.forceFullScale, 250);
    EXPECT_EQ(st.zone.displacementFullScale, 100);
    // Zone 2's scales were also replaced, so switching zones keeps 250 and 100.
    performAction(station, &Panel::mnZ2);
    EXPECT_EQ(st.zone.forceFullScale, 250);
    EXPECT_EQ(st.zone.displacementFullScale, 100);
}

// A replaced value set anew in the configuration is saved. A replaced value left alone keeps the
// operator's text.
TEST_F(Lifecycle, AReplacedScaleSetInTheConfigurationIsSavedAtClose) {
    editedSettingsFile({{"FORCE_SCALE", "100000"}, {"LEN_SCALE", "-1"}});
    startStation(station);
    // The callback runs while the dialog is shown, standing in for the operator typing 300.
    platform.onConfigurationDialog([&] { station.settings.forceScale = 300; });
    menuConfigClick(station);
    // The new scale takes effect at once, without a restart.
    EXPECT_EQ(st.zone.forceFullScale, 300);
    closeStation(station);

    const std::string saved = settingsFileContent();
    EXPECT_NE(saved.find("\r\nFORCE_SCALE=300\r\n"), std::string::npos) << saved;
    // LEN_SCALE, still out of range and untouched, is saved as "-1".
    EXPECT_NE(saved.find("\r\nLEN_SCALE=-1\r\n"), std::string::npos) << saved;
}

// A version-2 file is copied aside before the rebuild. The warning names both paths.
TEST_F(Lifecycle, ARebuiltSettingsFileIsReportedWithItsCopy) {
    const std::string old = "[USER]\r\nNAME=Lab\r\nFORCE_SCALE=500\r\n[SYSTEM]\r\nVER_INI_FILE=2\r\n";
    writeSettingsFile(old);
    startStation(station);

    const fs::path copy = folder_ / "TarvikVerez.ini.v2.bak";
    // The copy holds the old file's exact bytes.
    EXPECT_EQ(fileContent(copy), old);
    EXPECT_EQ(platform.warnings(),
              std::vector<std::string>{"Файл настроек " + utf8(settingsPath()) +
                                       " другой версии (VER_INI_FILE = 2, нужна 3): все настройки сброшены на значения "
                                       "по умолчанию.\nПрежний файл сохранён как " + utf8(copy) + "."});
    expectBeepBeforeEachWarning(platform);
    // Even NAME, which carries no version issue, falls back to its default.
    EXPECT_EQ(station.settings.name, "-неизвестный пользователь-");
    EXPECT_EQ(st.zone.forceFullScale, 250);

    closeStation(station);
    // The save at close leaves the copy untouched and writes a file that loads as the defaults.
    EXPECT_EQ(fileContent(copy), old);
    Settings saved;
    SettingsFile(folder_).load(saved);
    EXPECT_EQ(saved, Settings{});
}

// The plain copy name and the numbered names .1 through .99 are all taken, so no copy can be made.
TEST_F(Lifecycle, AnOldSettingsFileWithoutRoomForACopyIsNeitherRebuiltNorOverwritten) {
    const std::string old = "[USER]\r\nNAME=Lab\r\nFORCE_SCALE=500\r\n[SYSTEM]\r\nVER_INI_FILE=2\r\n";
    writeSettingsFile(old);
    std::ofstream(folder_ / "TarvikVerez.ini.v2.bak") << "earlier";
    // n runs from 1 to 99, filling every numbered name this test reserves.
    for (int n = 1; n < 100; ++n) std::ofstream(folder_ / ("TarvikVerez.ini.v2." + std::to_string(n) + ".bak")) << n;
    startStation(station);

    // One warning both reports the failed copy and says the file is left as it is.
    ASSERT_EQ(platform.warnings().size(), 1u);
    const std::string start = "Файл настроек " + utf8(settingsPath()) +
                              " другой версии (VER_INI_FILE = 2, нужна 3), но сохранить его копию не удалось: ";
    EXPECT_EQ(platform.warnings()[0].substr(0, start.size()), start) << platform.warnings()[0];
    EXPECT_NE(platform.warnings()[0].find("\nФайл оставлен без изменений; программа работает с настройками по умолчанию."),
              std::string::npos);
    expectBeepBeforeEachWarning(platform);
    // Defaults are used in memory although the file is not rebuilt.
    EXPECT_EQ(station.settings, Settings{});
    EXPECT_EQ(st.zone.forceFullScale, 250);

    closeStation(station);
    // The save at close too leaves the old file and the earlier copy unchanged.
    EXPECT_EQ(settingsFileContent(), old);
    EXPECT_EQ(fileContent(folder_ / "TarvikVerez.ini.v2.bak"), "earlier");
}

// Both journals are missing: two beeps and two warnings, and the station still runs.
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
    // Only the first beep is checked against its warning.
    const auto beep = std::find(calls.begin(), calls.end(), "errorBeep");
    ASSERT_NE(beep, calls.end());
    EXPECT_EQ(*(beep + 1), "warning " + platform.warnings()[0]);
    EXPECT_TRUE(platform.timerEnabled(Platform::StationTimer::Display));
    // The timers and the first drive command go ahead without the journals.
    EXPECT_TRUE(st.link.pendingDriveCommand);
}

// LPT1 is not taken as a serial port name.
TEST_F(Lifecycle, AnUnknownPortNameOpensNothing) {
    writeSettingsFile("[CONFIG]\r\nLINK_PORT=LPT1\r\n");  // a port name on no system
    startStation(station);
    for (const std::string& call : platform.calls()) {
        EXPECT_EQ(call.find("openSerialPort"), std::string::npos);
    }
    // The exchange is switched off once and never switched back on.
    EXPECT_EQ(platform.exchangeSwitches(), std::vector<bool>{false});
    EXPECT_FALSE(platform.serialExchangeEnabled());
    // The port's status panel stays empty and no warning is shown.
    EXPECT_EQ(p.statusPanels[0], "");
    EXPECT_TRUE(platform.warnings().empty());
}

// Only COM1 exists, so opening COM2 fails.
TEST_F(Lifecycle, APortThatDoesNotOpenIsReported) {
    platform.setAvailableSerialPorts({"COM1"});
    selectSerialPort(station, "COM2");
    const std::string status = "  Внимание: ошибка при попытке открыть порт связи COM2   ";
    // The failure is beeped and reported right after the open attempt, and the exchange is never
    // switched back on.
    EXPECT_EQ(platform.calls(), (std::vector<std::string>{"exchange off", "events", "wait 200", "events",
                                                          "openSerialPort COM2", "errorBeep", "warning " + status}));
    EXPECT_EQ(p.statusPanels[0], "Порт COM2 - ошибка");
    EXPECT_FALSE(platform.serialExchangeEnabled());
}

// The close first closes the journals, then stops each producer in turn with a pause of two waits
// and pumps after it. Only after all are stopped are the port and timers destroyed.
TEST_F(Lifecycle, CloseStopsEveryProducerBeforeDestroyingIt) {
    startStation(station);
    // A chart point and the model mode action give the close something to clear.
    station.chart.addTestPoint(0.1, 5.0, 0.2);
    // Changed only in memory, so the load after close shows that the close saved it.
    station.settings.machine = "П-125";
    performAction(station, &Panel::mnModelMode);
    // Only the calls made by the close are compared.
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

// The station starts normally. The file is then made writable and overwritten with one byte more
// than kMaxFileBytes.
TEST_F(Lifecycle, ASettingsFileThatCannotBeSavedIsReportedAtClose) {
    startStation(station);
    fs::permissions(settingsPath(), fs::perms::owner_write, fs::perm_options::add);
    writeSettingsFile(std::string(SettingsFile::kMaxFileBytes + 1, ';'));
    // The save at close fails. It is reported once, with one beep, and the close still goes on to
    // destroy every timer.
    closeStation(station);
    ASSERT_EQ(platform.warnings().size(), 1u);
    // The warning names the settings file.
    EXPECT_NE(platform.warnings()[0].find(settingsPath().filename().string()), std::string::npos);
    EXPECT_EQ(platform.errorBeeps(), 1);
    const auto& calls = platform.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "destroyTimer training"), calls.end()) << "the close goes on";
}

// Closing while the press works: the operator is asked, and on "yes" (or on a termination
// signal, without asking) the return reaches the controller before the exchange stops.
TEST_F(Lifecycle, ClosingWhileThePressWorksReturnsItBeforeTheExchangeStops) {
    struct Case {
        const char* name;
        const char* drive;       // the drive button down when the window closes
        std::int16_t forceCode;  // of the last measurement
        bool operatorMayRefuse;
        bool answer;
        bool asked;
        bool closes;
        bool returnSent;
    };
    // The operator is asked only when the press is started, or stopped with the force code at
    // 3000. At rest, or stopped at 20, the close goes ahead unasked with no return.
    const Case cases[] = {
        {"at rest", "btBack", 3000, true, true, false, true, false},
        {"stopped without load", "btStop", 20, true, true, false, true, false},
        {"start, operator says no", "btPlay", 3000, true, false, true, false, false},
        {"start, operator says yes", "btPlay", 3000, true, true, true, true, true},
        {"stopped under load", "btStop", 3000, true, true, true, true, true},
        {"start, termination signal", "btPlay", 3000, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This local platform and station stand in for the fixture's within each case.
        RecordingPlatform platform;
        platform.setProgramFolder(folder_);
        auto station = std::make_unique<Station>(platform);
        startStation(*station);
        // Set after start-up, so only the waits from here on answer drive commands.
        platform.exchangeFor = station.get();
        // Lets the start-up's pending return be taken and answered.
        platform.wait(50);  // the start-up's return has gone out
        Panel& panel = station->panel;
        station->state.run.testRunning = true;
        station->state.run.freeProgram = FreeProgram::Hand;
        // Any drive other than Back needs the Back button and its latch released before that
        // drive's button is pressed by name.
        if (std::string(c.drive) != "btBack") {
            panel.btBack.down = false;
            station->state.display.backLatch = false;
            performAction(*station, c.drive);
            platform.wait(50);  // the drive state has gone out
        }
        // The last measured force decides whether the press counts as under load.
        station->state.measure.forceCode = c.forceCode;
        // The answer the platform will give if the operator is asked.
        platform.setConfirmAnswer(c.answer);
        const std::size_t before = platform.calls().size();

        // Returns whether the window may close. It asks only when the case expects a question.
        const bool closes = prepareClose(*station, c.operatorMayRefuse);
        EXPECT_EQ(closes, c.closes);
        EXPECT_EQ(platform.confirmations().size(), c.asked ? 1u : 0u);
        // On refusal, the question's beep is the only call since the snapshot, and the press stays
        // held on Stop with a drive command pending.
        if (!closes) {
            // The press was held before the question and stays held: Stop goes out.
            EXPECT_TRUE(panel.btStop.down && !panel.btPlay.down) << "the press was not held for the question";
            EXPECT_TRUE(station->state.link.pendingDriveCommand);
            EXPECT_TRUE(panel.lbDriveHint.visible);
            EXPECT_EQ(std::vector<std::string>(platform.calls().begin() + static_cast<long>(before), platform.calls().end()),
                      std::vector<std::string>{"questionBeep"});
            continue;
        }
        closeStation(*station);
        const std::vector<std::string> calls(platform.calls().begin() + static_cast<long>(before), platform.calls().end());
        // Looks for the recorded drive command with the mode that returnSent stands for.
        const auto sent = std::find(calls.begin(), calls.end(), "drive mode 34");
        const auto off = std::find(calls.begin(), calls.end(), "exchange off");
        ASSERT_NE(off, calls.end());
        EXPECT_EQ(sent != calls.end(), c.returnSent);
        if (c.returnSent) {
            // The return must be recorded before the exchange is switched off.
            EXPECT_LT(sent - calls.begin(), off - calls.begin()) << "the return went out after the exchange stopped";
            EXPECT_TRUE(panel.btBack.down);
        }
    }
}

// A [LABORATORY] section with both keys connects at start and disconnects at close. A blank
// STATION, or a problem the platform reports, gives one laboratory warning.
TEST_F(Lifecycle, ALaboratoryNamedInTheSettingsIsConnectedAtStartAndKeptInTheFile) {
    struct Case {
        const char* what;
        std::string section;  // as the file has it, Windows-1251
        std::optional<std::string> problem;  // what the platform answers
        bool connected;
        const char* named;  // a part of the one warning; nothing: no warning
    };
    // The connection string is passed through to the platform unchanged.
    const std::string connection = "host=lab.example dbname=laboratory user=press2 sslmode=require";
    const std::vector<Case> cases = {
        {"no section", "", std::nullopt, false, nullptr},
        {"server and station", "[LABORATORY]\r\nCONNECTION=" + connection + "\r\nSTATION=" + utf8ToCp1251("Пресс 2") + "\r\n",
         std::nullopt, true, nullptr},
        {"no station name", "[LABORATORY]\r\nCONNECTION=" + connection + "\r\nSTATION= \r\n", std::nullopt, false,
         "не указано имя станции (STATION)"},
        {"settings the platform cannot use",
         "[LABORATORY]\r\nCONNECTION=" + connection + "\r\nSTATION=" + utf8ToCp1251("Пресс 2") + "\r\n",
         std::string("строка подключения не разобрана"), true, "строка подключения не разобрана"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPlatform recording;
        recording.setProgramFolder(folder_);
        recording.setLaboratoryProblem(c.problem);
        Station running{recording};
        std::error_code ec;
        // The file is kept read-only between accesses; Windows removes no read-only file.
        fs::permissions(settingsPath(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove(settingsPath(), ec);
        ASSERT_TRUE(SettingsFile(folder_).save(Settings{}).ok);
        fs::permissions(settingsPath(), fs::perms::owner_write, fs::perm_options::add);
        // The file is made writable again, since the save may leave it read-only.
        writeSettingsFile(settingsFileContent() + c.section);
        startStation(running);
        EXPECT_EQ(recording.laboratory().has_value(), c.connected);
        if (c.connected) {
            EXPECT_EQ(recording.laboratory()->first, connection);
            // STATION is stored in Windows-1251 and handed to the platform as UTF-8.
            EXPECT_EQ(recording.laboratory()->second, "Пресс 2");
        }
        std::vector<std::string> laboratoryWarnings;
        // Only warnings that mention the laboratory journal are counted.
        for (const std::string& warning : recording.warnings()) {
            if (warning.find("Лабораторный журнал") != std::string::npos) laboratoryWarnings.push_back(warning);
        }
        if (c.named == nullptr) {
            EXPECT_TRUE(laboratoryWarnings.empty());
        } else {
            ASSERT_EQ(laboratoryWarnings.size(), 1u);
            EXPECT_NE(laboratoryWarnings[0].find(c.named), std::string::npos) << laboratoryWarnings[0];
            EXPECT_NE(laboratoryWarnings[0].find("Журналы станции ведутся как обычно"), std::string::npos);
        }
        closeStation(running);
        // The close disconnects in every case.
        EXPECT_FALSE(recording.laboratory().has_value());
        // The section is the laboratory's, set by hand: every save keeps it as written.
        EXPECT_NE(settingsFileContent().find(c.section), std::string::npos);
    }
}

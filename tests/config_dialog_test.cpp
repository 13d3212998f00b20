// The configuration dialog and what the main window does after it, on a simulated platform
// with a real settings file in a program folder of the test's own.
#include "config/config_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cp1251.h"
#include "station/actions.h"
#include "support/simulated_clock.h"
#include "link/port_selection.h"
#include "measure/display_tick.h"
#include "measure/main_window_commands.h"
#include "measure/mode_tabs.h"
#include "support/settings_folder.h"
#include "measure/drive_set_point.h"

using namespace station;

namespace {

// Each scale warning starts with one of these prefixes: the force one for both force scales, the
// length one for both displacement scales. The tests below match prefixes with rfind(…, 0) or
// build the full text on top of them.
constexpr const char* kBadForce = "Ошибка: недопустимое значение шкалы нагрузки! ";
constexpr const char* kBadLength = "Ошибка: недопустимое значение перемещения! ";
constexpr const char* kBadPort = "Ошибка: порт связи должен быть одним из списка! ";

// The settings file every test starts from, in CP1251 with CRLF line ends. A refused save is
// checked by comparing the folder's file to this string byte for byte.
const std::string kSettingsFile = utf8ToCp1251(
    "[USER]\r\nNAME=Лаборатория бетона\r\nMACHINE=ПГМ-250\r\nSER_NUM=17\r\n"
    "FORCE_SCALE=250\r\nLEN_SCALE=100\r\nZ2_FORCE_SCALE=50\r\nZ2_LEN_SCALE=20\r\n"
    "[CONFIG]\r\nLINK_PORT=COM1\r\n");

// Each test gets its own settings folder, set as the program folder before the file is written.
// The station then enters Zone 1 and shows the free-loading tab. The station is built from the
// platform, so platform must be declared before station: members are constructed in declaration
// order.
struct ConfigDialogTest : ::testing::Test {
    test_support::SettingsFolder folder;
    SimulatedPlatform platform;
    Station station{platform};
    // An alias for the station's settings, so tests read what the dialog stored in memory.
    Settings& s = station.settings;

    ConfigDialogTest() {
        platform.setProgramFolder(folder.path());
        folder.write(kSettingsFile);
        performAction(station, &Panel::mnZ1);
        tabFreeShow(station);
    }
};

}  // namespace

TEST_F(ConfigDialogTest, OpeningLoadsTheFileAndFillsTheFields) {
    // Constructing the dialog overwrites this: opening reloads the file instead of showing the
    // values in memory.
    s.name = "changed in memory, never saved";
    ConfigurationDialog dialog(station);
    EXPECT_EQ(s.name, "Лаборатория бетона");
    const ConfigPanel& p = dialog.panel;
    EXPECT_EQ(p.edUserName.text, "Лаборатория бетона");
    EXPECT_EQ(p.edMachineName.text, "ПГМ-250");
    EXPECT_EQ(p.edSerNum.text, "17");
    EXPECT_EQ(p.edFscale.text, "250");
    EXPECT_EQ(p.edLscale.text, "100");
    EXPECT_EQ(p.edFscale2.text, "50");
    EXPECT_EQ(p.edLscale2.text, "20");
    EXPECT_EQ(p.cbLinkPort.itemIndex, 0);
    EXPECT_EQ(p.cbLinkPort.text, "COM1");
    // The second combo box shows 57600 and is disabled, so the dialog offers no way to change it.
    EXPECT_EQ(p.ComboBox2.text, "57600");
    EXPECT_FALSE(p.ComboBox2.enabled);
    EXPECT_EQ(dialog.result(), DialogModel::Result::Open);
}

// Each row: what is typed into one scale field, then Save. Each message names the field by
// its zone and row, and a refused value the range allowed.
TEST_F(ConfigDialogTest, TheScaleChecks) {
    // Pairs a panel control with the Settings member it sets, through pointers to members. It also
    // holds the parts the expected warning is built from. before is the value kSettingsFile gives.
    struct Field {
        Control ConfigPanel::*field;
        std::int16_t Settings::*value;
        const char* message;
        std::int16_t before;
        std::string zone;
        std::string row;
        std::string unit;
    };
    const Field fields[] = {
        {&ConfigPanel::edFscale, &Settings::forceScale, kBadForce, 250, "Зона 1", "шкала канала измерения нагрузки",
         "кН"},
        {&ConfigPanel::edLscale, &Settings::lenScale, kBadLength, 100, "Зона 1", "шкала канала измерения перемещения",
         "мм"},
        {&ConfigPanel::edFscale2, &Settings::z2ForceScale, kBadForce, 50, "Зона 2 ( малая )",
         "шкала канала измерения нагрузки", "кН"},
        {&ConfigPanel::edLscale2, &Settings::z2LenScale, kBadLength, 20, "Зона 2 ( малая )",
         "шкала канала измерения перемещения", "мм"},
    };
    // accepted means the value is stored and saved. integer separates a range refusal, which shows
    // the parsed number, from a parse refusal, which quotes the text.
    struct Case {
        std::string typed;
        bool accepted;
        bool integer;  // a text that is no integer stops the save with the conversion message
    };
    // The range is 10 to 5000 inclusive. "05" parses to 5 and is refused by range, while "0010"
    // parses to 10 and passes. "2147483647" parses but is out of range; "2147483648" does not fit
    // 32 bits, so it gets the conversion message.
    const Case cases[] = {
        {"9", false, true},     {"10", true, true},  {"5000", true, true}, {"5001", false, true},
        {"05", false, true},    {"0010", true, true}, {"", false, false},   {"-", false, false},
        {"-250", false, true},  {"12a", false, false},
        // A whole number is a 32-bit one on every system, whatever the width of long.
        {"2147483647", false, true}, {"2147483648", false, false}, {"-2147483648", false, true},
        {"-2147483649", false, false}, {"4294967296", false, false},
    };
    for (const Field& f : fields) {
        for (const Case& c : cases) {
            SCOPED_TRACE("\"" + c.typed + "\"");
            // The file is rewritten before every case, so an accepted case's save does not change
            // the baseline the next refused case compares against.
            folder.write(kSettingsFile);
            // Warnings accumulate on the platform across the loop; only those after this index
            // belong to the current case.
            const std::size_t warningsBefore = platform.warnings().size();
            ConfigurationDialog dialog(station);
            Control& field = dialog.panel.*(f.field);
            field.text = c.typed;
            dialog.btConfigSaveClick();

            // The cast gives the iterator offset a signed type.
            const std::vector<std::string> warnings(platform.warnings().begin() + static_cast<long>(warningsBefore),
                                                    platform.warnings().end());
            if (c.accepted) {
                EXPECT_EQ(dialog.result(), DialogModel::Result::Ok);
                EXPECT_TRUE(warnings.empty());
                EXPECT_EQ(s.*(f.value), std::stoi(c.typed));
                // The saved line carries the parsed number, not the typed text: "0010" is saved as
                // "=10\r\n".
                EXPECT_NE(folder.read().find("=" + std::to_string(std::stoi(c.typed)) + "\r\n"), std::string::npos);
                continue;
            }
            EXPECT_EQ(dialog.result(), DialogModel::Result::Open) << "the dialog stays open to be corrected";
            EXPECT_EQ(s.*(f.value), f.before);
            EXPECT_EQ(folder.read(), kSettingsFile) << "nothing saved";
            ASSERT_EQ(warnings.size(), 1u);
            if (c.integer) {
                // The message shows the number as parsed, so "05" appears as 5 and "-250" as -250,
                // with the unit after the value and after the range.
                EXPECT_EQ(warnings[0], f.message + ("\n" + f.zone + ", " + f.row + ": введено " +
                                                    std::to_string(std::stol(c.typed)) + " " + f.unit +
                                                    ", допустимо от 10 до 5000 " + f.unit + "."));
                // A range refusal puts the value in force back into the field. A non-integer text
                // is left as typed, so the operator can correct it.
                EXPECT_EQ(field.text, std::to_string(f.before)) << "the value in force is back in the field";
            } else {
                EXPECT_EQ(warnings[0], "Поле «" + f.zone + ": " + f.row + ", " + f.unit + "»: \"" + c.typed +
                                           "\" не является целым числом");
                EXPECT_EQ(field.text, c.typed);
            }
        }
    }
}

TEST_F(ConfigDialogTest, OnlyTheListedPortsAreStored) {
    // Choosing items 0 to 2 and running the combo's action stores COM1 to COM3. The loop ends with
    // COM3 stored, which every refused name below must leave unchanged.
    for (int index = 0; index < 3; ++index) {
        ConfigurationDialog dialog(station);
        dialog.panel.cbLinkPort.itemIndex = index;
        ASSERT_TRUE(dialog.perform("cbLinkPort"));
        dialog.btConfigSaveClick();
        EXPECT_EQ(dialog.result(), DialogModel::Result::Ok);
        EXPECT_EQ(s.linkPort, "COM" + std::to_string(index + 1));
    }
    // Only an exact match with a listed item passes: lower case, an empty name, a device path not
    // offered and a trailing space are each refused with the port warning.
    for (const std::string name : {"COM4", "com1", "", "/dev/ttyS0", "COM1 "}) {
        ConfigurationDialog dialog(station);
        dialog.panel.cbLinkPort.text = name;
        const std::size_t before = platform.warnings().size();
        dialog.btConfigSaveClick();
        EXPECT_EQ(dialog.result(), DialogModel::Result::Open) << name;
        EXPECT_EQ(s.linkPort, "COM3") << name;
        ASSERT_EQ(platform.warnings().size(), before + 1) << name;
        EXPECT_EQ(platform.warnings().back(), kBadPort);
    }
}

TEST_F(ConfigDialogTest, APortTheListDoesNotHoldShowsAsCom1AndIsSavedSo) {
    // The unlisted port is kept in memory on load but shown as item 0. Saving stores what the
    // combo shows, so it becomes COM1.
    folder.write("[CONFIG]\r\nLINK_PORT=LPT1\r\n");  // a port name on no system
    ConfigurationDialog dialog(station);
    EXPECT_EQ(s.linkPort, "LPT1");
    EXPECT_EQ(dialog.panel.cbLinkPort.itemIndex, 0);
    EXPECT_EQ(dialog.panel.cbLinkPort.text, "COM1");
    dialog.btConfigSaveClick();
    EXPECT_EQ(s.linkPort, "COM1");
    EXPECT_NE(folder.read().find("LINK_PORT=COM1\r\n"), std::string::npos);
}

#ifndef _WIN32
// Besides COM1…COM3 the list offers the system's devices (one COM1 already stands for is left
// out); a device is stored by its path, and stays offered while it is unplugged.
TEST_F(ConfigDialogTest, ThePortListOffersTheSystemsDevicesAndKeepsAChosenOne) {
    // The expected list drops /dev/ttyS0 and keeps the other two devices in the given order, after
    // COM1 to COM3.
    const std::vector<std::string> system = {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI-port0"};
    {
        ConfigurationDialog dialog(station, system);
        EXPECT_EQ(dialog.panel.cbLinkPort.items,
                  (std::vector<std::string>{"COM1", "COM2", "COM3", "/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI-port0"}));
        EXPECT_EQ(dialog.panel.cbLinkPort.text, "COM1");
        dialog.panel.cbLinkPort.itemIndex = 3;
        dialog.perform("cbLinkPort");
        dialog.btConfigSaveClick();
        EXPECT_EQ(dialog.result(), DialogModel::Result::Ok);
    }
    EXPECT_EQ(s.linkPort, "/dev/ttyUSB0");
    EXPECT_NE(folder.read().find("LINK_PORT=/dev/ttyUSB0\r\n"), std::string::npos) << folder.read();
    {
        // Given no system devices, the dialog still lists the stored device as item 3 and selects
        // it. A save without touching the list therefore keeps it.
        ConfigurationDialog unplugged(station, {});
        EXPECT_EQ(unplugged.panel.cbLinkPort.items,
                  (std::vector<std::string>{"COM1", "COM2", "COM3", "/dev/ttyUSB0"}));
        EXPECT_EQ(unplugged.panel.cbLinkPort.itemIndex, 3);
        unplugged.btConfigSaveClick();
    }
    EXPECT_EQ(s.linkPort, "/dev/ttyUSB0") << "a save without touching the list keeps the device";
}
#endif

// The fields are checked in panel order, and every failing field warns with its own error beep.
// Nothing at all is stored while any field fails, not even the fields that passed.
TEST_F(ConfigDialogTest, NothingIsStoredUnlessEveryFieldPasses) {
    ConfigurationDialog dialog(station);
    ConfigPanel& p = dialog.panel;
    p.edUserName.text = "Новая лаборатория";
    p.edMachineName.text = "ПГМ-1000";
    p.edSerNum.text = "007";
    p.edFscale.text = "1000";
    p.edLscale.text = "5001";   // fails after the force scale passed
    p.edFscale2.text = "9";     // fails too: both messages, in order
    p.cbLinkPort.itemIndex = 1;
    dialog.perform("cbLinkPort");
    dialog.btConfigSaveClick();
    // Exactly two warnings, both range refusals; "007" passes as an integer.
    ASSERT_EQ(platform.warnings().size(), 2u);
    EXPECT_EQ(platform.warnings()[0].rfind(kBadLength, 0), 0u) << "in the order of the fields";
    EXPECT_EQ(platform.warnings()[1].rfind(kBadForce, 0), 0u);
    EXPECT_EQ(platform.errorBeeps(), 2);
    EXPECT_EQ(dialog.result(), DialogModel::Result::Open);
    EXPECT_EQ(s.name, "Лаборатория бетона");
    EXPECT_EQ(s.forceScale, 250);
    EXPECT_EQ(s.serNum, "17");
    EXPECT_EQ(s.linkPort, "COM1");
    EXPECT_EQ(folder.read(), kSettingsFile);
    // The refused fields go back to their values in force. The accepted 1000 is not stored,
    // because another field failed.
    EXPECT_EQ(p.edLscale.text, "100");
    EXPECT_EQ(p.edFscale2.text, "50");

    // A non-integer serial number stops the save and asks for focus on that field.
    p.edSerNum.text = "07x";
    dialog.btConfigSaveClick();
    EXPECT_EQ(platform.warnings().back(), "Поле «Заводской номер»: \"07x\" не является целым числом");
    EXPECT_EQ(dialog.takeFocusRequest(), "edSerNum");
    EXPECT_EQ(s.name, "Лаборатория бетона");

    // Corrected: everything is stored at once and saved.
    p.edSerNum.text = "007";
    dialog.btConfigSaveClick();
    EXPECT_EQ(dialog.result(), DialogModel::Result::Ok);
    EXPECT_EQ(s.name, "Новая лаборатория");
    EXPECT_EQ(s.machine, "ПГМ-1000");
    // The serial number is stored as its parsed value, so "007" becomes "7".
    EXPECT_EQ(s.serNum, "7");
    EXPECT_EQ(s.forceScale, 1000);
    EXPECT_EQ(s.lenScale, 100);
    EXPECT_EQ(s.z2ForceScale, 50);
    EXPECT_EQ(s.linkPort, "COM2");
    const std::string saved = folder.read();
    // The name is written back in CP1251, like the file it was read from.
    EXPECT_NE(saved.find(utf8ToCp1251("NAME=Новая лаборатория\r\n")), std::string::npos) << saved;
    EXPECT_NE(saved.find("SER_NUM=7\r\n"), std::string::npos);
    EXPECT_NE(saved.find("FORCE_SCALE=1000\r\n"), std::string::npos);
    EXPECT_NE(saved.find("LINK_PORT=COM2\r\n"), std::string::npos);
}

// Exit is the cancel path: memory and file stay as they were, whatever was typed.
TEST_F(ConfigDialogTest, ExitStoresNothing) {
    ConfigurationDialog dialog(station);
    dialog.panel.edFscale.text = "1000";
    dialog.panel.edUserName.text = "другая";
    ASSERT_TRUE(dialog.perform("btConfigExit"));
    EXPECT_EQ(dialog.result(), DialogModel::Result::Cancel);
    EXPECT_EQ(s.forceScale, 250);
    EXPECT_EQ(s.name, "Лаборатория бетона");
    EXPECT_EQ(folder.read(), kSettingsFile);
}

// After a save in Zone 2 with a Zone 1 force scale of 600, hand speed and set point drop to 0 and
// the limit becomes 600. With btLoopL selected, the same save sets the limit to 50 instead.
TEST_F(ConfigDialogTest, SaveResetsTheHandSpeedAndItsLimitByTheLoop) {
    performAction(station, &Panel::mnZ2);  // the limit is the Zone 1 scale whatever the zone
    station.state.drive.handSpeed = 12;
    showDriveSetPoint(station.state.drive, station.panel, "12.0");
    {
        ConfigurationDialog dialog(station);
        dialog.panel.edFscale.text = "600";
        dialog.btConfigSaveClick();
    }
    EXPECT_EQ(station.panel.stHandSpeed.text, "0");
    EXPECT_EQ(station.state.drive.setPoint, 0);
    EXPECT_EQ(station.state.drive.handSpeed, 0);
    EXPECT_EQ(station.state.drive.handSpeedMax, 600);

    performAction(station, &Panel::btLoopL);
    ConfigurationDialog dialog(station);
    dialog.btConfigSaveClick();
    EXPECT_EQ(station.state.drive.handSpeedMax, 50);
}

// The linearizer is shown through the platform, and the configuration dialog keeps its Open
// result.
TEST_F(ConfigDialogTest, TheLinearizerOpensOverTheDialogWhichStaysOpen) {
    ConfigurationDialog dialog(station);
    ASSERT_TRUE(dialog.perform("btLin"));
    EXPECT_EQ(platform.calls(), std::vector<std::string>{"showLinearizerDialog"});
    EXPECT_EQ(dialog.result(), DialogModel::Result::Open);
}

TEST_F(ConfigDialogTest, KeystrokesAndLengthsOfTheFields) {
    ConfigurationDialog dialog(station);
    struct Case {
        const char* field;
        std::string text;
        char32_t typed;
        bool inserted;
    };
    // A scale field takes digits and backspace but no letter or minus. A 0 may start an empty
    // field but not follow a lone 0. Text fields take any character, Cyrillic included.
    const Case cases[] = {
        {"edFscale", "", U'5', true},        {"edFscale", "", U'0', true},
        {"edFscale", "0", U'0', false},      {"edFscale", "25", U'a', false},
        {"edFscale", "25", U'\b', true},    {"edLscale2", "1", U'-', false},
        {"edUserName", "Лаб", U'ы', true},   {"edSerNum", "", U'A', true},
    };
    for (const Case& c : cases) {
        Control field;
        field.text = c.text;
        // keyPress returns a value only when the character is inserted.
        EXPECT_EQ(dialog.keyPress(c.field, field, c.typed).has_value(), c.inserted) << c.field << " " << c.text;
    }
    EXPECT_EQ(dialog.maxLength("edUserName"), 40);
    EXPECT_EQ(dialog.maxLength("edMachineName"), 32);
    EXPECT_EQ(dialog.maxLength("edSerNum"), 16);
    // Four characters fit the largest scale the check accepts, 5000.
    for (const char* scale : {"edFscale", "edLscale", "edFscale2", "edLscale2"}) EXPECT_EQ(dialog.maxLength(scale), 4);
}

// ---- What the main window does after the dialog ----

TEST_F(ConfigDialogTest, AChangedPortIsSelectedAndTheZoneTakesTheNewScales) {
    // The dialog runs inside menuConfigClick through the platform hook. After it, the zone takes
    // the new scales, COM2 is opened, and the auto-stop fields show 105 and 4 against 100 kN and
    // 40 mm.
    performAction(station, &Panel::mnZ2);
    platform.onConfigurationDialog([&] {
        ConfigurationDialog dialog(station);
        dialog.panel.cbLinkPort.itemIndex = 1;
        dialog.perform("cbLinkPort");
        dialog.panel.edFscale2.text = "100";
        dialog.panel.edLscale2.text = "40";
        dialog.btConfigSaveClick();
    });
    // Cleared first, so the final check shows that the click itself asked for a drive command.
    station.state.link.pendingDriveCommand = false;
    menuConfigClick(station);
    EXPECT_EQ(platform.calls(), (std::vector<std::string>{"showConfigurationDialog", "openSerialPort COM2"}));
    EXPECT_TRUE(platform.serialExchangeEnabled());
    EXPECT_EQ(station.state.zone.loadZone, 2);
    EXPECT_EQ(station.state.zone.forceFullScale, 100);
    EXPECT_EQ(station.state.zone.displacementFullScale, 40);
    EXPECT_EQ(station.panel.edAUTOSTOP.text, "105");
    EXPECT_EQ(station.panel.edAUTOSTOPLen.text, "4");
    EXPECT_TRUE(station.state.link.pendingDriveCommand);
}

// Exit stores nothing from the panel, but the dialog's load still takes COM3 from the edited file.
// The main window then opens that port rather than the COM1 that was in memory.
TEST_F(ConfigDialogTest, ExitAfterAFileEditThatChangedThePortSelectsIt) {
    platform.onConfigurationDialog([&] {
        ConfigurationDialog dialog(station);
        dialog.btConfigExitClick();
    });
    s.linkPort = "COM1";
    folder.write("[CONFIG]\r\nLINK_PORT=COM3\r\n");
    menuConfigClick(station);
    EXPECT_EQ(platform.calls(), (std::vector<std::string>{"showConfigurationDialog", "openSerialPort COM3"}));
}

TEST_F(ConfigDialogTest, ChangingThePortInTrainingModeLeavesTheSerialExchangeOff) {
    performAction(station, &Panel::mnModelMode);
    ASSERT_TRUE(station.state.link.trainingMode);
    ASSERT_FALSE(platform.serialExchangeEnabled());
    // Set so the last check can show that the port change did not reset the link watchdog while
    // the model answers.
    station.state.link.linkWatchdog = 40;  // the model answers
    platform.onConfigurationDialog([&] {
        ConfigurationDialog dialog(station);
        dialog.panel.cbLinkPort.itemIndex = 2;
        dialog.perform("cbLinkPort");
        dialog.btConfigSaveClick();
    });
    menuConfigClick(station);
    // In training mode the new port is opened and reported OK, but the serial exchange stays off
    // until Normal mode is chosen.
    EXPECT_EQ(platform.calls().back(), "openSerialPort COM3");
    EXPECT_EQ(station.panel.statusPanels[0], "Порт COM3 - ОК");
    EXPECT_FALSE(platform.serialExchangeEnabled()) << "a training command could reach the press on the line";
    for (const bool on : platform.exchangeSwitches()) EXPECT_FALSE(on);
    EXPECT_EQ(station.state.link.linkWatchdog, 40) << "the model still answers";

    performAction(station, &Panel::mnNormalMode);
    EXPECT_TRUE(platform.serialExchangeEnabled());
}

TEST_F(ConfigDialogTest, AnExchangeLeftStoppedShowsNoLinkAndTheDriveReturns) {
    platform.setAvailableSerialPorts({"COM1"});
    // COM2 and COM4 are not available, and the empty name names no port. Each leaves the exchange
    // off with the watchdog at 0, and ten 100 ms ticks show the no-link text and press Back.
    for (const std::string name : {"COM2", "COM4", ""}) {
        SCOPED_TRACE(name);
        // Stop is pressed first, so a Back found down afterwards comes from the link loss.
        performAction(station, &Panel::btStop);
        station.state.link.linkWatchdog = 40;
        selectSerialPort(station, name);
        EXPECT_FALSE(platform.serialExchangeEnabled());
        EXPECT_EQ(station.state.link.linkWatchdog, 0);
        bool noLinkShown = false;
        for (int i = 0; i < 10; ++i) {
            platform.advanceTo(platform.elapsedMs() + 100);
            displayTick(station);
            noLinkShown = noLinkShown || station.panel.statusPanels[2] == "       НЕТ СВЯЗИ !!!    ";
        }
        EXPECT_TRUE(noLinkShown);
        EXPECT_TRUE(station.panel.btBack.down) << "the return on link loss";
    }
    // A port that opens starts the exchange again; the link is up with the first reply.
    selectSerialPort(station, "COM1");
    EXPECT_TRUE(platform.serialExchangeEnabled());
}

// The dialog's load takes over the lines the saves keep as the operator wrote them.
TEST_F(ConfigDialogTest, ALineTheProgramCouldNotTakeSurvivesTheDialogsSave) {
    // LEN_SCALE=abc cannot be parsed, so the field shows the value in force, 100. That line and
    // the linearizer line are still written back verbatim, next to the new FORCE_SCALE.
    folder.write("[USER]\r\nLEN_SCALE=abc\r\n[LINEAR]\r\nFLIN10%=900\r\n");
    ConfigurationDialog dialog(station);
    EXPECT_EQ(dialog.panel.edLscale.text, "100");
    dialog.panel.edFscale.text = "300";
    dialog.btConfigSaveClick();
    ASSERT_EQ(dialog.result(), DialogModel::Result::Ok);
    const std::string saved = folder.read();
    EXPECT_NE(saved.find("LEN_SCALE=abc\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("FLIN10%=900\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("FORCE_SCALE=300\r\n"), std::string::npos) << saved;
}

TEST_F(ConfigDialogTest, AFileThatCannotBeReadLeavesTheValuesInForce) {
    // The load fails on this file, so the dialog shows the values in memory and leaves them
    // unchanged.
    folder.write(std::string(1024 * 1024 + 1, ';'));  // larger than a settings file may be
    s.forceScale = 400;
    s.name = "в работе";
    ConfigurationDialog dialog(station);
    EXPECT_EQ(dialog.panel.edFscale.text, "400");
    EXPECT_EQ(dialog.panel.edUserName.text, "в работе");
    EXPECT_EQ(s.forceScale, 400);
}

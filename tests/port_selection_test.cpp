#include "link/port_selection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "config/settings_file.h"
#include "core/simulated_clock.h"

using namespace station;
namespace fs = std::filesystem;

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
    EXPECT_EQ(serialDeviceName(settings, "COM2"), "/dev/ttyS1");
    EXPECT_EQ(serialDeviceName(settings, "COM3"), "/dev/ttyS2");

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

#include "config/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "config/cp1251.h"

using namespace station;
namespace fs = std::filesystem;

namespace {

// Every key but VER_INI_FILE with its default, as a save writes them into an empty file.
std::string defaultFileContent() {
    return utf8ToCp1251(
        "[USER]\r\n"
        "NAME=-неизвестный пользователь-\r\n"
        "MACHINE=-пресс-\r\n"
        "SER_NUM=1\r\n"
        "FORCE_SCALE=250\r\n"
        "LEN_SCALE=100\r\n"
        "LEN_ENABLE=0\r\n"
        "Z2_FORCE_SCALE=250\r\n"
        "Z2_LEN_SCALE=100\r\n"
        "Z2_LEN_ENABLE=0\r\n"
        "\r\n"
        "[CONFIG]\r\n"
        "LINK_PORT=COM1\r\n"
        "REG_TIME=1\r\n"
        "\r\n"
        "[LINEAR]\r\n"
        "FLIN10%=0\r\nFLIN50%=0\r\nFLIN100%=0\r\nFORCE_LIN_ENABLE=0\r\n"
        "Z2_FLIN10%=0\r\nZ2_FLIN50%=0\r\nZ2_FLIN100%=0\r\nZ2_FORCE_LIN_ENABLE=0\r\n"
        "LLIN10%=0\r\nLLIN50%=0\r\nLLIN70%=0\r\nLLIN100%=0\r\nLEN_LIN_ENABLE=0\r\n"
        "Z2_LLIN10%=0\r\nZ2_LLIN50%=0\r\nZ2_LLIN70%=0\r\nZ2_LLIN100%=0\r\nZ2_LEN_LIN_ENABLE=0\r\n");
}

bool isReadOnly(const fs::path& path) {
    const auto writeBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (fs::status(path).permissions() & writeBits) == fs::perms::none;
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::random_device random;
        do {
            folder_ = fs::temp_directory_path() / ("tarvik_settings_" + test + "_" + std::to_string(random()));
        } while (!fs::create_directory(folder_));
    }

    void TearDown() override {
        std::error_code ignored;
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder_, ignored);
    }

    fs::path ini() const { return folder_ / "TarvikVerez.ini"; }

    void writeIni(const std::string& bytes) const {
        std::error_code ignored;
        fs::permissions(ini(), fs::perms::owner_write, fs::perm_options::add, ignored);
        std::ofstream out(ini(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }

    std::string readIni() const {
        std::ifstream in(ini(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    fs::path folder_;
};

}  // namespace

TEST_F(SettingsFileTest, FirstStartCreatesAnEmptyFileAndTheSaveWritesEveryKey) {
    SettingsFile file(folder_);
    EXPECT_EQ(file.path(), ini());

    Settings settings;
    settings.name = "held in memory only";
    const SaveResult check = file.loadWithVersionCheck(settings);
    EXPECT_TRUE(check.ok) << check.message;
    EXPECT_EQ(settings, Settings{});
    ASSERT_TRUE(fs::exists(ini()));
    EXPECT_EQ(fs::file_size(ini()), 0u);
    EXPECT_TRUE(isReadOnly(ini()));

    const SaveResult saved = file.save(settings);
    EXPECT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(readIni(), defaultFileContent());
    EXPECT_TRUE(isReadOnly(ini()));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);  // no temporary left

    EXPECT_TRUE(file.save(settings).ok);
    EXPECT_EQ(readIni(), defaultFileContent());
}

TEST_F(SettingsFileTest, IntegersAndFlagsFollowTheReadingRules) {
    const struct {
        const char* text;
        std::int16_t expected;
    } integers[] = {
        {"0x1F4", 500}, {"0X1f4", 500}, {"abc", 250},  {"66036", 500},    {"-1", -1},
        {"65535", -1},  {"32768", -32768}, {"  42 ", 42}, {"+7", 7},      {"0x", 250},
        {"12abc", 250}, {"", 250},      {"1.5", 250},  {"0xFFFFFFFF", -1}, {"-0x10", 250},
        {"99999999999999999999", 250},
    };
    const struct {
        const char* text;
        bool expected;
    } flags[] = {{"5", true}, {"0", false}, {"0x0", false}, {"65536", true}, {"-1", true}, {"yes", false}};

    SettingsFile file(folder_);
    for (const auto& c : integers) {
        writeIni(std::string("[USER]\r\nFORCE_SCALE=") + c.text + "\r\n");
        Settings settings;
        ASSERT_EQ(file.load(settings), LoadOutcome::Read);
        EXPECT_EQ(settings.forceScale, c.expected) << "FORCE_SCALE=" << c.text;
    }
    for (const auto& c : flags) {
        writeIni(std::string("[USER]\r\nLEN_ENABLE=") + c.text + "\r\n");
        Settings settings;
        file.load(settings);
        EXPECT_EQ(settings.lenEnable, c.expected) << "LEN_ENABLE=" << c.text;
    }
}

TEST_F(SettingsFileTest, ValuesAreWrittenBackInTheirCanonicalFormInPlace) {
    writeIni("[USER]\r\nLEN_ENABLE=5\r\nFORCE_SCALE=0x1F4\r\n");
    SettingsFile file(folder_);
    Settings settings;
    file.load(settings);
    EXPECT_TRUE(settings.lenEnable);
    EXPECT_EQ(settings.forceScale, 500);

    ASSERT_TRUE(file.save(settings).ok);
    const std::string expectedStart = utf8ToCp1251("[USER]\r\nLEN_ENABLE=1\r\nFORCE_SCALE=500\r\nNAME=-неизвестный");
    EXPECT_EQ(readIni().substr(0, expectedStart.size()), expectedStart);
}

TEST_F(SettingsFileTest, AnOldVersionIsRebuiltWithDefaults) {
    writeIni(utf8ToCp1251("[USER]\r\nNAME=ООО Иванов и К\r\nCUSTOM=1\r\n[SYSTEM]\r\nVER_INI_FILE=2\r\n"));
    SettingsFile file(folder_);
    Settings settings;
    const SaveResult result = file.loadWithVersionCheck(settings);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(settings, Settings{});
    EXPECT_EQ(settings.name, "-неизвестный пользователь-");
    EXPECT_EQ(readIni(), defaultFileContent());
    EXPECT_TRUE(isReadOnly(ini()));
}

TEST_F(SettingsFileTest, AFileOfTheCurrentVersionIsLeftUnchangedByTheCheck) {
    const std::string contents[] = {
        "[USER]\r\nNAME=Lab\r\n",            // no VER_INI_FILE
        "[SYSTEM]\r\nVER_INI_FILE=3\r\n",
        "[SYSTEM]\nVER_INI_FILE=abc\n",      // unreadable: the default, 3
        "[SYSTEM]\nVER_INI_FILE=65539",      // low 16 bits: 3
    };
    SettingsFile file(folder_);
    for (const auto& content : contents) {
        writeIni(content);
        Settings settings;
        EXPECT_TRUE(file.loadWithVersionCheck(settings).ok);
        EXPECT_EQ(settings.verIniFile, 3) << content;
        EXPECT_EQ(readIni(), content);
    }
}

TEST_F(SettingsFileTest, LinesTheProgramDoesNotKnowSurviveEverySave) {
    writeIni(
        "; press No 7\r\n"
        "[USER]\r\n"
        "NAME=Lab\r\n"
        "NOTE=keep me\n"
        "\r\n"
        "[CONFIG]\r\n"
        "COM1_DEVICE=/dev/ttyUSB0\r\n"
        "LINK_PORT=COM2\r\n"
        "[OTHER]\r\n"
        "X = 1 ");
    SettingsFile file(folder_);
    Settings settings;
    file.load(settings);
    EXPECT_EQ(settings.name, "Lab");
    EXPECT_EQ(settings.linkPort, "COM2");
    EXPECT_EQ(file.extraValue("config", "com1_device"), "/dev/ttyUSB0");
    EXPECT_EQ(file.extraValue("CONFIG", "COM2_DEVICE"), std::nullopt);

    settings.linkPort = "COM3";
    settings.forceScale = 300;
    settings.flin50 = -12;
    ASSERT_TRUE(file.save(settings).ok);
    const std::string expected = utf8ToCp1251(
        "; press No 7\r\n"
        "[USER]\r\n"
        "NAME=Lab\r\n"
        "NOTE=keep me\n"
        "MACHINE=-пресс-\r\nSER_NUM=1\r\nFORCE_SCALE=300\r\nLEN_SCALE=100\r\nLEN_ENABLE=0\r\n"
        "Z2_FORCE_SCALE=250\r\nZ2_LEN_SCALE=100\r\nZ2_LEN_ENABLE=0\r\n"
        "\r\n"
        "[CONFIG]\r\n"
        "COM1_DEVICE=/dev/ttyUSB0\r\n"
        "LINK_PORT=COM3\r\n"
        "REG_TIME=1\r\n"
        "[OTHER]\r\n"
        "X = 1 \r\n"
        "\r\n"
        "[LINEAR]\r\n"
        "FLIN10%=0\r\nFLIN50%=-12\r\nFLIN100%=0\r\nFORCE_LIN_ENABLE=0\r\n"
        "Z2_FLIN10%=0\r\nZ2_FLIN50%=0\r\nZ2_FLIN100%=0\r\nZ2_FORCE_LIN_ENABLE=0\r\n"
        "LLIN10%=0\r\nLLIN50%=0\r\nLLIN70%=0\r\nLLIN100%=0\r\nLEN_LIN_ENABLE=0\r\n"
        "Z2_LLIN10%=0\r\nZ2_LLIN50%=0\r\nZ2_LLIN70%=0\r\nZ2_LLIN100%=0\r\nZ2_LEN_LIN_ENABLE=0\r\n");
    EXPECT_EQ(readIni(), expected);

    // Saving again, with or without a load in between, changes nothing.
    ASSERT_TRUE(file.save(settings).ok);
    EXPECT_EQ(readIni(), expected);
    Settings reloaded;
    file.load(reloaded);
    EXPECT_EQ(reloaded, settings);
    ASSERT_TRUE(file.save(reloaded).ok);
    EXPECT_EQ(readIni(), expected);
    EXPECT_EQ(file.extraValue("CONFIG", "COM1_DEVICE"), "/dev/ttyUSB0");
}

TEST_F(SettingsFileTest, TextsAreStoredInWindows1251) {
    SettingsFile file(folder_);
    Settings settings;
    settings.name = "ООО «Пресс-Сервис» №5, Ёлкино";
    settings.machine = "пресс";
    settings.serNum = "7日";  // a character the code page lacks
    ASSERT_TRUE(file.save(settings).ok);

    const std::string raw = readIni();
    EXPECT_NE(raw.find("\r\nMACHINE=\xEF\xF0\xE5\xF1\xF1\r\n"), std::string::npos);
    EXPECT_NE(raw.find("\r\nSER_NUM=7?\r\n"), std::string::npos);

    Settings loaded;
    file.load(loaded);
    EXPECT_EQ(loaded.name, settings.name);
    EXPECT_EQ(loaded.machine, "пресс");
    EXPECT_EQ(loaded.serNum, "7?");
}

TEST_F(SettingsFileTest, SectionsAndKeysMatchWithoutRegardToCase) {
    writeIni("[user]\r\nforce_scale=300\r\nName=Lab\r\n[Config]\r\nLink_Port=COM2\r\n");
    SettingsFile file(folder_);
    Settings settings;
    file.load(settings);
    EXPECT_EQ(settings.forceScale, 300);
    EXPECT_EQ(settings.name, "Lab");
    EXPECT_EQ(settings.linkPort, "COM2");

    ASSERT_TRUE(file.save(settings).ok);
    const std::string raw = readIni();
    const std::string start = "[user]\r\nforce_scale=300\r\nName=Lab\r\nMACHINE=";
    EXPECT_EQ(raw.substr(0, start.size()), start);
    EXPECT_EQ(raw.find("[USER]"), std::string::npos);
    EXPECT_EQ(raw.find("[CONFIG]"), std::string::npos);
    EXPECT_EQ(raw.find("\nFORCE_SCALE="), std::string::npos);
    EXPECT_EQ(raw.find("LINK_PORT"), std::string::npos);
    EXPECT_NE(raw.find("[Config]\r\nLink_Port=COM2\r\nREG_TIME=1\r\n"), std::string::npos);
}

TEST_F(SettingsFileTest, AFailedWriteReportsTheFileAndKeepsItsOldContent) {
    SettingsFile file(folder_);
    Settings settings;
    ASSERT_TRUE(file.save(settings).ok);
    const std::string old = readIni();

    // A directory where the temporary file must go makes the write fail, even for root.
    const fs::path temporary = folder_ / "TarvikVerez.ini.tmp";
    fs::create_directory(temporary);
    std::ofstream(temporary / "occupied") << "x";

    settings.name = "New";
    const SaveResult failed = file.save(settings);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message.rfind("Ошибка записи файла " + ini().string() + ": ", 0), 0u) << failed.message;
    EXPECT_GT(failed.message.size(), ("Ошибка записи файла " + ini().string() + ": ").size());
    EXPECT_EQ(readIni(), old);
    EXPECT_TRUE(isReadOnly(ini()));

    // A temporary file left behind by an interrupted save does not stand in the way.
    fs::remove_all(temporary);
    std::ofstream(temporary) << "half written";
    const SaveResult saved = file.save(settings);
    EXPECT_TRUE(saved.ok) << saved.message;
    EXPECT_NE(readIni().find("\r\nNAME=New\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(temporary));
}

TEST_F(SettingsFileTest, ASaveIntoAReadOnlyFolderFailsAndKeepsTheFile) {
    SettingsFile file(folder_);
    Settings settings;
    ASSERT_TRUE(file.save(settings).ok);
    const std::string old = readIni();

    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    if (std::ofstream(folder_ / "probe").is_open()) {
        GTEST_SKIP() << "folder permissions are not enforced for this user (root)";
    }
    settings.forceScale = 1;
    const SaveResult failed = file.save(settings);
    EXPECT_FALSE(failed.ok);
    EXPECT_NE(failed.message.find("TarvikVerez.ini"), std::string::npos);
    EXPECT_EQ(readIni(), old);

    Settings loaded;
    EXPECT_EQ(file.load(loaded), LoadOutcome::Read);
    EXPECT_EQ(loaded.forceScale, 250);
}

TEST_F(SettingsFileTest, AnOversizedFileIsNeitherReadNorReplaced) {
    const std::string head = "[USER]\r\nFORCE_SCALE=500\r\n;";
    const std::size_t limit = SettingsFile::kMaxFileBytes;
    SettingsFile file(folder_);

    const std::string atLimit = head + std::string(limit - head.size(), 'x');
    writeIni(atLimit);
    Settings settings;
    EXPECT_EQ(file.load(settings), LoadOutcome::Read);
    EXPECT_EQ(settings.forceScale, 500);

    const std::string tooLarge = atLimit + "x";
    writeIni(tooLarge);
    EXPECT_EQ(file.load(settings), LoadOutcome::TooLarge);
    EXPECT_EQ(settings.forceScale, 250);
    const SaveResult refused = file.save(settings);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.message.find("TarvikVerez.ini"), std::string::npos);
    EXPECT_EQ(readIni(), tooLarge);
}

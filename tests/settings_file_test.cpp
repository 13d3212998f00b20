/*
 * Tests SettingsFile, which loads and saves Settings through an INI file kept in a given folder.
 * The fixture gives each test its own new temporary folder. Each test writes raw bytes into the
 * settings file with writeIni, then calls load, loadWithVersionCheck, save or extraValue, and
 * checks both the Settings values and the exact bytes left on disk. The checks cover the reading
 * rules and reports for rejected values, rebuilds after a version mismatch with backup copies, the
 * keeping of unknown lines and of the file's own spelling, Windows-1251 versus UTF-8 text,
 * read-only state, and failure paths that must leave the file untouched.
 */
#include "config/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "config/settings_keys.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

using namespace station;
namespace fs = std::filesystem;

namespace {

// Every key but VER_INI_FILE with its default, as a save writes them into an empty file.
std::string defaultFileContent() {
    // The text is converted because the saved file holds Windows-1251 bytes, and the tests compare
    // it byte for byte: sections in the order USER, CONFIG, LINEAR, CRLF line ends, and one blank
    // line before each later section. Any change to the saver's key order, defaults or layout must
    // be copied here.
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

// A path as the messages show it: UTF-8 on every system.
std::string utf8(const fs::path& path) {
    // u8string yields UTF-8 whatever the native path encoding is, including wide paths on Windows;
    // the char8_t units are copied byte for byte into a std::string so they can be joined with the
    // expected message texts.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Returns true only when the owner, group and others all lack write permission; a single write bit
// makes it false.
bool isReadOnly(const fs::path& path) {
    const auto writeBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (fs::status(path).permissions() & writeBits) == fs::perms::none;
}

// Each test gets a fixture with a fresh folder_, so the settings file and any backup copies from
// one test never reach another.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name plus a random number keeps folders apart; create_directory returns false
        // when the name already exists, so the loop draws another number until a new folder is
        // made.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::random_device random;
        do {
            // A Cyrillic folder name, as a laboratory's Windows user folder often has one.
            fs::path name = fs::path(u8"tarvik_настройки_");
            name += test + "_" + std::to_string(random());
            folder_ = fs::temp_directory_path() / name;
        } while (!fs::create_directory(folder_));
    }

    void TearDown() override {
        std::error_code ignored;
        // The owner's rights are added back first, because one test removes write permission from
        // the folder, and remove_all could not delete its entries without it. Errors are collected
        // and ignored so cleanup never throws.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
        // Windows removes no read-only file: the settings file and its copies are made writable first.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ignored)) {
            // Given an error_code, the iterator becomes the end iterator when the folder cannot be
            // opened, so the loop simply does nothing.
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        }
        fs::remove_all(folder_, ignored);
    }

    // This is the path SettingsFile is expected to use; the first test checks file.path() against
    // it.
    fs::path ini() const { return folder_ / "TarvikVerez.ini"; }

    void writeIni(const std::string& bytes) const {
        std::error_code ignored;
        // SettingsFile leaves the file read-only after a load or save, so write permission is
        // added before it is opened; when the file does not exist yet the error is ignored.
        fs::permissions(ini(), fs::perms::owner_write, fs::perm_options::add, ignored);
        // Binary mode keeps the CR and LF bytes exactly as given on Windows, and trunc drops the
        // old content.
        std::ofstream out(ini(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // In a void helper, ASSERT_TRUE only returns from the helper; the calling test goes on and
        // is marked as failed.
        ASSERT_TRUE(out.good());
    }

    // Returns every byte of the file unchanged, so the tests can compare the exact code page, line
    // ends and byte-order mark.
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    std::string readIni() const { return readFile(ini()); }

    // Unique per test; it is created in SetUp and removed with all its content in TearDown.
    fs::path folder_;
};

}  // namespace

// With no file in the folder, the first load creates an empty read-only file, and the first save
// fills it with the defaults.
TEST_F(SettingsFileTest, FirstStartCreatesAnEmptyFileAndTheSaveWritesEveryKey) {
    SettingsFile file(folder_);
    EXPECT_EQ(file.path(), ini());

    Settings settings;
    // A value set before the load shows that the load resets the whole struct to the defaults
    // instead of merging into it.
    settings.name = "held in memory only";
    const StartUpSettings check = file.loadWithVersionCheck(settings);
    EXPECT_EQ(check.rebuild, StartUpSettings::Rebuild::NotNeeded);
    EXPECT_EQ(check.rebuildMessage, "");
    EXPECT_TRUE(check.replaced.empty());
    EXPECT_TRUE(check.held.empty());
    EXPECT_EQ(settings, Settings{});
    ASSERT_TRUE(fs::exists(ini()));
    // The first start creates the file with zero bytes, and the defaults reach the disk only at
    // the save.
    EXPECT_EQ(fs::file_size(ini()), 0u);
    EXPECT_TRUE(isReadOnly(ini()));

    const SaveResult saved = file.save(settings);
    EXPECT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(readIni(), defaultFileContent());
    EXPECT_TRUE(isReadOnly(ini()));
    // Exactly one entry in the folder shows that the save's temporary file was renamed or removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);  // no temporary left

    // A second save of the same values must produce identical bytes.
    EXPECT_TRUE(file.save(settings).ok);
    EXPECT_EQ(readIni(), defaultFileContent());
}

// The table shows the rules. Hex with 0x or 0X is accepted, blanks around the text are trimmed,
// and a leading + is accepted. The range is checked on the full value before it is narrowed to 16
// bits, so 66036 (65536 + 500) is rejected for FORCE_SCALE instead of becoming 500. A sign in
// front of hex, trailing letters and decimals are not integers. FORCE_SCALE falls back to 250 and
// LLIN10% to 0.
TEST_F(SettingsFileTest, IntegersAndFlagsFollowTheReadingRules) {
    // Each text is read both as FORCE_SCALE (10…5000) and as LLIN10% (any 16-bit value). A
    // text a key cannot take leaves the key's default and is reported: `scale` and `llin`
    // mark the value reported for that key (its report's line is checked below).
    enum Report { Taken, OutOfRange, NotInteger };
    const struct {
        const char* text;
        std::int16_t forceScale;
        Report scale;
        std::int16_t llin10;
        Report llin;
    } integers[] = {
        {"0x1F4", 500, Taken, 500, Taken},
        {"0X1f4", 500, Taken, 500, Taken},
        {"  42 ", 42, Taken, 42, Taken},
        {"10", 10, Taken, 10, Taken},
        {"5000", 5000, Taken, 5000, Taken},
        {"abc", 250, NotInteger, 0, NotInteger},
        // Beyond 16 bits nothing wraps into an accepted value (65536 + 500 is not 500).
        {"66036", 250, OutOfRange, 0, OutOfRange},
        {"-1", 250, OutOfRange, -1, Taken},
        {"0", 250, OutOfRange, 0, Taken},
        {"65535", 250, OutOfRange, 0, OutOfRange},
        {"32768", 250, OutOfRange, 0, OutOfRange},
        {"32767", 250, OutOfRange, 32767, Taken},
        {"-32768", 250, OutOfRange, -32768, Taken},
        {"-32769", 250, OutOfRange, 0, OutOfRange},
        {"+7", 250, OutOfRange, 7, Taken},
        {"9", 250, OutOfRange, 9, Taken},
        {"5001", 250, OutOfRange, 5001, Taken},
        {"0x", 250, NotInteger, 0, NotInteger},
        {"12abc", 250, NotInteger, 0, NotInteger},
        {"", 250, NotInteger, 0, NotInteger},
        {"1.5", 250, NotInteger, 0, NotInteger},
        {"0x186A0", 250, OutOfRange, 0, OutOfRange},
        {"0xFFFFFFFF", 250, OutOfRange, 0, OutOfRange},
        {"0xFFFFFFFFFFFFFFFF", 250, OutOfRange, 0, OutOfRange},  // 64 hex bits are no negative number
        {"-0x10", 250, NotInteger, 0, NotInteger},
        {"99999999999999999999", 250, OutOfRange, 0, OutOfRange},
    };
    // A flag is true for any nonzero integer, 65536 included, so the 16-bit narrowing does not
    // apply here. A text that is not an integer, such as "yes", gives false and is never reported.
    const struct {
        const char* text;
        bool expected;
    } flags[] = {{"5", true}, {"0", false}, {"0x0", false}, {"65536", true}, {"-1", true}, {"yes", false}};

    // Builds the exact text describe() should produce for a report: the key, the quoted text
    // found, the reason with the allowed range, and the value used instead.
    auto line = [](const std::string& key, const std::string& found, Report report, const std::string& range,
                   const std::string& used) {
        return key + " = \"" + found + "\": " +
               (report == OutOfRange ? "вне диапазона " + range : "не целое число, допустимо " + range) +
               ", используется " + used;
    };
    SettingsFile file(folder_);
    for (const auto& c : integers) {
        // Both keys come from one file, so a single load yields both reports, and the expected
        // vector lists FORCE_SCALE's report before LLIN10%'s.
        writeIni(std::string("[USER]\r\nFORCE_SCALE=") + c.text + "\r\n[LINEAR]\r\nLLIN10%=" + c.text + "\r\n");
        Settings settings;
        // The same SettingsFile is reused for every case, so replacedValues() must reflect only
        // the latest load.
        ASSERT_EQ(file.load(settings), LoadOutcome::Read);
        EXPECT_EQ(settings.forceScale, c.forceScale) << "FORCE_SCALE=" << c.text;
        EXPECT_EQ(settings.llin10, c.llin10) << "LLIN10%=" << c.text;

        // The report shows the text as the file has it, without the blanks around it.
        std::string found = c.text;
        // For the empty text, find_first_not_of gives npos and the erase clears the string; on the
        // next line npos + 1 wraps to 0, so nothing is removed.
        found.erase(0, found.find_first_not_of(' '));
        found.erase(found.find_last_not_of(' ') + 1);
        std::vector<std::string> expected;
        if (c.scale != Taken) expected.push_back(line("FORCE_SCALE", found, c.scale, "10…5000", "250"));
        if (c.llin != Taken) expected.push_back(line("LLIN10%", found, c.llin, "-32768…32767", "0"));
        std::vector<std::string> lines;
        for (const ReplacedValue& value : file.replacedValues()) lines.push_back(describe(value));
        EXPECT_EQ(lines, expected) << c.text;
    }
    for (const auto& c : flags) {
        writeIni(std::string("[USER]\r\nLEN_ENABLE=") + c.text + "\r\n");
        Settings settings;
        // The outcome is not checked here; only the flag value and the absence of any report
        // matter.
        file.load(settings);
        EXPECT_EQ(settings.lenEnable, c.expected) << "LEN_ENABLE=" << c.text;
        EXPECT_TRUE(file.replacedValues().empty()) << "LEN_ENABLE=" << c.text;
    }
}

// Accepted values are rewritten in canonical decimal form in their own lines: 5 becomes 1 and
// 0x1F4 becomes 500. Missing keys are added after the section's existing lines, so NAME follows
// FORCE_SCALE.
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

// Through member pointers, each integer key is checked at both ends of its range and one step past
// each end. Plain load is used, so a VER_INI_FILE outside the current version starts no rebuild.
TEST_F(SettingsFileTest, EveryIntegerKeyTakesOnlyItsRange) {
    const struct {
        const char* section;
        const char* key;
        std::int16_t Settings::*member;
        int min;
        int max;
    } keys[] = {
        {"USER", "FORCE_SCALE", &Settings::forceScale, 10, 5000},
        {"USER", "LEN_SCALE", &Settings::lenScale, 10, 5000},
        {"USER", "Z2_FORCE_SCALE", &Settings::z2ForceScale, 10, 5000},
        {"USER", "Z2_LEN_SCALE", &Settings::z2LenScale, 10, 5000},
        // The linearizer's limits (0.5 %, 1 %, 2 % of full scale) in force codes.
        {"LINEAR", "FLIN10%", &Settings::flin10, -131, 131},
        {"LINEAR", "FLIN50%", &Settings::flin50, -262, 262},
        {"LINEAR", "FLIN100%", &Settings::flin100, -524, 524},
        {"LINEAR", "Z2_FLIN10%", &Settings::z2Flin10, -131, 131},
        {"LINEAR", "Z2_FLIN50%", &Settings::z2Flin50, -262, 262},
        {"LINEAR", "Z2_FLIN100%", &Settings::z2Flin100, -524, 524},
        {"CONFIG", "REG_TIME", &Settings::regTime, -32768, 32767},
        {"LINEAR", "LLIN70%", &Settings::llin70, -32768, 32767},
        {"LINEAR", "Z2_LLIN100%", &Settings::z2Llin100, -32768, 32767},
        {"SYSTEM", "VER_INI_FILE", &Settings::verIniFile, -32768, 32767},
    };
    SettingsFile file(folder_);
    for (const auto& k : keys) {
        // The fallback is read from a default-constructed Settings, so the test follows any change
        // to a key's default.
        const std::int16_t fallback = Settings{}.*k.member;
        const std::string range = std::to_string(k.min) + "…" + std::to_string(k.max);
        // min - 1 and max + 1 are computed in int, so -32768 - 1 gives -32769 without overflowing
        // the 16-bit member type.
        for (const int value : {k.min, k.max}) {
            writeIni("[" + std::string(k.section) + "]\r\n" + k.key + "=" + std::to_string(value) + "\r\n");
            Settings settings;
            file.load(settings);
            EXPECT_EQ(settings.*k.member, value) << k.key;
            EXPECT_TRUE(file.replacedValues().empty()) << k.key << "=" << value;
        }
        for (const int value : {k.min - 1, k.max + 1}) {
            writeIni("[" + std::string(k.section) + "]\r\n" + k.key + "=" + std::to_string(value) + "\r\n");
            Settings settings;
            file.load(settings);
            EXPECT_EQ(settings.*k.member, fallback) << k.key << "=" << value;
            // The aggregate holds the key, the text found, a flag that is true in every case here,
            // the range and the value used; comparing whole vectors also proves there is exactly
            // one report.
            const ReplacedValue expected{k.key, std::to_string(value), true, static_cast<std::int16_t>(k.min),
                                         static_cast<std::int16_t>(k.max), fallback};
            EXPECT_EQ(file.replacedValues(), std::vector<ReplacedValue>{expected}) << k.key << "=" << value;
            ASSERT_EQ(file.replacedValues().size(), 1u);
            EXPECT_EQ(describe(file.replacedValues()[0]), std::string(k.key) + " = \"" + std::to_string(value) +
                                                              "\": вне диапазона " + range + ", используется " +
                                                              std::to_string(fallback));
        }
    }
}

// The reported text is converted from Windows-1251 to UTF-8. Control characters such as tab or
// 0x01 become '?', and texts longer than 40 characters are cut to 40 followed by an ellipsis.
// LEN_SCALE keeps its default of 100 in every case.
TEST_F(SettingsFileTest, AReportedTextIsShownReadableAndShort) {
    const struct {
        std::string text;  // as the file holds it (Windows-1251)
        std::string shown;
    } cases[] = {
        {utf8ToCp1251("сто"), "сто"},
        {std::string("1\t2\x01") + "3", "1?2?3"},
        {std::string(41, '7'), std::string(40, '7') + "…"},
        {std::string(40, '7'), std::string(40, '7')},
        {std::string(100000, '9'), std::string(40, '9') + "…"},
    };
    SettingsFile file(folder_);
    for (const auto& c : cases) {
        // The 100000-character case checks that a very long value is still read and reported in
        // shortened form.
        writeIni("[USER]\r\nLEN_SCALE=" + c.text + "\r\n");
        Settings settings;
        file.load(settings);
        ASSERT_EQ(file.replacedValues().size(), 1u) << c.shown;
        EXPECT_EQ(file.replacedValues()[0].found, c.shown);
        EXPECT_EQ(settings.lenScale, 100);
    }
}

TEST_F(SettingsFileTest, AReplacedValueKeepsItsLineUntilChangedOnPurpose) {
    // Four values are rejected here. 100000 is above 5000. " -5 " is trimmed and -5 is below 10.
    // "abc" is not an integer. 300 is above FLIN50%'s limit of 262.
    writeIni("[USER]\r\nFORCE_SCALE=100000\r\nLEN_SCALE= -5 \r\n[LINEAR]\r\nFLIN10%=abc\r\nFLIN50%=300\r\n");
    SettingsFile file(folder_);
    Settings settings;
    const StartUpSettings loaded = file.loadWithVersionCheck(settings);
    EXPECT_EQ(settings.forceScale, 250);
    EXPECT_EQ(settings.lenScale, 100);
    EXPECT_EQ(settings.flin10, 0);
    EXPECT_EQ(settings.flin50, 0);
    EXPECT_EQ(loaded.replaced, file.replacedValues());
    // The held list pairs each rejected key with the value used in its place; the comparison is of
    // whole vectors, so its order matters too.
    EXPECT_EQ(loaded.held, (std::vector<HeldLine>{
                               {"FORCE_SCALE", "250"}, {"FLIN10%", "0"}, {"FLIN50%", "0"}, {"LEN_SCALE", "100"}}));

    // The other keys are added, the operator's lines stay as they are, however often saved.
    ASSERT_TRUE(file.save(settings, loaded.held).ok);
    ASSERT_TRUE(file.save(settings, loaded.held).ok);
    const std::string raw = readIni();
    EXPECT_NE(raw.find("[USER]\r\nFORCE_SCALE=100000\r\nLEN_SCALE= -5 \r\nNAME="), std::string::npos) << raw;
    EXPECT_NE(raw.find("[LINEAR]\r\nFLIN10%=abc\r\nFLIN50%=300\r\nFLIN100%=0\r\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("\r\nZ2_FORCE_SCALE=250\r\n"), std::string::npos) << raw;

    // Values set on purpose are written, even one equal to the default another key holds.
    settings.forceScale = 300;
    settings.flin10 = 12;
    settings.lenScale = 250;
    ASSERT_TRUE(file.save(settings, loaded.held).ok);
    Settings reloaded;
    file.load(reloaded);
    EXPECT_EQ(reloaded.forceScale, 300);
    EXPECT_EQ(reloaded.flin10, 12);
    EXPECT_EQ(reloaded.lenScale, 250);
    EXPECT_NE(readIni().find("\r\nFLIN50%=300\r\n"), std::string::npos);
}

// VER_INI_FILE = 2 differs from the required 3. The old bytes are copied to a read-only .v2.bak,
// and the file is rewritten with the defaults alone, so unknown lines such as CUSTOM are gone too.
TEST_F(SettingsFileTest, AnOldVersionIsCopiedAsideAndRebuiltWithDefaults) {
    const std::string old = utf8ToCp1251("[USER]\r\nNAME=ООО Иванов и К\r\nCUSTOM=1\r\n[SYSTEM]\r\nVER_INI_FILE=2\r\n");
    writeIni(old);
    SettingsFile file(folder_);
    Settings settings;
    const StartUpSettings result = file.loadWithVersionCheck(settings);
    EXPECT_EQ(result.rebuild, StartUpSettings::Rebuild::Done);
    EXPECT_EQ(settings, Settings{});
    EXPECT_EQ(settings.name, "-неизвестный пользователь-");
    EXPECT_EQ(readIni(), defaultFileContent());
    EXPECT_TRUE(isReadOnly(ini()));
    EXPECT_TRUE(result.held.empty());

    const fs::path copy = folder_ / "TarvikVerez.ini.v2.bak";
    EXPECT_EQ(result.oldCopy, copy);
    EXPECT_EQ(readFile(copy), old);
    EXPECT_TRUE(isReadOnly(copy));
    EXPECT_EQ(result.rebuildMessage, "Файл настроек " + utf8(ini()) +
                                         " другой версии (VER_INI_FILE = 2, нужна 3): все настройки сброшены на "
                                         "значения по умолчанию.\nПрежний файл сохранён как " +
                                         utf8(copy) + ".");

    // Another old file later: the first copy stays, the second takes the next free name.
    const std::string older = "[USER]\r\nNAME=second\r\n[SYSTEM]\r\nVER_INI_FILE=2\r\n";
    writeIni(older);
    // This file is made outside SettingsFile, to take the first numbered name and force the next
    // one.
    std::ofstream(folder_ / "TarvikVerez.ini.v2.1.bak") << "someone else's";
    // The .v2.bak and .v2.1.bak names are both taken, so the copy goes to .v2.2.bak, and neither
    // existing file is touched.
    const StartUpSettings again = file.loadWithVersionCheck(settings);
    EXPECT_EQ(again.rebuild, StartUpSettings::Rebuild::Done);
    EXPECT_EQ(again.oldCopy, folder_ / "TarvikVerez.ini.v2.2.bak");
    EXPECT_EQ(readFile(again.oldCopy), older);
    EXPECT_EQ(readFile(copy), old);
    EXPECT_EQ(readFile(folder_ / "TarvikVerez.ini.v2.1.bak"), "someone else's");
    EXPECT_EQ(readIni(), defaultFileContent());
}

// The version -7 appears in the copy names as v-7.
TEST_F(SettingsFileTest, AnOldVersionThatCannotBeCopiedIsLeftAsItIs) {
    const std::string old = "[USER]\r\nNAME=Lab\r\nFORCE_SCALE=1000\r\n[SYSTEM]\r\nVER_INI_FILE=-7\r\n";
    writeIni(old);
    // Every name a copy may take is in use.
    std::ofstream(folder_ / "TarvikVerez.ini.v-7.bak") << "earlier";
    // Together with the line above, this takes all 100 names from .v-7.bak to .v-7.99.bak, so no
    // copy can be made.
    for (int n = 1; n < 100; ++n) std::ofstream(folder_ / ("TarvikVerez.ini.v-7." + std::to_string(n) + ".bak")) << n;

    SettingsFile file(folder_);
    Settings settings;
    const StartUpSettings result = file.loadWithVersionCheck(settings);
    EXPECT_EQ(result.rebuild, StartUpSettings::Rebuild::CopyFailed);
    EXPECT_TRUE(result.oldCopy.empty());
    // The old file's values are not applied either: NAME=Lab and FORCE_SCALE=1000 are ignored and
    // nothing is reported.
    EXPECT_EQ(settings, Settings{});
    EXPECT_TRUE(result.replaced.empty());
    EXPECT_EQ(result.rebuildMessage,
              "Файл настроек " + utf8(ini()) +
                  " другой версии (VER_INI_FILE = -7, нужна 3), но сохранить его копию не удалось: все имена от "
                  "TarvikVerez.ini.v-7.bak до TarvikVerez.ini.v-7.99.bak заняты.\nФайл оставлен без изменений; "
                  "программа работает с настройками по умолчанию.");
    EXPECT_EQ(readIni(), old);
    EXPECT_EQ(readFile(folder_ / "TarvikVerez.ini.v-7.bak"), "earlier");

    // The defaults are not written over the old file; a value set on purpose is.
    ASSERT_TRUE(file.save(settings, result.held).ok);
    EXPECT_EQ(readIni(), old);
    settings.machine = "П-500";
    ASSERT_TRUE(file.save(settings, result.held).ok);
    EXPECT_EQ(readIni(), "[USER]\r\nNAME=Lab\r\nFORCE_SCALE=1000\r\n" + utf8ToCp1251("MACHINE=П-500\r\n") +
                             "[SYSTEM]\r\nVER_INI_FILE=-7\r\n");
}

// The old file is copied first and the rebuild is attempted after that. When the rebuild's save
// fails, the result is Failed but oldCopy is still set.
TEST_F(SettingsFileTest, AnOldVersionWhoseRebuildFailsIsReportedWithItsCopy) {
    const std::string old = "[USER]\r\nNAME=Lab\r\n[SYSTEM]\r\nVER_INI_FILE=4\r\n";
    writeIni(old);
    // A directory where the rebuild's save puts its temporary file makes the save fail.
    fs::create_directory(folder_ / "TarvikVerez.ini.tmp");
    std::ofstream(folder_ / "TarvikVerez.ini.tmp" / "occupied") << "x";

    SettingsFile file(folder_);
    Settings settings;
    const StartUpSettings result = file.loadWithVersionCheck(settings);
    EXPECT_EQ(result.rebuild, StartUpSettings::Rebuild::Failed);
    const fs::path copy = folder_ / "TarvikVerez.ini.v4.bak";
    EXPECT_EQ(result.oldCopy, copy);
    EXPECT_EQ(readFile(copy), old);
    const std::string start = "Файл настроек " + utf8(ini()) + " другой версии (VER_INI_FILE = 4, нужна 3). Его копия "
                              "сохранена как " + utf8(copy) + ", но сбросить настройки не удалось.\nОшибка записи файла ";
    // Only the start of the message is fixed; the rest holds the error text for the failed save.
    EXPECT_EQ(result.rebuildMessage.substr(0, start.size()), start) << result.rebuildMessage;
    EXPECT_EQ(settings, Settings{});
}

// None of these cases starts a rebuild, and the file keeps its exact bytes, including LF-only line
// ends and a missing final newline.
TEST_F(SettingsFileTest, AFileOfTheCurrentVersionIsLeftUnchangedByTheCheck) {
    const struct {
        std::string content;
        std::string reported;  // the report's line for VER_INI_FILE, if any
    } cases[] = {
        {"[USER]\r\nNAME=Lab\r\n", ""},  // no VER_INI_FILE
        {"[SYSTEM]\r\nVER_INI_FILE=3\r\n", ""},
        // Unreadable: the default, 3, and no rebuild.
        {"[SYSTEM]\nVER_INI_FILE=abc\n", "VER_INI_FILE = \"abc\": не целое число, допустимо -32768…32767, используется 3"},
        // Beyond 16 bits: not read as its low 16 bits (3) but as the default, which is 3 too.
        {"[SYSTEM]\nVER_INI_FILE=65539", "VER_INI_FILE = \"65539\": вне диапазона -32768…32767, используется 3"},
    };
    SettingsFile file(folder_);
    for (const auto& c : cases) {
        writeIni(c.content);
        Settings settings;
        const StartUpSettings result = file.loadWithVersionCheck(settings);
        EXPECT_EQ(result.rebuild, StartUpSettings::Rebuild::NotNeeded) << c.content;
        EXPECT_EQ(result.rebuildMessage, "");
        EXPECT_EQ(settings.verIniFile, 3) << c.content;
        EXPECT_EQ(readIni(), c.content);
        std::vector<std::string> lines;
        for (const ReplacedValue& value : result.replaced) lines.push_back(describe(value));
        EXPECT_EQ(lines, c.reported.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.reported});
    }
    // One entry in the folder after all cases shows that no backup copy was made.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1) << "no copy is made";
}

// Lines the program does not know survive: a comment before the first section, a LF-only key line,
// a blank line, an extra CONFIG key and a whole unknown section with blanks around its key.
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
    // extraValue finds keys the program does not know, ignoring the case of section and key; an
    // absent key gives nullopt.
    EXPECT_EQ(file.extraValue("config", "com1_device"), "/dev/ttyUSB0");
    EXPECT_EQ(file.extraValue("CONFIG", "COM2_DEVICE"), std::nullopt);

    settings.linkPort = "COM3";
    settings.forceScale = 300;
    settings.flin50 = -12;
    ASSERT_TRUE(file.save(settings).ok);
    // Missing USER keys go after the last key line of USER, ahead of its blank line. REG_TIME goes
    // after LINK_PORT, ahead of [OTHER]. The absent LINEAR section is added at the end after a
    // blank line, and the unterminated last line gets CRLF.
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
    // The reloaded Settings must equal the saved one, so every field survives the round trip
    // through the file.
    EXPECT_EQ(reloaded, settings);
    ASSERT_TRUE(file.save(reloaded).ok);
    EXPECT_EQ(readIni(), expected);
    EXPECT_EQ(file.extraValue("CONFIG", "COM1_DEVICE"), "/dev/ttyUSB0");
}

// The earlier program left its settings file hidden as well as read-only between accesses;
// such a file is read and replaced like any other and is read-only again afterwards.
TEST_F(SettingsFileTest, AHiddenReadOnlyFileIsReadAndSaved) {
#ifndef _WIN32
    GTEST_SKIP() << "only Windows has a hidden file attribute";
#else
    writeIni("[USER]\r\nNAME=Lab\r\nFORCE_SCALE=300\r\n");
    const std::wstring name = ini().wstring();
    // SetFileAttributesW returns nonzero on success; the check that follows confirms both
    // attributes are set before the load.
    ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(GetFileAttributesW(name.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));

    SettingsFile file(folder_);
    Settings settings;
    EXPECT_EQ(file.load(settings), LoadOutcome::Read);
    EXPECT_EQ(settings.name, "Lab");
    EXPECT_EQ(settings.forceScale, 300);

    settings.forceScale = 500;
    const SaveResult saved = file.save(settings);
    EXPECT_TRUE(saved.ok) << saved.message;
    EXPECT_NE(readIni().find("\r\nFORCE_SCALE=500\r\n"), std::string::npos);
    // After the save, the read-only attribute is set again.
    EXPECT_NE(GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);  // no temporary left
#endif
}

TEST_F(SettingsFileTest, TextsAreStoredInWindows1251) {
    SettingsFile file(folder_);
    Settings settings;
    // The guillemets, the numero sign and Ё all exist in Windows-1251 and come back unchanged on
    // reload.
    settings.name = "ООО «Пресс-Сервис» №5, Ёлкино";
    settings.machine = "пресс";
    // A character missing from the code page is stored as '?', so the change is lossy and the
    // reload gives "7?".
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

// Sections and keys match whatever their case. The save keeps the file's own spelling and adds no
// upper-case duplicates; only missing keys, such as MACHINE and REG_TIME, are written in upper
// case.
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
    // The file inside makes the directory non-empty, so the temporary file cannot take its place.
    fs::create_directory(temporary);
    std::ofstream(temporary / "occupied") << "x";

    settings.name = "New";
    const SaveResult failed = file.save(settings);
    EXPECT_FALSE(failed.ok);
    // The message starts with the fixed prefix and the file path; the next check proves a reason
    // follows it.
    EXPECT_EQ(failed.message.rfind("Ошибка записи файла " + utf8(ini()) + ": ", 0), 0u) << failed.message;
    EXPECT_GT(failed.message.size(), ("Ошибка записи файла " + utf8(ini()) + ": ").size());
    // The old bytes and the read-only state both stay as they were after the failure.
    EXPECT_EQ(readIni(), old);
    EXPECT_TRUE(isReadOnly(ini()));

    // A temporary file left behind by an interrupted save does not stand in the way.
    fs::remove_all(temporary);
    // A regular file left at the temporary path is overwritten, and it is gone after the save
    // succeeds.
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

#ifdef _WIN32
    // GTEST_SKIP returns from the test, so on Windows only the first save above runs.
    GTEST_SKIP() << "Windows has no write permission on folders: a folder's read-only attribute does not "
                    "stop files being created in it";
#endif
    // Only read and search are left on the folder, so no file can be created in it.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    // The probe file can be opened only when permissions are not enforced, and then the test is
    // skipped.
    if (std::ofstream(folder_ / "probe").is_open()) {
        GTEST_SKIP() << "folder permissions are not enforced for this user (root)";
    }
    settings.forceScale = 1;
    const SaveResult failed = file.save(settings);
    EXPECT_FALSE(failed.ok);
    EXPECT_NE(failed.message.find("TarvikVerez.ini"), std::string::npos);
    EXPECT_EQ(readIni(), old);

    Settings loaded;
    // Reading still works from the read-only folder and gives back the old default of 250.
    EXPECT_EQ(file.load(loaded), LoadOutcome::Read);
    EXPECT_EQ(loaded.forceScale, 250);
}

TEST_F(SettingsFileTest, AnOversizedFileIsNeitherReadNorReplaced) {
    const std::string head = "[USER]\r\nFORCE_SCALE=500\r\n;";
    // The file is built exactly kMaxFileBytes long, with a comment line making up the rest.
    const std::size_t limit = SettingsFile::kMaxFileBytes;
    SettingsFile file(folder_);

    const std::string atLimit = head + std::string(limit - head.size(), 'x');
    writeIni(atLimit);
    Settings settings;
    EXPECT_EQ(file.load(settings), LoadOutcome::Read);
    EXPECT_EQ(settings.forceScale, 500);

    const std::string tooLarge = atLimit + "x";
    writeIni(tooLarge);
    // One byte over the limit resets the settings to the defaults: forceScale goes from 500 back
    // to 250. The save is then refused, and the oversized file keeps its bytes.
    EXPECT_EQ(file.load(settings), LoadOutcome::TooLarge);
    EXPECT_EQ(settings.forceScale, 250);
    const SaveResult refused = file.save(settings);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.message.find("TarvikVerez.ini"), std::string::npos);
    EXPECT_EQ(readIni(), tooLarge);
}

// A text editor on Linux saves the file as UTF-8, with or without a byte-order mark: the
// names are read as written, and the next save writes them in Windows-1251 without the mark.
TEST_F(SettingsFileTest, AFileAnEditorSavedAsUtf8IsReadAsUtf8AndWrittenBackInWindows1251) {
    const std::string body =
        "[USER]\r\nNAME=Лаборатория №2 «Бетон»\r\nMACHINE=ПГМ-500\r\nFORCE_SCALE=500\r\n"
        "[CONFIG]\r\nCOM1_DEVICE=/dev/ttyUSB0\r\n";
    // Each pass uses a new SettingsFile, so nothing from the previous pass's load carries over.
    for (const bool mark : {false, true}) {
        SCOPED_TRACE(mark ? "with a byte-order mark" : "without a byte-order mark");
        writeIni((mark ? std::string("\xEF\xBB\xBF") : std::string()) + body);
        SettingsFile file(folder_);
        Settings settings;
        ASSERT_EQ(file.load(settings), LoadOutcome::Read);
        EXPECT_EQ(settings.name, "Лаборатория №2 «Бетон»");
        EXPECT_EQ(settings.machine, "ПГМ-500");
        EXPECT_EQ(settings.forceScale, 500) << "the first section is found behind the mark";
        // COM1_DEVICE fills comDevices[0].
        EXPECT_EQ(settings.comDevices[0], "/dev/ttyUSB0");

        ASSERT_TRUE(file.save(settings).ok);
        const std::string saved = readIni();
        // rfind with position 0 only tests whether the saved bytes begin with the USER header,
        // with no mark in front.
        EXPECT_EQ(saved.rfind("[USER]\r\n", 0), 0u) << "no byte-order mark before Windows-1251 texts";
        EXPECT_NE(saved.find(utf8ToCp1251("NAME=Лаборатория №2 «Бетон»\r\n")), std::string::npos);
        Settings again;
        file.load(again);
        EXPECT_EQ(again.name, settings.name);
        EXPECT_EQ(again.machine, settings.machine);
    }
}

TEST_F(SettingsFileTest, Windows1251TextsAreStillReadAsWindows1251) {
    // Windows-1251 Cyrillic letters are all lead bytes of UTF-8 and two of them never make a
    // sequence, so names, words and the code page's signs do not pass for UTF-8.
    for (const std::string name : {"Лаборатория", "Я", "ёЁ", "Испытательный центр «Строй»", "Пресс П-125 №3"}) {
        // utf8ToCp1251 makes the bytes a Windows-1251 file would hold; the load must turn them
        // back into the same UTF-8 text.
        writeIni("[USER]\r\nNAME=" + utf8ToCp1251(name) + "\r\n");
        SettingsFile file(folder_);
        Settings settings;
        file.load(settings);
        EXPECT_EQ(settings.name, name);
    }
}

#pragma once
// A program folder of a test's own, with the settings file the test writes into it and
// reads back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace station::test_support {

class SettingsFolder {
public:
    SettingsFolder() {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::random_device random;
        do {
            path_ = std::filesystem::temp_directory_path() / ("tarvik_" + test + "_" + std::to_string(random()));
        } while (!std::filesystem::create_directory(path_));
    }
    ~SettingsFolder() {
        std::error_code ignored;
        std::filesystem::permissions(file(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file() const { return path_ / "TarvikVerez.ini"; }

    // The settings file's bytes as given (the file is read-only between accesses).
    void write(const std::string& bytes) const {
        std::error_code ignored;
        std::filesystem::permissions(file(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                     ignored);
        std::ofstream out(file(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string read() const {
        std::ifstream in(file(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

private:
    std::filesystem::path path_;
};

}  // namespace station::test_support

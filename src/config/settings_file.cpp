#include "config/settings_file.h"

#include <fstream>
#include <system_error>

#include "config/cp1251.h"
#include "core/file_store.h"
#include "config/settings_keys.h"

namespace station {

namespace fs = std::filesystem;

namespace {

std::string utf8Path(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path absoluteFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    return ec ? folder : absolute;
}

}  // namespace

SettingsFile::SettingsFile(const fs::path& programFolder)
    : path_(absoluteFolder(programFolder) / kFileName) {}

LoadOutcome SettingsFile::load(Settings& settings) {
    lastLoaded_ = IniDocument{};
    settings = Settings{};

    std::error_code ec;
    if (fs::status(path_, ec).type() == fs::file_type::not_found) {
        { std::ofstream create(path_, std::ios::binary); }  // empty; if it fails, defaults all the same
        makeReadOnly(path_);
        return LoadOutcome::Absent;
    }

    makeWritable(path_);
    BoundedRead file = readBoundedFile(path_, kMaxFileBytes);
    makeReadOnly(path_);
    switch (file.status) {
        case BoundedRead::Status::Read:
            break;
        case BoundedRead::Status::Absent:  // removed in the meantime
            return LoadOutcome::Absent;
        case BoundedRead::Status::TooLarge:
            return LoadOutcome::TooLarge;
        case BoundedRead::Status::Unreadable:
            return LoadOutcome::Unreadable;
    }
    lastLoaded_ = IniDocument::parse(file.bytes);
    readSettings(lastLoaded_, settings);
    return LoadOutcome::Read;
}

SaveResult SettingsFile::save(const Settings& settings) {
    const std::string failure = "Ошибка записи файла " + utf8Path(path_) + ": ";

    // The keys are updated in the file as it is now, so that lines written by others since
    // the last load survive as well.
    makeWritable(path_);
    BoundedRead file = readBoundedFile(path_, kMaxFileBytes);
    if (file.status == BoundedRead::Status::TooLarge) {
        makeReadOnly(path_);
        return {false, failure + "файл больше 1 МиБ, его содержимое не может быть сохранено; файл оставлен без изменений"};
    }
    if (file.status == BoundedRead::Status::Unreadable) {
        makeReadOnly(path_);
        return {false, failure + "файл не удаётся прочитать (" + file.reason + "); файл оставлен без изменений"};
    }

    IniDocument document = IniDocument::parse(file.bytes);
    writeSettings(settings, document);
    const std::string bytes = document.serialise();
    if (file.status == BoundedRead::Status::Read && bytes == file.bytes) {
        makeReadOnly(path_);
        return {};
    }

    const auto reason = replaceFileContent(path_, bytes, std::string(kTemporarySuffix));
    makeReadOnly(path_);
    if (reason) return {false, failure + *reason};
    return {};
}

SaveResult SettingsFile::rebuild(Settings& settings) {
    makeWritable(path_);
    std::error_code ec;
    fs::remove(path_, ec);
    if (ec) {
        makeReadOnly(path_);
        return {false, "Ошибка удаления файла " + utf8Path(path_) + ": " + ec.message()};
    }
    load(settings);
    return save(settings);
}

SaveResult SettingsFile::loadWithVersionCheck(Settings& settings) {
    load(settings);
    SaveResult result;
    if (settings.verIniFile != Settings::kCurrentVersion) result = rebuild(settings);
    load(settings);
    return result;
}

std::optional<std::string> SettingsFile::extraValue(std::string_view section, std::string_view key) const {
    const auto text = lastLoaded_.value(section, key);
    if (!text) return std::nullopt;
    return cp1251ToUtf8(*text);
}

}  // namespace station

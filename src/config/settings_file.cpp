#include "config/settings_file.h"

#include <fstream>
#include <system_error>

#include "core/file_store.h"
#include "config/settings_keys.h"

namespace station {

namespace fs = std::filesystem;

namespace {

fs::path absoluteFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    return ec ? folder : absolute;
}

// Names tried for a copy of one old version before giving up.
constexpr int kCopyNames = 100;

}  // namespace

SettingsFile::SettingsFile(const fs::path& programFolder)
    : path_(absoluteFolder(programFolder) / kFileName) {}

LoadOutcome SettingsFile::load(Settings& settings) {
    lastLoaded_ = IniDocument{};
    replaced_.clear();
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
    replaced_ = readSettings(lastLoaded_, settings);
    return LoadOutcome::Read;
}

SaveResult SettingsFile::save(const Settings& settings, const std::vector<HeldLine>& held) {
    const std::string failure = "Ошибка записи файла " + pathText(path_) + ": ";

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
    writeSettings(settings, document, held);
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
        return {false, "Ошибка удаления файла " + pathText(path_) + ": " + ec.message()};
    }
    load(settings);
    return save(settings);
}

SettingsFile::Copy SettingsFile::copyAside(std::int16_t version) const {
    // Built as a path, not as narrow text: a narrow string is not UTF-8 on every system.
    fs::path stem = path_.filename();
    stem += ".v" + std::to_string(version);
    for (int n = 0; n < kCopyNames; ++n) {
        fs::path name = stem;
        name += (n == 0 ? "" : "." + std::to_string(n)) + ".bak";
        const fs::path copy = path_.parent_path() / name;
        std::error_code ec;
        const fs::file_type type = fs::symlink_status(copy, ec).type();
        if (type != fs::file_type::not_found) {
            if (ec) return {{}, ec.message()};
            continue;  // taken: an earlier copy is never overwritten
        }
        // Refuses an existing file as well, should one appear in the meantime.
        fs::copy_file(path_, copy, fs::copy_options::none, ec);
        if (ec == std::errc::file_exists) continue;
        if (ec) {
            // The name was free, so what stands there now is a partial copy of ours, which
            // must not pass for the old settings.
            std::error_code ignored;
            fs::remove(copy, ignored);
            return {{}, ec.message()};
        }
        makeReadOnly(copy);
        return {copy, {}};
    }
    const std::string stemText = pathText(stem);
    return {{}, "все имена от " + stemText + ".bak до " + stemText + "." + std::to_string(kCopyNames - 1) + ".bak заняты"};
}

StartUpSettings SettingsFile::loadWithVersionCheck(Settings& settings) {
    StartUpSettings result;
    load(settings);
    if (settings.verIniFile != Settings::kCurrentVersion) {
        const std::int16_t version = settings.verIniFile;
        const std::string what = "Файл настроек " + pathText(path_) + " другой версии (VER_INI_FILE = " +
                                 std::to_string(version) + ", нужна " + std::to_string(Settings::kCurrentVersion) + ")";
        const Copy copy = copyAside(version);
        if (copy.path.empty()) {
            // Rebuilding now would lose the operator's values with no way back. The file stays
            // as it is until a copy can be made (the check runs at every start).
            settings = Settings{};
            replaced_.clear();
            result.rebuild = StartUpSettings::Rebuild::CopyFailed;
            result.rebuildMessage = what + ", но сохранить его копию не удалось: " + copy.failure +
                                    ".\nФайл оставлен без изменений; программа работает с настройками по умолчанию.";
            result.held = holdEveryKey(settings);
            return result;
        }
        result.oldCopy = copy.path;
        const SaveResult rebuilt = rebuild(settings);
        if (rebuilt.ok) {
            result.rebuild = StartUpSettings::Rebuild::Done;
            result.rebuildMessage = what + ": все настройки сброшены на значения по умолчанию.\nПрежний файл сохранён как " +
                                    pathText(copy.path) + ".";
        } else {
            result.rebuild = StartUpSettings::Rebuild::Failed;
            result.rebuildMessage = what + ". Его копия сохранена как " + pathText(copy.path) +
                                    ", но сбросить настройки не удалось.\n" + rebuilt.message;
        }
    }
    load(settings);
    result.replaced = replaced_;
    result.held = heldLines(replaced_);
    return result;
}

std::optional<std::string> SettingsFile::extraValue(std::string_view section, std::string_view key) const {
    const auto text = lastLoaded_.value(section, key);
    if (!text) return std::nullopt;
    return settingsText(*text);
}

std::string replacedValuesMessage(const fs::path& file, const std::vector<ReplacedValue>& replaced) {
    std::string text = "В файле настроек " + pathText(file) + " есть значения вне допустимых пределов:\n\n";
    for (const ReplacedValue& value : replaced) text += describe(value) + "\n";
    text += "\nПрограмма работает с указанными значениями; эти строки файла остаются как есть.";
    return text;
}

}  // namespace station

#pragma once
// The settings file "TarvikVerez.ini" in the program's folder: loading it into Settings,
// saving Settings into it, rebuilding it with defaults and the version check at start-up.
//
// The file is always addressed by its full path in the program's folder, never by a bare
// name relative to the working directory, so the existence check, the creation, the
// attribute changes, the reading, the writing and the deletion all reach the same file
// whatever the working directory is; nothing here changes the working directory.
//
// Between accesses the file is read-only: every load and save makes it writable for the
// owner first and removes all write permission when done. The file cannot be marked
// hidden in a portable way (on Linux "hidden" would mean renaming it to a dot-name, which
// would make it another file), so it keeps its name and is only made read-only.
//
// A save never leaves a half-written file: the new content goes into
// "TarvikVerez.ini.tmp" beside it, is flushed and closed, and then replaces the file in one
// rename. If the program dies before the rename the old file is intact (a stale .tmp is
// simply overwritten by the next save); after it the new file is complete. The standard
// library has no way to force data onto the disk (no fsync), so the flush hands the data to
// the operating system: this survives the program dying at any point; surviving a power
// loss right after the rename is left to the file system.
//
// Files larger than kMaxFileBytes are not read (every value takes its default) and a save
// refuses to replace them, since their content could not be carried over.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/ini_document.h"
#include "config/settings.h"

namespace station {

struct SaveResult {
    bool ok = true;
    std::string message;  // for the operator when ok is false: names the file and the reason
};

enum class LoadOutcome {
    Read,        // the file was read
    Absent,      // there was no file: an empty one was created (if the folder allows), defaults
    TooLarge,    // larger than kMaxFileBytes: not read, defaults
    Unreadable,  // exists but cannot be read (no permission, not a regular file): defaults
};

class SettingsFile {
public:
    static constexpr std::string_view kFileName = "TarvikVerez.ini";
    static constexpr std::string_view kTemporarySuffix = ".tmp";
    static constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

    explicit SettingsFile(const std::filesystem::path& programFolder);

    const std::filesystem::path& path() const { return path_; }

    // Fills every value of Settings from the file; an absent key, a value that is not an
    // integer, or a file that cannot be read gives the default. Values held in memory are
    // replaced, saved or not.
    LoadOutcome load(Settings& settings);

    // Writes the values into the file, each key in place or added at the end of its
    // section; VER_INI_FILE is never written, and every other line stays as it is. When
    // the result would be the bytes already in the file, the file is not rewritten.
    SaveResult save(const Settings& settings);

    // Deletes the file, loads (every value takes its default) and saves.
    SaveResult rebuild(Settings& settings);

    // Start-up: load; if VER_INI_FILE is not the current version, rebuild; load again.
    // The result is that of the rebuild (ok when no rebuild was needed).
    SaveResult loadWithVersionCheck(Settings& settings);

    // A text key outside the Settings record (for example COM1_DEVICE in CONFIG), as it
    // stood in the file at the last load, converted to UTF-8.
    std::optional<std::string> extraValue(std::string_view section, std::string_view key) const;

private:
    std::filesystem::path path_;
    IniDocument lastLoaded_;
};

}  // namespace station

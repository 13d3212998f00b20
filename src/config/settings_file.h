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
//
// An integer the program cannot take as written (not an integer, or outside its key's
// range) is replaced by the key's default in memory, and the saves leave its line as the
// operator wrote it until the value is changed on purpose (HeldLine): the program never
// writes back a value other than the one the file says without being told to.
//
// A file of another version is copied to "TarvikVerez.ini.v<version>.bak" beside it (or
// ".v<version>.<n>.bak" when that name is taken; an earlier copy is never overwritten)
// before it is rebuilt with the defaults. Without a copy it is not rebuilt at all.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_document.h"
#include "core/settings.h"

namespace station {

struct SaveResult {
    bool ok = true;
    std::string message;  // for the operator when ok is false: names the file and the reason
};

// What the start-up's load found, for the operator and for the save at close.
struct StartUpSettings {
    enum class Rebuild {
        NotNeeded,   // the file is of the current version, or names none
        Done,        // another version: copied to oldCopy, then rebuilt with the defaults
        Failed,      // copied to oldCopy, but deleting or rewriting the file failed
        CopyFailed,  // no copy could be made: the file is left as it is, the defaults run in
                     // memory only and every line is held
    };
    Rebuild rebuild = Rebuild::NotNeeded;
    std::filesystem::path oldCopy;
    std::string rebuildMessage;          // for the operator whenever rebuild is not NotNeeded
    std::vector<ReplacedValue> replaced;  // the file's values the program runs without
    std::vector<HeldLine> held;           // the lines the saves must leave as they are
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

    // Fills every value of Settings from the file; an absent key, an integer the program
    // cannot take (see replacedValues()), or a file that cannot be read gives the default.
    // Values held in memory are replaced, saved or not.
    LoadOutcome load(Settings& settings);

    // The integers of the last load that were replaced by their defaults, in reading order.
    const std::vector<ReplacedValue>& replacedValues() const { return replaced_; }

    // Writes the values into the file, each key in place or added at the end of its
    // section; VER_INI_FILE is never written, a held line whose value is unchanged in memory
    // is not touched, and every other line stays as it is. When the result would be the
    // bytes already in the file, the file is not rewritten.
    SaveResult save(const Settings& settings, const std::vector<HeldLine>& held = {});

    // Deletes the file, loads (every value takes its default) and saves.
    SaveResult rebuild(Settings& settings);

    // Start-up: load; if VER_INI_FILE is not the current version, copy the file aside,
    // rebuild and load again; if no copy can be made, run on the defaults and hold every
    // line, so that the save at close leaves the old file as it is.
    StartUpSettings loadWithVersionCheck(Settings& settings);

    // A text key outside the Settings record (for example COM1_DEVICE in CONFIG), as it
    // stood in the file at the last load, converted to UTF-8.
    std::optional<std::string> extraValue(std::string_view section, std::string_view key) const;

private:
    // Copies the file to the first free name for a copy of the given version; the copy's
    // path, or the reason there is none.
    struct Copy {
        std::filesystem::path path;
        std::string failure;
    };
    Copy copyAside(std::int16_t version) const;

    std::filesystem::path path_;
    IniDocument lastLoaded_;
    std::vector<ReplacedValue> replaced_;
};

// The start-up's message about the replaced values: the file, then a line per key
// (describe() in settings_keys.h).
std::string replacedValuesMessage(const std::filesystem::path& file, const std::vector<ReplacedValue>& replaced);

}  // namespace station

#pragma once
// File paths between the program's texts and the system. On Windows a path is a wide string
// and its narrow form (path::string()) is in the ANSI code page, which loses a Cyrillic
// folder or file name; the program's texts and SQLite's file names are UTF-8. On Linux a
// path is its bytes, which are already the UTF-8 text.
#include <filesystem>
#include <string>

namespace app {

// The path as UTF-8 text: for SQLite's file names and for messages.
inline std::string utf8Path(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

// The path with `suffix` appended to its last part ("journal.db" + "-wal").
inline std::filesystem::path withSuffix(std::filesystem::path path, const char* suffix) {
    path += suffix;
    return path;
}

}  // namespace app

#pragma once
// File paths between Qt's strings and std::filesystem: wide on Windows (a Cyrillic folder
// or file name survives), UTF-8 bytes on Linux.
#include <QString>

#include <filesystem>

namespace app {

inline std::filesystem::path pathFromQString(const QString& text) {
#ifdef _WIN32
    return std::filesystem::path(text.toStdWString());
#else
    return std::filesystem::path(text.toStdString());
#endif
}

inline QString qStringFromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.wstring());
#else
    return QString::fromStdString(path.string());
#endif
}

}  // namespace app

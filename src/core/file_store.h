#pragma once
// Reading a small file with a bound on its size, replacing a file's content in one step,
// and switching a file between read-only and writable.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace station {

struct BoundedRead {
    enum class Status { Read, Absent, TooLarge, Unreadable };
    Status status = Status::Absent;
    std::string bytes;   // when Read
    std::string reason;  // when Unreadable: the system's reason
};

// Reads a regular file of at most maxBytes bytes. A larger file is reported TooLarge
// without being read further; the bound holds even when the file grows while it is read.
BoundedRead readBoundedFile(const std::filesystem::path& file, std::uintmax_t maxBytes);

// Writes bytes into <file>.tmp (suffix given), flushes and closes it, then renames it over
// file in one step. On any failure the temporary file is removed, file keeps its old
// content, and the system's reason is returned. A read-only file is left as it is, with that
// as the reason, on every system.
std::optional<std::string> replaceFileContent(const std::filesystem::path& file, const std::string& bytes,
                                              const std::string& temporarySuffix);

// A path as UTF-8 text for the operator's messages. The narrow string of a path is UTF-8 on
// Linux but the ANSI code page (or whatever the library chose) on Windows, so messages are
// built from this and never from path::string().
std::string pathText(const std::filesystem::path& path);

// Gives the owner write permission / takes every write permission away. Only regular files
// are touched; failures are ignored (the following access reports its own failure).
void makeWritable(const std::filesystem::path& file);
void makeReadOnly(const std::filesystem::path& file);

}  // namespace station

#include "core/file_store.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace station {

namespace fs = std::filesystem;

namespace {

// The system's reason for the last failed stream operation; the standard streams do not
// report one themselves, but the C library's errno holds it on the systems we run on.
std::string lastSystemReason(const char* fallback) {
    const int error = errno;
    if (error == 0) return fallback;
    return std::generic_category().message(error);
}

bool isRegularFile(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

}  // namespace

std::string pathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

BoundedRead readBoundedFile(const fs::path& file, std::uintmax_t maxBytes) {
    BoundedRead result;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) return result;  // Absent
    if (ec) {
        result.status = BoundedRead::Status::Unreadable;
        result.reason = ec.message();
        return result;
    }
    if (!fs::is_regular_file(status)) {
        result.status = BoundedRead::Status::Unreadable;
        result.reason = "не является обычным файлом";
        return result;
    }

    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        result.status = BoundedRead::Status::Unreadable;
        result.reason = lastSystemReason("не удалось открыть файл");
        return result;
    }
    // One byte more than allowed tells a file at the limit from a larger one.
    std::string buffer(static_cast<std::size_t>(maxBytes) + 1, '\0');
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.bad()) {
        result.status = BoundedRead::Status::Unreadable;
        result.reason = lastSystemReason("не удалось прочитать файл");
        return result;
    }
    const std::streamsize got = in.gcount();
    const std::size_t size = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (size > maxBytes) {
        result.status = BoundedRead::Status::TooLarge;
        return result;
    }
    buffer.resize(size);
    result.status = BoundedRead::Status::Read;
    result.bytes = std::move(buffer);
    return result;
}

std::optional<std::string> replaceFileContent(const fs::path& file, const std::string& bytes,
                                              const std::string& temporarySuffix) {
    // A read-only file is not replaced. Windows refuses to rename over one, while POSIX only
    // asks whether the folder is writable; both systems refuse it here alike.
    std::error_code ec;
    const fs::file_status target = fs::status(file, ec);
    if (!ec && fs::is_regular_file(target) && (target.permissions() & fs::perms::owner_write) == fs::perms::none) {
        return std::string("файл только для чтения");
    }

    fs::path temporary = file;
    temporary += temporarySuffix;

    // A temporary file left by a save that was cut short is stale: start afresh.
    std::error_code ignored;
    if (isRegularFile(temporary)) fs::remove(temporary, ignored);

    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return lastSystemReason("не удалось создать временный файл");

    errno = 0;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
        std::string reason = lastSystemReason("не удалось записать данные");
        out.close();
        fs::remove(temporary, ignored);
        return reason;
    }
    errno = 0;
    out.close();
    if (out.fail()) {
        std::string reason = lastSystemReason("не удалось закрыть файл");
        fs::remove(temporary, ignored);
        return reason;
    }
    // A short write the stream did not notice must not replace a good file.
    const std::uintmax_t written = fs::file_size(temporary, ec);
    if (ec || written != bytes.size()) {
        fs::remove(temporary, ignored);
        return ec ? ec.message() : std::string("записано не всё содержимое");
    }

    fs::rename(temporary, file, ec);
    if (ec) {
        fs::remove(temporary, ignored);
        return ec.message();
    }
    return std::nullopt;
}

void makeWritable(const fs::path& file) {
    if (!isRegularFile(file)) return;
    std::error_code ignored;
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ignored);
}

void makeReadOnly(const fs::path& file) {
    if (!isRegularFile(file)) return;
    std::error_code ignored;
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ignored);
}

}  // namespace station

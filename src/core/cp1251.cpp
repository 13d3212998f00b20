#include "core/cp1251.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace station {

namespace {

// Characters of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F (А..я) in order.
constexpr std::array<char16_t, 64> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

constexpr char32_t kCyrillicCapitalA = 0x0410;
constexpr char32_t kCyrillicSmallYa = 0x044F;
constexpr char32_t kReplacement = 0xFFFD;

char32_t decodeByte(unsigned char byte) {
    if (byte < 0x80) return byte;
    if (byte >= 0xC0) return kCyrillicCapitalA + (byte - 0xC0u);
    return kUpperHalf[byte - 0x80u];
}

// The byte for a character, or '?' when Windows-1251 has none.
char encodeCharacter(char32_t c) {
    if (c < 0x80) return static_cast<char>(c);
    if (c >= kCyrillicCapitalA && c <= kCyrillicSmallYa) {
        return static_cast<char>(0xC0u + (c - kCyrillicCapitalA));
    }
    if (c != kReplacement) {
        for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
            if (kUpperHalf[i] == c) return static_cast<char>(0x80u + i);
        }
    }
    return '?';
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0u | (c >> 6)));
        out.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
    } else {
        // Every character of the code page lies below U+10000.
        out.push_back(static_cast<char>(0xE0u | (c >> 12)));
        out.push_back(static_cast<char>(0x80u | ((c >> 6) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
    }
}

}  // namespace

std::string cp1251ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char b : bytes) appendUtf8(out, decodeByte(static_cast<unsigned char>(b)));
    return out;
}

namespace {

// One UTF-8 sequence starting at text[i] (a byte beyond ASCII): its character, or nothing
// when it is malformed; `next` is where the following sequence starts either way.
std::optional<char32_t> decodeSequence(std::string_view text, std::size_t i, std::size_t& next) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Well-formed sequences: the lead byte fixes the number of continuation bytes and
    // the range the first of them may take (this excludes overlong forms, surrogates
    // and values beyond U+10FFFF).
    std::size_t needed = 0;
    char32_t c = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        c = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        c = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        next = i + 1;  // a stray continuation byte or a byte UTF-8 never uses
        return std::nullopt;
    }
    next = i + 1;
    std::size_t taken = 0;
    while (taken < needed && next < text.size()) {
        const auto b = static_cast<unsigned char>(text[next]);
        if (b < low || b > high) break;
        c = (c << 6) | (b & 0x3Fu);
        low = 0x80;
        high = 0xBF;
        ++next;
        ++taken;
    }
    if (taken != needed) return std::nullopt;
    return c;
}

}  // namespace

std::string utf8ToCp1251(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        std::size_t next = i + 1;
        const std::optional<char32_t> c = decodeSequence(text, i, next);
        out.push_back(c ? encodeCharacter(*c) : '?');
        i = next;
    }
    return out;
}

bool isWellFormedUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t next = i + 1;
        if (!decodeSequence(bytes, i, next)) return false;
        i = next;
    }
    return true;
}

}  // namespace station

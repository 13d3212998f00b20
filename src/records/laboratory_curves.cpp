/*
 * Converts specimen curves to and from the server's hexadecimal bytea text. laboratoryCurveText
 * encodes the points with encodeCurve and writes "\x" followed by two lower-case digits for each
 * byte. curveFromLaboratoryText checks the prefix, the length against the point count and every
 * digit before it hands the bytes to decodeCurve.
 */
#include "records/laboratory_curves.h"

namespace station {

namespace {

// Gives the value of one hexadecimal digit in either case, or -1 for any other character, which
// makes the caller reject the whole text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string laboratoryCurveText(std::span<const CurvePoint> points) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::string bytes = encodeCurve(points);
    std::string text;
    // The text is two prefix characters plus two for each byte, so it is allocated once; one
    // 12-byte point gives 26 characters.
    text.reserve(2 + 2 * bytes.size());
    text += "\\x";
    for (const char byte : bytes) {
        const auto u = static_cast<unsigned char>(byte);
        text += kDigits[u >> 4];
        text += kDigits[u & 0x0F];
    }
    return text;
}

std::optional<std::vector<CurvePoint>> curveFromLaboratoryText(std::string_view text, std::int64_t pointCount) {
    // The count is checked before it is multiplied by kCurvePointBytes, so a negative or huge
    // count cannot wrap the expected length.
    if (pointCount < 0 || pointCount > static_cast<std::int64_t>(kCurveMaxPoints)) return std::nullopt;
    if (text.size() < 2 || text[0] != '\\' || text[1] != 'x') return std::nullopt;
    const std::string_view digits = text.substr(2);
    const auto expected = static_cast<std::size_t>(pointCount) * kCurvePointBytes;
    // An odd length is refused first, so the pair loop below never reads past the end; the halved
    // length must then equal the count's bytes exactly.
    if (digits.size() % 2 != 0 || digits.size() / 2 != expected) return std::nullopt;
    std::vector<unsigned char> bytes(expected);
    for (std::size_t i = 0; i < expected; ++i) {
        const int high = hexValue(digits[2 * i]);
        const int low = hexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return decodeCurve(bytes);
}

}  // namespace station

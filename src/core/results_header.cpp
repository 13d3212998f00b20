/*
 * Packs and unpacks the 120-byte results-file header. make fills a zeroed byte array field by
 * field at the offsets the header declares, and the readers take the same fields back from those
 * offsets. Integers are stored little-endian through the local helpers. Texts pass through the
 * Windows-1251 conversion and are cut to their field, followed by a terminating zero. Bytes that
 * no field covers stay zero from the array's value initialisation.
 */
#include "core/results_header.h"

#include <algorithm>
#include <cstring>

#include "core/cp1251.h"

namespace station {

namespace {

// Stores the low byte first, so 500 (0x01F4) is written as F4 at `at` and 01 after it.
void putU16(std::array<std::uint8_t, ResultsHeader::kSize>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void putU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

std::uint32_t getU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Stores a text of at most maxChars characters into a zero-terminated field.
void putText(std::array<std::uint8_t, ResultsHeader::kSize>& b, std::size_t at, std::size_t maxChars,
             const std::string& utf8) {
    const std::string encoded = utf8ToCp1251(utf8);
    // The cut counts encoded bytes, so the terminating zero always lands inside the field. A
    // 30-byte marking keeps 20 bytes, and its zero falls at 98 + 20 = 118, within the 22-byte
    // field.
    const std::size_t n = std::min(encoded.size(), maxChars);
    std::memcpy(b.data() + at, encoded.data(), n);
    b[at + n] = 0;
}

std::string getText(const std::array<std::uint8_t, ResultsHeader::kSize>& b, std::size_t at, std::size_t size) {
    const auto* begin = b.data() + at;
    // Searches the whole field rather than just the writer's maximum, so a field with no zero
    // yields all of its bytes (16 for the date).
    const auto* end = std::find(begin, begin + size, std::uint8_t{0});
    return cp1251ToUtf8(std::string(begin, end));
}

}  // namespace

ResultsHeader ResultsHeader::make(const std::string& dateText, std::int16_t displacementFullScale,
                                  std::int16_t forceFullScale, std::uint16_t area, const std::string& marking,
                                  std::uint32_t pointCount) {
    ResultsHeader h;
    std::memcpy(h.bytes.data(), kMarker, sizeof kMarker);  // 15 characters and their zero
    putText(h.bytes, kDateOffset, kDateMaxChars, dateText);
    // The signed scale is stored as its 16-bit pattern, so -1 would be written as FF FF.
    putU16(h.bytes, kLenScaleOffset, static_cast<std::uint16_t>(displacementFullScale));
    putU16(h.bytes, kForceScaleOffset, static_cast<std::uint16_t>(forceFullScale));
    putU16(h.bytes, kAreaOffset, area);
    putU32(h.bytes.data() + kCountOffset, pointCount);
    putText(h.bytes, kMarkingOffset, kMarkingMaxChars, marking);
    return h;
}

std::string ResultsHeader::dateText() const { return getText(bytes, kDateOffset, kDateSize); }
std::string ResultsHeader::marking() const { return getText(bytes, kMarkingOffset, kMarkingSize); }
std::uint16_t ResultsHeader::area() const {
    // Reassembles the two bytes in the order putU16 wrote them, low byte first.
    return static_cast<std::uint16_t>(bytes[kAreaOffset] | (bytes[kAreaOffset + 1] << 8));
}
std::uint32_t ResultsHeader::pointCount() const { return getU32(bytes.data() + kCountOffset); }

}  // namespace station

/*
 * Checks the conversion between the single-byte Cyrillic code page and UTF-8 in both directions.
 * Each defined byte must survive a decode and re-encode, and the upper half and a set of chosen
 * bytes must decode to the expected characters. Characters the code page lacks and malformed UTF-8
 * sequences must be encoded as question marks.
 */
#include "core/cp1251.h"

#include <gtest/gtest.h>

#include <string>

using namespace station;

namespace {
// Builds a one-byte string from a value 0..255. The cast keeps bytes above 0x7F, which a plain
// char may hold as negative values.
std::string byte(unsigned value) { return std::string(1, static_cast<char>(value)); }
}  // namespace

TEST(Cp1251, EveryDefinedByteRoundTrips) {
    for (unsigned b = 0; b < 256; ++b) {
        // 0x98 decodes to U+FFFD, and U+FFFD encodes as '?' (see the cases of the third test), so
        // this byte cannot round-trip.
        if (b == 0x98) continue;  // undefined in the code page
        const std::string decoded = cp1251ToUtf8(byte(b));
        EXPECT_EQ(utf8ToCp1251(decoded), byte(b)) << "byte " << b;
    }
}

TEST(Cp1251, CyrillicLettersAndOtherCharacters) {
    std::string upperHalf;
    // Bytes 0xC0..0xFF are the 64 basic letters in alphabet order, uppercase first, so one
    // concatenated string checks them all at once.
    for (unsigned b = 0xC0; b < 0x100; ++b) upperHalf += byte(b);
    EXPECT_EQ(cp1251ToUtf8(upperHalf),
              "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");

    const struct {
        unsigned byte;
        const char* text;
    } others[] = {
        {0xA8, "Ё"}, {0xB8, "ё"}, {0xB9, "№"}, {0x88, "€"}, {0xAB, "«"}, {0xBB, "»"},
        {0x96, "–"}, {0x97, "—"}, {0xA0, "\u00A0"}, {0xB2, "І"}, {0xBF, "ї"}, {0xA5, "Ґ"},
        {0x80, "Ђ"}, {0x9F, "џ"}, {0x98, "\uFFFD"}, {0x41, "A"}, {0x00, ""},
    };
    for (const auto& s : others) {
        // A C string cannot carry a zero byte as text, so byte 0 expects a one-character string
        // holding '\0' rather than the table's empty "".
        const std::string expected = s.byte == 0 ? std::string(1, '\0') : std::string(s.text);
        EXPECT_EQ(cp1251ToUtf8(byte(s.byte)), expected) << "byte " << s.byte;
    }
    // Encoding maps each of the five letters to its single upper-half byte.
    EXPECT_EQ(utf8ToCp1251("пресс"), "\xEF\xF0\xE5\xF1\xF1");
}

TEST(Cp1251, UnrepresentableAndMalformedInputBecomesQuestionMarks) {
    const struct {
        std::string utf8;
        std::string cp1251;
    } cases[] = {
        {"ä日😀\uFFFD", "????"},             // valid characters the code page lacks
        {"a\x80" "b", "a?b"},               // stray continuation byte
        {"\xFF\xFE", "??"},                 // bytes UTF-8 never uses
        {"\xD0", "?"},                      // truncated at the end
        {"\xE2\x82" "A", "?A"},             // truncated before an ASCII byte
        {"\xC0\xAF", "??"},                 // overlong '/'
        {"\xE0\x80\xAF", "???"},            // overlong three-byte form
        {"\xED\xA0\x80", "???"},            // surrogate
        {"\xF4\x90\x80\x80", "????"},       // beyond U+10FFFF
        {"\xD0\xBF\xD1", "\xEF?"},          // good letter, then truncated one
    };
    // The UTF-8 input is streamed with a failure, which shows which case broke.
    for (const auto& c : cases) EXPECT_EQ(utf8ToCp1251(c.utf8), c.cp1251) << c.utf8;
}

#pragma once
// Windows-1251, the code page of the settings file on disk, and UTF-8, the encoding of
// every text in memory.
#include <string>
#include <string_view>

namespace station {

// Every byte becomes one character. 0x98, the one byte Windows-1251 leaves undefined,
// becomes U+FFFD (the replacement character).
std::string cp1251ToUtf8(std::string_view bytes);

// A character Windows-1251 has no byte for becomes '?'. Malformed UTF-8 is never trusted:
// each malformed piece (a stray continuation byte, a truncated, overlong or surrogate
// sequence, a value beyond U+10FFFF) becomes one '?' and the conversion goes on after it.
std::string utf8ToCp1251(std::string_view text);

// Whether the bytes are well-formed UTF-8 (plain ASCII is). Windows-1251 text with letters
// beyond ASCII practically never is: its Cyrillic letters are all lead bytes, and two of
// them never make a sequence.
bool isWellFormedUtf8(std::string_view bytes);

}  // namespace station

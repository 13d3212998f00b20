#pragma once
// The keys of the settings file: where each Settings value lives (section and key), how it
// is read from an INI document and how it is written into one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_document.h"
#include "core/settings.h"

namespace station {

// An integer as the settings file holds it: signed decimal (an optional '+' or '-'), or
// hexadecimal after "0x" / "0X" when more follows the prefix. A text of that form whose
// number does not fit 64 bits is TooLarge; anything else is NotInteger.
struct IniInteger {
    enum class Kind { Integer, TooLarge, NotInteger };
    Kind kind = Kind::NotInteger;
    std::int64_t value = 0;  // when Integer
};
IniInteger readIniInteger(std::string_view text);

// A text value of the file in UTF-8. The program writes Windows-1251; a value a text editor
// saved as UTF-8 (well-formed UTF-8 with letters beyond ASCII, which Windows-1251 text
// practically never is) is taken as it is, so its letters are not garbled.
std::string settingsText(std::string_view bytes);

// Reads every key, in the file's documented reading order, into settings, which is first
// reset to the defaults: an absent key leaves the default; an integer key whose text is not
// an integer or lies outside the key's range leaves the default too and is returned, in
// reading order; a flag is true when its integer is not 0 (false when it is no integer);
// texts are converted by settingsText().
std::vector<ReplacedValue> readSettings(const IniDocument& document, Settings& settings);

// Writes every key but VER_INI_FILE, in the documented order and sections: integers as
// signed decimal, flags as "0" or "1", texts converted to Windows-1251. A key named in
// `held` whose value still writes as the held text is left as the document has it. A UTF-8
// byte-order mark is dropped: the file no longer is UTF-8 once our texts are in it.
void writeSettings(const Settings& settings, IniDocument& document, const std::vector<HeldLine>& held = {});

// The lines that keep each replaced value's key as the operator wrote it.
std::vector<HeldLine> heldLines(const std::vector<ReplacedValue>& replaced);

// The lines that keep every key a save writes as the file has it, while the values in
// memory are still `settings`.
std::vector<HeldLine> holdEveryKey(const Settings& settings);

// One line for the operator, for example
//   FORCE_SCALE = "100000": вне диапазона 10…5000, используется 250
//   LEN_SCALE = "abc": не целое число, допустимо 10…5000, используется 100
std::string describe(const ReplacedValue& value);

}  // namespace station

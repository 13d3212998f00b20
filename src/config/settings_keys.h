#pragma once
// The keys of the settings file: where each Settings value lives (section and key), how it
// is read from an INI document and how it is written into one.
#include <cstdint>
#include <optional>
#include <string_view>

#include "config/ini_document.h"
#include "config/settings.h"

namespace station {

// An integer as the settings file holds it: signed decimal (an optional '+' or '-'), or
// hexadecimal after "0x" / "0X" when more follows the prefix. Nothing for anything else,
// including a value beyond 64 bits.
std::optional<std::int64_t> parseIniInteger(std::string_view text);

// Reads every key, in the file's documented reading order, into settings, which is first
// reset to the defaults: an absent key or an invalid integer leaves the default; integers
// keep only their low 16 bits; a flag is true when its integer is not 0; texts are
// converted from Windows-1251.
void readSettings(const IniDocument& document, Settings& settings);

// Writes every key but VER_INI_FILE, in the documented order and sections: integers as
// signed decimal, flags as "0" or "1", texts converted to Windows-1251.
void writeSettings(const Settings& settings, IniDocument& document);

}  // namespace station

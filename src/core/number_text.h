#pragma once
// Numbers as the window shows them and as the operator types them.
#include <string>
#include <string_view>

namespace station {

// Reads the number at the start of a text the way the hand-speed field is read: leading
// blanks and a sign are accepted, then digits with an optional decimal point; reading
// stops at the first character that cannot belong to the number (a comma ends it). An
// empty text, or one without digits, counts as 0.
double readLenientDecimal(std::string_view text);

// printf-style formatting with "." as the decimal point whatever the user's locale. A value
// that rounds to zero is written without a sign ("0.00", not "-0.00").
std::string formatNumber(const char* format, double value);
std::string formatInteger(const char* format, long value);

}  // namespace station

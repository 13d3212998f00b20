#pragma once
// Reading the numbers the operator typed into the window's fields.
#include <optional>
#include <string>
#include <string_view>

#include "core/station.h"

namespace station {

// The caption the window shows beside a numeric field (with its unit); empty for a field
// without one.
std::string_view fieldCaption(std::string_view controlName);

// A text as a 32-bit integer (blanks around it and a sign are accepted), on every system;
// nothing for a text that is not such an integer (an empty one, for example).
std::optional<long> parseWholeNumber(std::string_view text);

// The conversion-error message for a field's text that is no whole number, led by the
// caption that names the field (none when the caption is empty).
std::string notAWholeNumberMessage(std::string_view caption, std::string_view text);

// The whole text of a field as a 32-bit integer (parseWholeNumber). A text that is not such
// an integer shows the conversion-error message, led by the field's caption, and gives
// nothing: the command that asked stops there.
std::optional<long> readIntegerField(Station& station, const Control& field);
// The same for a field of a dialog, named by the caption given.
std::optional<long> readIntegerField(Station& station, const Control& field, std::string_view caption);

}  // namespace station

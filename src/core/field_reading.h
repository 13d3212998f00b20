#pragma once
// Reading the numbers the operator typed into the window's fields.
#include <optional>
#include <string_view>

#include "core/station.h"

namespace station {

// The caption the window shows beside a numeric field (with its unit); empty for a field
// without one.
std::string_view fieldCaption(std::string_view controlName);

// The whole text of a field as a 32-bit integer (blanks around it and a sign are accepted),
// on every system. A text that is not such an integer (an empty field, for example) shows the conversion-error
// message, led by the field's caption, and gives nothing: the command that asked stops
// there.
std::optional<long> readIntegerField(Station& station, const Control& field);

}  // namespace station

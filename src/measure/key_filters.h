#pragma once
// Keystroke filters of the numeric input fields: each typed character is checked against
// the field's filter before the field inserts it. The length limit applies to the whole
// text and is kept by the field itself.
#include <optional>
#include <string_view>

#include "core/keys.h"

namespace station {

enum class KeyFilter {
    Digits,        // '0'..'9' and Backspace; no second leading zero
    StrictDigits,  // as Digits, but Backspace is dropped too
    Decimal,       // digits, Backspace, ',' or '.' as '.'; no second leading zero before a point
    Date,          // '-' and '.' become '/', everything else passes
};

// What a field with the given filter inserts when `typed` is typed into `text`: the
// character to insert, or nothing when it is dropped.
std::optional<char32_t> filterKeystroke(KeyFilter filter, std::string_view text, char32_t typed);

struct FieldInputRule {
    KeyFilter filter;
    int maxLength;  // characters in the whole text
};

// The filter and length limit of a numeric field, by the field's name; nothing for a field
// without a filter.
std::optional<FieldInputRule> fieldInputRule(std::string_view fieldName);

// The keystroke filter of the named field; a field without a filter takes every character.
std::optional<char32_t> filterFieldKeystroke(std::string_view fieldName, std::string_view text, char32_t typed);

}  // namespace station

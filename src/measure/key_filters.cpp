/*
 * Filters the keystrokes of the numeric fields: the field's name is looked up in a fixed table of
 * filter and length, and the typed character is passed, replaced or dropped by that filter. A
 * field missing from the table takes every keystroke unchanged. The length limit travels in the
 * rule only and is not checked here.
 */
#include "measure/key_filters.h"

#include <array>
#include <utility>

namespace station {

namespace {

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool startsWithZero(std::string_view text) { return !text.empty() && text.front() == '0'; }

// Searched in order by exact name, so if a name were listed twice its first rule would apply.
constexpr std::array<std::pair<std::string_view, FieldInputRule>, 14> kFieldRules{{
    {"edAUTOSTOP", {KeyFilter::Digits, 4}},
    {"edAUTOSTOPLen", {KeyFilter::Digits, 4}},
    {"edFreeSimpleSetForce", {KeyFilter::Digits, 4}},
    {"edFreeSimpleSetSpeed", {KeyFilter::Decimal, 3}},
    {"edFreeSimpleTime", {KeyFilter::Digits, 3}},
    {"edFreeCycleSetForceMin", {KeyFilter::Digits, 3}},
    {"edFreeCycleSetForceMax", {KeyFilter::Digits, 4}},
    {"edFreeCycleCount", {KeyFilter::Digits, 2}},
    {"edFreeCycleSetSpeed", {KeyFilter::Digits, 4}},
    {"edFreeCyclePauseTime", {KeyFilter::Digits, 2}},
    {"edFREEsize", {KeyFilter::Digits, 6}},
    {"edGOSTmassa", {KeyFilter::StrictDigits, 5}},
    {"edPointLen", {KeyFilter::StrictDigits, 3}},
    {"edGOSTdate", {KeyFilter::Date, 10}},
}};

}  // namespace

std::optional<char32_t> filterKeystroke(KeyFilter filter, std::string_view text, char32_t typed) {
    switch (filter) {
        case KeyFilter::Digits:
        case KeyFilter::StrictDigits:
            if (typed == kBackspace) {
                // Only Digits lets Backspace through; a StrictDigits field such as edGOSTmassa
                // gets nothing back for it.
                return filter == KeyFilter::Digits ? std::optional<char32_t>(typed) : std::nullopt;
            }
            // The caret position does not matter: a text that starts with 0 takes no
            // further 0, so no number starts with two zeros.
            if (!isDigit(typed) || (typed == U'0' && startsWithZero(text))) {
                return std::nullopt;
            }
            return typed;
        case KeyFilter::Decimal:
            // Either separator key inserts '.', whatever the text already holds.
            if (typed == U',' || typed == U'.') {
                return U'.';
            }
            if (typed == kBackspace) {
                return typed;
            }
            // A 0 after a leading 0 is dropped only while the text has no point: with text "0" a
            // typed 0 is dropped, with "0." it is accepted, giving "0.0".
            if (!isDigit(typed) || (typed == U'0' && startsWithZero(text) && text.find('.') == std::string_view::npos)) {
                return std::nullopt;
            }
            return typed;
        case KeyFilter::Date:
            // Date fields accept every character; only '-' and '.' are turned into '/', so the
            // keys 1, 2, '.', 0, 5 give "12/05".
            if (typed == U'-' || typed == U'.') {
                return U'/';
            }
            return typed;
    }
    // Reached only for a value outside the four enumerators; such a keystroke is dropped.
    return std::nullopt;
}

std::optional<FieldInputRule> fieldInputRule(std::string_view fieldName) {
    for (const auto& [name, rule] : kFieldRules) {
        if (name == fieldName) {
            return rule;
        }
    }
    return std::nullopt;
}

std::optional<char32_t> filterFieldKeystroke(std::string_view fieldName, std::string_view text, char32_t typed) {
    const std::optional<FieldInputRule> rule = fieldInputRule(fieldName);
    if (!rule) {
        // With no rule the character passes as typed, Backspace included.
        return typed;
    }
    return filterKeystroke(rule->filter, text, typed);
}

}  // namespace station

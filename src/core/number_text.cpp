#include "core/number_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace station {

double readLenientDecimal(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t start = pos;
    bool digits = false;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        ++pos;
        digits = true;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            ++pos;
            digits = true;
        }
    }
    if (!digits) {
        return 0.0;
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + pos, value);
    if (ec != std::errc() || end == text.data() + start) {
        return 0.0;  // out of range for a double: not a usable speed
    }
    return negative ? -value : value;
}

namespace {

// The program never changes LC_NUMERIC from "C" (the application resets it after the
// toolkit starts), so snprintf writes "." as the decimal point.
template <typename T>
std::string formatWith(const char* format, T value) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    if (n < 0) {
        return {};
    }
    return std::string(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
}

}  // namespace

std::string formatNumber(const char* format, double value) {
    std::string text = formatWith(format, value);
    // A value that rounds to zero shows no sign: "-0.00" at rest would read as a movement.
    const std::size_t minus = text.find('-');
    if (minus != std::string::npos &&
        text.find_first_of("123456789", minus) == std::string::npos && text.find_first_of("eEnNiI") == std::string::npos) {
        text[minus] = ' ';
        if (minus == 0 && format[0] != ' ') {
            text.erase(0, 1);  // a format without a leading blank keeps its width without one
        }
    }
    return text;
}

std::string formatInteger(const char* format, long value) { return formatWith(format, value); }

}  // namespace station

/*
 * Converts between the linearizer's stored force corrections in codes and the errors in newtons
 * shown for them, and filters the keystrokes of the error fields. ForceErrorUnits fixes the
 * newtons per code once from the zone's full scale, and both conversions round through that
 * single-precision factor. filterErrorKeystroke changes its text only to empty it.
 */
#include "config/force_error_units.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "measure/key_filters.h"

namespace station {

namespace {

constexpr double kFullScaleCodes = 26214.0;
constexpr std::int16_t kWideScaleKn = 500;

}  // namespace

// For 100 kN, full_ is 100000 N and perCode_ is 100000/26214 ≈ 3.8148 N per code, with 4 digits;
// 1000 kN gives 5 digits.
ForceErrorUnits::ForceErrorUnits(std::int16_t fullScaleKn)
    : full_(static_cast<std::int32_t>(fullScaleKn) * 1000),
      perCode_(static_cast<float>(full_ / kFullScaleCodes)),
      digits_(fullScaleKn > kWideScaleKn ? 5 : 4) {}

long ForceErrorUnits::shownError(std::int16_t correction) const {
    return std::lround(static_cast<double>(correction) * static_cast<double>(perCode_));
}

std::int16_t ForceErrorUnits::storedCorrection(long errorNewtons) const {
    if (!(perCode_ > 0.0f)) {
        return 0;  // a full scale of 0 kN has no codes to correct
    }
    // With 3.8148 N per code, an error of 38 N gives 9.96, stored as 10; results beyond 16 bits
    // are clamped first.
    const double codes = std::round(static_cast<double>(errorNewtons) / static_cast<double>(perCode_));
    return static_cast<std::int16_t>(std::clamp(codes, static_cast<double>(std::numeric_limits<std::int16_t>::min()),
                                                static_cast<double>(std::numeric_limits<std::int16_t>::max())));
}

std::optional<char32_t> filterErrorKeystroke(std::string& text, char32_t typed, int digitLimit) {
    // Backspace deletes, as in every field.
    if (typed == kBackspace) return typed;
    const bool digit = typed >= U'0' && typed <= U'9';
    if (!digit && typed != U'-') return std::nullopt;
    if (typed == U'0' && text.empty()) return std::nullopt;
    if (typed == U'-' && !text.empty()) return std::nullopt;
    if (text.find("-0") != std::string::npos || (!text.empty() && text.front() == '0')) {
        text.clear();
        return std::nullopt;
    }
    const bool negative = !text.empty() && text.front() == '-';
    const std::size_t length = text.size();
    // With a limit of 4, '-1234' or '1234' takes no further characters.
    if ((negative && length >= static_cast<std::size_t>(digitLimit) + 1) ||
        (text.find('-') == std::string::npos && length >= static_cast<std::size_t>(digitLimit))) {
        return std::nullopt;
    }
    return typed;
}

}  // namespace station

#pragma once
// Safe conversions from floating values to the integer codes of the link.
//
// Every real-to-integer conversion truncates toward zero. A value that is not a number
// gives 0 and a value beyond the 32-bit range is clamped to it, so no conversion is ever
// undefined. Quantities "kept to 16 bits" take the low 16 bits of the result (they wrap).
#include <cmath>
#include <cstdint>
#include <limits>

namespace station {

inline std::int32_t truncateToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double kMax = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    constexpr double kMin = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    if (value >= kMax) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= kMin) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);  // truncation toward zero
}

// The low 16 bits of a value, read as a signed 16-bit code.
inline std::int16_t low16(std::int32_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFU));
}

// Truncation toward zero, then the low 16 bits.
inline std::int16_t truncateToLow16(double value) { return low16(truncateToInt32(value)); }

}  // namespace station

#include "measure/linearization.h"

#include <cmath>
#include <limits>

namespace station {

ForceCorrections activeForceCorrections(const Settings& settings, int loadZone) {
    if (loadZone == 2) {
        return {settings.z2Flin10, settings.z2Flin50, settings.z2Flin100, settings.z2ForceLinEnable};
    }
    return {settings.flin10, settings.flin50, settings.flin100, settings.forceLinEnable};
}

std::int32_t threePointLinearization(std::int32_t rawCode, std::int16_t c1, std::int16_t c2, std::int16_t c3) {
    if (rawCode < 16) {
        return rawCode;
    }
    // The corrected positions of the three points and the widths between them; all are
    // exact integers, so a degenerate set of corrections is recognised exactly.
    const std::int32_t q1 = kLinPoint10 + c1;
    const std::int32_t q2 = kLinPoint50 + c2;
    const std::int32_t q3 = kLinPoint100 + c3;
    const std::int32_t width0 = q1;
    const std::int32_t width1 = q2 - q1;
    const std::int32_t width2 = q3 - q2;
    if (width0 == 0 || width1 == 0 || width2 == 0) {
        return rawCode;
    }

    const float x = static_cast<float>(rawCode);
    float correction;
    if (rawCode <= kLinPoint10) {
        const float k0 = static_cast<float>(c1) / static_cast<float>(width0);
        correction = x * k0;
    } else if (rawCode <= kLinPoint50) {
        const float k1 = static_cast<float>(c2 - c1) / static_cast<float>(width1);
        correction = (x - static_cast<float>(q1)) * k1 + static_cast<float>(c1);
    } else if (rawCode <= kLinPoint100) {
        const float k2 = static_cast<float>(c3 - c2) / static_cast<float>(width2);
        correction = (x - static_cast<float>(q2)) * k2 + static_cast<float>(c2);
    } else {
        correction = static_cast<float>(c3);
    }

    const float result = std::trunc(x - correction);
    // Every segment is bounded, so the result is finite and far inside the 32-bit range
    // for any 16-bit corrections; the guards keep the conversion defined regardless.
    if (std::isnan(result)) {
        return rawCode;
    }
    constexpr float kUpper = 2147483648.0f;  // 2^31, the first value out of range
    if (result >= kUpper) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (result < -kUpper) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(result);
}

}  // namespace station

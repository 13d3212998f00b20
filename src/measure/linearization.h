#pragma once
// Correction of the force code by three calibration points: the code errors measured at
// 10 %, 50 % and 100 % of the force full scale, interpolated piecewise-linearly.
#include <cstdint>

#include "core/settings.h"

namespace station {

// The calibration points, in force codes.
inline constexpr std::int32_t kLinPoint10 = 2622;
inline constexpr std::int32_t kLinPoint50 = 13107;
inline constexpr std::int32_t kLinPoint100 = 26214;

// The corrections and the switch of one load zone.
struct ForceCorrections {
    std::int16_t c1 = 0;  // code error at 10 %
    std::int16_t c2 = 0;  // code error at 50 %
    std::int16_t c3 = 0;  // code error at 100 %
    bool enabled = false;
};

// Zone 2 uses the Z2_ keys; every other zone value uses those of Zone 1.
ForceCorrections activeForceCorrections(const Settings& settings, int loadZone);

// Corrected force code: a raw code equal to a calibration point plus its correction maps to
// that point, codes below 16 pass unchanged and beyond 100 % the correction c3 is
// subtracted; computed in single precision and truncated toward zero.
// Corrections that make a segment's width zero (for instance c1 = -2622, or two points
// that coincide once corrected) cannot describe a curve: then no correction is applied and
// the raw code is returned unchanged.
std::int32_t threePointLinearization(std::int32_t rawCode, std::int16_t c1, std::int16_t c2, std::int16_t c3);

}  // namespace station

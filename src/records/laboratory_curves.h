#pragma once
// The specimens' load curves on the laboratory server: the same block of three
// little-endian 32-bit integers a point as in the journal files, kept as bytea, and carried
// to and from the server in its text form ("\x" and two hexadecimal digits a byte).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/stored_curve.h"

namespace station {

// The points in the server's text form of a byte block.
std::string laboratoryCurveText(std::span<const CurvePoint> points);
// The points of a block read back in that form, which must hold exactly `pointCount` whole
// points (0 … kCurveMaxPoints); nothing for anything else (no "\x", an odd length, a
// character that is not a hexadecimal digit, a length that does not match the count).
std::optional<std::vector<CurvePoint>> curveFromLaboratoryText(std::string_view text, std::int64_t pointCount);

}  // namespace station

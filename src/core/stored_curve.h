#pragma once
// A specimen's load curve as the journals keep it: the points the chart recorded while the
// specimen was loaded (deformation in micrometres, force in newtons, time in milliseconds,
// as in the sample buffer and the results files), and the compact form a journal file
// stores them in: the three signed 32-bit integers of each point, little-endian, one point
// after another (12 bytes a point), in one block.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/sample_buffer.h"

namespace station {

struct CurvePoint {
    std::int32_t deformationUm = 0;
    std::int32_t forceN = 0;
    std::int32_t timeMs = 0;
    bool operator==(const CurvePoint&) const = default;
};

// One specimen's curve in a journal record: the specimen's number in its series (1 …),
// whether the operator marked it "Брак", and its points in recording order.
struct SpecimenCurve {
    int specimen = 0;
    bool rejected = false;
    std::vector<CurvePoint> points;
    bool operator==(const SpecimenCurve&) const = default;
};

inline constexpr std::size_t kCurvePointBytes = 12;
// A curve holds at most what the sample buffer records for one run.
inline constexpr std::size_t kCurveMaxPoints = SampleBuffer::kMaxCount;

// The recorded points of the current run: entries 0 … count − 1 of the buffer (count held
// to 0 … kCurveMaxPoints).
std::vector<CurvePoint> curveFromSamples(const SampleBuffer& samples, std::int32_t count);

// The points in their stored form.
std::string encodeCurve(std::span<const CurvePoint> points);
// The points of a stored block; nothing when the block is not whole points (its length not
// a multiple of 12) or holds more points than a curve can.
std::optional<std::vector<CurvePoint>> decodeCurve(std::span<const unsigned char> bytes);

}  // namespace station

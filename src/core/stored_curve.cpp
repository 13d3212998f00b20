/*
 * Turns a run's sample buffer into curve points and converts points to and from the journal's byte
 * block. encodeCurve writes each point's three fields in a fixed order and width, and decodeCurve
 * reads them back in that same order.
 */
#include "core/stored_curve.h"

#include <algorithm>

namespace station {

namespace {

// Appends the value's two's-complement bits low byte first, so -1 becomes four 0xFF bytes.
void put(std::string& out, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>((u >> 8) & 0xFF);
    out += static_cast<char>((u >> 16) & 0xFF);
    out += static_cast<char>((u >> 24) & 0xFF);
}

// Assumes four readable bytes at p, which decodeCurve's length check guarantees.
std::int32_t get(const unsigned char* p) {
    const std::uint32_t u = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                            (std::uint32_t{p[3]} << 24);
    return static_cast<std::int32_t>(u);
}

}  // namespace

std::vector<CurvePoint> curveFromSamples(const SampleBuffer& samples, std::int32_t count) {
    const auto n = static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(kCurveMaxPoints)));
    // Also bounded by the shortest of the three arrays, so a short array is never read past its
    // end.
    const std::size_t held = std::min({n, samples.deformationUm.size(), samples.forceN.size(), samples.timeMs.size()});
    std::vector<CurvePoint> points;
    points.reserve(held);
    for (std::size_t i = 0; i < held; ++i) {
        points.push_back({samples.deformationUm[i], samples.forceN[i], samples.timeMs[i]});
    }
    return points;
}

std::string encodeCurve(std::span<const CurvePoint> points) {
    std::string out;
    out.reserve(points.size() * kCurvePointBytes);
    for (const CurvePoint& p : points) {
        put(out, p.deformationUm);
        put(out, p.forceN);
        put(out, p.timeMs);
    }
    return out;
}

std::optional<std::vector<CurvePoint>> decodeCurve(std::span<const unsigned char> bytes) {
    // A 25-byte block is rejected, while an empty block decodes to an empty curve rather than
    // nothing.
    if (bytes.size() % kCurvePointBytes != 0 || bytes.size() / kCurvePointBytes > kCurveMaxPoints) {
        return std::nullopt;
    }
    std::vector<CurvePoint> points(bytes.size() / kCurvePointBytes);
    const unsigned char* p = bytes.data();
    for (CurvePoint& point : points) {
        point.deformationUm = get(p);
        point.forceN = get(p + 4);
        point.timeMs = get(p + 8);
        p += kCurvePointBytes;
    }
    return points;
}

}  // namespace station

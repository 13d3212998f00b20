// The stored form of a specimen's curve: 12 bytes a point, little-endian, read back only
// when the block is whole points within a curve's length.
#include "core/stored_curve.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace station;

namespace {

// Copies the characters as unsigned bytes, so 0xFE compares as 254 and not as a negative char.
std::vector<unsigned char> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

TEST(SpecimenCurve, PointsGoIntoTwelveLittleEndianBytesEachAndComeBackWhole) {
    // The points include zero, a negative value and both int32 limits.
    const std::vector<CurvePoint> points = {{0, 0, 0},
                                            {1, -2, 0x01020304},
                                            {std::numeric_limits<std::int32_t>::min(), -1,
                                             std::numeric_limits<std::int32_t>::max()}};
    const std::string stored = encodeCurve(points);
    // Three points of 12 bytes each make 36 bytes.
    ASSERT_EQ(stored.size(), 36u);
    // The second point's time, 0x01020304, low byte first.
    EXPECT_EQ(bytesOf(stored.substr(20, 4)), (std::vector<unsigned char>{4, 3, 2, 1}));
    // The force -2 is stored in two's complement, low byte first.
    EXPECT_EQ(bytesOf(stored.substr(16, 4)), (std::vector<unsigned char>{0xFE, 0xFF, 0xFF, 0xFF}));
    const auto bytes = bytesOf(stored);
    EXPECT_EQ(decodeCurve(bytes), points);
    // An empty block decodes to an empty curve. It is not refused.
    EXPECT_EQ(decodeCurve({}), std::vector<CurvePoint>{});
}

TEST(SpecimenCurve, ABlockThatIsNotWholePointsOrTooLongIsRefused) {
    // A curve of exactly kCurveMaxPoints still decodes.
    const std::vector<CurvePoint> full(kCurveMaxPoints, CurvePoint{1, 2, 3});
    auto bytes = bytesOf(encodeCurve(full));
    EXPECT_TRUE(decodeCurve(bytes).has_value());
    // Cutting 1 or 11 bytes leaves a partial last point.
    for (const std::size_t cut : {1u, 11u}) {
        EXPECT_FALSE(decodeCurve(std::span(bytes).first(bytes.size() - cut))) << cut;
    }
    // Adds one point of zero bytes beyond the maximum.
    bytes.resize(bytes.size() + kCurvePointBytes);
    EXPECT_FALSE(decodeCurve(bytes)) << "one point more than a curve holds";
}

TEST(SpecimenCurve, TheRecordedSamplesUpToTheCount) {
    SampleBuffer samples;
    for (int i = 0; i < 5; ++i) {
        samples.deformationUm[static_cast<std::size_t>(i)] = i;
        samples.forceN[static_cast<std::size_t>(i)] = 10 * i;
        samples.timeMs[static_cast<std::size_t>(i)] = 100 * i;
    }
    // A count of 3 takes the first three samples, each as deformation, force and time.
    EXPECT_EQ(curveFromSamples(samples, 3), (std::vector<CurvePoint>{{0, 0, 0}, {1, 10, 100}, {2, 20, 200}}));
    EXPECT_TRUE(curveFromSamples(samples, -4).empty());
    // A negative count gives no points, and a huge count is capped at kCurveMaxPoints.
    EXPECT_EQ(curveFromSamples(samples, 1 << 20).size(), kCurveMaxPoints);
}

}  // namespace

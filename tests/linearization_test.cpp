#include "measure/linearization.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>

using namespace station;

TEST(ThreePointLinearization, CorrectionsOf100_200_300) {
    struct Case {
        std::int32_t raw;
        std::int32_t corrected;
    };
    const Case cases[] = {
        {15, 15},       {16, 15},       {1000, 963},      {2622, 2525},   {2722, 2622},
        {13307, 13107}, {26514, 26214}, {30000, 29700},   {-500, -500},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(threePointLinearization(c.raw, 100, 200, 300), c.corrected) << "raw " << c.raw;
    }
}

TEST(ThreePointLinearization, SegmentChosenByTheUncorrectedPoints) {
    // Large corrections move a corrected point past the next code that is compared: the
    // segment still follows 2622, 13107 and 26214.
    EXPECT_EQ(threePointLinearization(3000, 1000, 0, 0), 1934);     // second segment, not the first
    EXPECT_EQ(threePointLinearization(14000, 0, 2000, 0), 11800);   // third segment, not the second
    EXPECT_EQ(threePointLinearization(27000, 0, 0, 2000), 25000);   // constant c3, not the third segment
}

TEST(ThreePointLinearization, ZeroCorrectionsLeaveEveryCodeUnchanged) {
    for (std::int32_t raw = std::numeric_limits<std::int16_t>::min(); raw <= std::numeric_limits<std::int16_t>::max();
         ++raw) {
        ASSERT_EQ(threePointLinearization(raw, 0, 0, 0), raw);
    }
}

TEST(ThreePointLinearization, CorrectedPointsMapOntoCalibrationPoints) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> correction(-2000, 2000);
    for (int i = 0; i < 2000; ++i) {
        const auto c1 = static_cast<std::int16_t>(correction(rng));
        const auto c2 = static_cast<std::int16_t>(correction(rng));
        const auto c3 = static_cast<std::int16_t>(correction(rng));
        // Single precision may land a hair below the point before truncation.
        EXPECT_LE(std::abs(threePointLinearization(kLinPoint10 + c1, c1, c2, c3) - kLinPoint10), 1);
        EXPECT_LE(std::abs(threePointLinearization(kLinPoint50 + c2, c1, c2, c3) - kLinPoint50), 1);
        EXPECT_LE(std::abs(threePointLinearization(kLinPoint100 + c3, c1, c2, c3) - kLinPoint100), 1);
        EXPECT_EQ(threePointLinearization(30000, c1, c2, c3), 30000 - c3);
    }
}

TEST(ThreePointLinearization, DegenerateCorrectionsAreNotApplied) {
    struct Corrections {
        std::int16_t c1, c2, c3;
    };
    const Corrections degenerate[] = {
        {-2622, 0, 0},     // the 10 % point corrected onto code 0
        {0, -10485, 0},    // 10 % and 50 % coincide once corrected
        {100, -10385, 0},  // the same with a non-zero first correction
        {0, 0, -13107},    // 50 % and 100 % coincide once corrected
        {-2622, -10485, -23592},
    };
    const std::int32_t codes[] = {-32768, 0, 16, 1000, 2622, 5000, 13107, 20000, 26214, 30000, 32767};
    for (const Corrections& c : degenerate) {
        for (const std::int32_t raw : codes) {
            EXPECT_EQ(threePointLinearization(raw, c.c1, c.c2, c.c3), raw)
                << "corrections " << c.c1 << " " << c.c2 << " " << c.c3 << ", raw " << raw;
        }
    }
}

TEST(ThreePointLinearization, SteepAndExtremeCorrectionsStayInRange) {
    // Segment widths of one code give the steepest possible slopes.
    struct Corrections {
        std::int16_t c1, c2, c3;
    };
    const Corrections steep[] = {
        {-2621, 0, 0},           {-2623, 0, 0},          {0, -10484, 0},          {0, -10486, 0},
        {0, 0, -13106},          {0, 0, -13108},         {32767, 22283, 0},       {-32768, -32768, -32768},
        {32767, 32767, 32767},   {-32768, 32767, -32768}, {32767, -32768, 32767},
    };
    for (const Corrections& c : steep) {
        for (std::int32_t raw = -32768; raw <= 32767; raw += 7) {
            const std::int32_t v = threePointLinearization(raw, c.c1, c.c2, c.c3);
            // Every segment is bounded: well inside 32 bits even at these slopes.
            ASSERT_LT(std::abs(static_cast<std::int64_t>(v)), std::int64_t{1} << 30)
                << "corrections " << c.c1 << " " << c.c2 << " " << c.c3 << ", raw " << raw;
        }
    }
    // Beyond the 16-bit codes the result saturates instead of overflowing.
    EXPECT_EQ(threePointLinearization(std::numeric_limits<std::int32_t>::max(), 0, 0, -300),
              std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(threePointLinearization(std::numeric_limits<std::int32_t>::min(), 100, 200, 300),
              std::numeric_limits<std::int32_t>::min());
}

TEST(ActiveForceCorrections, ZoneTwoUsesItsOwnKeys) {
    Settings s;
    s.flin10 = 1;
    s.flin50 = 2;
    s.flin100 = 3;
    s.forceLinEnable = true;
    s.z2Flin10 = 4;
    s.z2Flin50 = 5;
    s.z2Flin100 = 6;
    s.z2ForceLinEnable = false;
    const ForceCorrections z1 = activeForceCorrections(s, 1);
    EXPECT_EQ(z1.c1, 1);
    EXPECT_EQ(z1.c2, 2);
    EXPECT_EQ(z1.c3, 3);
    EXPECT_TRUE(z1.enabled);
    const ForceCorrections z2 = activeForceCorrections(s, 2);
    EXPECT_EQ(z2.c1, 4);
    EXPECT_EQ(z2.c2, 5);
    EXPECT_EQ(z2.c3, 6);
    EXPECT_FALSE(z2.enabled);
}

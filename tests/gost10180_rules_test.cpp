// The arithmetic of a GOST 10180 series, checked against cases computed by hand: the area,
// the coefficients, the loading speed as shown and as the drive takes it, the strength of a
// specimen and the series strength by the rule of the largest values.
#include "procedures/gost10180_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/number_text.h"

using namespace station;
using namespace station::gost10180;

namespace {

// Checks the GOST 10180 arithmetic against tables of hand-computed cases. The tables cover the
// specimen area, the coefficients, the loading speed and its drive set point, the strength of one
// specimen, and the strength of a series. Each table is walked in a loop; where a row carries a
// label, SCOPED_TRACE names the row that failed. Printed forms are also compared through
// formatNumber in the formats the fields name, so a change in rounding fails as surely as a change
// in value. The tests share no state and need no order.
struct SetUpCase {
    const char* what;
    SetUp setUp;
    double area;
    // KW differs from 1 only in cellular rows, where the moisture index sets it: index 0 gives
    // 0.80, index 2 gives 1.00 and index 5 gives 1.15.
    double alfa, gamma, kw;
    std::int32_t speed;     // N/s
    const char* shown;      // kN/s as "%4.2f"
};

// These short aliases keep each table row on one line. The kind changes both the speed rate and
// the strength formula; the shape changes the area.
constexpr auto C = TestKind::Compression;
constexpr auto S = TestKind::Splitting;
constexpr auto Cube = Shape::Cube;
constexpr auto Cyl = Shape::Cylinder;

// sizes: 0 → 70, 1 → 100, 2 → 150, 3 → 200, 4 → 300; moistures: 0 → 0 %, 2 → 10 %, 5 → 25 %
const SetUpCase kSetUps[] = {
    {"heavy cube 100 compression", {C, Cube, 1, 0, Concrete::Heavy, 500}, 10000, 0.95, 1, 1, 6000, "6.00"},
    {"heavy cylinder 100 compression", {C, Cyl, 1, 0, Concrete::Heavy, 500}, 7853.975, 1.16, 1, 1, 4712, "4.71"},
    {"heavy cube 150 splitting", {S, Cube, 2, 0, Concrete::Heavy, 500}, 22500, 1, 1.00, 1, 1125, "1.12"},
    {"light cylinder 150 splitting", {S, Cyl, 2, 0, Concrete::Light, 500}, 17671.44375, 1, 1.08, 1, 883, "0.88"},
    {"light cube 70 splitting", {S, Cube, 0, 0, Concrete::Light, 500}, 4900, 1, 0.87, 1, 245, "0.24"},
    {"heavy cube 200 splitting", {S, Cube, 3, 0, Concrete::Heavy, 500}, 40000, 1, 1.10, 1, 2000, "2.00"},
    {"light cube 300 compression", {C, Cube, 4, 0, Concrete::Light, 500}, 90000, 1.10, 1, 1, 54000, "54.00"},
    {"light cylinder 300 compression", {C, Cyl, 4, 0, Concrete::Light, 500}, 70685.775, 1.28, 1, 1, 42411, "42.41"},
    // Cellular concrete: KW by moisture; in compression ALFA by the density.
    {"cellular cube 100, 500 g, 10 %: 500 kg/m3", {C, Cube, 1, 2, Concrete::Cellular, 500}, 10000, 0.95, 1, 1.00, 6000,
     "6.00"},
    {"cellular cube 150, 1000 g: 296 kg/m3", {C, Cube, 2, 2, Concrete::Cellular, 1000}, 22500, 1.00, 1, 1.00, 13500,
     "13.50"},
    {"cellular cube 70, 0 %: dense", {C, Cube, 0, 0, Concrete::Cellular, 500}, 4900, 0.90, 1, 0.80, 2940, "2.94"},
    {"cellular cube 70, 130 g: 379 kg/m3", {C, Cube, 0, 5, Concrete::Cellular, 130}, 4900, 1.00, 1, 1.15, 2940, "2.94"},
    {"cellular cylinder 100, 500 g: density of half the size", {C, Cyl, 1, 2, Concrete::Cellular, 500}, 7853.975, 0.95,
     1, 1.00, 4712, "4.71"},
    {"cellular cube 200, dense: ALFA stays 1", {C, Cube, 3, 0, Concrete::Cellular, 5000}, 40000, 1.00, 1, 0.80, 24000,
     "24.00"},
    {"cellular cube 100 splitting: KW only", {S, Cube, 1, 5, Concrete::Cellular, 5000}, 10000, 1.00, 1.00, 1.15, 500,
     "0.50"},
};

TEST(Gost10180Rules, AreaCoefficientsAndLoadingSpeed) {
    for (const SetUpCase& c : kSetUps) {
        SCOPED_TRACE(c.what);
        // The area depends on the shape and size index alone. The 100 mm cylinder expects
        // 7853.975, which is 0.7853975 × 100², checked to within 1e-6.
        const double area = specimenArea(c.setUp.shape, c.setUp.sizeIndex);
        EXPECT_NEAR(area, c.area, 1e-6);
        const Coefficients k = coefficients(c.setUp);
        EXPECT_DOUBLE_EQ(k.alfa, c.alfa);
        EXPECT_DOUBLE_EQ(k.gamma, c.gamma);
        EXPECT_DOUBLE_EQ(k.kw, c.kw);
        // The expected speeds are the area times 0.6 N/s per mm² in compression and 0.05 in
        // splitting, cut down to whole N/s. For example, 17671.44375 × 0.05 = 883.57 gives 883,
        // not 884.
        EXPECT_EQ(loadingSpeed(c.setUp.kind, area), c.speed);
        // The shown text is the speed in kN/s with two decimals, so 1125 N/s prints as "1.12" and
        // 883 N/s as "0.88".
        EXPECT_EQ(formatNumber("%4.2f", loadingSpeed(c.setUp.kind, area) * 0.001), c.shown);
    }
}

TEST(Gost10180Rules, CellularDensityTurnsAt400) {
    // The density is mass over volume. Because 400 g already takes the 0.95 that size 100 gets,
    // the turn is inclusive; 399 g falls below it and gets 1.00.
    gost10180::SetUp s{C, Cube, 1, 0, Concrete::Cellular, 400};  // 400 g in a 100 mm cube: exactly 400 kg/m3
    EXPECT_NEAR(cellularDensity(s), 400.0, 1e-9);
    EXPECT_DOUBLE_EQ(coefficients(s).alfa, 0.95);
    s.massGrams = 399;
    EXPECT_DOUBLE_EQ(coefficients(s).alfa, 1.00);
}

TEST(Gost10180Rules, DriveSetPointFitsSixteenBitsOrIsRefused) {
    struct Case {
        double kiloNewtonsPerSecond;
        std::int16_t fullScale;
        std::optional<std::int16_t> codes;
    };
    // The expected codes are kN/s × 26214 / full scale, cut to a whole code. For example, 1.25 ×
    // 26214 = 32767.5 gives 32767, while 1.26 gives 33029, which is past the int16 limit, so that
    // row expects no value.
    const Case cases[] = {
        {6.0, 2500, 62},       // 6 × 26214 / 2500 = 62.9
        {1.12, 1000, 29},      // 29.4
        {54.0, 50, 28311},     // a 300 mm cube on a small press still fits
        {54.0, 10, std::nullopt},  // 141 555 codes would wrap
        {1.25, 1, 32767},      // the largest that fits
        {1.26, 1, std::nullopt},
        {6.0, 0, std::nullopt},    // no full scale
        {6.0, -250, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(forceSetPoint(c.kiloNewtonsPerSecond, c.fullScale), c.codes)
            << c.kiloNewtonsPerSecond << " kN/s at " << c.fullScale << " kN";
    }
}

TEST(Gost10180Rules, SpecimenStrength) {
    struct Case {
        const char* what;
        TestKind kind;
        Coefficients k;
        double area, forceKn, strength;
        const char* shown;  // "%8.1f"
    };
    // Compression strength is force over area times the coefficients: 400 000 N / 10000 mm² = 40
    // MPa, and 40 × 0.95 = 38.0. Splitting adds a factor of 2/π: 100 000 / 22500 × 0.6366 = 2.829.
    const Case cases[] = {
        {"cube 100 compression, 400 kN", C, {0.95, 1, 1}, 10000, 400, 38.0, "    38.0"},
        {"cylinder 100 compression, 300 kN", C, {1.16, 1, 1}, 7853.975, 300, 44.30877358280361, "    44.3"},
        {"cellular, KW 0.8", C, {0.9, 1, 0.8}, 4900, 49, 7.2, "     7.2"},
        {"cube 150 splitting, 100 kN", S, {1, 1, 1}, 22500, 100, 2.8294236004344584, "     2.8"},
        {"light cylinder 150 splitting, 50 kN", S, {1, 1.08, 1}, 17671.44375, 50, 1.9453700122990047, "     1.9"},
        {"no area: no strength rather than a division by zero", C, {1, 1, 1}, 0, 100, 0.0, "     0.0"},
    };
    // Each row checks the value to 1e-9 and also the "%8.1f" text. The zero-area row expects 0.0,
    // not an infinity or a NaN.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double r = specimenStrength(c.kind, c.k, c.area, c.forceKn);
        EXPECT_NEAR(r, c.strength, 1e-9);
        EXPECT_EQ(formatNumber("%8.1f", r), c.shown);
    }
}

TEST(Gost10180Rules, SeriesStrengthByTheLargestValues) {
    struct Case {
        const char* what;
        std::vector<double> strengths;
        std::vector<bool> rejected;
        bool cellular;
        std::optional<double> mean;
        const char* shown;  // "%8.3f"
    };
    // In the six-with-one-rejected row, dropping the 40 leaves 30, 35, 32, 28 and 31. The four
    // largest of these sum to 128, which gives 32.0.
    const Case cases[] = {
        {"2 of 2", {20, 22}, {false, false}, false, 21.0, "  21.000"},
        {"3: the two largest", {30, 35, 32}, {false, false, false}, false, 33.5, "  33.500"},
        {"4: the three largest", {30, 31, 29, 33}, {false, false, false, false}, false, 94.0 / 3, "  31.333"},
        {"6 with one rejected: four of the five left", {30, 35, 32, 28, 40, 31},
         {false, false, false, false, true, false}, false, 32.0, "  32.000"},
        {"6: the four largest", {30, 35, 32, 28, 40, 31}, {false, false, false, false, false, false}, false, 34.5,
         "  34.500"},
        {"3 with the largest rejected", {30, 35, 32}, {false, true, false}, false, 31.0, "  31.000"},
        {"equal strengths", {30, 30, 30, 30}, {false, false, false, false}, false, 30.0, "  30.000"},
        {"cellular: all usable ones", {3, 4, 5}, {false, false, false}, true, 4.0, "   4.000"},
        {"cellular: one left is enough", {3, 4}, {true, false}, true, 4.0, "   4.000"},
        {"heavy: one left rejects the series", {30, 35}, {true, false}, false, std::nullopt, ""},
        {"all rejected", {3, 4}, {true, true}, true, std::nullopt, ""},
        {"nothing tested", {}, {}, false, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto mean = seriesStrength(c.strengths, c.rejected, c.cellular);
        // Presence is asserted before the value is read, so a row expecting no result never
        // dereferences an empty optional.
        ASSERT_EQ(mean.has_value(), c.mean.has_value());
        if (mean) {
            EXPECT_NEAR(*mean, *c.mean, 1e-12);
            EXPECT_EQ(formatNumber("%8.3f", *mean), c.shown);
        }
    }
}

TEST(Gost10180Rules, StrengthsAveragedByUsableCount) {
    // For non-cellular concrete, 2 usable specimens average 2, 3 average 2, 4 average 3, and 5 or
    // 6 average 4. Cellular concrete averages every usable specimen. The loop starts at 2, so only
    // those entries are read.
    const int expected[] = {0, 1, 2, 2, 3, 4, 4};  // for 0 … 6 usable specimens
    for (int n = 2; n <= 6; ++n) {
        EXPECT_EQ(strengthsAveraged(n, false), expected[n]) << n;
        EXPECT_EQ(strengthsAveraged(n, true), n) << n;
    }
}

}  // namespace

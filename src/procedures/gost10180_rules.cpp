/*
 * Holds the GOST 10180 coefficient tables and the plain arithmetic over them: the specimen area
 * from shape and size index, the coefficients a set-up selects, the loading speed and its
 * force-code set-point, one specimen's strength and the series strength. No function keeps state;
 * each works only from its arguments and the constant tables. The tables are indexed without
 * bounds checks, so callers must pass indices already checked. The series code calls specimenArea,
 * coefficients and loadingSpeed when a series is accepted, specimenStrength once per specimen and
 * seriesStrength when the series is calculated.
 */
#include "procedures/gost10180_rules.h"

#include <algorithm>
#include <cmath>

namespace station::gost10180 {

namespace {

constexpr double kPi = 3.14159;
// Sizes by index, 0 through 4; the same index selects the column of kAlfa and kGamma.
constexpr std::array<int, 5> kSizeMillimetres = {70, 100, 150, 200, 300};

// Compression of light or heavy concrete, by shape and size.
constexpr double kAlfa[2][5] = {
    {0.85, 0.95, 1.00, 1.05, 1.10},  // cube
    {1.12, 1.16, 1.20, 1.24, 1.28},  // cylinder
};
// Splitting of light or heavy concrete, by shape, concrete and size.
constexpr double kGamma[2][2][5] = {
    {{0.87, 0.92, 1.00, 1.05, 1.05}, {0.78, 0.88, 1.00, 1.10, 1.10}},  // cube: light, heavy
    {{0.99, 0.99, 1.08, 1.08, 1.08}, {0.98, 0.98, 1.13, 1.13, 1.13}},  // cylinder: light, heavy
};
// Cellular concrete, by moisture.
constexpr double kKw[6] = {0.80, 0.90, 1.00, 1.05, 1.10, 1.15};

// Cellular concrete in compression: from this density on, small specimens take a lower ALFA.
constexpr double kDenseCellular = 400.0;  // kg/m³
constexpr double kCellularAlfa70 = 0.90;
constexpr double kCellularAlfa100 = 0.95;

constexpr double kCompressionRate = 600000.0;  // N/s per m²
constexpr double kSplittingRate = 50000.0;

constexpr double kForceCodesFullScale = 26214.0;

// The edge the area was computed from: half the nominal size of a cylinder.
double areaEdge(Shape shape, int sizeIndex) {
    const double size = sizeMillimetres(sizeIndex);
    // A cylinder uses half its nominal size: size index 2 (150 mm) gives an edge of 75 mm for a
    // cylinder and 150 mm for a cube.
    return shape == Shape::Cylinder ? size * 0.5 : size;
}

}  // namespace

int sizeMillimetres(int sizeIndex) { return kSizeMillimetres[static_cast<std::size_t>(sizeIndex)]; }

double specimenArea(Shape shape, int sizeIndex) {
    const double edge = areaEdge(shape, sizeIndex);
    // Size 100: a cube gives 100·100 = 10000 mm², a cylinder gives 3.14159·50·50 ≈ 7854 mm².
    return shape == Shape::Cylinder ? kPi * edge * edge : edge * edge;
}

double cellularDensity(const SetUp& setUp) {
    const double edge = areaEdge(setUp.shape, setUp.sizeIndex);
    // Grams become kg by 0.001 and the cubed edge becomes m³ by 1e-9: 1000 g with a 100 mm edge
    // gives 1 kg / 0.001 m³ = 1000 kg/m³.
    return static_cast<double>(setUp.massGrams) * 1.0 * 0.001 / (edge * edge * edge * 1e-9);
}

Coefficients coefficients(const SetUp& setUp) {
    Coefficients c;
    const int shape = static_cast<int>(setUp.shape);
    const bool cellular = setUp.concrete == Concrete::Cellular;
    // Light and heavy concrete take one table coefficient, ALFA for compression or GAMMA for
    // splitting; the other two stay 1.0.
    if (!cellular) {
        if (setUp.kind == TestKind::Compression) {
            c.alfa = kAlfa[shape][setUp.sizeIndex];
        } else {
            c.gamma = kGamma[shape][static_cast<int>(setUp.concrete)][setUp.sizeIndex];
        }
        return c;
    }
    // Cellular concrete always takes KW by moisture and keeps GAMMA at 1.0; ALFA changes only for
    // dense 70 and 100 mm specimens and stays 1.0 otherwise.
    c.kw = kKw[setUp.moistureIndex];
    if (setUp.kind == TestKind::Compression && cellularDensity(setUp) >= kDenseCellular) {
        if (setUp.sizeIndex == 0) c.alfa = kCellularAlfa70;
        if (setUp.sizeIndex == 1) c.alfa = kCellularAlfa100;
    }
    return c;
}

std::int32_t loadingSpeed(TestKind kind, double area) {
    const double rate = kind == TestKind::Compression ? kCompressionRate : kSplittingRate;
    // The area goes from mm² to m² by 1e-6: a 10000 mm² face gives 0.01·600000 = 6000 N/s in
    // compression and 500 N/s in splitting.
    return static_cast<std::int32_t>(std::trunc(area * 1e-6 * rate));
}

std::optional<std::int16_t> forceSetPoint(double kiloNewtonsPerSecond, std::int16_t forceFullScale) {
    if (forceFullScale <= 0) {
        return std::nullopt;
    }
    // Example: 6.00 kN/s with a full scale of 1000 gives trunc(6·26.214) = 157 codes per second.
    const double codes = std::trunc(kiloNewtonsPerSecond * (kForceCodesFullScale / forceFullScale));
    // A non-finite value or one outside the int16 range gives nothing rather than a wrapped
    // set-point.
    if (!std::isfinite(codes) || codes > 32767.0 || codes < -32768.0) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(codes);
}

double specimenStrength(TestKind kind, const Coefficients& c, double area, double forceKn) {
    if (area <= 0) {
        return 0.0;
    }
    if (kind == TestKind::Compression) {
        // The force goes from kN to N; divided by the area in mm² it gives MPa: 300 kN on 10000
        // mm² with ALFA and KW at 1.0 gives 30 MPa.
        return c.alfa * (forceKn * 1000.0) * c.kw / area;
    }
    // Example: 100 kN on 10000 mm² with GAMMA and KW at 1.0 gives 200000 / 31415.9 ≈ 6.37 MPa.
    return c.gamma * 2.0 * (forceKn * 1000.0) * c.kw / (kPi * area);
}

// A cellular series averages every usable strength; other series drop the smallest: 3 usable
// average the largest 2, and 6 average the largest 4. A count outside 2 to 6 averages all it has.
int strengthsAveraged(int usable, bool cellular) {
    if (cellular) {
        return usable;
    }
    switch (usable) {
        case 2:
        case 3:
            return 2;
        case 4:
            return 3;
        case 5:
        case 6:
            return 4;
        default:
            return usable;
    }
}

std::optional<double> seriesStrength(const std::vector<double>& strengths, const std::vector<bool>& rejected,
                                     bool cellular) {
    std::vector<double> usable;
    for (std::size_t i = 0; i < strengths.size(); ++i) {
        // A strength with no reject mark at its index counts as usable.
        if (i >= rejected.size() || !rejected[i]) {
            usable.push_back(strengths[i]);
        }
    }
    const int n = static_cast<int>(usable.size());
    if (n == 0 || (n == 1 && !cellular)) {
        return std::nullopt;
    }
    // Largest first; equal values keep the order of testing.
    std::stable_sort(usable.begin(), usable.end(), [](double a, double b) { return a > b; });
    const int m = strengthsAveraged(n, cellular);
    double sum = 0;
    for (int i = 0; i < m; ++i) {
        sum += usable[static_cast<std::size_t>(i)];
    }
    // Example: 28, 32 and 30 MPa of heavy concrete, none marked: three usable average the two
    // largest, (32 + 30) / 2 = 31.
    return sum / m;
}

}  // namespace station::gost10180

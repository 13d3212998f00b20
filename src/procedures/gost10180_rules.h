#pragma once
// The arithmetic of a GOST 10180 series, apart from the window: the coefficient tables, the specimen area, the loading speed, the strength of a specimen
// and the series strength by the rule of the largest values.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/panel_lists.h"

namespace station::gost10180 {

inline constexpr int kMaxSpecimens = 6;
// The smallest specimen mass accepted, g.
inline constexpr long kMinMassGrams = 100;

enum class TestKind { Compression = 0, Splitting = 1 };
enum class Shape { Cube = 0, Cylinder = 1 };
enum class Concrete { Light = 0, Heavy = 1, Cellular = 2 };

// A set-up as the lists and the mass give it, every index already checked.
struct SetUp {
    TestKind kind = TestKind::Compression;
    Shape shape = Shape::Cube;
    int sizeIndex = 0;      // into kSizes
    int moistureIndex = 0;  // into kMoistures
    Concrete concrete = Concrete::Light;
    long massGrams = 0;
};

struct Coefficients {
    double alfa = 1.0;
    double gamma = 1.0;
    double kw = 1.0;
};

// The nominal size in mm of a size index.
int sizeMillimetres(int sizeIndex);

// The cross-section: a cube's face, or the circle of a cylinder whose diameter is the size
// (with 3.14159 for pi), mm².
double specimenArea(Shape shape, int sizeIndex);

// Density of a cellular specimen, kg/m³, from its mass and the edge the area used: the
// cube's edge, or half the nominal size of a cylinder.
double cellularDensity(const SetUp& setUp);

Coefficients coefficients(const SetUp& setUp);

// Loading speed, N/s, truncated toward zero: 0.6 N/mm² per second in compression, 0.05 in
// splitting.
std::int32_t loadingSpeed(TestKind kind, double area);

// The force loop's set-point for a speed shown in kN/s, in force codes per second, or
// nothing when it does not fit the controller's 16 bits (or the full scale is not
// positive).
std::optional<std::int16_t> forceSetPoint(double kiloNewtonsPerSecond, std::int16_t forceFullScale);

// Strength of one specimen, MPa, from its maximal force in kN.
double specimenStrength(TestKind kind, const Coefficients& c, double area, double forceKn);

// How many of the largest strengths make the series strength, with n usable specimens.
int strengthsAveraged(int usable, bool cellular);

// The series strength from the strengths of the specimens tested (in the order of
// testing) and their reject marks, or nothing when the series is rejected: no usable
// specimen, or only one of concrete that is not cellular.
std::optional<double> seriesStrength(const std::vector<double>& strengths, const std::vector<bool>& rejected,
                                     bool cellular);

}  // namespace station::gost10180

#pragma once
// The readings of a force verification as they are taken: the method, the reference and
// indicated forces of each step and series, and the zero readings. The figures and the
// class computed from them are in verification/figures.h.
#include <optional>
#include <vector>

namespace station::verification {

enum class Method {
    ConstantIndicated,  // the press holds the step's indicated force; the reference is read
    ConstantTrue,       // the press is loaded to the step's reference force; the indication is read
};

struct Reading {
    double trueForce = 0;  // kN, the reference dynamometer
    double indicated = 0;  // kN, the press
};

struct StepReadings {
    double nominal = 0;                  // kN: the step's force (indicated or true, by the method)
    std::vector<Reading> increasing;     // one per increasing series taken
    std::optional<Reading> decreasing;   // the decreasing series' reading, where it was run
};

struct VerificationData {
    Method method = Method::ConstantIndicated;
    double fullScale = 0;   // FN, kN
    double resolution = 0;  // r, kN
    std::vector<StepReadings> steps;
    std::vector<double> zeros;  // kN, the indication after each series
};

}  // namespace station::verification

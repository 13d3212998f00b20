#pragma once
// The figures of a force verification and the class they give.
//
// At each force step the reference dynamometer's reading (the true force F) and the
// press's indication (Fi) are taken in three increasing series, optionally a fourth with
// decreasing forces, and the indication after the force is removed at the end of each
// series. From them, per step (F̄, F̄i the means over the increasing series, FN the scale's
// full force, r one display step of the indication in kN):
//   q  = (F̄i − F̄) / F̄ × 100          relative indication error
//   b  = (max − min) / F̄ × 100         relative repeatability error, over the readings that
//                                     vary (the reference for the constant indicated force
//                                     method, the indication for the constant true force one)
//   v  = (error of the decreasing reading − error of the last increasing one) / F × 100
//        relative reversibility error (for the constant true force method (Fi′ − Fi) / F)
//   a  = r / F̄ × 100                   relative resolution
// and over the whole run f0 = Fi0 / FN × 100, the zero reading of largest size.
//
// The class is the best whose limits every figure keeps (0.5, 1, 2, 3), or none. Where the
// lowest steps fail a class that the upper ones keep, the force from which it holds is
// given as well.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/verification_data.h"

namespace station::verification {

struct StepFigures {
    double nominal = 0;
    double meanTrue = 0;       // F̄
    double meanIndicated = 0;  // F̄i
    double q = 0;
    double b = 0;
    std::optional<double> v;
    double a = 0;
};

enum class AccuracyClass { Class05, Class1, Class2, Class3, None };

struct ClassLimits {
    double q, b, v, f0, a;
};
// The limits of a class (none for AccuracyClass::None).
ClassLimits classLimits(AccuracyClass cls);
// "0.5", "1", "2", "3", or "не соответствует".
std::string className(AccuracyClass cls);

// A class better than the whole range's that the steps from `fromForce` kN up keep.
struct ClassFrom {
    AccuracyClass cls = AccuracyClass::None;
    double fromForce = 0;  // kN, the lowest step's mean reference force that keeps it
};

struct Figures {
    std::vector<StepFigures> steps;
    std::optional<double> f0;  // none before any zero was read
    AccuracyClass overall = AccuracyClass::None;
    std::vector<ClassFrom> better;  // best first
};

// The figures of every step with at least one increasing reading, and the class. A run with
// no step, no zero reading or a step whose mean reference force is not positive classes as
// none (the figures of such a step are left 0).
Figures computeFigures(const VerificationData& data);

// Whether one step's figures and the zero error keep a class.
bool keepsClass(const StepFigures& step, std::optional<double> f0, AccuracyClass cls);

}  // namespace station::verification

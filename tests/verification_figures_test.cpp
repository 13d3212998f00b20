// The figures of a force verification and its class, against cases computed by hand.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "verification/figures.h"

using namespace station::verification;

namespace {

// One 20 kN step loaded to its reference force (constant true force) on a 100 kN scale.
struct Case {
    const char* what;
    std::vector<double> indicated;  // the three increasing series
    std::optional<double> decreasing;
    double resolution;
    double zero;
    double q, b, a, f0;
    std::optional<double> v;
    AccuracyClass expected;
};

VerificationData oneStep(const Case& c) {
    VerificationData d;
    d.method = Method::ConstantTrue;
    d.fullScale = 100;
    d.resolution = c.resolution;
    StepReadings step;
    step.nominal = 20;
    for (double fi : c.indicated) step.increasing.push_back({20.0, fi});
    if (c.decreasing) step.decreasing = Reading{20.0, *c.decreasing};
    d.steps = {step};
    d.zeros = {0.0, c.zero, 0.0};
    return d;
}

}  // namespace

TEST(VerificationFigures, HandComputedCasesAndTheirClass) {
    const Case cases[] = {
        // Every figure on the limit of its class: the class holds.
        {"on the limits of 0.5", {20.05, 20.10, 20.15}, 20.30, 0.05, 0.05, 0.5, 0.5, 0.25, 0.05, 0.75,
         AccuracyClass::Class05},
        {"on the limits of 1", {20.1, 20.2, 20.3}, 20.6, 0.1, 0.1, 1.0, 1.0, 0.5, 0.1, 1.5, AccuracyClass::Class1},
        {"on the limits of 2", {20.2, 20.4, 20.6}, 21.2, 0.2, 0.2, 2.0, 2.0, 1.0, 0.2, 3.0, AccuracyClass::Class2},
        {"on the limits of 3", {20.3, 20.6, 20.9}, 21.8, 0.3, 0.3, 3.0, 3.0, 1.5, 0.3, 4.5, AccuracyClass::Class3},
        // One figure just past a limit takes the class down by one.
        {"zero error past 0.5", {20.05, 20.10, 20.15}, 20.30, 0.05, 0.06, 0.5, 0.5, 0.25, 0.06, 0.75,
         AccuracyClass::Class1},
        {"reversibility past 1", {20.1, 20.2, 20.3}, 20.62, 0.1, 0.1, 1.0, 1.0, 0.5, 0.1, 1.6, AccuracyClass::Class2},
        {"resolution past 2", {20.2, 20.4, 20.6}, std::nullopt, 0.22, 0.0, 2.0, 2.0, 1.1, 0.0, std::nullopt,
         AccuracyClass::Class3},
        // Reading low counts as much as reading high.
        {"low by 0.4 %", {19.92, 19.92, 19.92}, std::nullopt, 0.01, -0.01, -0.4, 0.0, 0.05, -0.01, std::nullopt,
         AccuracyClass::Class05},
        // Past every class: 3.5 % high.
        {"fails every class", {20.7, 20.7, 20.7}, std::nullopt, 0.01, 0.0, 3.5, 0.0, 0.05, 0.0, std::nullopt,
         AccuracyClass::None},
        {"repeatability on the limit of 3", {19.7, 20.0, 20.3}, std::nullopt, 0.01, 0.0, 0.0, 3.0, 0.05, 0.0,
         std::nullopt, AccuracyClass::Class3},
        {"repeatability past 3", {19.6, 20.0, 20.4}, std::nullopt, 0.01, 0.0, 0.0, 4.0, 0.05, 0.0, std::nullopt,
         AccuracyClass::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Figures f = computeFigures(oneStep(c));
        ASSERT_EQ(f.steps.size(), 1U);
        const StepFigures& s = f.steps[0];
        EXPECT_NEAR(s.q, c.q, 1e-9);
        EXPECT_NEAR(s.b, c.b, 1e-9);
        EXPECT_NEAR(s.a, c.a, 1e-9);
        ASSERT_TRUE(f.f0);
        EXPECT_NEAR(*f.f0, c.f0, 1e-9);
        ASSERT_EQ(s.v.has_value(), c.v.has_value());
        if (c.v) {
            EXPECT_NEAR(*s.v, *c.v, 1e-9);
        }
        EXPECT_EQ(f.overall, c.expected) << className(f.overall);
    }
}

TEST(VerificationFigures, ConstantIndicatedForceSpreadsOverTheReferenceReadings) {
    // The press holds 50 kN; the reference reads 49.5, 49.75 and 50.0, and 49.0 on the way
    // down. F̄ = 49.75: q = 0.25 / 49.75 = 0.5025 %, b = 0.5 / 49.75 = 1.0050 %, the error
    // grows from 0 to 1 kN on the way down: v = 1 / 50 = 2 %.
    VerificationData d;
    d.method = Method::ConstantIndicated;
    d.fullScale = 100;
    d.resolution = 0.01;
    StepReadings step;
    step.nominal = 50;
    step.increasing = {{49.5, 50}, {49.75, 50}, {50.0, 50}};
    step.decreasing = Reading{49.0, 50};
    d.steps = {step};
    d.zeros = {0, 0, 0, 0};
    const Figures f = computeFigures(d);
    ASSERT_EQ(f.steps.size(), 1U);
    EXPECT_NEAR(f.steps[0].q, 0.25 / 49.75 * 100, 1e-9);
    EXPECT_NEAR(f.steps[0].b, 0.5 / 49.75 * 100, 1e-9);
    EXPECT_NEAR(*f.steps[0].v, 2.0, 1e-9);
    EXPECT_EQ(f.overall, AccuracyClass::Class2);
}

TEST(VerificationFigures, TheForceFromWhichABetterClassHolds) {
    // 20 kN reads 1.5 % high (class 2), 60 kN 0.8 % (class 1), 100 kN 0.2 % (class 0.5):
    // the range is class 2, class 1 from 60 kN and class 0.5 from 100 kN.
    VerificationData d;
    d.method = Method::ConstantTrue;
    d.fullScale = 100;
    d.resolution = 0.01;
    for (auto [force, fi] : {std::pair{100.0, 100.2}, std::pair{20.0, 20.3}, std::pair{60.0, 60.48}}) {
        StepReadings s;
        s.nominal = force;
        s.increasing = {{force, fi}, {force, fi}, {force, fi}};
        d.steps.push_back(s);
    }
    d.zeros = {0, 0, 0};
    Figures f = computeFigures(d);
    EXPECT_EQ(f.overall, AccuracyClass::Class2);
    ASSERT_EQ(f.better.size(), 2U);
    EXPECT_EQ(f.better[0].cls, AccuracyClass::Class05);
    EXPECT_DOUBLE_EQ(f.better[0].fromForce, 100.0);
    EXPECT_EQ(f.better[1].cls, AccuracyClass::Class1);
    EXPECT_DOUBLE_EQ(f.better[1].fromForce, 60.0);
    // Steps are judged in order of force, whatever order they were given in.
    EXPECT_DOUBLE_EQ(f.steps.front().meanTrue, 20.0);

    // A step in the middle that fails breaks the run of upper steps: class 0.5 from 100 kN
    // only, whatever the steps below the failing one keep.
    d.steps[2].increasing = {{60, 61.0}, {60, 61.0}, {60, 61.0}};  // 1.67 %: class 2
    d.steps[1].increasing = {{20, 20.02}, {20, 20.02}, {20, 20.02}};  // 0.1 %: class 0.5
    f = computeFigures(d);
    EXPECT_EQ(f.overall, AccuracyClass::Class2);
    ASSERT_EQ(f.better.size(), 1U);
    EXPECT_EQ(f.better[0].cls, AccuracyClass::Class05);
    EXPECT_DOUBLE_EQ(f.better[0].fromForce, 100.0);

    // Without any zero reading nothing can be classed.
    d.zeros.clear();
    EXPECT_EQ(computeFigures(d).overall, AccuracyClass::None);
}

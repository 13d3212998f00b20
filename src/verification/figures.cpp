#include "verification/figures.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace station::verification {

namespace {

constexpr std::array<AccuracyClass, 4> kClasses = {AccuracyClass::Class05, AccuracyClass::Class1,
                                                   AccuracyClass::Class2, AccuracyClass::Class3};

// Figures are computed from readings of a few decimals; a figure that is exactly a limit
// by hand must keep it, whatever the last bit of the division says.
bool within(double value, double limit) { return value <= limit + 1e-9; }

StepFigures stepFigures(const StepReadings& step, const VerificationData& data) {
    StepFigures f;
    f.nominal = step.nominal;
    const std::size_t n = step.increasing.size();
    double sumTrue = 0;
    double sumIndicated = 0;
    double low = 0;
    double high = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Reading& r = step.increasing[i];
        sumTrue += r.trueForce;
        sumIndicated += r.indicated;
        // The readings that vary from series to series: the reference when the press holds
        // the indication, the indication when it is loaded to the reference.
        const double varying = data.method == Method::ConstantIndicated ? r.trueForce : r.indicated;
        low = i == 0 ? varying : std::min(low, varying);
        high = i == 0 ? varying : std::max(high, varying);
    }
    f.meanTrue = sumTrue / static_cast<double>(n);
    f.meanIndicated = sumIndicated / static_cast<double>(n);
    if (!(f.meanTrue > 0)) return f;
    f.q = (f.meanIndicated - f.meanTrue) / f.meanTrue * 100.0;
    f.b = (high - low) / f.meanTrue * 100.0;
    f.a = data.resolution / f.meanTrue * 100.0;
    if (step.decreasing) {
        // Against the last increasing series, the one run just before the decreasing one.
        const Reading& up = step.increasing.back();
        const Reading& down = *step.decreasing;
        const double errorUp = up.indicated - up.trueForce;
        const double errorDown = down.indicated - down.trueForce;
        f.v = (errorDown - errorUp) / up.trueForce * 100.0;
    }
    return f;
}

}  // namespace

ClassLimits classLimits(AccuracyClass cls) {
    switch (cls) {
        case AccuracyClass::Class05:
            return {0.5, 0.5, 0.75, 0.05, 0.25};
        case AccuracyClass::Class1:
            return {1.0, 1.0, 1.5, 0.1, 0.5};
        case AccuracyClass::Class2:
            return {2.0, 2.0, 3.0, 0.2, 1.0};
        case AccuracyClass::Class3:
            return {3.0, 3.0, 4.5, 0.3, 1.5};
        case AccuracyClass::None:
            break;
    }
    return {0, 0, 0, 0, 0};
}

std::string className(AccuracyClass cls) {
    switch (cls) {
        case AccuracyClass::Class05:
            return "0.5";
        case AccuracyClass::Class1:
            return "1";
        case AccuracyClass::Class2:
            return "2";
        case AccuracyClass::Class3:
            return "3";
        case AccuracyClass::None:
            break;
    }
    return "не соответствует";
}

bool keepsClass(const StepFigures& step, std::optional<double> f0, AccuracyClass cls) {
    if (cls == AccuracyClass::None || !f0 || !(step.meanTrue > 0)) return false;
    const ClassLimits lim = classLimits(cls);
    return within(std::fabs(step.q), lim.q) && within(step.b, lim.b) && (!step.v || within(std::fabs(*step.v), lim.v)) &&
           within(std::fabs(*f0), lim.f0) && within(step.a, lim.a);
}

Figures computeFigures(const VerificationData& data) {
    Figures out;
    for (const StepReadings& step : data.steps) {
        if (!step.increasing.empty()) out.steps.push_back(stepFigures(step, data));
    }
    std::sort(out.steps.begin(), out.steps.end(),
              [](const StepFigures& x, const StepFigures& y) { return x.meanTrue < y.meanTrue; });
    for (double zero : data.zeros) {
        const double f0 = data.fullScale > 0 ? zero / data.fullScale * 100.0 : 0.0;
        if (!out.f0 || std::fabs(f0) > std::fabs(*out.f0)) out.f0 = f0;
    }
    if (out.steps.empty()) return out;

    for (AccuracyClass cls : kClasses) {
        // The lowest step from which every step up keeps the class.
        std::size_t from = out.steps.size();
        while (from > 0 && keepsClass(out.steps[from - 1], out.f0, cls)) --from;
        if (from == 0) {
            out.overall = cls;
            break;
        }
        // Worth naming only where it reaches lower than the better class named before it.
        if (from < out.steps.size() && (out.better.empty() || out.steps[from].meanTrue < out.better.back().fromForce)) {
            out.better.push_back({cls, out.steps[from].meanTrue});
        }
    }
    return out;
}

}  // namespace station::verification

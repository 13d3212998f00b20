#include "verification/corrections.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "config/force_error_units.h"
#include "config/lin_dialog.h"
#include "measure/linearization.h"

namespace station {

namespace {

constexpr std::array<std::int32_t, 3> kPoints = {kLinPoint10, kLinPoint50, kLinPoint100};
constexpr double kCodesFullScale = 26214.0;

struct ErrorPoint {
    double code;      // true force, force codes
    double relative;  // mean indication error as a fraction of the force
};

// The error in codes at `code`: the relative error along the straight line through the two
// steps around it (or the nearest two at either end), times the force. Relative errors
// carry to the 10 % point below the lowest step without the error changing sign there,
// and the error goes to nothing with the force, as the linearizer's first segment does.
double errorAt(const std::vector<ErrorPoint>& points, double code) {
    std::size_t hi = 1;
    while (hi + 1 < points.size() && points[hi].code < code) ++hi;
    const ErrorPoint& a = points[hi - 1];
    const ErrorPoint& b = points[hi];
    const double relative =
        b.code == a.code ? b.relative : a.relative + (b.relative - a.relative) * (code - a.code) / (b.code - a.code);
    return relative * code;
}

// What the linearizer takes off a code with these corrections.
double correctionAt(double code, const std::array<std::int16_t, 3>& c, bool enabled) {
    if (!enabled) return 0.0;
    const auto x = static_cast<std::int32_t>(std::lround(code));
    return static_cast<double>(x - threePointLinearization(x, c[0], c[1], c[2]));
}

}  // namespace

std::optional<ProposedCorrections> proposeCorrections(const Station& station, const verification::VerificationData& data,
                                                      int zone) {
    const Settings& s = station.settings;
    const std::int16_t scaleKn = zone == 2 ? s.z2ForceScale : s.forceScale;
    if (scaleKn <= 0) return std::nullopt;
    const double kNPerCode = scaleKn / kCodesFullScale;
    const std::array<std::int16_t, 3> inForce = zone == 2 ? std::array{s.z2Flin10, s.z2Flin50, s.z2Flin100}
                                                          : std::array{s.flin10, s.flin50, s.flin100};
    const bool enabled = zone == 2 ? s.z2ForceLinEnable : s.forceLinEnable;

    ProposedCorrections p;
    p.zone = zone;
    p.before = verification::computeFigures(data);
    std::vector<ErrorPoint> points;
    for (const auto& step : p.before.steps) {
        if (step.meanTrue > 0) {
            points.push_back({step.meanTrue / kNPerCode, (step.meanIndicated - step.meanTrue) / step.meanTrue});
        }
    }
    if (points.size() < 2) return std::nullopt;

    const ForceErrorUnits units(scaleKn);
    p.limits = {units.limit10(), units.limit50(), units.limit100()};
    p.withinLimits = true;
    for (std::size_t i = 0; i < 3; ++i) {
        // The error left over is added to the correction in force (the readings were taken
        // through it).
        const double code = (enabled ? inForce[i] : 0) + errorAt(points, kPoints[i]);
        const double held = std::clamp(std::round(code), -32768.0, 32767.0);
        p.codes[i] = static_cast<std::int16_t>(held);
        p.newtons[i] = units.shownError(p.codes[i]);
        if (std::labs(p.newtons[i]) > p.limits[i]) p.withinLimits = false;
    }

    // The same readings as the new corrections would show them: each indication moves by
    // what the new corrections take off beyond what the ones in force took.
    verification::VerificationData corrected = data;
    const auto shift = [&](verification::Reading& r) {
        const double code = r.indicated / kNPerCode;
        r.indicated -= (correctionAt(code, p.codes, true) - correctionAt(code, inForce, enabled)) * kNPerCode;
    };
    for (auto& step : corrected.steps) {
        for (auto& r : step.increasing) shift(r);
        if (step.decreasing) shift(*step.decreasing);
    }
    p.after = verification::computeFigures(corrected);
    return p;
}

bool storeCorrections(Station& station, const ProposedCorrections& proposal) {
    LinearizerDialog lin(station);
    const bool zone2 = proposal.zone == 2;
    std::array<Control*, 3> fields = zone2 ? std::array{&lin.panel.ed2E1, &lin.panel.ed2E2, &lin.panel.ed2E3}
                                           : std::array{&lin.panel.edE1, &lin.panel.edE2, &lin.panel.edE3};
    for (std::size_t i = 0; i < 3; ++i) {
        // The linearizer takes no zero error: the smallest one, as it recommends, is one
        // newton, which stores as no correction wherever a code is more than a newton.
        const long newtons = proposal.newtons[i] == 0 ? 1 : proposal.newtons[i];
        fields[i]->text = std::to_string(newtons);
    }
    if (!(zone2 ? lin.panel.cbLinEn2 : lin.panel.cbLinEn).down) lin.cbLinEnClick(zone2 ? 2 : 1);
    lin.btLinOKClick();
    return lin.result() == DialogModel::Result::Ok;
}

}  // namespace station

#include "procedures/gost12801_run.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/number_text.h"
#include "core/link_types.h"
#include "measure/drive_commands.h"
#include "procedures/gost12801_setup.h"
#include "records/results_commands.h"

namespace station {

namespace {

// A specimen end needs this much load first, in force codes.
constexpr std::int32_t kLoadedCodes = 512;
// Rates in kN/s: above the first the force still rises; at +50 °C a force that rises no
// faster than the second has reached its maximum.
constexpr double kRisingRate = 0.5;
constexpr double kHotEndRate = 0.1;
constexpr std::int16_t kHotTemperature = 50;
// A hot specimen has reached its maximum once its force has grown no faster than the end
// rate for this long: a platen that beds in stalls the force for a moment at the start of a
// loading, and such a stall must not end the specimen.
constexpr std::int32_t kHotEndHoldMs = 2000;
// The fall from the maximum that ends a specimen at 0 °C and +20 °C, kN.
constexpr double kEndDrop = 0.3;
// Above this full scale, kN, the maximal force is shown with two decimals.
constexpr std::int16_t kTwoDecimalScale = 500;

using Row = std::array<Control Panel::*, 3>;
constexpr Row kFmax = {&Panel::stFmax1, &Panel::stFmax2, &Panel::stFmax3};
constexpr Row kDmax = {&Panel::stDmax1, &Panel::stDmax2, &Panel::stDmax3};
constexpr Row kTime = {&Panel::stTime1, &Panel::stTime2, &Panel::stTime3};
constexpr Row kResult = {&Panel::stA1, &Panel::stA2, &Panel::stA3};

// A value in its format, or "-" when it is not a finite number.
std::string shown(const char* format, double value) {
    return std::isfinite(value) ? formatNumber(format, value) : std::string("-");
}

double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

// The per-specimen result: strength in MPa, or work in J for the shear tests.
double specimenResult(const Gost12801State& g, double forceKn, double deformationMm) {
    const double n = forceKn * 1000;
    switch (g.testType12801) {
        case 's':
            return n / g.sampleS * 0.01;
        case 'r':
            return n / ((0.1 * g.sampleH) * (0.1 * g.sampleD)) * 0.01;
        case 'i':
            return (n * (0.1 * g.supportSpan) * 3) /
                   ((0.1 * g.sampleB) * 2 * (0.1 * g.sampleH) * (0.1 * g.sampleH)) * 0.01;
        case 'c':
        case 'm':
            return deformationMm * forceKn * 0.5;
        default:
            return 0;
    }
}

bool specimenEnded(StationState& st, std::int32_t forceNow) {
    const bool broke = st.run.breakReported;
    const double rate = st.measure.forceRate;
    Gost12801State& g = st.gost12801;
    if (g.sampleTemperature == kHotTemperature) {
        if (broke) return true;
        if (rate > kHotEndRate) {
            g.flatSinceMs = -1;
            return false;
        }
        const std::int32_t now = st.measure.testTimeMs;
        if (g.flatSinceMs < 0 || g.flatSinceMs > now) g.flatSinceMs = now;
        return now - g.flatSinceMs >= kHotEndHoldMs;
    }
    const double drop = (st.measure.forceMaxCode - forceNow) * st.zone.forceScale;
    return drop >= kEndDrop || broke;
}

void recordSpecimen(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    const int i = ++st.procedure.specimenIndex;
    const auto row = static_cast<std::size_t>(i - 1);

    const double forceKn = st.measure.forceMaxCode * st.zone.forceScale;
    const std::string fmax =
        formatNumber(st.zone.forceFullScale > kTwoDecimalScale ? "%7.2f" : "%7.3f", forceKn);
    const double deformation = st.measure.deformationAtMaxCode * st.zone.displacementScale;
    // The result follows the force as shown, so the row and the series agree.
    const double shownForce = readShownNumber(fmax).value_or(forceKn);
    const double result = specimenResult(st.gost12801, shownForce, deformation);

    if (row < st.gost12801.specimenCurves.size()) {
        st.gost12801.specimenCurves[row] = curveFromSamples(st.measure.samples, st.measure.sampleCount);
    }
    if (row < kFmax.size()) {
        (p.*kFmax[row]).text = fmax;
        (p.*kDmax[row]).text = formatNumber("%5.2f", deformation);
        (p.*kTime[row]).text = std::to_string(st.run.testSeconds);
        (p.*kResult[row]).text = shown("%5.2f", result);
    }
    if (i >= static_cast<int>(kGost12801SpecimenCount)) {
        st.run.testRunning = false;
        st.run.testComplete = true;
        p.btCalc12801.enabled = true;
        showDriveHint(p, kGost12801Complete);
    }
}

// Sends the press back by setting the drive buttons, without their actions.
void returnAfterSpecimen(Station& station) {
    StationState& st = station.state;
    Panel& p = station.panel;
    st.measure.forceMaxCode = 0;
    st.measure.deformationAtMaxCode = 0;
    st.run.testSeconds = 0;
    p.btBack.down = true;
    p.btPlay.down = false;
    p.btStop.down = false;
    st.link.pendingDriveCommand = true;
    st.run.specimenBroken = true;
}

// The three row texts of one column as numbers; nothing after a text that is not one,
// which has been reported.
std::optional<std::array<double, 3>> readColumn(Station& station, const Row& column) {
    std::array<double, 3> values{};
    for (std::size_t j = 0; j < column.size(); ++j) {
        const std::string& text = (station.panel.*column[j]).text;
        const auto value = readShownNumber(text);
        if (!value) {
            station.platform.errorBeep();
            station.platform.warningBox("\"" + text + "\" не является числом");
            return std::nullopt;
        }
        values[j] = *value;
    }
    return values;
}

// Fills specimens 1 … 3 and their mean, each kept as a finite number.
template <typename F>
double series(std::array<double, 4>& out, F specimen) {
    double sum = 0;
    for (std::size_t j = 0; j < 3; ++j) {
        const double v = specimen(j);
        out[j] = finiteOrZero(v);
        sum += v;
    }
    const double mean = sum * (1.0 / 3.0);
    out[3] = finiteOrZero(mean);
    return mean;
}

std::string resultLine(std::string_view lead, double value) {
    return std::string(lead) + shown("%5.2f", value) + " ";
}

}  // namespace

std::optional<double> readShownNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

void gost12801Step(Station& station) {
    StationState& st = station.state;
    const bool broke = st.run.breakReported;
    const bool watched = st.run.testRunning && st.run.testSeconds >= 1 &&
                         (broke || (st.measure.forceMaxCode >= kLoadedCodes && st.measure.forceRate <= kRisingRate));
    if (!watched) {
        st.gost12801.flatSinceMs = -1;  // still rising, or no loading: nothing has been flat
        return;
    }
    const std::int32_t forceNow = st.measure.forceCode;
    // The step's own decision: a specimenBroken left by the last specimen ends nothing.
    if (!specimenEnded(st, forceNow)) return;
    st.gost12801.flatSinceMs = -1;
    st.run.specimenBroken = true;
    recordSpecimen(station);
    returnAfterSpecimen(station);
}

void btCalc12801Click(Station& station) {
    StationState& st = station.state;
    Gost12801State& g = st.gost12801;
    Panel& p = station.panel;
    const char kind = g.testType12801;

    // Every text this kind reads, before anything changes.
    std::array<double, 3> force{};
    std::array<double, 3> deformation{};
    std::array<double, 3> work{};
    if (kind == 'c' || kind == 'm') {
        const auto a = readColumn(station, kResult);
        if (!a) return;
        work = *a;
    } else {
        const auto f = readColumn(station, kFmax);
        if (!f) return;
        force = *f;
        if (kind == 'i') {
            const auto d = readColumn(station, kDmax);
            if (!d) return;
            deformation = *d;
        }
    }

    g.strength12801 = {};
    g.strain12801 = {};
    g.modulus12801 = {};
    g.work12801 = {};
    for (Control* c : {&p.str_R12801, &p.str_A12801, &p.str_edef12801, &p.str_emod12801}) c->text = "-";

    const double s = g.sampleS;
    const double d = g.sampleD;
    const double h = g.sampleH;
    const double b = g.sampleB;
    const double l = g.supportSpan;
    auto newtons = [&](std::size_t j) { return force[j] * 1000; };
    auto centimetres = [&](std::size_t j) { return deformation[j] * 0.1; };
    switch (kind) {
        case 's': {
            const double r = series(g.strength12801, [&](std::size_t j) { return newtons(j) * 1.0 / s * 0.01; });
            p.str_R12801.text = shown("%5.2f", r);
            p.st12801Rez.text = resultLine("Результат         Rc,Мпа = ", r);
            break;
        }
        case 'r': {
            const double r = series(g.strength12801,
                                    [&](std::size_t j) { return newtons(j) / ((0.1 * h) * (0.1 * d)) * 0.01; });
            p.str_R12801.text = shown("%5.2f", r);
            p.st12801Rez.text = resultLine("Результат         Rp, МПа = ", r);
            break;
        }
        case 'i': {
            const double r = series(g.strength12801, [&](std::size_t j) {
                return (3 * newtons(j) * l * 0.1) / (2 * b * 0.1 * h * h * 0.01) * 0.01;
            });
            const double e = series(g.strain12801,
                                    [&](std::size_t j) { return (6 * centimetres(j) * h * 0.1) / (l * l * 0.01); });
            const double m = series(g.modulus12801, [&](std::size_t j) {
                return (newtons(j) * l * l * l * 0.001) / (4 * centimetres(j) * b * 0.1 * h * h * h * 0.001) * 0.01;
            });
            p.str_R12801.text = shown("%6.2f", r);
            p.str_edef12801.text = shown("%6.4f", e);
            p.str_emod12801.text = shown("%5.0f", m);
            const std::string modulus = std::isfinite(m) ? formatNumber("%5.0f", m) : std::string("    -");
            p.st12801Rez.text = "Результат  Rи,Мпа= " + shown("%5.2f", r) + "  e= " + shown("%6.4f", e) +
                                "   E,МПа= " + modulus + " ";
            break;
        }
        case 'c':
        case 'm': {
            const double a = series(g.work12801, [&](std::size_t j) { return work[j]; });
            p.str_A12801.text = shown("%6.2f", a);
            p.st12801Rez.text = "Результат         А, Дж = " + shown("%6.2f", a) + " ";
            break;
        }
        default:
            return;  // no series accepted yet
    }
    p.st12801Rez.visible = true;
    p.btCalc12801.enabled = false;
    p.btSave12801.enabled = true;
}

Gost12801Series gost12801Series(const Station& station) {
    const Panel& p = station.panel;
    const Gost12801State& g = station.state.gost12801;
    Gost12801Series s;
    if (const Gost12801Kind* kind = gost12801Kind(g.testType12801)) s.testKind = std::string(kind->name);
    s.testType = g.testType12801;
    s.sampleForm = p.stSampleForm.text;
    s.sampleSize = std::string(selectedText(p.cb12801SampleSize));
    s.area = p.stSQR12801.text;
    s.supportSpan = p.edPointLen.text;
    s.speed = std::string(selectedText(p.cbSpeed12801));
    for (std::size_t j = 0; j < 3; ++j) {
        s.maximalForce[j] = (p.*kFmax[j]).text;
        s.maximalDeformation[j] = (p.*kDmax[j]).text;
        s.time[j] = (p.*kTime[j]).text;
    }
    s.strength = p.str_R12801.text;
    s.work = p.str_A12801.text;
    s.limitStrain = p.str_edef12801.text;
    s.modulus = p.str_emod12801.text;
    s.mixType = p.ed12801MixType.text;
    s.seriesAddress = p.ed12801Seria.text;
    s.temperature = std::string(selectedText(p.cbSampleT));
    s.mixMark = p.ed12801MixMark.text;
    s.samplingDate = p.ed12801SeriaDate.text;
    s.curves = station.state.gost12801.specimenCurves;
    return s;
}

void saveGost12801Series(Station& station) { writeGost12801Record(station, gost12801Series(station)); }

void saveByProgramme(Station& station) {
    btSaveToFileClick(station);
    if (station.state.run.testProgram == TestProgram::Gost12801) {
        saveGost12801Series(station);
    }
}

}  // namespace station

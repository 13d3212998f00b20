#include "procedures/training_strengths.h"

#include <algorithm>

namespace station {

namespace {

// Typical figures of an asphalt-concrete specimen: its strength, MPa, and its deformation at
// the maximal force, mm.
struct Typical {
    double strengthMpa;
    double deformationMm;
};

Typical typicalOf(char kind, std::int16_t temperature) {
    switch (kind) {
        case 's':
            if (temperature >= 50) return {1.2, 3.5};
            if (temperature >= 20) return {3.5, 2.5};
            return {9.0, 1.5};
        case 'r':
            return {3.5, 1.5};
        case 'i':
            return {6.0, 1.0};
        case 'c':
            return {2.5, 3.5};
        case 'm':
            return {1.3, 3.0};
        default:
            return {3.0, 2.0};
    }
}

// The maximal force, N, that gives the strength on the accepted specimen, by the kind's own
// formula turned round.
double forceOf(const Gost12801State& g, double strengthMpa) {
    switch (g.testType12801) {
        case 'r':
            return strengthMpa * g.sampleH * g.sampleD;
        case 'i': {
            const double span = std::max(g.supportSpan, 1.0);
            return strengthMpa * 2 * g.sampleB * g.sampleH * g.sampleH / (3 * span);
        }
        default:
            return strengthMpa * g.sampleS * 100;  // cm² to mm²
    }
}

}  // namespace

TrainingSpecimen gost10180TrainingSpecimen() {
    TrainingSpecimen specimen;
    specimen.breakMs = 45000;
    specimen.fallFraction = 0.3;  // concrete breaks abruptly
    return specimen;
}

TrainingSpecimen gost12801TrainingSpecimen(const Gost12801State& series, const ZoneState& zone) {
    const Typical typical = typicalOf(series.testType12801, series.sampleTemperature);
    TrainingSpecimen specimen;
    const double forceKn = forceOf(series, typical.strengthMpa) * 0.001;
    specimen.peakForceCodes =
        zone.forceScale > 0 ? static_cast<std::int32_t>(std::min(forceKn / zone.forceScale, 32767.0)) : 0;
    specimen.peakTravelCodes = zone.displacementScale > 0
                                   ? static_cast<std::int32_t>(std::min(typical.deformationMm / zone.displacementScale, 20000.0))
                                   : 1300;
    // Hot asphalt flows past its maximum; cold asphalt cracks.
    specimen.fallFraction = series.sampleTemperature >= 50 ? 1.0 : 0.4;
    return specimen;
}

}  // namespace station

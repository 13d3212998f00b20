#pragma once
// Every value the display tick shows, changed, so that every indicator's text changes.
#include "core/station.h"

namespace bench_support {

inline void changeEveryIndicator(station::Station& s, double v) {
    station::MeasurementState& m = s.state.measure;
    m.forceAvg20 = v;
    m.displacement = v * 0.01;
    m.deformationAvg20 = v * 0.005;
    m.forceRate = v * 0.1;
    m.displacementRate = v * 0.001;
    m.deformationRate = v * 0.0005;
    m.forceMax = v;
    m.deformationAtMax = v * 0.005;
    ++s.state.link.ioCount;
    s.state.link.linkWatchdog = 40;
}

}  // namespace bench_support

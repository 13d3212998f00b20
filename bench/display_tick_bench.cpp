// CPU cost of one display tick of the station logic with every indicator changing.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/actions.h"
#include "core/simulated_clock.h"
#include "measure/display_tick.h"

using namespace station;

namespace {

void BM_DisplayTick(benchmark::State& state) {
    SimulatedPlatform platform;
    auto station = std::make_unique<Station>(platform);
    performAction(*station, &Panel::mnZ1);
    station->panel.btBack.down = false;
    station->state.procedure.specimenArea = 10000;
    station->state.link.linkWatchdog = 40;
    double v = 0;
    for (auto _ : state) {
        v += 0.37;
        MeasurementState& m = station->state.measure;
        m.forceAvg20 = v;
        m.displacement = v * 0.01;
        m.deformationAvg20 = v * 0.005;
        m.forceRate = v * 0.1;
        m.displacementRate = v * 0.001;
        m.deformationRate = v * 0.0005;
        m.forceMax = v;
        m.deformationAtMax = v * 0.005;
        ++station->state.link.ioCount;
        platform.advanceTo(platform.elapsedMs() + 100);
        displayTick(*station);
        benchmark::DoNotOptimize(station->panel.stFORCE.text.data());
    }
}
BENCHMARK(BM_DisplayTick);

}  // namespace

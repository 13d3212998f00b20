// CPU cost of one display tick of the station logic with every indicator changing.
#include <benchmark/benchmark.h>

#include <memory>

#include "changing_indicators.h"
#include "station/actions.h"
#include "support/simulated_clock.h"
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
        // v grows by 0.37 per pass, so every value changeEveryIndicator derives from it differs
        // from the previous tick's.
        v += 0.37;
        bench_support::changeEveryIndicator(*station, v);
        // The simulated clock moves 100 ms before each tick.
        platform.advanceTo(platform.elapsedMs() + 100);
        displayTick(*station);
        // Reading the force text's data keeps the tick's output in use for the optimizer.
        benchmark::DoNotOptimize(station->panel.stFORCE.text.data());
    }
}
BENCHMARK(BM_DisplayTick);

}  // namespace

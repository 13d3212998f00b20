// CPU cost of one training-mode exchange (compose the request, let the model take it and
// step, process the reply through the measurement pipeline) and of the model step alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "support/simulated_clock.h"
#include "station/hand_run_setup.h"
#include "link/exchange.h"
#include "station/exchange_step.h"

using namespace station;

namespace {

void BM_TrainingExchange(benchmark::State& state) {
    SimulatedPlatform platform;
    auto station = std::make_unique<Station>(platform);
    startTrainingHandRun(*station, " 5.00");
    station->state.run.recordingEnabled = true;
    std::uint64_t now = platform.elapsedMs();
    for (auto _ : state) {
        now += 50;
        platform.advanceTo(now);
        const RequestFrame& request = composeRequest(*station);
        station->model.intake(request.subCommand(), station->state.link.controlWord, station->state.run.testSeconds);
        Reply reply;
        reply.code = station->model.reply().code;
        reply.payload = station->model.reply().measurement;
        processReply(*station, reply);
        benchmark::DoNotOptimize(station->state.measure.forceAvg20);
    }
}
BENCHMARK(BM_TrainingExchange);

void BM_ModelStep(benchmark::State& state) {
    SimulatedPlatform platform;
    auto station = std::make_unique<Station>(platform);
    startTrainingHandRun(*station, " 5.00");
    station->state.run.recordingEnabled = true;
    station->model.intake(kDriveCommand, station->state.link.controlWord, 0);
    for (auto _ : state) {
        station->model.step(0);
        benchmark::DoNotOptimize(station->model.reply());
    }
}
BENCHMARK(BM_ModelStep);

}  // namespace

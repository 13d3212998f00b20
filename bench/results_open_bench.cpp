// Opening a results file of 32 767 points: reading, the maxima, filling the SampleBuffer
// and the chart's series, and fitting the chart (the window then draws once).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "core/file_store.h"
#include "support/simulated_clock.h"
#include "records/results_commands.h"
#include "records/results_file.h"

using namespace station;
namespace fs = std::filesystem;

namespace {

void BM_OpenFullResultsFile(benchmark::State& state) {
    // The results file is written once, before the timing loop, in a folder under the system temp
    // directory that is removed afterwards.
    const fs::path folder = fs::temp_directory_path() / "results-open-bench";
    fs::create_directories(folder);
    const fs::path file = folder / "full.kvd";
    {
        auto samples = std::make_unique<SampleBuffer>();
        // All kMaxCount points are filled: deformation rises by 1 every 10 points, force follows
        // i×37 modulo 250000, and time advances 50 ms per point.
        for (int i = 0; i < SampleBuffer::kMaxCount; ++i) {
            samples->deformationUm[i] = i / 10;
            samples->forceN[i] = (i * 37) % 250000;
            samples->timeMs[i] = i * 50;
        }
        const auto header = ResultsHeader::make("12.12.2026", 100, 250, 450, "(...)", SampleBuffer::kMaxCount);
        const auto bytes = encodeResultsFile(header, *samples, SampleBuffer::kMaxCount);
        replaceFileContent(file, std::string(bytes.begin(), bytes.end()), ".tmp");
    }
    SimulatedPlatform platform;
    // The station is built over a platform whose program folder is the temp folder.
    platform.setProgramFolder(folder);
    auto station = std::make_unique<Station>(platform);
    station->state.run.testProgram = TestProgram::FreeLoading;
    for (auto _ : state) {
        // The dialog answer is given again before each click, so every pass opens the same full
        // file.
        platform.answerFileDialog(file);
        btLoadFromFileClick(*station);
        benchmark::DoNotOptimize(station->chart.forceTime.points.data());
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_OpenFullResultsFile)->Unit(benchmark::kMillisecond);

}  // namespace

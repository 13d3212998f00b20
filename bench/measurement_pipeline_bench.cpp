// Cost of one measurement reply through the pipeline: the interval bookkeeping and the
// processing with linearization on and recording active.
#include <benchmark/benchmark.h>

#include "measure/measurement_pipeline.h"

using namespace station;

static void BM_MeasurementReply(benchmark::State& state) {
    StationState st;
    Panel panel;
    Settings settings;
    settings.forceLinEnable = true;
    settings.flin10 = 100;
    settings.flin50 = 200;
    settings.flin100 = 300;
    LoadChart chart;
    const std::function<void()> step;
    resetOnControllerRunning(st);
    st.measure.deformationZeroSet = true;
    // The buffer is full, so the chart's vectors do not grow during the measurement.
    st.measure.sampleCount = SampleBuffer::kMaxCount;

    DateTime t;
    std::int32_t i = 0;
    for (auto _ : state) {
        t.millisecond = (t.millisecond + 50) % 1000;
        recordReplyInterval(st.measure, t);
        writeI16(st.measure.measurement, meas::kForce, 1000 + (i & 0x3FFF));
        writeI16(st.measure.measurement, meas::kDisplacement, 400 + (i & 0xFFF));
        processMeasurement(st, panel, settings, chart, step);
        benchmark::DoNotOptimize(st.measure.forceRate);
        ++i;
    }
}
BENCHMARK(BM_MeasurementReply);

// The window's own costs: one display tick with every indicator changing, rendered; and
// one new chart point drawn while each series holds 32 767 points.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "changing_indicators.h"
#include "chart_view.h"
#include "station/actions.h"
#include "core/file_store.h"
#include "records/results_file.h"
#include "main_form.h"
#include "modal_answerer.h"

namespace {

// The window as the operator has it, with its timers held so that only the benchmark ticks.
struct Window {
    test_support::ModalAnswerer modals;  // start-up warnings (no journals) are answered
    QTemporaryDir folder;
    std::unique_ptr<app::TMainForm> form;

    Window() {
        QFile ini(folder.filePath(QStringLiteral("TarvikVerez.ini")));
        if (ini.open(QIODevice::WriteOnly)) ini.write("[CONFIG]\r\nLINK_PORT=NONE\r\n");
        ini.close();
        form = std::make_unique<app::TMainForm>(folder.path());
        form->platform().setTimerEnabled(station::Platform::StationTimer::Display, false);
        form->platform().setTimerEnabled(station::Platform::StationTimer::Training, false);
        form->resize(1280, 800);
        form->show();
        QApplication::processEvents();
    }
    ~Window() { form->close(); }
};

void BM_DisplayTickWithWindow(benchmark::State& state) {
    Window w;
    station::Station& s = w.form->station();
    s.panel.btBack.down = false;  // the maxima follow the run
    s.state.procedure.specimenArea = 10000;
    s.state.link.linkWatchdog = 40;
    double v = 0;
    for (auto _ : state) {
        v += 0.37;
        bench_support::changeEveryIndicator(s, v);
        s.state.measure.measurement[station::meas::kStatus1] = (static_cast<int>(v) % 2) ? station::kStatusRunning : 0;
        w.form->onDisplayTick();
        QApplication::processEvents();  // the changed widgets are painted
    }
}
BENCHMARK(BM_DisplayTickWithWindow)->Unit(benchmark::kMicrosecond);

// A recorded loading: force rising with deformation and time, with a little noise.
void addLoadingPoint(station::LoadChart& chart, int i) {
    const double deformation = i * 0.0001;
    const double force = 100.0 * (1.0 - std::exp(-deformation)) + 0.05 * ((i * 7919) % 11 - 5);
    chart.addTestPoint(deformation, force, i * 0.05);
}

void BM_AppendPointAndRedrawFullChart(benchmark::State& state) {
    Window w;
    station::LoadChart& chart = w.form->station().chart;
    for (int i = 0; i < 32767; ++i) {
        addLoadingPoint(chart, i);
    }
    chart.setLeft(0, 100, 10);
    chart.setBottom(0, 4, 0.5);
    w.form->chart().refresh();
    QApplication::processEvents();
    int i = 32767;
    for (auto _ : state) {
        addLoadingPoint(chart, i);
        ++i;
        w.form->chart().refresh();
        QApplication::processEvents();  // the queued replot draws the active series
    }
}
BENCHMARK(BM_AppendPointAndRedrawFullChart)->Unit(benchmark::kMillisecond);

void BM_OpenFullResultsFileAndDraw(benchmark::State& state) {
    Window w;
    const std::filesystem::path file = std::filesystem::path(w.folder.path().toStdString()) / "full.kvd";
    {
        auto samples = std::make_unique<station::SampleBuffer>();
        for (int i = 0; i < station::SampleBuffer::kMaxCount; ++i) {
            samples->deformationUm[i] = i / 10;
            samples->forceN[i] = static_cast<std::int32_t>(100000.0 * (1.0 - std::exp(-i / 10000.0)));
            samples->timeMs[i] = i * 50;
        }
        const auto header =
            station::ResultsHeader::make("12.12.2026", 100, 250, 450, "(...)", station::SampleBuffer::kMaxCount);
        const auto bytes = station::encodeResultsFile(header, *samples, station::SampleBuffer::kMaxCount);
        station::replaceFileContent(file, std::string(bytes.begin(), bytes.end()), ".tmp");
    }
    for (auto _ : state) {
        w.form->platform().answerNextFileDialog(file);
        station::performAction(w.form->station(), "btLoadFromFile");
        w.form->applyPanel();
        QApplication::processEvents();  // the one redraw of the chart with the opened points
    }
}
BENCHMARK(BM_OpenFullResultsFileAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

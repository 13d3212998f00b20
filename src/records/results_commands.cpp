#include "records/results_commands.h"

#include <cstdio>

#include "core/field_reading.h"
#include "core/file_store.h"
#include "core/number_text.h"
#include "measure/chart_scaling.h"
#include "records/chart_printout.h"
#include "records/results_file.h"

namespace station {

namespace {

// A results file is at most 120 + 12 × 32767 bytes; an old tail after the points may make
// it longer, but never by more than another file of the same kind.
constexpr std::uintmax_t kLargestResultsFile = 4 * 1024 * 1024;

Platform::FileDialogRequest resultsDialog(const Station& station, const char* title, bool forSaving) {
    Platform::FileDialogRequest request;
    request.title = title;
    request.filterDescription = "Файлы результатов испытаний (*.kvd)";
    request.pattern = "*.kvd";
    request.initialFolder = station.platform.programFolder() / "DBCustom";
    if (forSaving) {
        request.defaultExtension = "kvd";
    }
    return request;
}

std::string shortDate(const DateTime& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", t.day % 100, t.month % 100, t.year % 10000);
    return text;
}

void saveResultsFile(Station& station) {
    Platform& platform = station.platform;
    const auto path = platform.chooseFileToSave(
        resultsDialog(station, "Сохранить результаты пробного нагружения...", true));
    if (!path) {
        return;
    }
    Panel& p = station.panel;
    const auto area = readIntegerField(station, p.edFREEsize);
    if (!area) {
        return;
    }
    StationState& st = station.state;
    const int count = st.measure.sampleCount;
    st.records.resultsHeader = ResultsHeader::make(
        shortDate(st.measure.lastReplyTime), st.zone.displacementFullScale, st.zone.forceFullScale,
        static_cast<std::uint16_t>(*area), p.edFREEmarka.text, static_cast<std::uint32_t>(count));
    const auto bytes = encodeResultsFile(st.records.resultsHeader, st.measure.samples, count);
    // The file is written whole beside its place and then put there in one step, so a
    // crash never leaves half a file and a longer old file leaves no tail behind.
    const auto failure = replaceFileContent(*path, std::string(bytes.begin(), bytes.end()), ".tmp");
    if (failure) {
        platform.errorBeep();
        platform.warningBox("Не удалось записать файл " + pathText(*path) + ": " + *failure);
        return;
    }
    p.btSaveToFile.enabled = false;
    p.btPrintFile.enabled = true;
}

std::string refusalText(ResultsFileProblem problem, const std::filesystem::path& path) {
    switch (problem) {
        case ResultsFileProblem::TooShortForHeader:
            return " Файл " + pathText(path.filename()) + " слишком короток: это не файл результатов ! ";
        case ResultsFileProblem::TooManyPoints:
            return " В файле " + pathText(path.filename()) + " указано больше 32767 точек: файл повреждён ! ";
        case ResultsFileProblem::Truncated:
            return " Файл " + pathText(path.filename()) + " обрезан: в нём меньше точек, чем указано ! ";
        case ResultsFileProblem::WrongFormat:
            return kWrongFormatMessage;
        case ResultsFileProblem::None:
            break;
    }
    return {};
}

// Shows the opened file's points: the chart is prepared once, every point goes into the
// SampleBuffer and the chart's series, the maxima are found on the way, and the window
// draws the result once afterwards.
void showOpenedPoints(Station& station, const ParsedResultsFile& parsed) {
    LoadChart& chart = station.chart;
    Panel& p = station.panel;
    StationState& st = station.state;

    chart.setAllActive();
    chart.clearPoints();
    station.platform.processPendingEvents();
    chart.setSeriesTitles();
    chart.showOnly(ChartView::ForceDeformation);
    p.btFE.down = true;
    p.btFT.down = false;
    p.btET.down = false;
    chart.showLegend();
    chart.setLeft(0, 10, 5);
    chart.setBottom(0, 0.5, 0.02);
    chart.setAxisTitles(ChartView::ForceDeformation);

    st.measure.forceMaxCode = 0;
    st.measure.deformationAtMaxCode = 0;
    std::int32_t fm = 0;
    std::int32_t dm = 0;
    bool maximumRose = false;
    SampleBuffer& samples = st.measure.samples;
    for (std::size_t i = 0; i < parsed.points.size(); ++i) {
        const ResultsPoint& point = parsed.points[i];
        chart.addTestPoint(point.deformationUm / 1000.0, point.forceN / 1000.0, point.timeMs / 1000.0);
        samples.deformationUm[i] = point.deformationUm;
        samples.forceN[i] = point.forceN;
        samples.timeMs[i] = point.timeMs;
        if (point.forceN > fm) {
            fm = point.forceN;
            if (point.deformationUm > dm) {
                dm = point.deformationUm;
            }
            maximumRose = true;
        }
    }
    if (maximumRose) {
        p.stFMAXind.text = formatNumber("%8.3f", fm / 1000.0);
        p.stDMAXind.text = formatNumber("%8.3f", dm / 1000.0);
    }
    // The opened points are the run now: a later save writes them, not an earlier run's.
    st.measure.sampleCount = static_cast<std::int32_t>(parsed.points.size());
    fitToData(chart);
}

void openResultsFile(Station& station) {
    Platform& platform = station.platform;
    const auto path = platform.chooseFileToOpen(
        resultsDialog(station, "Открыть файл с результатами пробного испытания...", false));
    if (!path) {
        return;
    }
    const BoundedRead read = readBoundedFile(*path, kLargestResultsFile);
    if (read.status != BoundedRead::Status::Read) {
        platform.errorBeep();
        platform.warningBox(read.status == BoundedRead::Status::TooLarge
                                ? " Файл " + pathText(path->filename()) + " слишком велик: это не файл результатов ! "
                                : " Не удалось прочитать файл " + pathText(*path) + ": " + read.reason);
        return;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(read.bytes.data());
    const ParsedResultsFile parsed = parseResultsFile({data, read.bytes.size()});
    if (parsed.problem != ResultsFileProblem::None) {
        // A refused file changes nothing: its area and marking would be taken by the next
        // Accept and printed under another run's chart.
        platform.errorBeep();
        platform.warningBox(refusalText(parsed.problem, *path));
        return;
    }
    Panel& p = station.panel;
    StationState& st = station.state;
    st.records.resultsHeader = parsed.header;
    p.edFREEsize.text = std::to_string(parsed.header.area());
    p.edFREEmarka.text = parsed.header.marking();
    showOpenedPoints(station, parsed);
    st.run.testRunning = false;
    p.btFREEnew.enabled = false;
    p.btFREEclear.enabled = true;
    p.btPrintFile.enabled = true;
}

}  // namespace

void btSaveToFileClick(Station& station) {
    station.state.run.testComplete = true;
    if (station.state.run.testProgram == TestProgram::FreeLoading) {
        saveResultsFile(station);
    }
}

void btLoadFromFileClick(Station& station) {
    if (station.state.run.testProgram == TestProgram::FreeLoading && !station.state.run.testRunning) {
        openResultsFile(station);
    }
}

void btPrintFileClick(Station& station) {
    if (station.state.run.testProgram != TestProgram::FreeLoading) {
        return;
    }
    station.platform.printChart(chartPrintoutTitle(station.state.records.resultsHeader));
}

}  // namespace station

// The journals at the size a laboratory reaches: 100 000 records. Opening a journal on its
// last record with the rows a view shows read (goal: under 50 ms), one keystroke in a
// filter edit until the rows in sight are read again, and until the journal's grid has
// painted them on the screen, as the operator sees it (goal: under 20 ms), and one
// protocol page written as a PDF file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "journal_files.h"
#include "journal_model.h"
#include "journal_view.h"
#include "protocol_printer.h"
#include "records/protocol_layouts.h"

namespace {

namespace fs = std::filesystem;
using station::Journal;

constexpr int kRecords = 100000;
constexpr int kRowsInSight = 25;  // a journal view on the results panel shows about this many

std::string dateOf(int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", 1 + day % 28, 1 + (day / 28) % 12, 2015 + (day / 336) % 12);
    return text;
}

// One journal of each kind with 100 000 records, made once for every benchmark.
struct Journals {
    QTemporaryDir folder;
    fs::path gost10180;
    fs::path gost12801;

    Journals() {
        const fs::path root(folder.path().toStdString());
        gost10180 = test_support::makeJournal(root, Journal::Gost10180);
        gost12801 = test_support::makeJournal(root, Journal::Gost12801);
        test_support::fillJournal(gost10180, Journal::Gost10180, kRecords, [](int i) {
            return test_support::concreteSeries("С-" + std::to_string(i), dateOf(i / 8));
        });
        const char* kinds[] = {"п.13 Сжатие", "п.14 Раскалывание", "п.15 Изгиб", "п.16 Сдвиг", "п.17 Маршалл"};
        test_support::fillJournal(gost12801, Journal::Gost12801, kRecords, [&](int i) {
            return test_support::asphaltSet(dateOf(i / 8), kinds[i % 5], dateOf(i / 8 - 3), "км " + std::to_string(i));
        });
    }
};

Journals& journals() {
    static Journals made;
    return made;
}

// The documented columns of each journal's view.
std::vector<app::JournalModel::Column> columnsOf(Journal journal) {
    if (journal == Journal::Gost10180) {
        return {{"DateIsp", {}, 78, Qt::AlignHCenter},
                {"TimeIsp", {}, 70, Qt::AlignHCenter},
                {"TypeIsp", {}, 118, Qt::AlignHCenter},
                {"Series", {}, 128, Qt::AlignHCenter},
                {"BetonMark", {}, 87, Qt::AlignHCenter}};
    }
    return {{"Date", {}, 69, Qt::AlignLeft},
            {"SerDate", {}, 77, Qt::AlignHCenter},
            {"TestType", {}, 197, Qt::AlignLeft},
            {"SerNum", {}, 96, Qt::AlignHCenter},
            {"TSample", {}, 45, Qt::AlignHCenter}};
}

// What a view does to draw the rows in sight around the cursor: reads their texts.
void readRowsInSight(const app::JournalModel& model) {
    const int last = model.cursorRow().value_or(model.rowCount() - 1);
    for (int row = std::max(0, last - kRowsInSight + 1); row <= last; ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            benchmark::DoNotOptimize(model.index(row, column).data());
        }
    }
}

void BM_OpenJournalOnItsLastRecord(benchmark::State& state) {
    const Journal journal = state.range(0) == 0 ? Journal::Gost10180 : Journal::Gost12801;
    const fs::path file = journal == Journal::Gost10180 ? journals().gost10180 : journals().gost12801;
    for (auto _ : state) {
        app::JournalModel opened(journal, columnsOf(journal));
        const station::JournalOpening opening = opened.open(file);
        if (opening.status != station::JournalOpening::Status::Opened) {
            state.SkipWithError(opening.reason.c_str());
            return;
        }
        readRowsInSight(opened);
        if (opened.cursorRow() != kRecords - 1) {
            state.SkipWithError("not on the last record");
            return;
        }
    }
}
BENCHMARK(BM_OpenJournalOnItsLastRecord)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One keystroke in a filter edit: the filter goes from `before` to `after` (one character
// more), and the rows in sight are read. Each iteration is one keystroke, alternately
// typed and deleted.
void filterKeystroke(benchmark::State& state, const station::JournalFilter& before, const station::JournalFilter& after) {
    app::JournalModel model(Journal::Gost12801, columnsOf(Journal::Gost12801));
    model.open(journals().gost12801);
    model.setFilter(before);
    bool typed = false;
    int shown = 0;
    for (auto _ : state) {
        typed = !typed;
        model.setFilter(typed ? after : before);
        readRowsInSight(model);
        shown = model.rowCount();
    }
    state.counters["rows shown"] = shown;
}

// Counts the paints of a grid's cells.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* viewport) { viewport->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// One keystroke as the operator sees it: the filter changes, and the window's event loop
// runs until the journal's grid (shown at the size it has on the results panel) has
// painted its rows.
void paintedFilterKeystroke(benchmark::State& state, const station::JournalFilter& before,
                            const station::JournalFilter& after) {
    app::JournalModel model(Journal::Gost12801, columnsOf(Journal::Gost12801));
    model.open(journals().gost12801);
    app::JournalView view(QStringLiteral("dbg12801"), model);
    view.resize(560, 25 * (view.fontMetrics().height() + 4) + 30);
    view.show();
    PaintCounter counter(view.viewport());
    model.setFilter(before);
    const auto paintNow = [&] {
        const int seen = counter.paints;
        QElapsedTimer waited;
        waited.start();
        while (counter.paints == seen && waited.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        return counter.paints != seen;
    };
    paintNow();
    bool typed = false;
    double modelNs = 0, paintNs = 0, pages = 0;
    for (auto _ : state) {
        typed = !typed;
        QElapsedTimer step;
        step.start();
        model.setFilter(typed ? after : before);
        modelNs += static_cast<double>(step.nsecsElapsed());
        step.restart();
        if (!paintNow()) {
            state.SkipWithError("the grid did not paint");
            return;
        }
        paintNs += static_cast<double>(step.nsecsElapsed());
        pages += model.pagesRead();
    }
    // Where a keystroke's time goes: the new filter's count and cursor, then the grid's
    // layout and paint (with the pages of rows it reads), and the pages read.
    const double n = static_cast<double>(state.iterations());
    state.counters["rows shown"] = model.rowCount();
    state.counters["model ms"] = modelNs / n / 1e6;
    state.counters["paint ms"] = paintNs / n / 1e6;
    state.counters["pages"] = pages / n;
}

// The keystrokes measured, each until the rows are read and until they are painted.
void BM_FilterKeystrokeDate(benchmark::State& state) {
    // "1" → "12": from 3 records in 4 to about 1 in 30.
    filterKeystroke(state, {{"Date", "1"}}, {{"Date", "12"}});
}
BENCHMARK(BM_FilterKeystrokeDate)->Unit(benchmark::kMillisecond);
void BM_FilterKeystrokeDatePainted(benchmark::State& state) {
    paintedFilterKeystroke(state, {{"Date", "1"}}, {{"Date", "12"}});
}
BENCHMARK(BM_FilterKeystrokeDatePainted)->Unit(benchmark::kMillisecond);

void BM_FilterKeystrokeBroad(benchmark::State& state) {
    // "" → "п": every record still matches; the whole journal is counted.
    filterKeystroke(state, {}, {{"TestType", "п"}});
}
BENCHMARK(BM_FilterKeystrokeBroad)->Unit(benchmark::kMillisecond);
void BM_FilterKeystrokeBroadPainted(benchmark::State& state) {
    paintedFilterKeystroke(state, {}, {{"TestType", "п"}});
}
BENCHMARK(BM_FilterKeystrokeBroadPainted)->Unit(benchmark::kMillisecond);

const station::JournalFilter kThreeEditsBefore = {{"Date", "12"}, {"TestType", "п.15"}, {"SerDate", "0"}};
const station::JournalFilter kThreeEditsAfter = {{"Date", "12"}, {"TestType", "п.15"}, {"SerDate", "09"}};
void BM_FilterKeystrokeThreeEdits(benchmark::State& state) {
    filterKeystroke(state, kThreeEditsBefore, kThreeEditsAfter);
}
BENCHMARK(BM_FilterKeystrokeThreeEdits)->Unit(benchmark::kMillisecond);
void BM_FilterKeystrokeThreeEditsPainted(benchmark::State& state) {
    paintedFilterKeystroke(state, kThreeEditsBefore, kThreeEditsAfter);
}
BENCHMARK(BM_FilterKeystrokeThreeEditsPainted)->Unit(benchmark::kMillisecond);

void BM_FilterKeystrokeNothingMatches(benchmark::State& state) {
    filterKeystroke(state, {{"SerDate", "3"}}, {{"SerDate", "3x"}});
}
BENCHMARK(BM_FilterKeystrokeNothingMatches)->Unit(benchmark::kMillisecond);
void BM_FilterKeystrokeNothingMatchesPainted(benchmark::State& state) {
    paintedFilterKeystroke(state, {{"SerDate", "3"}}, {{"SerDate", "3x"}});
}
BENCHMARK(BM_FilterKeystrokeNothingMatchesPainted)->Unit(benchmark::kMillisecond);

void BM_ProtocolPageToPdf(benchmark::State& state) {
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("protocol.pdf"));
    station::JournalRecord record = test_support::concreteSeries("С-17");
    record["NumSample"] = std::int64_t{6};
    for (int n = 1; n <= 6; ++n) {
        record["F" + std::to_string(n)] = 300.0 + n;
        record["R" + std::to_string(n)] = 30.0 + n;
    }
    const station::ProtocolPage page = station::gost10180Protocol(station::Settings{}, record);
    for (auto _ : state) {
        if (!app::writeProtocolPdf(pdf, page)) {
            state.SkipWithError("PDF not written");
            return;
        }
    }
}
BENCHMARK(BM_ProtocolPageToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    journals();  // made before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

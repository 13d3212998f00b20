// The journals with the specimens' curves at the size a laboratory reaches: 100 000
// records, every specimen's curve of 1 000 points (a GOST 12801 set keeps three; the GOST
// 10180 journal keeps one a record, its last record a series of six). Measured: opening a
// journal on its last record (goal: under 50 ms), a filter keystroke until the grid has
// painted (goal: under 20 ms) — the curves are read only when shown —, a six-specimen
// record's curves read and shown in the curves window (goal: under 50 ms), and its
// protocol with the six curves written as a PDF file (goal: under 300 ms). The journal
// files' sizes are printed first.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include <qcustomplot.h>
#include <sqlite3.h>

#include "support/simulated_clock.h"
#include "core/station.h"
#include "curves_form.h"
#include "journal_files.h"
#include "journal_model.h"
#include "journal_view.h"
#include "protocol_printer.h"
#include "records/curves_window.h"
#include "records/protocol_curves.h"
#include "records/protocol_layouts.h"

namespace {

namespace fs = std::filesystem;
using station::Journal;

// Each journal gets this many records; key kRecords is the record that gets six curves in the GOST
// 10180 journal.
constexpr int kRecords = 100000;
constexpr int kPoints = 1000;
// The number of rows readRowsInSight reads after opening, as many as a grid of about that height
// paints.
constexpr int kRowsInSight = 25;

// Days 1 to 28 repeat, the month steps every 28 days and the year every 336 days over twelve years
// from 2015; day 30 gives "03.02.2015".
std::string dateOf(int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", 1 + day % 28, 1 + (day / 28) % 12, 2015 + (day / 336) % 12);
    return text;
}

// A loading of 1 000 points: 40 s at 25 ms, up to a break near 300 kN.
std::vector<station::CurvePoint> loading(int specimen) {
    std::vector<station::CurvePoint> points;
    for (int i = 0; i < kPoints; ++i) {
        // Up to point 979 the force rises linearly to about 300 kN plus 1 kN per specimen
        // (specimen 1 at i = 500 gives 150 500); the last 20 points fall from 149 020, and the
        // largest product stays well inside an int.
        const int f = i < kPoints - 20 ? (300000 + specimen * 1000) * i / kPoints : 150000 - i;
        points.push_back({i * 3, f, i * 40});
    }
    return points;
}

// The curves of every record (`specimens(key)` of them) in one transaction.
void fillCurves(const fs::path& file, int records, const std::function<int(int)>& specimens) {
    sqlite3* db = nullptr;
    // No create flag: the file and its specimen_curves table must already exist, which makeJournal
    // provides.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open " + file.string());
    }
    // With no rollback journal, no syncing and one transaction, the hundreds of thousands of
    // inserts become a single commit; a failure mid-fill can leave the file unusable, which
    // matters only for this throwaway folder.
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO specimen_curves (record_key, specimen, rejected, point_count, points) "
                       "VALUES (?, ?, 0, ?, ?)",
                       -1, &insert, nullptr);
    std::vector<std::string> blobs;
    // Six blobs are encoded once and reused for every record; SQLITE_STATIC is valid because
    // `blobs` outlives every step.
    for (int s = 1; s <= 6; ++s) blobs.push_back(station::encodeCurve(loading(s)));
    for (int key = 1; key <= records; ++key) {
        // specimens(key) is called on every pass and must stay within 1 to 6, since the blob index
        // is s - 1.
        for (int s = 1; s <= specimens(key); ++s) {
            sqlite3_bind_int64(insert, 1, key);
            sqlite3_bind_int(insert, 2, s);
            sqlite3_bind_int(insert, 3, kPoints);
            const std::string& blob = blobs[static_cast<std::size_t>(s - 1)];
            sqlite3_bind_blob(insert, 4, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(insert);
        }
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_close(db);
}

struct Journals {
    // QTemporaryDir removes the folder with both journals when Journals is destroyed at program
    // exit.
    QTemporaryDir folder;
    fs::path gost10180;
    fs::path gost12801;

    Journals() {
        const fs::path root(folder.path().toStdString());
        gost10180 = test_support::makeJournal(root, Journal::Gost10180);
        gost12801 = test_support::makeJournal(root, Journal::Gost12801);
        test_support::fillJournal(gost10180, Journal::Gost10180, kRecords, [](int i) {
            auto r = test_support::concreteSeries("С-" + std::to_string(i), dateOf(i / 8));
            // The last record filled is a series of six specimens and all the others have three,
            // matching the curve counts fillCurves writes.
            r["NumSample"] = std::int64_t{i + 1 == kRecords ? 6 : 3};
            return r;
        });
        // One curve per record except key kRecords, which gets six; the GOST 12801 journal below
        // gets three curves for every record.
        fillCurves(gost10180, kRecords, [](int key) { return key == kRecords ? 6 : 1; });
        // The five test kinds cycle with i % 5, so each appears in 20 000 records.
        const char* kinds[] = {"п.13 Сжатие", "п.14 Раскалывание", "п.15 Изгиб", "п.16 Сдвиг", "п.17 Маршалл"};
        test_support::fillJournal(gost12801, Journal::Gost12801, kRecords, [&](int i) {
            return test_support::asphaltSet(dateOf(i / 8), kinds[i % 5], dateOf(i / 8 - 3), "км " + std::to_string(i));
        });
        fillCurves(gost12801, kRecords, [](int) { return 3; });
        // The gigabytes just written go to the disk before anything is timed: otherwise the
        // first opening's disk sync (switching the file to its write-ahead log) waits for them.
        ::sync();
        std::printf("GOST 10180 journal, %d records, one curve of %d points each (the last six): %.1f MB\n", kRecords,
                    kPoints, static_cast<double>(fs::file_size(gost10180)) / 1e6);
        std::printf("GOST 12801 journal, %d records, three curves of %d points each: %.1f MB\n", kRecords, kPoints,
                    static_cast<double>(fs::file_size(gost12801)) / 1e6);
    }
};

Journals& journals() {
    // Built on the first call and then shared; main makes it before any benchmark runs, so filling
    // the journals is never timed.
    static Journals made;
    return made;
}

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

void readRowsInSight(const app::JournalModel& model) {
    // With no cursor, the last row is used; a cursor on row 99 999 reads rows 99 975 to 99 999,
    // every column of each.
    const int last = model.cursorRow().value_or(model.rowCount() - 1);
    for (int row = std::max(0, last - kRowsInSight + 1); row <= last; ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            benchmark::DoNotOptimize(model.index(row, column).data());
        }
    }
}

void BM_OpenJournalWithCurvesOnItsLastRecord(benchmark::State& state) {
    // Argument 0 times the GOST 10180 journal and argument 1 the GOST 12801 one.
    const Journal journal = state.range(0) == 0 ? Journal::Gost10180 : Journal::Gost12801;
    const fs::path file = journal == Journal::Gost10180 ? journals().gost10180 : journals().gost12801;
    for (auto _ : state) {
        // A fresh model on each pass, so every iteration times a whole opening, not a reuse.
        app::JournalModel opened(journal, columnsOf(journal));
        const station::JournalOpening opening = opened.open(file);
        if (opening.status != station::JournalOpening::Status::Opened) {
            state.SkipWithError(opening.reason.c_str());
            return;
        }
        readRowsInSight(opened);
        // The opening must land on the last record, row kRecords - 1, or the run is reported as
        // skipped.
        if (opened.cursorRow() != kRecords - 1) {
            state.SkipWithError("not on the last record");
            return;
        }
    }
}
BENCHMARK(BM_OpenJournalWithCurvesOnItsLastRecord)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* viewport) { viewport->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // The paint is only counted and then delivered as usual, so the view still paints.
        return QObject::eventFilter(watched, event);
    }
};

bool paintNow(const PaintCounter& counter) {
    const int seen = counter.paints;
    QElapsedTimer waited;
    waited.start();
    // Events are pumped until one more paint arrives or a second has passed; false means the view
    // never repainted.
    while (counter.paints == seen && waited.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return counter.paints != seen;
}

// One keystroke in the GOST 12801 filter until the grid has painted its rows.
void paintedFilterKeystroke(benchmark::State& state, const station::JournalFilter& before,
                            const station::JournalFilter& after) {
    app::JournalModel model(Journal::Gost12801, columnsOf(Journal::Gost12801));
    model.open(journals().gost12801);
    app::JournalView view(QStringLiteral("dbg12801"), model);
    // Tall enough for about 25 rows of the current font plus the header and frame.
    view.resize(560, 25 * (view.fontMetrics().height() + 4) + 30);
    view.show();
    PaintCounter counter(view.viewport());
    // The starting filter is applied and painted before timing, so the first timed pass is already
    // a one-step change.
    model.setFilter(before);
    paintNow(counter);
    bool typed = false;
    for (auto _ : state) {
        // Passes alternate between the two filters, so every pass is one keystroke typed or
        // erased, e.g. Date "1" to "12" and back.
        typed = !typed;
        model.setFilter(typed ? after : before);
        if (!paintNow(counter)) {
            state.SkipWithError("the grid did not paint");
            return;
        }
    }
    // The row count after the last pass, printed beside the timing.
    state.counters["rows shown"] = model.rowCount();
}

void BM_FilterKeystrokeDatePainted(benchmark::State& state) {
    paintedFilterKeystroke(state, {{"Date", "1"}}, {{"Date", "12"}});
}
BENCHMARK(BM_FilterKeystrokeDatePainted)->Unit(benchmark::kMillisecond);
void BM_FilterKeystrokeBroadPainted(benchmark::State& state) {
    // From no filter to "п": every one of the five test kinds begins with that letter.
    paintedFilterKeystroke(state, {}, {{"TestType", "п"}});
}
BENCHMARK(BM_FilterKeystrokeBroadPainted)->Unit(benchmark::kMillisecond);
void BM_FilterKeystrokeThreeEditsPainted(benchmark::State& state) {
    // Three fields are filtered and only SerDate changes, from "0" to "09".
    paintedFilterKeystroke(state, {{"Date", "12"}, {"TestType", "п.15"}, {"SerDate", "0"}},
                           {{"Date", "12"}, {"TestType", "п.15"}, {"SerDate", "09"}});
}
BENCHMARK(BM_FilterKeystrokeThreeEditsPainted)->Unit(benchmark::kMillisecond);

// The last record's curves (six specimens) read from the journal and shown in the curves
// window until it has painted them.
void BM_SixSpecimenCurvesShown(benchmark::State& state) {
    app::JournalModel model(Journal::Gost10180, columnsOf(Journal::Gost10180));
    model.open(journals().gost10180);
    station::SimulatedPlatform platform;
    // CurvesForm needs a Station, here on the simulated platform so that no hardware is involved.
    auto station = std::make_unique<station::Station>(platform);
    app::CurvesForm form(*station);
    form.resize(1024, 700);
    PaintCounter counter(form.plot());
    std::size_t shown = 0;
    for (auto _ : state) {
        auto record = model.currentRecord();
        if (!record) {
            state.SkipWithError("no record");
            return;
        }
        // The curves are read from the journal again on each pass, so both the read and the
        // drawing are timed.
        auto window = station::makeCurvesWindow(*record, model.curves(record->key));
        shown = window.curves.size();
        form.showWindow(std::move(window));
        if (!paintNow(counter)) {
            state.SkipWithError("the curves did not paint");
            return;
        }
    }
    state.counters["curves"] = static_cast<double>(shown);
}
BENCHMARK(BM_SixSpecimenCurvesShown)->Unit(benchmark::kMillisecond);

// The protocol of the six-specimen record with its curve sheet, curves read, to PDF.
void BM_ProtocolWithSixCurvesToPdf(benchmark::State& state) {
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("protocol.pdf"));
    app::JournalModel model(Journal::Gost10180, columnsOf(Journal::Gost10180));
    model.open(journals().gost10180);
    for (auto _ : state) {
        const auto record = model.currentRecord();
        const auto curves = model.curves(record->key);
        station::ProtocolPage page = station::gost10180Protocol(station::Settings{}, *record);
        // std::get throws if the read returned the other alternative of the variant instead of the
        // curves.
        station::addCurvesSheet(page, *record, std::get<std::vector<station::SpecimenCurve>>(curves));
        // The run is reported as skipped unless the first sheet holds six charts and the PDF was
        // written.
        if (page.sheets.empty() || page.sheets.front().charts.size() != 6 || !app::writeProtocolPdf(pdf, page)) {
            state.SkipWithError("PDF with six curves not written");
            return;
        }
    }
}
BENCHMARK(BM_ProtocolWithSixCurvesToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Without a platform set, Qt draws offscreen, so the benchmark runs without a display; an
    // existing setting is left as it is.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication application(argc, argv);
    // QApplication may set the C locale from the environment; LC_NUMERIC "C" keeps the decimal
    // point of printf and number parsing a full stop.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    journals();  // made before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

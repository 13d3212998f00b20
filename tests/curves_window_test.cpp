// The curves of a journal record shown again ("Кривые...") and printed on its protocol:
// which curves, which figures beside them, the axes by the main chart's rules, the
// read-out, the saves as a results file and as CSV, and the protocol's curve sheet.
#include "records/curves_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "station/actions.h"
#include "records/protocol_curves.h"
#include "records/results_commands.h"
#include "support/journal_station.h"

using namespace station;

namespace {

namespace fs = std::filesystem;

// A loading that rises to peakN one step before lastMs and falls to half of it at lastMs,
// deformation 1 µm per 10 ms.
std::vector<CurvePoint> loading(std::int32_t peakN, std::int32_t lastMs, std::int32_t stepMs = 100) {
    std::vector<CurvePoint> points;
    for (std::int32_t t = 0; t <= lastMs; t += stepMs) {
        // The 64-bit product keeps 150 000 × 40 000 from overflowing. The force reaches peakN one
        // step before lastMs. For example, peakN 45 200 and lastMs 31 000 give 45 200 × 1 000 / 30
        // 900 = 1 462 N at 1 s in integer division, and 22 600 N at 31 s.
        const std::int32_t f =
            t == lastMs ? peakN / 2 : static_cast<std::int32_t>(std::int64_t{peakN} * t / (lastMs - stepMs));
        // t / 10 gives 1 µm per 10 ms: 10 µm at 100 ms, which the CSV shows as 0,010 mm.
        points.push_back({t / 10, f, t});
    }
    return points;
}

// A three-specimen series in which BRAK2 marks the second specimen as rejected. SampleSquare 22500
// and the series name reappear in the free-loading fields after a saved curve is loaded back.
JournalRecord concreteSeries() {
    JournalRecord r = JournalRecord::blank(Journal::Gost10180);
    r["DateIsp"] = std::string("12.03.2026");
    r["TypeIsp"] = std::string("Сжатие");
    r["NumSample"] = std::int64_t{3};
    r["Series"] = std::string("Серия 7");
    r["SampleSquare"] = 22500.0;
    r["F1"] = 150.0;
    r["R1"] = 6.7;
    r["F2"] = 45.2;
    r["R2"] = 20.1;
    r["BRAK2"] = std::int64_t{1};
    r["F3"] = 140.0;
    r["R3"] = 6.2;
    r["RS"] = 6.45;
    return r;
}

// Each test runs in its own temporary program folder named after the test, with a DBCustom
// subfolder for saved files.
struct CurvesWindowTest : test_support::JournalStation {
    fs::path folder;

    void SetUp() override {
        JournalStation::SetUp();
        folder = fs::temp_directory_path() /
                 ("curves-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder is removed before it is created, so files left by an interrupted earlier run
        // cannot leak into this one.
        fs::remove_all(folder);
        fs::create_directories(folder / "DBCustom");
        platform->setProgramFolder(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A series of three whose second specimen is rejected, written with its curves.
    std::int64_t seedSeries() {
        JournalRecord r = concreteSeries();
        // Curves are numbered 1..3 with the second flagged as rejected. With a 100 ms step they
        // hold 401, 311 and 381 points.
        r.curves = {{1, false, loading(150'000, 40'000)}, {2, true, loading(45'200, 31'000)},
                    {3, false, loading(140'000, 38'000)}};
        return gost10180().seed(r);
    }
    // Each opening appends a window, so the newest one is at the back.
    const CurvesWindow& shown() { return platform->curvesWindows().back(); }
};

TEST_F(CurvesWindowTest, TheRecordsCurvesWithTheirFiguresInTheForceTimeViewFittedAsTheMainChart) {
    seedSeries();
    ASSERT_TRUE(performAction(*station, "btGOSTcurves"));
    ASSERT_EQ(platform->curvesWindows().size(), 1u);
    const CurvesWindow& w = shown();
    EXPECT_EQ(w.title, "Кривые нагружения: ГОСТ 10180, запись №1 от 12.03.2026");
    EXPECT_TRUE(w.note.empty());
    ASSERT_EQ(w.curves.size(), 3u);
    // 401 points and 40.0 s come from loading(150'000, 40'000): the points run 0..40 000 ms in 100
    // ms steps.
    EXPECT_EQ(w.specimenLines[0], "№1: F =  150.00 кН, R =    6.7 МПа (401 точек, 40.0 с)");
    EXPECT_EQ(w.specimenLines[1], "№2: F =   45.20 кН, R =   20.1 МПа, брак (311 точек, 31.0 с)");
    EXPECT_EQ(w.view, ChartView::ForceTime);
    EXPECT_FALSE(w.selected) << "all overlaid at first";
    // The largest force 150 kN and time 40 s: left 0..165, increment unchanged; bottom 0..42
    // with increment 5.
    EXPECT_DOUBLE_EQ(w.frame.left.maximum, 165.0);
    // 42 is 40 × 1.05 while 165 is 150 × 1.1: the time axis gets a smaller margin than the force
    // axis.
    EXPECT_DOUBLE_EQ(w.frame.bottom.maximum, 42.0);
    EXPECT_DOUBLE_EQ(w.frame.bottom.increment, 5.0);
    EXPECT_EQ(w.frame.left.title, "Нагрузка, кН");
    EXPECT_EQ(w.frame.bottom.title, "Время, с");

    // The double click of the GOST 12801 grid and the menu's item go the same way.
    ASSERT_TRUE(performAction(*station, "mnDBcurves"));
    // The menu item opens a second window; it does not reuse the first.
    EXPECT_EQ(platform->curvesWindows().size(), 2u);
}

TEST_F(CurvesWindowTest, ASelectedSpecimenAloneItsViewsZoomAndReadOut) {
    seedSeries();
    // Opens the window directly rather than through an action; the result may be empty, which is
    // why it is asserted before use.
    auto window = curvesOfCurrentRecord(*station, Journal::Gost10180);
    ASSERT_TRUE(window);
    CurvesWindow& w = *window;
    // Index 1 is the zero-based second curve, the rejected specimen. Showing it alone refits both
    // axes to its own extremes.
    selectCurve(w, 1);
    EXPECT_FALSE(curveShown(w, 0));
    EXPECT_TRUE(curveShown(w, 1));
    // 45.2 kN at most: 0..49.72 with increment 10; 31 s: 0..32.55 with increment 5.
    EXPECT_NEAR(w.frame.left.maximum, 49.72, 1e-9);
    EXPECT_NEAR(w.frame.bottom.maximum, 32.55, 1e-9);

    showCurvesView(w, ChartView::ForceDeformation);
    EXPECT_EQ(w.frame.bottom.title, "Деформация, мм");
    // 3.1 mm at most: 0..3.255 with increment 0.2.
    EXPECT_NEAR(w.frame.bottom.maximum, 3.255, 1e-9);
    EXPECT_DOUBLE_EQ(w.frame.bottom.increment, 0.2);
    const auto points = curveChartPoints(w.curves[1], ChartView::ForceDeformation);
    ASSERT_EQ(points.size(), w.curves[1].points.size());
    // Point 10 lies at 1 000 ms, so its deformation is 100 µm, shown as 0.1 mm.
    EXPECT_DOUBLE_EQ(points[10].x, 0.1);
    EXPECT_DOUBLE_EQ(points[10].y, 1.462);  // 45 200 N × 1 s / 30.9 s, in whole newtons

    // 1.5 and 7.25 fall inside 0..3.255 and 0..49.72, so the pointer becomes a cross-hair. The
    // read-out shows two decimals followed by padding.
    EXPECT_EQ(curvesPointer(w, 1.5, 7.25), PointerShape::CrossHair);
    EXPECT_EQ(w.readoutX, "X=1.50   ");
    EXPECT_EQ(w.readoutY, "Y=7.25   ");
    // 9.0 lies beyond the bottom axis maximum of 3.255, so the pointer is an arrow again.
    EXPECT_EQ(curvesPointer(w, 9.0, 7.25), PointerShape::Arrow);
    EXPECT_EQ(w.readoutX, "X=1.50   ") << "outside the axes the read-out keeps its text";

    // A zoom rectangle is begun from two corners. Changing the curve selection afterwards must
    // drop it and refit to the overlay.
    w.frame.beginZoom({10, 20}, {1, 2});
    selectCurve(w, std::nullopt);
    EXPECT_FALSE(w.frame.zoom.zoomed) << "another choice of curves undoes the zoom";
    EXPECT_DOUBLE_EQ(w.frame.left.maximum, 165.0);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(curveShown(w, i));
    // There are only three curves, so index 7 falls back to showing all of them.
    selectCurve(w, 7);
    EXPECT_FALSE(w.selected) << "no such curve: all of them";
}

TEST_F(CurvesWindowTest, ARecordWithoutCurvesOrWithCurvesThatCannotBeReadSaysSo) {
    // This record is seeded without curves, so the window opens empty with the fixed note.
    gost10180().seed(concreteSeries());
    ASSERT_TRUE(performAction(*station, "btGOSTcurves"));
    EXPECT_TRUE(shown().curves.empty());
    EXPECT_EQ(shown().note, kNoCurvesNote);

    // The journal fails its next read. The failure text is appended to the note's prefix.
    gost10180().setFailure("disk I/O error");
    ASSERT_TRUE(performAction(*station, "btGOSTcurves"));
    EXPECT_EQ(shown().note, "Кривые этой записи не прочитаны: disk I/O error");
    // The empty string clears the failure for the rest of the test.
    gost10180().setFailure("");

    // Nothing is shown while the journal shows no record.
    gost10180().setFilter({{"Series", "нет такой"}});
    ASSERT_TRUE(performAction(*station, "btGOSTcurves"));
    // The action still returns true, but no third window is added.
    EXPECT_EQ(platform->curvesWindows().size(), 2u);
}

TEST_F(CurvesWindowTest, ACurveSavedAsAResultsFileOpensOnTheMainChartWithTheSamePoints) {
    seedSeries();
    const auto window = curvesOfCurrentRecord(*station, Journal::Gost10180);
    ASSERT_TRUE(window);
    const fs::path kvd = folder / "DBCustom" / "specimen3.kvd";
    // Queues the path the next file dialog returns.
    platform->answerFileDialog(kvd);
    saveCurveResultsFile(*station, *window, 2);
    ASSERT_TRUE(fs::exists(kvd));
    EXPECT_EQ(platform->fileDialogs().back().pattern, "*.kvd");
    // Curve 2 has 381 points, so the file holds 120 + 12 × 381 = 4 692 bytes.
    EXPECT_EQ(fs::file_size(kvd), 120 + 12 * window->curves[2].points.size());

    // The saved file is loaded back with the free-loading program selected.
    station->state.run.testProgram = TestProgram::FreeLoading;
    platform->answerFileDialog(kvd);
    btLoadFromFileClick(*station);
    EXPECT_EQ(station->panel.edFREEsize.text, "22500");
    // The specimen name combines the series with the number of specimen 3, which is curve index 2.
    EXPECT_EQ(station->panel.edFREEmarka.text, "Серия 7 №3");
    const auto& drawn = station->chart.forceTime.points;
    const auto& curve = window->curves[2].points;
    ASSERT_EQ(drawn.size(), curve.size());
    for (std::size_t i = 0; i < curve.size(); ++i) {
        // The main chart draws seconds and kilonewtons, which are the stored milliseconds and
        // newtons divided by 1000.
        ASSERT_DOUBLE_EQ(drawn[i].x, curve[i].timeMs / 1000.0) << i;
        ASSERT_DOUBLE_EQ(drawn[i].y, curve[i].forceN / 1000.0) << i;
        ASSERT_DOUBLE_EQ(station->chart.forceDeformation.points[i].x, curve[i].deformationUm / 1000.0) << i;
    }

    const fs::path csv = folder / "specimen2.csv";
    platform->answerFileDialog(csv);
    saveCurveCsv(*station, *window, 1);
    std::ifstream in(csv, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The file opens with a UTF-8 byte order mark and uses semicolons, decimal commas and CRLF
    // line ends. At 0.1 s the force is 45 200 × 100 / 30 900 = 146 N, shown as 0,146.
    const std::string expected = std::string("\xEF\xBB\xBF") +
                                 "Время, с;Нагрузка, кН;Деформация, мм\r\n"
                                 "0,000;0,000;0,000\r\n"
                                 "0,100;0,146;0,010\r\n"
                                 "0,200;0,292;0,020\r\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    // The last point at 31 s holds half the peak, 22 600 N, and 3 100 µm of deformation.
    EXPECT_NE(text.find("31,000;22,600;3,100\r\n"), std::string::npos) << "the last point, after the break";
    // A cancelled dialog writes nothing.
    saveCurveCsv(*station, *window, 0);
    // No answer was queued for this dialog, so the file keeps the size read before.
    EXPECT_EQ(fs::file_size(csv), text.size());
}

TEST_F(CurvesWindowTest, TheProtocolGainsASheetWithOneChartPerSpecimenAndWithoutCurvesIsAsBefore) {
    gost10180().seed(concreteSeries());
    // A record without curves prints a protocol with no extra sheet.
    ASSERT_TRUE(performAction(*station, "btGOSTprotocol"));
    ASSERT_EQ(platform->protocols().size(), 1u);
    EXPECT_TRUE(platform->protocols().back().sheets.empty());

    // A record with curves is seeded; printing again adds exactly one curve sheet holding a chart
    // for each specimen.
    seedSeries();
    ASSERT_TRUE(performAction(*station, "btGOSTprotocol"));
    const ProtocolPage& page = platform->protocols().back();
    ASSERT_EQ(page.sheets.size(), 1u);
    const PageSheet& sheet = page.sheets.front();
    ASSERT_EQ(sheet.charts.size(), 3u);
    EXPECT_EQ(sheet.charts[0].title, "Образец №1");
    EXPECT_EQ(sheet.charts[1].title, "Образец №2 (брак)");
    EXPECT_TRUE(sheet.charts[1].rejected);
    EXPECT_DOUBLE_EQ(sheet.charts[0].y.maximum, 165.0);
    EXPECT_DOUBLE_EQ(sheet.charts[0].x.maximum, 42.0);
    EXPECT_EQ(sheet.charts[0].x.title, "Время, с");
    // Specimen 1 keeps all 401 of its points on paper.
    EXPECT_EQ(sheet.charts[0].points.size(), 401u);
    // Two across, three down, all within the A4 sheet's margins.
    for (const PageChart& c : sheet.charts) {
        // On the 210 × 297 mm A4 page these bounds leave a 10 mm margin on the left, right and
        // bottom.
        EXPECT_GE(c.xMm, 10.0);
        EXPECT_LE(c.xMm + c.widthMm, 200.0);
        EXPECT_LE(c.yMm + c.heightMm, 287.0);
    }
    // Charts step 95 mm across the two columns and 85 mm down the rows, so chart 2 starts the
    // second row.
    EXPECT_DOUBLE_EQ(sheet.charts[1].xMm - sheet.charts[0].xMm, 95.0);
    EXPECT_DOUBLE_EQ(sheet.charts[2].yMm - sheet.charts[0].yMm, 85.0);

    // Curves that cannot be read: the sheet says so rather than the protocol passing for one
    // of a record without curves.
    gost10180().setFailure("database disk image is malformed");
    ASSERT_TRUE(performAction(*station, "btGOSTprotocol"));
    const ProtocolPage& unread = platform->protocols().back();
    ASSERT_EQ(unread.sheets.size(), 1u);
    // On a read failure the sheet carries the message as its last text instead of charts.
    EXPECT_TRUE(unread.sheets[0].charts.empty());
    EXPECT_EQ(unread.sheets[0].texts.back().text,
              "Кривые этой записи не прочитаны: database disk image is malformed");
}

TEST(ProtocolCurves, ALongCurveIsThinnedForPaperKeepingItsPeakAndItsDrops) {
    // A rising line with a drop of 5 every 97 points and one peak.
    const auto lineAt = [](int i) { return i * 0.001 - (i % 97 == 0 ? 5.0 : 0.0); };
    std::vector<PageChart::Point> points;
    for (int i = 0; i < 32767; ++i) points.push_back({static_cast<double>(i), lineAt(i)});
    // A single peak far above every other value must survive the thinning.
    points[20000].y = 1000;
    const auto printed = printedPoints(points);
    // The bounds allow between one and two kept points per bucket.
    EXPECT_LE(printed.size(), 2 * kPrintedBuckets);
    EXPECT_GE(printed.size(), kPrintedBuckets);
    bool peak = false;
    int drops = 0;
    for (std::size_t i = 0; i < printed.size(); ++i) {
        peak = peak || printed[i].y == 1000;
        const int index = static_cast<int>(printed[i].x);
        // A drop counts only if it is printed at its own x with its exact lowered value.
        drops += index % 97 == 0 && printed[i].y == lineAt(index) ? 1 : 0;
        if (i > 0) {
            // Strictly increasing x also rules out a point being printed twice.
            ASSERT_GT(printed[i].x, printed[i - 1].x) << "in recording order";
        }
    }
    EXPECT_TRUE(peak);
    EXPECT_EQ(drops, 338) << "every drop still shows";
    const std::vector<PageChart::Point> few(10, PageChart::Point{1, 2});
    // Ten points, even identical ones, are returned unchanged in number.
    EXPECT_EQ(printedPoints(few).size(), 10u);
}

}  // namespace

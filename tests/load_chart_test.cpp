/*
 * Exercises the load chart model and the station commands that drive it: fitting axes to recorded
 * points, switching among the three views, live rescaling from measured values, operator stretch,
 * wheel and zoom, the revision counter, guarding of axes before drawing, and the station handlers
 * for pointer read-out, clear, run start, the display tick and free loading. Most tests build a
 * fresh `LoadChart` or `Station` on a `SimulatedPlatform`, set axes or add points, call one
 * command, and compare each axis's minimum, maximum and increment. Fresh objects keep one case's
 * axes, zoom or points out of the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/simulated_clock.h"
#include "core/station.h"
#include "measure/chart_commands.h"
#include "measure/chart_scaling.h"
#include "measure/display_tick.h"
#include "core/load_chart.h"

using namespace station;

namespace {

// One recorded sample, in the argument order of `addTestPoint`: deformation (mm), force (kN) and
// time (s), the units the axis titles name.
struct Point {
    double deformation, force, timeS;
};

// Expected maximum and increment of one axis; the minimum is not included because `expectAxis`
// always expects 0.
struct AxisExpect {
    double maximum, increment;
};

// Suits only axes that should start at zero; `what` names the view and axis in a failure message.
void expectAxis(const ChartAxis& axis, AxisExpect e, const std::string& what) {
    EXPECT_DOUBLE_EQ(axis.minimum, 0) << what;
    EXPECT_DOUBLE_EQ(axis.maximum, e.maximum) << what;
    EXPECT_DOUBLE_EQ(axis.increment, e.increment) << what;
}

// Label for failure messages only; any view other than the first two is reported as "D(t)".
const char* name(ChartView v) {
    return v == ChartView::ForceDeformation ? "F(D)" : v == ChartView::ForceTime ? "F(t)" : "D(t)";
}

// Force maxima come out as the largest force × 1.1 and deformation or time maxima as the largest
// value × 1.05: 150 kN gives 165, 40 s gives 42, 3 mm gives 3.15. Deformation below 0.5 mm is
// raised to 0.5 first (0.3 gives 0.525), and empty series give maxima of 0.
TEST(ChartFit, MaximaAndIncrementsFollowTheLargestValues) {
    struct Case {
        ChartView view;
        std::vector<Point> points;
        AxisExpect left, bottom;
    };
    // The left increment before the fit is 7: the F(t) ladder keeps it for 100 .. 200 kN.
    const Case cases[] = {
        {ChartView::ForceTime, {{0, 0, 0}, {1, 150, 20}, {2, 90, 40}}, {165, 7}, {42, 5}},
        {ChartView::ForceTime, {{0, 99, 20}}, {108.9, 10}, {21, 2}},
        {ChartView::ForceTime, {{0, 200, 50}}, {220, 20}, {52.5, 10}},
        {ChartView::ForceTime, {{0, 500, 100}}, {550, 100}, {105, 20}},
        {ChartView::ForceTime, {{0, 1000, 21}}, {1100, 200}, {22.05, 5}},
        {ChartView::ForceDeformation, {{0, 0, 0}, {3, 1200, 5}, {2.5, 600, 6}}, {1320, 50}, {3.15, 0.2}},
        {ChartView::ForceDeformation, {{0.5, 99, 0}}, {108.9, 10}, {0.525, 0.02}},
        {ChartView::ForceDeformation, {{1, 100, 0}}, {110, 5}, {1.05, 0.05}},
        {ChartView::ForceDeformation, {{1.5, 200, 0}}, {220, 5}, {1.575, 0.1}},
        {ChartView::ForceDeformation, {{2, 500, 0}}, {550, 20}, {2.1, 0.2}},
        {ChartView::ForceDeformation, {{10, 501, 0}}, {551.1, 50}, {10.5, 0.5}},
        {ChartView::DeformationTime, {{0, 0, 0}, {12, 300, 60}, {8, 200, 61}}, {12.6, 1}, {64.05, 10}},
        {ChartView::DeformationTime, {{5, 0, 100}}, {5.25, 0.5}, {105, 20}},
        // Below half a millimetre the deformation axis keeps 0.5 mm.
        {ChartView::DeformationTime, {{0.3, 0, 1}}, {0.525, 0.02}, {1.05, 2}},
        {ChartView::ForceDeformation, {}, {0, 10}, {0, 0.02}},
        {ChartView::ForceTime, {}, {0, 10}, {0, 2}},
        {ChartView::DeformationTime, {}, {0, 0.02}, {0, 2}},
    };
    for (const Case& c : cases) {
        LoadChart chart;
        // A left increment of 7 set beforehand shows where the fit keeps the existing increment,
        // as in the 150 kN F(t) case, rather than picking its own.
        chart.setLeftIncrement(7);
        for (const Point& p : c.points) chart.addTestPoint(p.deformation, p.force, p.timeS);
        chart.showOnly(c.view);
        // The expected axes depend on the view, so `showOnly` must come before `fitToData`.
        fitToData(chart);
        const std::string what = std::string(name(c.view)) + " with " + std::to_string(c.points.size()) + " points";
        expectAxis(chart.left, c.left, what + ", left");
        expectAxis(chart.bottom, c.bottom, what + ", bottom");
    }
}

// Steps of 10 µm from 0 to 0.99 mm; the maximum must hold the point, never fall below 0.5 mm, and
// never exceed 1.05, which is 1 mm with the 5 % margin.
TEST(ChartFit, DeformationAxisHoldsEveryPointBelowOneMillimetre) {
    for (int um = 0; um < 1000; um += 10) {
        const double d = um / 1000.0;
        LoadChart chart;
        chart.addTestPoint(0, 0, 0);
        chart.addTestPoint(d, 5, 2);
        chart.showOnly(ChartView::DeformationTime);
        fitToData(chart);
        EXPECT_GE(chart.left.maximum, d) << d;
        EXPECT_GE(chart.left.maximum, 0.5) << d;
        EXPECT_LE(chart.left.maximum, 1.05) << d;
    }
}

// Each view button must activate only its own series, set both axis titles, end any zoom, and fit
// the axes. The point at 80 kN and 2 mm gives 88 on force axes (80 × 1.1) and 2.1 on the
// deformation axis (2 × 1.05).
TEST(ChartViews, EachViewShowsItsSeriesTitlesAndFittedAxes) {
    struct Case {
        void (*command)(Station&);
        ChartView view;
        const char* leftTitle;
        const char* bottomTitle;
        double leftMaximum;
    };
    const Case cases[] = {
        {btFTClick, ChartView::ForceTime, "Нагрузка, кН", "Время, с", 88},
        {btETClick, ChartView::DeformationTime, "Деформация, мм", "Время, с", 2.1},
        {btFEClick, ChartView::ForceDeformation, "Нагрузка, кН", "Деформация, мм", 88},
    };
    for (const Case& c : cases) {
        // A new platform and station for each case, so one button's view, zoom or axes cannot
        // carry into the next.
        SimulatedPlatform platform;
        auto station = std::make_unique<Station>(platform);
        LoadChart& chart = station->chart;
        chart.addTestPoint(2, 80, 30);
        // A zoom is started before the command so the test can check that the command clears it.
        chart.beginZoom({10, 20}, {0.1, 0.2});
        c.command(*station);
        EXPECT_EQ(chart.shownView(), c.view) << name(c.view);
        for (ChartView v : {ChartView::ForceDeformation, ChartView::ForceTime, ChartView::DeformationTime}) {
            EXPECT_EQ(chart.series(v).active, v == c.view) << name(c.view) << " / " << name(v);
        }
        EXPECT_EQ(chart.left.title, c.leftTitle);
        EXPECT_EQ(chart.bottom.title, c.bottomTitle);
        EXPECT_FALSE(chart.zoom.zoomed) << name(c.view);
        EXPECT_DOUBLE_EQ(chart.left.maximum, c.leftMaximum) << name(c.view);
    }
}

// `LiveValues` is built as {force, a second force value that the case names call a lagging mean,
// deformation, time}. Force axes only grow: 600 kN over a 500 maximum gives 750 with increment 50,
// while a mean of 60 under 100 leaves the axis alone. The deformation axis can shrink: 0.4 mm
// after a 7 mm maximum falls back to 0.5.
TEST(ChartLiveScaling, ActiveViewFollowsTheMeasurement) {
    struct Case {
        const char* what;
        ChartView view;
        AxisExpect leftBefore, bottomBefore;
        LiveValues values;
        AxisExpect left, bottom;
    };
    const Case cases[] = {
        {"F(D) force passes 50 at 80 kN", ChartView::ForceDeformation, {50, 5}, {1, 0.1}, {80, 80, 0.2, 0}, {100, 5}, {0.5, 0.1}},
        {"F(D) force passes 100 at 120 kN", ChartView::ForceDeformation, {100, 5}, {1, 0.1}, {120, 120, 0.8, 0}, {150, 10}, {1, 0.1}},
        {"F(D) 600 kN", ChartView::ForceDeformation, {500, 10}, {1, 0.1}, {600, 600, 0.8, 0}, {750, 50}, {1, 0.1}},
        {"F(D) 1000 kN", ChartView::ForceDeformation, {800, 50}, {1, 0.1}, {1000, 1000, 0.8, 0}, {1250, 100}, {1, 0.1}},
        {"F(D) below the maximum", ChartView::ForceDeformation, {100, 7}, {3, 0.5}, {99, 99, 1.5, 0}, {100, 7}, {3, 0.5}},
        {"F(D) lagging mean never lowers the axis", ChartView::ForceDeformation, {100, 5}, {1, 0.1}, {100, 60, 0.2, 0}, {100, 5}, {0.5, 0.1}},
        {"F(D) deformation passes 1 mm", ChartView::ForceDeformation, {100, 5}, {1, 0.1}, {0, 0, 1.5, 0}, {100, 5}, {3, 0.5}},
        {"F(D) deformation passes 9 mm", ChartView::ForceDeformation, {100, 5}, {9, 1}, {0, 0, 9, 0}, {100, 5}, {11, 2}},
        {"F(D) deformation falls back", ChartView::ForceDeformation, {100, 5}, {7, 1}, {0, 0, 0.4, 0}, {100, 5}, {0.5, 0.1}},
        {"F(t) force and time pass", ChartView::ForceTime, {25, 2}, {10, 1}, {20, 30, 3, 10000}, {37, 5}, {20, 5}},
        {"F(t) 10 .. 20 s keeps the increment", ChartView::ForceTime, {25, 2}, {1, 0.2}, {0, 0, 3, 1000}, {25, 2}, {11, 0.2}},
        {"F(t) first 10 s", ChartView::ForceTime, {25, 2}, {0, 0.2}, {0, 0, 3, 0}, {25, 2}, {10, 1}},
        {"F(t) 50 s", ChartView::ForceTime, {25, 2}, {40, 5}, {0, 0, 3, 45000}, {25, 2}, {50, 10}},
        {"F(t) 100 s", ChartView::ForceTime, {25, 2}, {90, 10}, {0, 0, 3, 95000}, {25, 2}, {100, 50}},
        {"D(t) 0.3 mm keeps 0.5", ChartView::DeformationTime, {0.5, 0.02}, {10, 1}, {0, 0, 0.3, 0}, {0.5, 0.1}, {10, 1}},
        {"D(t) deformation passes 2 mm", ChartView::DeformationTime, {2, 0.2}, {10, 1}, {0, 0, 2, 5000}, {2.5, 0.5}, {10, 1}},
        {"D(t) 15 s", ChartView::DeformationTime, {1, 0.1}, {10, 1}, {0, 0, 0.9, 15000}, {1, 0.1}, {20, 5}},
        {"D(t) 5 s", ChartView::DeformationTime, {1, 0.1}, {5, 1}, {0, 0, 0.9, 5000}, {1, 0.1}, {15, 2}},
        {"D(t) 100 s", ChartView::DeformationTime, {1, 0.1}, {90, 10}, {0, 0, 0.9, 90000}, {1, 0.1}, {100, 20}},
    };
    for (const Case& c : cases) {
        LoadChart chart;
        chart.showOnly(c.view);
        // Both axes are reset from the case so each row starts at zero with its own maximum and
        // increment.
        chart.setLeft(0, c.leftBefore.maximum, c.leftBefore.increment);
        chart.setBottom(0, c.bottomBefore.maximum, c.bottomBefore.increment);
        liveScaling(chart, c.values);
        expectAxis(chart.left, c.left, std::string(c.what) + ", left");
        expectAxis(chart.bottom, c.bottom, std::string(c.what) + ", bottom");
    }
}

// Each stretch moves both ends of the bottom axis inward by a tenth of its span: 0..10 (span 10)
// becomes 1..9, then span 8 gives 1.8..8.2.
TEST(ChartOperatorScaling, StretchAndWheel) {
    LoadChart chart;
    chart.setBottom(0, 10, 1);
    stretchX(chart);
    EXPECT_DOUBLE_EQ(chart.bottom.minimum, 1);
    EXPECT_DOUBLE_EQ(chart.bottom.maximum, 9);
    stretchX(chart);
    EXPECT_DOUBLE_EQ(chart.bottom.minimum, 1.8);
    EXPECT_DOUBLE_EQ(chart.bottom.maximum, 8.2);

    // Both axes are reset before each direction, so wheel down and wheel up start from the same
    // 0..100. Each moves both ends by one unit on both axes and keeps the increment.
    for (bool up : {false, true}) {
        chart.setLeft(0, 100, 10);
        chart.setBottom(0, 100, 10);
        up ? wheelUp(chart) : wheelDown(chart);
        for (const ChartAxis* axis : {&chart.left, &chart.bottom}) {
            EXPECT_DOUBLE_EQ(axis->minimum, up ? -1 : 1);
            EXPECT_DOUBLE_EQ(axis->maximum, up ? 101 : 99);
            EXPECT_DOUBLE_EQ(axis->increment, 10);
        }
    }
}

// Two nested zooms followed by one undo must return to the ranges before the first zoom, not to
// those of the first zoom.
TEST(ChartZoom, UndoRestoresTheRangesBeforeTheFirstZoom) {
    LoadChart chart;
    chart.setLeft(0, 100, 10);
    chart.setBottom(0, 4, 0.5);
    chart.beginZoom({20, 40}, {1, 2});
    EXPECT_TRUE(chart.zoom.zoomed);
    EXPECT_DOUBLE_EQ(chart.left.maximum, 40);
    chart.beginZoom({25, 30}, {1.5, 1.6});
    chart.undoZoom();
    EXPECT_FALSE(chart.zoom.zoomed);
    EXPECT_DOUBLE_EQ(chart.left.minimum, 0);
    EXPECT_DOUBLE_EQ(chart.left.maximum, 100);
    EXPECT_DOUBLE_EQ(chart.bottom.minimum, 0);
    EXPECT_DOUBLE_EQ(chart.bottom.maximum, 4);

    // A zoom left from the last run does not overwrite the new run's axes.
    chart.beginZoom({20, 40}, {1, 2});
    // A run start on a zoomed chart ends the zoom and sets fresh axes: a full scale of 500 gives a
    // left maximum of 50 with increment 5.
    chart.runStartReset(500);
    EXPECT_FALSE(chart.zoom.zoomed);
    expectAxis(chart.left, {50, 5}, "left after run start");
    expectAxis(chart.bottom, {1, 0.2}, "bottom after run start");
}

// Adding a point leaves `revision` unchanged; each axis, view, clear, wheel or zoom change must
// raise it above the last value seen.
TEST(ChartRevision, AxisAndSeriesChangesRaiseItPointsDoNot) {
    LoadChart chart;
    std::uint64_t seen = chart.revision;
    chart.addTestPoint(1, 2, 3);
    EXPECT_EQ(chart.revision, seen) << "a new point is seen by the point counts";
    // The unary `+` turns each capture-less lambda into a plain function pointer, so the braced
    // list deduces one element type.
    for (auto change : {+[](LoadChart& c) { c.setLeftIncrement(3); }, +[](LoadChart& c) { stretchX(c); },
                        +[](LoadChart& c) { c.showOnly(ChartView::ForceTime); }, +[](LoadChart& c) { c.clearPoints(); },
                        +[](LoadChart& c) { wheelUp(c); }, +[](LoadChart& c) { c.undoZoom(); c.beginZoom({0, 1}, {0, 1}); }}) {
        change(chart);
        EXPECT_GT(chart.revision, seen);
        seen = chart.revision;
    }
}

// The renderer may get any axis the model holds: spans of 0 (fit on empty series),
// inverted or non-finite ranges, an increment of 0 or one giving too many labels.
TEST(ChartRendering, EveryAxisHasAPositiveSpanAndAFewLabels) {
    // Each entry is {minimum, maximum, increment, title}. The table covers zero spans, a zero or
    // negative increment, an inverted range, NaN and infinite ends, a span that overflows a double
    // (-1e308..1e308), and a span with 20 000 labels at its increment.
    const ChartAxis axes[] = {
        {0, 0, 0.02, ""},  {0, 0, 0, ""},          {5, 5, 1, ""},       {0, 100, 10, ""},      {0, 100, 0, ""},
        {0, 100000, 5, ""}, {0, -2, 5, ""},        {NAN, 1, 1, ""},     {0, INFINITY, 1, ""}, {-1e308, 1e308, 1, ""},
        {0, 1e-300, 0, ""}, {1e300, 1e300, 0, ""}, {0, 1, -1, ""},      {0, 1, NAN, ""},
    };
    for (const ChartAxis& axis : axes) {
        // Whatever the axis holds, the drawn range must have a finite positive span and the label
        // step must be finite and positive, giving at most `kMaxAxisLabels` labels.
        const AxisRange r = drawnRange(axis);
        const double span = r.maximum - r.minimum;
        const double step = axisLabelStep(axis);
        const std::string what = std::to_string(axis.minimum) + ".." + std::to_string(axis.maximum);
        ASSERT_TRUE(std::isfinite(span) && span > 0) << what;
        ASSERT_TRUE(std::isfinite(step) && step > 0) << what;
        EXPECT_LE(span / step, kMaxAxisLabels) << what;
        // Only finite, increasing axes whose span is itself finite must be drawn exactly as given;
        // any other axis may be replaced.
        if (std::isfinite(axis.minimum) && std::isfinite(axis.maximum) && axis.maximum > axis.minimum &&
            std::isfinite(axis.maximum - axis.minimum)) {
            EXPECT_EQ(r.minimum, axis.minimum) << what;
            EXPECT_EQ(r.maximum, axis.maximum) << what;
        }
    }
    // The increment is used as the label step when it fits. A zero increment on 0..100 gives 20,
    // and an increment of 10 on 0..6.6 gives 2.
    EXPECT_DOUBLE_EQ(axisLabelStep({0, 100, 10, ""}), 10);
    EXPECT_DOUBLE_EQ(axisLabelStep({0, 100, 0, ""}), 20);
    EXPECT_DOUBLE_EQ(axisLabelStep({0, 6.6, 10, ""}), 2);  // a coarse increment would leave "0" alone
    EXPECT_DOUBLE_EQ(axisLabelStep({0, 10, 10, ""}), 10);
}

// `platform` is declared before `owner`, so it is built before the station that takes it and
// destroyed after it. The references below point into the owned station.
class ChartStation : public ::testing::Test {
protected:
    SimulatedPlatform platform;
    std::unique_ptr<Station> owner = std::make_unique<Station>(platform);
    Station& station = *owner;
    LoadChart& chart = station.chart;
    Panel& panel = station.panel;

    // The active flags of the series and the down state of the three view buttons must agree on
    // F(D).
    void expectOnlyForceDeformation() {
        EXPECT_TRUE(chart.forceDeformation.active);
        EXPECT_FALSE(chart.forceTime.active);
        EXPECT_FALSE(chart.deformationTime.active);
        EXPECT_TRUE(panel.btFE.down);
        EXPECT_FALSE(panel.btFT.down);
        EXPECT_FALSE(panel.btET.down);
    }
    void expectEmpty() {
        EXPECT_TRUE(chart.forceDeformation.points.empty());
        EXPECT_TRUE(chart.forceTime.points.empty());
        EXPECT_TRUE(chart.deformationTime.points.empty());
    }
};

// Inside the axes, both ends included, the pointer is a cross-hair and the texts show its
// coordinates. Outside, or with a NaN coordinate, it is an arrow and the texts keep the last
// inside values from (2, 10).
TEST_F(ChartStation, PointerReadOutInsideAndOutsideTheAxes) {
    chart.setLeft(0, 10, 1);
    chart.setBottom(0, 2, 0.1);
    EXPECT_EQ(chrtSignTracesMouseMove(station, 1.5, 7.25), PointerShape::CrossHair);
    EXPECT_EQ(panel.stX.text, "X=1.50   ");
    EXPECT_EQ(panel.stY.text, "Y=7.25   ");
    EXPECT_EQ(chrtSignTracesMouseMove(station, 2, 10), PointerShape::CrossHair) << "the ends are inside";

    const std::pair<double, double> outside[] = {{2.01, 5.0}, {1.0, -0.1}, {-0.5, 5.0}, {1.0, 10.5}, {NAN, 5.0}};
    for (const auto& [x, y] : outside) {
        EXPECT_EQ(chrtSignTracesMouseMove(station, x, y), PointerShape::Arrow) << x << ", " << y;
        EXPECT_EQ(panel.stX.text, "X=2.00   ");
        EXPECT_EQ(panel.stY.text, "Y=10.00  ");
    }
    // Seven calls above, two inside and five outside, give seven pumps: each call pumps events
    // once, whether the pointer is inside or outside the axes.
    EXPECT_EQ(platform.eventPumps(), 7);

    chart.showOnly(ChartView::DeformationTime);
    chart.setBottom(0, 100, 10);
    chrtSignTracesMouseMove(station, 12.34, 0.5);
    // On a 0..100 bottom axis X is shown with one decimal; on 0..2 it was shown with two.
    EXPECT_EQ(panel.stX.text, "X=12.3  ");
    EXPECT_EQ(panel.stY.text, "Y=0.50   ");
}

TEST_F(ChartStation, ClearShowsTheEmptyForceDeformationViewAndZeroesTheMaxima) {
    // The button is set down before its handler runs, as a click would leave it.
    panel.btFT.down = true;
    btFTClick(station);
    chart.addTestPoint(1, 50, 10);
    MeasurementState& m = station.state.measure;
    m.forceMaxCode = 5000;
    m.deformationAtMaxCode = 700;
    m.forceMax = 50;
    m.deformationAtMax = 1;
    panel.stFMAXind.text = "  50.000";
    panel.stDMAXind.text = "   1.000";
    panel.stCurrR.text = "   500.0";

    // Clear empties all three series, returns to F(D) with maxima of 0, and zeroes the stored
    // maximum codes and values together with the three shown texts.
    btClearClick(station);
    expectEmpty();
    expectOnlyForceDeformation();
    EXPECT_EQ(chart.left.title, kForceAxisTitle);
    EXPECT_EQ(chart.bottom.title, kDeformationAxisTitle);
    EXPECT_DOUBLE_EQ(chart.left.maximum, 0);
    EXPECT_DOUBLE_EQ(chart.bottom.maximum, 0);
    EXPECT_EQ(m.forceMaxCode, 0);
    EXPECT_EQ(m.deformationAtMaxCode, 0);
    EXPECT_EQ(m.forceMax, 0);
    EXPECT_EQ(m.deformationAtMax, 0);
    EXPECT_EQ(panel.stFMAXind.text, "0");
    EXPECT_EQ(panel.stDMAXind.text, "0");
    EXPECT_EQ(panel.stCurrR.text, "0");  // the three maxima clear together
}

// In both passes the clear is refused: first with Play down, then with the test marked complete.
// Nothing changes: points, revision, view button, stored maximum and its text.
TEST_F(ChartStation, ClearIsIgnoredDuringARunAndAfterACompletedTest) {
    for (const bool running : {true, false}) {
        panel.btPlay.down = running;
        station.state.run.testComplete = !running;
        panel.btFT.down = true;
        panel.btFE.down = false;
        chart.addTestPoint(1, 50, 10);
        station.state.measure.forceMax = 50;
        panel.stFMAXind.text = "  50.000";
        const std::uint64_t revision = chart.revision;

        btClearClick(station);
        EXPECT_FALSE(chart.forceTime.points.empty()) << running;
        EXPECT_EQ(chart.revision, revision) << running;
        EXPECT_TRUE(panel.btFT.down) << running;
        EXPECT_EQ(station.state.measure.forceMax, 50) << running;
        EXPECT_EQ(panel.stFMAXind.text, "  50.000") << running;
    }
}

// The zone state holds 50 kN, but the run start uses the Zone 1 setting of 250 kN: the left axis
// gets a tenth of it, 25, with increment 2.
TEST_F(ChartStation, StartOfRunUsesTheZoneOneScale) {
    station.settings.forceScale = 250;
    station.state.zone.forceFullScale = 50;  // Zone 2 selected
    chart.addTestPoint(1, 2, 3);
    chartStartOfRun(station);
    expectEmpty();
    expectOnlyForceDeformation();
    EXPECT_TRUE(chart.legendShown);
    expectAxis(chart.left, {25, 2}, "left");
    expectAxis(chart.bottom, {1, 0.2}, "bottom");
    EXPECT_EQ(chart.forceTime.title, kForceTimeTitle);
}

// The display tick resets the chart when the controller first reports running, then
// scales it at the fourth and eighth tick of each second while recording and not returning.
TEST_F(ChartStation, DisplayTickResetsOnceThenScalesTwiceASecond) {
    StationState& st = station.state;
    station.settings.forceScale = 1000;
    st.drive.autoStopForce = 1050;  // the zone's threshold, so the supervision stays quiet
    panel.btFT.down = true;
    btFTClick(station);
    for (int i = 0; i < 5; ++i) chart.addTestPoint(i, 10.0 * i, i);
    st.run.testRunning = true;
    // Starting at 2 makes the first tick below tick 3, before the fourth tick of the second where
    // scaling would run.
    st.display.tickCount = 2;
    st.measure.measurement[meas::kStatus1] = kStatusRunning;

    displayTick(station);  // tick 3: the controller has just started
    for (const ChartSeries* s : {&chart.forceDeformation, &chart.forceTime, &chart.deformationTime}) {
        ASSERT_EQ(s->points.size(), 1u);
        EXPECT_EQ(s->points[0].x, 0);
        EXPECT_EQ(s->points[0].y, 0);
    }
    expectOnlyForceDeformation();
    expectAxis(chart.left, {100, 10}, "left after the reset");
    // The reset leaves one zero point in each series, shows F(D) on a 100 kN axis (a tenth of
    // 1000), and enables recording.
    EXPECT_TRUE(st.run.recordingEnabled);

    st.measure.force = 120;
    st.measure.forceAvg20 = 120;
    st.measure.measurement[meas::kStatus1] = kStatusReturning;
    displayTick(station);  // tick 4, returning: recording stops, no scaling
    // The force of 120 is over the 100 maximum, yet nothing is rescaled while the controller
    // reports returning.
    EXPECT_DOUBLE_EQ(chart.left.maximum, 100);
    st.measure.measurement[meas::kStatus1] = kStatusRunning;
    displayTick(station);  // tick 5: running again after the return, a new reset
    ASSERT_EQ(chart.forceDeformation.points.size(), 1u);
    displayTick(station);  // tick 6
    displayTick(station);  // tick 7
    EXPECT_DOUBLE_EQ(chart.left.maximum, 100);
    // Tick 8 scales: 120 kN over 100 gives 150 with increment 10, as in the live-scaling case with
    // the same force.
    displayTick(station);  // tick 8
    expectAxis(chart.left, {150, 10}, "left after scaling");
}

// Accept empties the points and activates only the F(D) series, but keeps the axes. The reset also
// sets the F(D) titles and fresh axes from the zone's 500 kN: a left maximum of 50 and a bottom of
// 0.5 mm.
TEST_F(ChartStation, FreeLoadingAcceptAndReset) {
    station.state.zone.forceFullScale = 500;
    panel.btET.down = true;
    btETClick(station);
    chart.addTestPoint(1, 50, 10);
    chart.setLeft(0, 3, 0.2);

    chartAcceptClear(station);
    expectEmpty();
    EXPECT_TRUE(chart.forceDeformation.active);
    EXPECT_FALSE(chart.forceTime.active);
    EXPECT_FALSE(chart.deformationTime.active);
    EXPECT_DOUBLE_EQ(chart.left.maximum, 3) << "Accept leaves the axes";

    chart.addTestPoint(1, 50, 10);
    chartResetToForceDeformation(station);
    expectEmpty();
    expectOnlyForceDeformation();
    expectAxis(chart.left, {50, 5}, "left");
    expectAxis(chart.bottom, {0.5, 0.05}, "bottom");
    EXPECT_EQ(chart.left.title, kForceAxisTitle);
    EXPECT_EQ(chart.bottom.title, kDeformationAxisTitle);
}

}  // namespace

#pragma once
// The load chart as the operator's program sees it, without a window: three point series
// (force against deformation, force against time, deformation against time), the left and
// bottom axes with their fixed ranges and label increments, the legend, the rectangle zoom
// and a revision number. Every recorded test point goes into all three series, so
// switching the view never loses data; exactly one series is normally active (visible).
//
// A chart widget renders this model: it redraws axes, titles and series visibility when
// `revision` changed since its last look, and otherwise only appends the points beyond the
// counts it has already drawn (adding a point does not change the revision).
#include <cstdint>
#include <string>
#include <vector>

#include "core/panel.h"

namespace station {

// The three views, one per series.
enum class ChartView { ForceDeformation, ForceTime, DeformationTime };

struct ChartPoint {
    double x = 0;
    double y = 0;
};

// One point series, drawn as small circles without a connecting line. Points are kept in
// the order they were recorded: for the two time series X grows with every point; the
// force-deformation series may step back in X while unloading, which a marker-only plot
// draws the same in any order.
struct ChartSeries {
    Colour colour = Colour::Default;
    std::string title;
    bool active = true;
    std::vector<ChartPoint> points;
};

struct AxisRange {
    double minimum = 0;
    double maximum = 0;
};

// A chart axis. The increment is the spacing of labels and grid lines; 0 asks the renderer
// for its own spacing (see axisLabelStep()).
struct ChartAxis {
    double minimum = 0;
    double maximum = 1;
    double increment = 0;
    std::string title;

    AxisRange range() const { return {minimum, maximum}; }
};

// The component's rectangle zoom: the ranges in force when a zoom began, so that undo zoom
// can restore them.
struct ChartZoom {
    bool zoomed = false;
    AxisRange savedLeft;
    AxisRange savedBottom;
};

inline constexpr const char* kForceAxisTitle = "Нагрузка, кН";
inline constexpr const char* kDeformationAxisTitle = "Деформация, мм";
inline constexpr const char* kTimeAxisTitle = "Время, с";
inline constexpr const char* kForceDeformationTitle = "График Нагрузка-Деформация";
inline constexpr const char* kForceTimeTitle = "График Нагрузка-Время";
inline constexpr const char* kDeformationTimeTitle = "График Деформация-Время";

struct LoadChart {
    ChartSeries forceDeformation{Colour::Red, kForceDeformationTitle, true, {}};  // srsRed: x mm, y kN
    ChartSeries forceTime{Colour::Blue, kForceTimeTitle, true, {}};               // srsFT: x s, y kN
    ChartSeries deformationTime{Colour::Green, kDeformationTimeTitle, true, {}};  // srsLT: x s, y mm

    ChartAxis left{0, 1, 0, kForceAxisTitle};
    ChartAxis bottom{0, 1, 0.5, kDeformationAxisTitle};
    bool legendShown = false;
    ChartZoom zoom;

    // Raised by every change of an axis, a series' state or title, the legend, and by every
    // removal of points. Members are changed through the functions below so that it follows.
    std::uint64_t revision = 0;

    ChartSeries& series(ChartView view);
    const ChartSeries& series(ChartView view) const;

    // The view the pointer read-out and the renderer's title refer to: force-deformation if
    // its series is active, else force-time if that one is, else deformation-time.
    ChartView shownView() const;

    // Adds one recorded test point to the three series: O(1) amortised, no scan.
    void addTestPoint(double deformationMm, double forceKn, double timeS);
    // Removes every point of the three series (capacity is kept for the next run).
    void clearPoints();

    // Makes the view's series the only active one.
    void showOnly(ChartView view);
    void setAllActive();
    // The axis titles of a view: force or deformation on the left, deformation or time below.
    void setAxisTitles(ChartView view);
    // The three series titles "График ...".
    void setSeriesTitles();
    void showLegend();

    void setLeft(double minimum, double maximum, double increment);
    void setBottom(double minimum, double maximum, double increment);
    void setLeftRange(double minimum, double maximum);
    void setBottomRange(double minimum, double maximum);
    void setLeftIncrement(double increment);
    void setBottomIncrement(double increment);

    // The operator dragged a zoom rectangle: the ranges in force are saved (unless a zoom is
    // already in force, so undo always returns to the view before the first zoom) and the
    // new ranges applied.
    void beginZoom(AxisRange newLeft, AxisRange newBottom);
    // Restores the ranges saved when the zoom began and clears the zoomed state; nothing to
    // restore when not zoomed.
    void undoZoom();

    // Start of a run, when Start is accepted: empty series, force-deformation view with the
    // legend, left 0 .. zone1ForceScale / 10 with increment zone1ForceScale / 100 (integer
    // divisions), bottom 0 .. 1 mm with increment 0.2.
    void prepareStartOfRun(int zone1ForceScale);
    // The controller has just started the run: the series restart from the point (0, 0) in
    // the force-deformation view, left 0 .. forceFullScale / 10 with increment
    // forceFullScale / 100 (integer divisions), bottom 0 .. 1 mm with increment 0.2, no zoom.
    // Safe to repeat: each call leaves exactly one point in each series.
    void runStartReset(int forceFullScale);
    // Free loading set-up accepted: empty series, force-deformation view; axes unchanged.
    void acceptClear();
    // Free loading reset: empty series in the force-deformation view, left 0 ..
    // forceFullScale / 10 kN with increment 5, bottom 0 .. 0.5 mm with increment 0.05.
    void resetToForceDeformation(int forceFullScale);

private:
    void changed() { ++revision; }
};

}  // namespace station

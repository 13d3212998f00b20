#pragma once
// Axis ranges and increments of the load chart: fit to data, the live scaling during a
// run, the operator's stretch and wheel, the view switch, the pointer read-out, and what a
// renderer needs to draw any axis the model may hold (even one of span 0).
#include <cstdint>
#include <string>

#include "core/load_chart.h"

namespace station {

// Fit to data: every active series, in the order force-time, deformation-time,
// force-deformation, sets both axes from its largest X and Y (0 for an empty series): the
// minima 0, the maxima a margin above the largest values, the increments from fixed
// ladders. Scans each active series once. On empty series the maxima are 0.
//
// For deformation against time the largest deformation is raised to 0.5 mm when it is
// below 0.5 mm (an empty series stays at 0), so a small deformation still gets a readable
// axis and every point between 0.5 and 1 mm stays on it.
void fitToData(LoadChart& chart);

// The view commands' work: the view's series alone active, its axis titles, undo zoom,
// then fit to data.
void selectView(LoadChart& chart, ChartView view);

// Narrows the bottom range by a tenth of its span at each end.
void stretchX(LoadChart& chart);

// The wheel: up widens both axes by 1 % of their span at each end, down narrows them.
void wheelUp(LoadChart& chart);
void wheelDown(LoadChart& chart);

// What the live scaling reads from the measurement.
struct LiveValues {
    double force = 0;        // kN, 5-sample mean
    double forceAvg20 = 0;   // kN, 20-sample mean
    double deformation = 0;  // mm, 5-sample mean
    std::int32_t testTimeMs = 0;
};

// Live scaling during a run, twice a second: each active view's maxima follow the
// measurement; the minima never change. The force axis only grows; the deformation axis
// falls back to 0.5 or 1 mm while the deformation is that small.
void liveScaling(LoadChart& chart, const LiveValues& values);

enum class PointerShape { Arrow, CrossHair };

// The pointer over the chart at the values x, y (the widget converts pixels through the
// bottom and left axes). Outside the axis ranges: the arrow and no texts (the read-out
// fields keep what they show). Inside: the cross-hair and the texts "X=..." and "Y=...".
struct PointerReadout {
    PointerShape shape = PointerShape::Arrow;
    bool inside = false;
    std::string xText;
    std::string yText;
};
PointerReadout readPointer(const LoadChart& chart, double x, double y);

// The range a renderer draws for an axis: the axis range itself when it is finite and its
// maximum exceeds its minimum; a range of span 0 (fit on empty series) is drawn as
// minimum .. minimum + 1, an inverted one with its ends swapped, a non-finite one as 0 .. 1.
// The returned span is always finite and positive.
AxisRange drawnRange(const ChartAxis& axis);

// The spacing of labels and grid lines a renderer uses for an axis over drawnRange(axis):
// the axis increment when it is positive and gives at most kMaxAxisLabels labels, else an
// automatic 1-2-5 step giving a handful of labels. Always finite and positive.
inline constexpr double kMaxAxisLabels = 200;
double axisLabelStep(const ChartAxis& axis);

// The room an axis has for its labels on the screen or the page.
struct AxisLabelRoom {
    double lengthPixels = 0;      // the axis's length
    double digitPixels = 0;       // the width of one digit of the label face
    double lineHeightPixels = 0;  // the height of a label line
    bool vertical = false;        // labels stacked (left axis) rather than side by side
};

// The label spacing that keeps an axis readable at its size: about five to ten labels that
// never touch, on steps of 1, 2 or 5 times a power of ten. The preferred step (the axis's
// own increment) is kept when it already gives four to ten intervals that fit. An axis too
// short for two labels gets one step over its whole span.
double readableLabelStep(const AxisRange& range, double preferredStep, const AxisLabelRoom& room);

}  // namespace station

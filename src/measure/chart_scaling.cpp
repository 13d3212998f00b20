#include "measure/chart_scaling.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"

namespace station {

namespace {

struct Extremes {
    double maxX = 0;
    double maxY = 0;
};

// The largest X and Y of a series; 0 for an empty one.
Extremes largestValues(const ChartSeries& series) {
    if (series.points.empty()) {
        return {};
    }
    Extremes e{series.points.front().x, series.points.front().y};
    for (const ChartPoint& p : series.points) {
        e.maxX = std::max(e.maxX, p.x);
        e.maxY = std::max(e.maxY, p.y);
    }
    return e;
}

// Bottom increment of the two time views after a fit, by the largest time in s.
double fittedTimeIncrement(double maxX) {
    if (maxX <= 20) return 2;
    if (maxX < 50) return 5;
    if (maxX < 100) return 10;
    return 20;
}

// Increment of a fitted deformation axis, by the largest deformation in mm.
double fittedDeformationIncrement(double m) {
    if (m <= 0.5) return 0.02;
    if (m <= 1) return 0.05;
    if (m < 2) return 0.1;
    if (m < 5) return 0.2;
    if (m <= 10) return 0.5;
    return 1;
}

void fitForceTime(LoadChart& chart) {
    const Extremes e = largestValues(chart.forceTime);
    double leftIncrement = chart.left.increment;  // kept for 100 .. 200 kN
    if (e.maxY < 100) {
        leftIncrement = 10;
    } else if (e.maxY >= 1000) {
        leftIncrement = 200;
    } else if (e.maxY >= 500) {
        leftIncrement = 100;
    } else if (e.maxY >= 200) {
        leftIncrement = 20;
    }
    chart.setLeft(0, e.maxY + std::fabs(0.1 * e.maxY), leftIncrement);
    chart.setBottom(0, e.maxX + std::fabs(0.05 * e.maxX), fittedTimeIncrement(e.maxX));
}

void fitDeformationTime(LoadChart& chart) {
    const Extremes e = largestValues(chart.deformationTime);
    double m = e.maxY;
    if (!chart.deformationTime.points.empty() && m < 0.5) {
        m = 0.5;
    }
    chart.setLeft(0, m + std::fabs(0.05 * m), fittedDeformationIncrement(m));
    chart.setBottom(0, e.maxX + std::fabs(0.05 * e.maxX), fittedTimeIncrement(e.maxX));
}

void fitForceDeformation(LoadChart& chart) {
    const Extremes e = largestValues(chart.forceDeformation);
    double leftIncrement = 50;
    if (e.maxY < 100) {
        leftIncrement = 10;
    } else if (e.maxY <= 200) {
        leftIncrement = 5;
    } else if (e.maxY <= 500) {
        leftIncrement = 20;
    }
    chart.setLeft(0, e.maxY + std::fabs(0.1 * e.maxY), leftIncrement);
    chart.setBottom(0, e.maxX + std::fabs(0.05 * e.maxX), fittedDeformationIncrement(e.maxX));
}

// Increment of a live force axis, by its maximum in kN.
double liveForceIncrement(double m) {
    if (m <= 100) return 5;
    if (m <= 500) return 10;
    if (m <= 1000) return 50;
    return 100;
}

// Increment of a live deformation axis, by its maximum in mm.
double liveDeformationIncrement(double m) {
    if (m <= 1) return 0.1;
    if (m <= 2) return 0.2;
    if (m < 5) return 0.5;
    if (m < 10) return 1;
    return 2;
}

// The deformation axis maximum for the current deformation d: 0.5 or 1 mm while d is that
// small, else a step of `step` mm once d has reached the maximum.
double liveDeformationMaximum(double current, double d, double step) {
    if (d <= 0.5) return 0.5;
    if (d <= 1) return 1;
    if (d >= current) return current + step;
    return current;
}

// The force axis once the force has reached its maximum: 1.25 times the 20-sample mean,
// truncated toward zero. The mean lags the 5-sample force, so the maximum is never lowered.
void growForceAxis(LoadChart& chart, double forceAvg20) {
    const double maximum = std::max(chart.left.maximum, std::trunc(1.25 * forceAvg20));
    chart.setLeft(chart.left.minimum, maximum, liveForceIncrement(maximum));
}

void liveForceDeformation(LoadChart& chart, const LiveValues& v) {
    if (v.force >= chart.left.maximum) {
        growForceAxis(chart, v.forceAvg20);
    }
    const double maximum = liveDeformationMaximum(chart.bottom.maximum, v.deformation, 2);
    chart.setBottom(chart.bottom.minimum, maximum, liveDeformationIncrement(maximum));
}

void liveForceTime(LoadChart& chart, const LiveValues& v) {
    if (v.forceAvg20 >= chart.left.maximum) {
        growForceAxis(chart, v.forceAvg20);
    }
    const double t = v.testTimeMs / 1000.0;
    if (t >= chart.bottom.maximum) {
        const double m = chart.bottom.maximum + 10;
        double increment = chart.bottom.increment;  // kept for 10 .. 20 s
        if (m <= 10) {
            increment = 1;
        } else if (m >= 100) {
            increment = 50;
        } else if (m >= 50) {
            increment = 10;
        } else if (m >= 20) {
            increment = 5;
        }
        chart.setBottom(chart.bottom.minimum, m, increment);
    }
}

void liveDeformationTime(LoadChart& chart, const LiveValues& v) {
    const double maximum = liveDeformationMaximum(chart.left.maximum, v.deformation, 0.5);
    const double t = v.testTimeMs / 1000.0;
    if (t >= chart.bottom.maximum) {
        const double m = chart.bottom.maximum + 10;
        double increment = 20;
        if (m <= 10) {
            increment = 1;
        } else if (m < 20) {
            increment = 2;
        } else if (m < 50) {
            increment = 5;
        } else if (m < 100) {
            increment = 10;
        }
        chart.setBottom(chart.bottom.minimum, m, increment);
    }
    chart.setLeft(chart.left.minimum, maximum, liveDeformationIncrement(maximum));
}

void widen(LoadChart& chart, double fraction) {
    const double leftSpan = chart.left.maximum - chart.left.minimum;
    const double bottomSpan = chart.bottom.maximum - chart.bottom.minimum;
    chart.setLeftRange(chart.left.minimum - fraction * leftSpan, chart.left.maximum + fraction * leftSpan);
    chart.setBottomRange(chart.bottom.minimum - fraction * bottomSpan, chart.bottom.maximum + fraction * bottomSpan);
}

bool within(double value, const ChartAxis& axis) { return value >= axis.minimum && value <= axis.maximum; }

}  // namespace

void fitToData(LoadChart& chart) {
    if (chart.forceTime.active) fitForceTime(chart);
    if (chart.deformationTime.active) fitDeformationTime(chart);
    if (chart.forceDeformation.active) fitForceDeformation(chart);
}

void selectView(LoadChart& chart, ChartView view) {
    chart.showOnly(view);
    chart.setAxisTitles(view);
    chart.undoZoom();
    fitToData(chart);
}

void stretchX(LoadChart& chart) {
    const double d = 0.1 * (chart.bottom.maximum - chart.bottom.minimum);
    chart.setBottomRange(chart.bottom.minimum + d, chart.bottom.maximum - d);
}

void wheelUp(LoadChart& chart) { widen(chart, 0.01); }

void wheelDown(LoadChart& chart) { widen(chart, -0.01); }

void liveScaling(LoadChart& chart, const LiveValues& values) {
    if (chart.forceDeformation.active) liveForceDeformation(chart, values);
    if (chart.forceTime.active) liveForceTime(chart, values);
    if (chart.deformationTime.active) liveDeformationTime(chart, values);
}

PointerReadout readPointer(const LoadChart& chart, double x, double y) {
    PointerReadout r;
    if (!within(x, chart.bottom) || !within(y, chart.left)) {
        return r;
    }
    r.shape = PointerShape::CrossHair;
    r.inside = true;
    r.xText = formatNumber(chart.shownView() == ChartView::ForceDeformation ? "X=%-6.2f " : "X=%-5.1f ", x);
    r.yText = formatNumber("Y=%-6.2f ", y);
    return r;
}

AxisRange drawnRange(const ChartAxis& axis) {
    const double low = std::min(axis.minimum, axis.maximum);
    const double high = std::max(axis.minimum, axis.maximum);
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(high - low)) {
        return {0, 1};
    }
    if (high == low) {
        const double width = std::max(1.0, std::fabs(low) * 1e-6);
        return std::isfinite(low + width) ? AxisRange{low, low + width} : AxisRange{low - width, low};
    }
    return {low, high};
}

double axisLabelStep(const ChartAxis& axis) {
    const AxisRange r = drawnRange(axis);
    const double span = r.maximum - r.minimum;
    // The axis's own increment, unless it would draw more labels than fit or fewer than
    // two (a small load fitted with the coarse ladder: 0..6.6 kN in steps of 10 would show
    // "0" alone and the operator could not read the scale).
    const double labels = span / axis.increment;
    if (axis.increment > 0 && std::isfinite(axis.increment) && labels <= kMaxAxisLabels && labels >= 1) {
        return axis.increment;
    }
    // About five labels: the span's fifth rounded up to 1, 2 or 5 times a power of ten.
    const double raw = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double mantissa = raw / power;
    const double step = mantissa <= 1 ? 1 : mantissa <= 2 ? 2 : mantissa <= 5 ? 5 : 10;
    const double result = step * power;
    return result > 0 && std::isfinite(result) ? result : span;
}

namespace {

// The characters of the widest label an axis shows with this step: the integer digits of
// its largest magnitude, the decimals the step needs, a point and a sign.
double labelCharacters(const AxisRange& range, double step) {
    const double widest = std::max(std::fabs(range.minimum), std::fabs(range.maximum));
    const double integerDigits = widest < 10 ? 1 : std::floor(std::log10(widest)) + 1;
    const double decimals = step >= 1 ? 0 : std::ceil(-std::log10(step) - 1e-9);
    return integerDigits + (decimals > 0 ? decimals + 1 : 0) + (range.minimum < 0 ? 1 : 0);
}

// The next step of the 1-2-5 ladder at or above a value.
double niceStepAtLeast(double value) {
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    const double mantissa = value / power;
    const double step = mantissa <= 1 + 1e-9 ? 1 : mantissa <= 2 + 1e-9 ? 2 : mantissa <= 5 + 1e-9 ? 5 : 10;
    return step * power;
}

double nextNiceStep(double step) { return niceStepAtLeast(step * 1.5); }

}  // namespace

double readableLabelStep(const AxisRange& range, double preferredStep, const AxisLabelRoom& room) {
    const double span = range.maximum - range.minimum;
    if (!(span > 0) || !std::isfinite(span) || !(room.lengthPixels > 0)) {
        return span > 0 && std::isfinite(span) ? span : 1;
    }
    const double pixelsPerUnit = room.lengthPixels / span;
    const auto fits = [&](double step) {
        const double extent = room.vertical ? room.lineHeightPixels * 1.5
                                            : room.digitPixels * (labelCharacters(range, step) + 1.5);
        return step * pixelsPerUnit >= extent;
    };
    constexpr double kMostIntervals = 10.5;  // eleven labels over ten intervals, at most
    constexpr double kFewestIntervals = 3.9;
    if (preferredStep > 0 && std::isfinite(preferredStep)) {
        const double intervals = span / preferredStep;
        if (intervals <= kMostIntervals && intervals >= kFewestIntervals && fits(preferredStep)) {
            return preferredStep;
        }
    }
    for (double step = niceStepAtLeast(span / 10); step < span; step = nextNiceStep(step)) {
        if (fits(step)) {
            return step;
        }
    }
    return span;
}

}  // namespace station

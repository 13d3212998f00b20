/*
 * Implements the chart model's operations. Each setter writes its fields and then calls changed(),
 * so a composite reset raises the revision several times and the renderer redraws once it next
 * looks. addTestPoint is the one mutator that leaves the revision alone, so a renderer can append
 * new points without redrawing. The run and reset routines are fixed sequences of these setters.
 */
#include "core/load_chart.h"

namespace station {

// Any value outside the three cases also falls through to the force-deformation series.
ChartSeries& LoadChart::series(ChartView view) {
    switch (view) {
    case ChartView::ForceTime:
        return forceTime;
    case ChartView::DeformationTime:
        return deformationTime;
    case ChartView::ForceDeformation:
        break;
    }
    return forceDeformation;
}

// The const overload reuses the non-const switch, which only picks a member and changes nothing,
// so the mapping lives in one place.
const ChartSeries& LoadChart::series(ChartView view) const { return const_cast<LoadChart*>(this)->series(view); }

// With all three series active, as after setAllActive, the result is force-deformation; with none
// active it is deformation-time.
ChartView LoadChart::shownView() const {
    if (forceDeformation.active) return ChartView::ForceDeformation;
    if (forceTime.active) return ChartView::ForceTime;
    return ChartView::DeformationTime;
}

// The three series grow together and so always hold the same number of points.
void LoadChart::addTestPoint(double deformationMm, double forceKn, double timeS) {
    forceDeformation.points.push_back({deformationMm, forceKn});
    forceTime.points.push_back({timeS, forceKn});
    deformationTime.points.push_back({timeS, deformationMm});
}

void LoadChart::clearPoints() {
    forceDeformation.points.clear();
    forceTime.points.clear();
    deformationTime.points.clear();
    changed();
}

void LoadChart::showOnly(ChartView view) {
    forceDeformation.active = view == ChartView::ForceDeformation;
    forceTime.active = view == ChartView::ForceTime;
    deformationTime.active = view == ChartView::DeformationTime;
    changed();
}

void LoadChart::setAllActive() {
    forceDeformation.active = true;
    forceTime.active = true;
    deformationTime.active = true;
    changed();
}

void LoadChart::setAxisTitles(ChartView view) {
    left.title = view == ChartView::DeformationTime ? kDeformationAxisTitle : kForceAxisTitle;
    bottom.title = view == ChartView::ForceDeformation ? kDeformationAxisTitle : kTimeAxisTitle;
    changed();
}

void LoadChart::setSeriesTitles() {
    forceDeformation.title = kForceDeformationTitle;
    forceTime.title = kForceTimeTitle;
    deformationTime.title = kDeformationTimeTitle;
    changed();
}

void LoadChart::showLegend() {
    legendShown = true;
    changed();
}

void LoadChart::setLeft(double minimum, double maximum, double increment) {
    left.minimum = minimum;
    left.maximum = maximum;
    left.increment = increment;
    changed();
}

void LoadChart::setBottom(double minimum, double maximum, double increment) {
    bottom.minimum = minimum;
    bottom.maximum = maximum;
    bottom.increment = increment;
    changed();
}

// These four keep the untouched half of the axis, and each still raises the revision through
// setLeft or setBottom.
void LoadChart::setLeftRange(double minimum, double maximum) { setLeft(minimum, maximum, left.increment); }

void LoadChart::setBottomRange(double minimum, double maximum) { setBottom(minimum, maximum, bottom.increment); }

void LoadChart::setLeftIncrement(double increment) { setLeft(left.minimum, left.maximum, increment); }

void LoadChart::setBottomIncrement(double increment) { setBottom(bottom.minimum, bottom.maximum, increment); }

// A second zoom keeps the first saved ranges: zoom from 0..25 to 0..10, then to 2..5, and undo
// returns to 0..25.
void LoadChart::beginZoom(AxisRange newLeft, AxisRange newBottom) {
    if (!zoom.zoomed) {
        zoom.savedLeft = left.range();
        zoom.savedBottom = bottom.range();
        zoom.zoomed = true;
    }
    left.minimum = newLeft.minimum;
    left.maximum = newLeft.maximum;
    bottom.minimum = newBottom.minimum;
    bottom.maximum = newBottom.maximum;
    changed();
}

void LoadChart::undoZoom() {
    if (!zoom.zoomed) {
        return;
    }
    zoom.zoomed = false;
    left.minimum = zoom.savedLeft.minimum;
    left.maximum = zoom.savedLeft.maximum;
    bottom.minimum = zoom.savedBottom.minimum;
    bottom.maximum = zoom.savedBottom.maximum;
    changed();
}

void LoadChart::prepareStartOfRun(int zone1ForceScale) {
    setAllActive();
    clearPoints();
    setSeriesTitles();
    showOnly(ChartView::ForceDeformation);
    showLegend();
    // Integer division: a scale of 250 gives 0..25 with increment 2; a scale of 50 gives increment
    // 0, so the renderer picks its own spacing.
    setLeft(0, zone1ForceScale / 10, zone1ForceScale / 100);
    setBottom(0, 1, 0.2);
    setAxisTitles(ChartView::ForceDeformation);
}

void LoadChart::runStartReset(int forceFullScale) {
    clearPoints();
    showOnly(ChartView::ForceDeformation);
    setSeriesTitles();
    // Added after clearPoints, so the renderer sees a raised revision and redraws from a single
    // point.
    addTestPoint(0, 0, 0);
    showLegend();
    // A zoom left over from the previous run is dropped before the run's ranges are set, so
    // restoring the ranges saved before that zoom cannot overwrite them.
    undoZoom();
    setLeft(0, forceFullScale / 10, forceFullScale / 100);
    setBottom(0, 1, 0.2);
    setAxisTitles(ChartView::ForceDeformation);
}

void LoadChart::acceptClear() {
    clearPoints();
    showOnly(ChartView::ForceDeformation);
}

void LoadChart::resetToForceDeformation(int forceFullScale) {
    clearPoints();
    setSeriesTitles();
    showOnly(ChartView::ForceDeformation);
    // The increment is fixed at 5 kN. No zoom is undone here, so ranges saved by a zoom still in
    // force remain saved.
    setLeft(0, forceFullScale / 10, 5);
    setBottom(0, 0.5, 0.05);
    setAxisTitles(ChartView::ForceDeformation);
}

}  // namespace station

/*
 * Passes the load chart's button and pointer commands, and the chart's part in starting, scaling
 * and resetting a run, on to the scaling functions. It keeps the panel's exclusive view buttons
 * and read-outs in step. btClearClick and the run preparations also return the chart to the F(D)
 * view.
 */
#include "measure/chart_commands.h"
#include "measure/control_press.h"


namespace station {

namespace {

// The view buttons form an exclusive group.
void pressViewButton(Panel& panel, Control Panel::*button) {
    // All three go up before the chosen one goes down, so exactly one view button is left down.
    panel.btFT.down = false;
    panel.btET.down = false;
    panel.btFE.down = false;
    (panel.*button).down = true;
}

}  // namespace

void btFTClick(Station& station) { selectView(station.chart, ChartView::ForceTime); }

void btETClick(Station& station) { selectView(station.chart, ChartView::DeformationTime); }

void btFEClick(Station& station) { selectView(station.chart, ChartView::ForceDeformation); }

void Button3Click(Station& station) { fitToData(station.chart); }

void Button2Click(Station& station) { stretchX(station.chart); }

void btClearClick(Station& station) {
    // Points of a running or completed test are kept.
    if (station.panel.btPlay.down || station.state.run.testComplete) {
        return;
    }
    LoadChart& chart = station.chart;
    chart.setAllActive();
    chart.clearPoints();
    chart.showOnly(ChartView::ForceDeformation);
    station.platform.processPendingEvents();

    const int fullScale = station.state.zone.forceFullScale;
    // Integer division: a full scale of 500 kN gives 0 .. 250 kN in steps of 50.
    chart.setLeft(0, fullScale / 2, fullScale / 10);
    chart.setBottom(0, 2, 0.05);
    chart.setAxisTitles(ChartView::ForceDeformation);
    station.platform.processPendingEvents();

    press(station, &Panel::btFE, btFEClick);

    MeasurementState& m = station.state.measure;
    // Both the raw codes and the values of the maxima go to zero, along with their texts.
    m.forceMaxCode = 0;
    m.deformationAtMaxCode = 0;
    m.forceMax = 0;
    m.deformationAtMax = 0;
    // The three maxima clear together.
    station.panel.stFMAXind.text = "0";
    station.panel.stDMAXind.text = "0";
    station.panel.stCurrR.text = "0";
}

PointerShape chrtSignTracesMouseMove(Station& station, double x, double y) {
    const PointerReadout r = readPointer(station.chart, x, y);
    station.platform.processPendingEvents();
    // Outside the axes, stX and stY keep their last text.
    if (r.inside) {
        station.panel.stX.text = r.xText;
        station.panel.stY.text = r.yText;
    }
    return r.shape;
}

void chartStartOfRun(Station& station) {
    station.chart.setAllActive();
    station.chart.clearPoints();
    station.platform.processPendingEvents();
    // The axes come from the settings' force scale, not the active zone's.
    station.chart.prepareStartOfRun(station.settings.forceScale);
    pressViewButton(station.panel, &Panel::btFE);
}

void chartRunStartReset(Station& station) {
    station.chart.runStartReset(station.state.zone.forceFullScale);
    pressViewButton(station.panel, &Panel::btFE);
}

void chartLiveScaling(Station& station) {
    const MeasurementState& m = station.state.measure;
    liveScaling(station.chart, {m.force, m.forceAvg20, m.deformation, m.testTimeMs});
}

void chartAcceptClear(Station& station) { station.chart.acceptClear(); }

void chartResetToForceDeformation(Station& station) {
    station.chart.resetToForceDeformation(station.state.zone.forceFullScale);
    pressViewButton(station.panel, &Panel::btFE);
}

}  // namespace station

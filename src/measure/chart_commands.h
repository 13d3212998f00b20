#pragma once
// The load chart's commands: the view buttons, fit, stretch, clear and the pointer
// read-out, and the chart's share of Start, of the display tick and of the free-loading
// Accept and Reset.
//
// The view commands are the commands alone: whoever performs a view button's action sets
// the exclusive down state of btFT, btET and btFE first. The chart's own run preparations
// (start of run, run-start reset, the free-loading reset) put btFE down and the other two
// up themselves.
#include "core/station.h"
#include "measure/chart_scaling.h"

namespace station {

// View F(t), D(t), F(D): the view's series alone, its axis titles, undo zoom, fit to data.
void btFTClick(Station& station);
void btETClick(Station& station);
void btFEClick(Station& station);
// "Auto XY": fit to data.
void Button3Click(Station& station);
// "X+": stretch the bottom axis.
void Button2Click(Station& station);
// "очистить": ignored during a run (btPlay down) and after a completed test; otherwise
// empties the series, shows the empty F(D) view with btFE down and sets the maxima to 0.
void btClearClick(Station& station);

// The pointer over the chart at the values x (bottom axis) and y (left axis): inside the
// axis ranges stX and stY show the values; the shape to show is returned. Pending events
// run either way.
PointerShape chrtSignTracesMouseMove(Station& station, double x, double y);

// Start accepted: empty series in the F(D) view with the legend, axes from the Zone 1
// force scale.
void chartStartOfRun(Station& station);
// The controller first reports running: every series restarts from (0, 0) in the F(D)
// view, axes from the active zone's force full scale, zoom undone.
void chartRunStartReset(Station& station);
// Twice a second while a run records: the active view's axes follow the measurement.
void chartLiveScaling(Station& station);
// Free loading Accept: empty series, F(D) active.
void chartAcceptClear(Station& station);
// Free loading Reset: empty series in the F(D) view with btFE down, left 0 .. full scale
// div 10 kN, bottom 0 .. 0.5 mm.
void chartResetToForceDeformation(Station& station);

}  // namespace station

#pragma once
// From a measurement reply of the controller to values: the deformation relative to the
// point of contact, the linearized force, short moving averages in kN and mm, rates over
// the last 20 replies, running maxima, the recorded test points and the chart points.
// Runs on the main thread once per reply.
#include <cstdint>
#include <functional>

#include "core/settings.h"
#include "core/clock.h"
#include "core/panel.h"
#include "core/station_state.h"
#include "measure/linearization.h"
#include "core/load_chart.h"

namespace station {

// Reply-interval bookkeeping, for every reply of any code: the gap to the previous reply,
// taken modulo one second from the millisecond parts of the reply times, goes into the
// ring of 20 intervals and into testTimeMs. replyTime is the just-set lastReplyTime.
void recordReplyInterval(MeasurementState& m, const DateTime& replyTime);

// Processes the measurement already copied into st.measure.measurement. testProgramStep is
// the per-measurement step of the active test programme (may be empty); it runs after the
// point has been recorded and the rates computed, before unloadedFlag is updated.
void processMeasurement(StationState& st, Panel& panel, const Settings& settings, LoadChart& chart,
                        const std::function<void()>& testProgramStep);

// The latest value of a channel in kN or mm, held against a single wild sample (a garbled
// reply, a spike in either direction), and how much it rose over the last exchange. A sample
// counts unless it rises more than 2 % of the full scale per exchange above the sample
// before it and above the one before that (when only the one between was wild); a fall
// always counts. A wild latest sample leaves the value at the last sample that counted,
// without a rise. On a steady loading this is the latest sample itself, without the lag of
// an average or a median; a return or a break is followed at once, and the sample after a
// wild one counts, with its rise taken past it.
struct GuardedValue {
    double value = 0;
    double rise = 0;  // over the last exchange; negative while the value falls
};
GuardedValue guardedLatestForce(const StationState& st);
GuardedValue guardedLatestDeformation(const StationState& st);

// Run-start reset when the operator's Start is accepted: counters, maxima and the contact
// point restart. (Start also prepares the chart for the run.)
void resetOnStartPressed(StationState& st);

// Run-start reset when the controller first reports running: the recorded points are
// zeroed and recording begins with entry 0 as the zero point that the chart's own
// run-start reset puts first into each series.
void resetOnControllerRunning(StationState& st);

}  // namespace station

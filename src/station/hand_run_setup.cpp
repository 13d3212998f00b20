/*
 * Sets the panel and state straight into a running free-loading hand run on the training model, as
 * though zone 1, model mode, the hand programme and Start had been chosen. All of it happens in
 * one call, with no events in between.
 */
#include "station/hand_run_setup.h"

#include "station/actions.h"
#include "link/training_mode.h"
#include "measure/chart_commands.h"
#include "measure/measurement_pipeline.h"
#include "measure/drive_set_point.h"

namespace station {

void startTrainingHandRun(Station& station, const char* handSpeedText) {
    // mnZ1 goes through its table action, so both its press rule and its command apply. The
    // model-mode command is called directly.
    performAction(station, &Panel::mnZ1);
    mnModelModeClick(station);
    StationState& st = station.state;
    Panel& panel = station.panel;
    st.run.testProgram = TestProgram::FreeLoading;
    st.run.freeProgram = FreeProgram::Hand;
    st.run.testRunning = true;
    panel.btLoopF.down = true;
    panel.btLoopL.down = false;
    panel.btUp.down = true;
    panel.btDown.down = false;
    st.drive.directionUp = true;
    showDriveSetPoint(st.drive, panel, handSpeedText);
    panel.btBack.down = false;
    panel.btStop.down = false;
    panel.btPlay.down = true;
    st.link.linkWatchdog = 40;  // the model has answered: the link is alive when Start is pressed
    panel.mnParam.enabled = false;
    chartStartOfRun(station);
    resetOnStartPressed(st);
    // Set last, after the chart and the run state have been reset for the start.
    st.link.pendingDriveCommand = true;
}

}  // namespace station

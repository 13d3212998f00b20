#pragma once
// The station: everything the operator's program knows and does, without a window.
// The application renders `panel` and routes widget events to the station's commands;
// tests drive the same commands through a simulated platform.
#include "config/settings.h"
#include "core/panel.h"
#include "core/platform.h"
#include "core/station_state.h"
#include "link/frames.h"
#include "link/training_model.h"
#include "measure/load_chart.h"
#include "records/notes_log.h"
#include "verification/run_state.h"

namespace station {

struct Station {
    explicit Station(Platform& platformPorts) : platform(platformPorts) {}
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    Platform& platform;
    Settings settings;
    // Lines of the settings file the save at close leaves as the operator wrote them: values
    // the start-up replaced by defaults (see SettingsFile::loadWithVersionCheck).
    std::vector<HeldLine> heldSettingsLines;
    StationState state;
    Panel panel = initialPanel();
    LoadChart chart;
    NotesLog notes;  // the notes window's log
    VerificationRun verification;  // the force verification, when one is under way
    TrainingModel model;
    RequestFrame lastRequest;  // the frame built by the last Compose request
};

}  // namespace station

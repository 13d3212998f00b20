#pragma once
// The station: everything the operator's program knows and does, without a window.
// The application renders `panel` and routes widget events to the station's commands;
// tests drive the same commands through a simulated platform.
#include "core/settings.h"
#include "core/panel.h"
#include "core/platform.h"
#include "core/station_state.h"
#include "core/frames.h"
#include "core/training_model.h"
#include "core/load_chart.h"
#include "core/notes_log.h"
#include "core/verification_run.h"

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

#pragma once
// A station in training mode on simulated time: the built-in press model answers the
// exchanges of the 10 ms training tick, and the 100 ms display tick runs beside it, in the
// order and with the offsets the program's two timers have at start-up. A whole run
// (approach, contact, loading, hold, return) takes milliseconds of CPU and repeats exactly.
//
// The Station is large (the sample buffer); create the fixture with std::make_unique.
#include <cstdint>
#include <functional>
#include <memory>

#include "station/actions.h"
#include "support/simulated_clock.h"
#include "core/station.h"
#include "link/training_mode.h"
#include "measure/display_tick.h"
#include "measure/mode_tabs.h"
#include "station/exchange_step.h"

namespace station::test_support {

struct TrainingStation {
    SimulatedPlatform platform;
    Station station{platform};
    SimulatedTimers timers{platform};

    // As at start-up: the display timer first, the training timer 5 ms later.
    TrainingStation() {
        timers.add(100, 100, [this] { displayTick(station); });
        timers.add(10, 105, [this] { trainingTick(station); });
    }

    std::uint64_t nowMs() const { return platform.elapsedMs(); }

    // Runs the ticks until `done` holds after one of them (true), or for at most
    // `limitMs` more (false).
    bool runUntil(const std::function<bool()>& done, std::uint64_t limitMs) {
        return timers.runUntil(done, platform.elapsedMs() + limitMs);
    }
    void runFor(std::uint64_t durationMs) { timers.runFor(durationMs); }
};

// A press in training mode with the free-loading tab shown, as after start-up.
//
// The training model's specimen is a spring of 8 force codes per code of travel that fails
// between 250 and 280 codes of travel, that is near 2000 force codes (7.6 % of any full
// scale; about 19 kN on the default 250 kN press). A programme that is to reach 100 kN
// without breaking the specimen therefore needs a press of a larger full scale; the runs
// say which one they use and why.
inline std::unique_ptr<TrainingStation> trainingPress(std::int16_t forceScale) {
    auto ts = std::make_unique<TrainingStation>();
    Station& s = ts->station;
    s.settings.forceScale = forceScale;
    tabFreeShow(s);
    performAction(s, "mnZ1");
    performAction(s, "mnModelMode");
    ts->runFor(500);  // the model answers: the link is up before the operator acts
    return ts;
}

// Hand control on the default 250 kN press: the operator chooses hand control, accepts,
// starts, chooses the feedback loop, turns the drive upwards and raises the speed.
inline std::unique_ptr<TrainingStation> startHandLoading(const char* loop, int plusPresses) {
    auto ts = trainingPress(250);
    Station& s = ts->station;
    performAction(s, "btFREEhand");
    ts->runFor(300);  // the tick shows the hand-control panel
    performAction(s, "btFREEnew");
    performAction(s, "btPlay");
    performAction(s, loop);
    performAction(s, "btUp");
    for (int i = 0; i < plusPresses; ++i) performAction(s, "btPLUS");
    return ts;
}

}  // namespace station::test_support

#pragma once
// A station in training mode on simulated time: the built-in press model answers the
// exchanges of the 10 ms training tick, and the 100 ms display tick runs beside it, in the
// order and with the offsets the program's two timers have at start-up. A whole run
// (approach, contact, loading, hold, return) takes milliseconds of CPU and repeats exactly.
//
// The Station is large (the sample buffer); create the fixture with std::make_unique.
#include <cstdint>
#include <functional>

#include "core/simulated_clock.h"
#include "core/station.h"
#include "link/training_mode.h"
#include "measure/display_tick.h"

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

}  // namespace station::test_support

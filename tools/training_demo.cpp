// Headless demonstration of training mode: the built-in press model approaches a
// specimen, finds contact and loads it in force feedback until it breaks, while the
// station measures and records the run. Prints what the operator's indicators would show.
// Runs in real time; "--fast" runs it at full speed.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "station/hand_run_setup.h"
#include "support/simulated_clock.h"
#include "link/training_mode.h"
#include "measure/display_tick.h"
#include "station/exchange_step.h"

using namespace station;

int main(int argc, char** argv) {
    const bool fast = argc > 1 && std::strcmp(argv[1], "--fast") == 0;
    SimulatedPlatform platform;
    Station station(platform);
    SimulatedTimers timers(platform);
    timers.add(100, 100, [&] { displayTick(station); });
    timers.add(10, 105, [&] { trainingTick(station); });

    std::puts("Tarvik Voziz — training mode (built-in press model), free loading by hand, 5 kN/s");
    std::puts("   t, s     F, kN     L, mm     D, mm   dF/dt, kN/s   points   state");
    startTrainingHandRun(station, " 5.00");

    const MeasurementState& m = station.state.measure;
    // The break as the hand programme sees it: the force falls more than 512 codes below
    // its peak, or the controller reports the break.
    const auto broken = [&] {
        const std::int32_t forceNow = m.forceCode;
        return m.forcePeakCode - forceNow > 512 || (m.measurement[meas::kStatus2] & kStatusBreak) != 0;
    };
    const auto wallStart = std::chrono::steady_clock::now();
    bool broke = false;
    while (!broke && platform.elapsedMs() < 60000) {
        broke = timers.runUntil(broken, platform.elapsedMs() + 500);
        if (!fast) {
            std::this_thread::sleep_until(wallStart + std::chrono::milliseconds(platform.elapsedMs()));
        }
        const std::uint8_t status = m.measurement[meas::kStatus1];
        const char* state = (status & kStatusReturning) ? "return"
                            : (status & kStatusRunning) ? (m.deformationZeroSet ? "loading" : "approach")
                            : (status & kStatusStopped) ? "stopped"
                                                        : "idle";
        std::printf("%7.1f %9.2f %9.3f %9.3f %13.2f %8d   %s\n", platform.elapsedMs() / 1000.0, m.forceAvg20,
                    m.displacement, m.deformationAvg20, m.forceRate, m.sampleCount, state);
        std::fflush(stdout);
    }
    if (broke) {
        std::printf("The specimen broke: Fmax = %.2f kN at a deformation of %.3f mm.\n", m.forceMax,
                    m.deformationAtMax);
    }
    std::printf("Recorded %d test points.\n", m.sampleCount);
    return 0;
}

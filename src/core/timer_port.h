#pragma once
// The station's two thread timers and its waits: a wait keeps the user interface and the
// workers' handovers running.

namespace station {

class TimerPort {
public:
    virtual ~TimerPort() = default;

    // A wait on the main thread that keeps the user interface and the workers'
    // handovers running.
    virtual void wait(int milliseconds) = 0;
    // Lets pending user-interface work run (repaints, queued events).
    virtual void processPendingEvents() = 0;


    // The two thread timers: 100 ms with the display tick, 10 ms with the training tick.
    // Created disabled; a disabled timer runs no further callback.
    enum class StationTimer { Display, Training };
    virtual void createTimer(StationTimer timer) = 0;
    virtual void setTimerEnabled(StationTimer timer, bool enabled) = 0;
    virtual void destroyTimer(StationTimer timer) = 0;
};

}  // namespace station

/*
 * Gives tests a clock that moves only when told. now() is the start date-time plus a millisecond
 * counter, which waits, serial handshakes and timer runs advance. SimulatedTimers keeps periodic
 * callbacks with their due times and runs them in order of due time against that counter. Timer
 * ticks therefore happen deterministically, without real time passing.
 */
#include "core/simulated_clock.h"

#include <chrono>

namespace station {

SimulatedPlatform::SimulatedPlatform(DateTime start) : start_(start) {}

DateTime SimulatedPlatform::now() const {
    namespace chr = std::chrono;
    // Adds the start's time of day and the elapsed milliseconds to the start day, so the sum rolls
    // over by the calendar: 23:59:59.900 plus 200 ms gives 00:00:00.100 on the next day.
    const chr::sys_days day0 = chr::year_month_day{chr::year{start_.year}, chr::month{static_cast<unsigned>(start_.month)},
                                                   chr::day{static_cast<unsigned>(start_.day)}};
    const auto t = chr::time_point_cast<chr::milliseconds>(day0) + chr::hours{start_.hour} +
                   chr::minutes{start_.minute} + chr::seconds{start_.second} + chr::milliseconds{start_.millisecond} +
                   chr::milliseconds{static_cast<std::int64_t>(elapsedMs_)};
    // Splits the sum back into a date and a time of day; with a millisecond duration, subseconds
    // are whole milliseconds.
    const chr::sys_days today = chr::floor<chr::days>(t);
    const chr::year_month_day ymd{today};
    const chr::hh_mm_ss clock{t - today};
    DateTime out;
    out.year = static_cast<int>(ymd.year());
    out.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    out.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    out.hour = static_cast<int>(clock.hours().count());
    out.minute = static_cast<int>(clock.minutes().count());
    out.second = static_cast<int>(clock.seconds().count());
    out.millisecond = static_cast<int>(clock.subseconds().count());
    return out;
}

void SimulatedPlatform::setSerialExchangeEnabled(bool enabled) {
    serialExchangeEnabled_ = enabled;
    // Keeps every switch in the order it came, repeats included.
    exchangeSwitches_.push_back(enabled);
    elapsedMs_ += 100;  // the handshake waits 100 ms for the worker to follow
}

void SimulatedPlatform::wait(int milliseconds) {
    // A zero or negative wait leaves the clock where it is.
    if (milliseconds > 0) {
        elapsedMs_ += static_cast<std::uint64_t>(milliseconds);
    }
}

void SimulatedPlatform::advanceTo(std::uint64_t elapsedMs) {
    // Time never moves backwards: a target earlier than now is ignored, so an overdue timer runs
    // at the current time.
    if (elapsedMs > elapsedMs_) {
        elapsedMs_ = elapsedMs;
    }
}

void SimulatedTimers::add(int period, int firstDelay, std::function<void()> callback) {
    // The first run falls firstDelay after now; each later run falls one period after the clock as
    // the previous callback left it.
    timers_.push_back({period, platform_.elapsedMs() + static_cast<std::uint64_t>(firstDelay), std::move(callback)});
}

SimulatedTimers::Timer* SimulatedTimers::nextDue() {
    Timer* next = nullptr;
    for (Timer& t : timers_) {
        // Strict less-than picks the earliest-added timer among those with equal due times.
        if (next == nullptr || t.due < next->due) {
            next = &t;
        }
    }
    return next;
}

void SimulatedTimers::runUntil(std::uint64_t elapsedMs) {
    runUntil([] { return false; }, elapsedMs);
}

bool SimulatedTimers::runUntil(const std::function<bool()>& done, std::uint64_t limitMs) {
    // Only timers due strictly before the limit run. Rescheduling reads the clock after the
    // callback, so a callback that waits pushes its next run later.
    for (Timer* t = nextDue(); t != nullptr && t->due < limitMs; t = nextDue()) {
        platform_.advanceTo(t->due);
        t->callback();
        t->due = platform_.elapsedMs() + static_cast<std::uint64_t>(t->period);
        // done is checked after each callback; once it is true the run returns with the clock at
        // that callback's time rather than at the limit.
        if (done()) {
            return true;
        }
    }
    // With no timer left before the limit, the clock ends at the limit, or stays put if it is
    // already past it.
    platform_.advanceTo(limitMs);
    return false;
}

}  // namespace station

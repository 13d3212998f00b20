#pragma once
// Time as the station sees it: the date and time with milliseconds and a free-running
// millisecond counter. The application reads the system clock; tests run a simulated one.
#include <cstdint>

namespace station {

struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;  // 0..999
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
    // Free-running millisecond counter; wraps at 2^32 like the system's tick count.
    virtual std::uint32_t milliseconds() const = 0;
};

}  // namespace station

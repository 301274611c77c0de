/*
 * Holds a calendar time in the fixed 32-byte layout that frame records store, and fills one from a
 * tick count by way of ticksToParts.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "video/TickTime.h"

namespace orv {

// A TickTime broken down, as stored in FrameRecord (32 bytes).
struct TimeParts {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    // Follows five 4-byte fields, so seconds starts at 24, a multiple of its size of 8.
    std::array<std::uint8_t, 4> reserved{};
    double seconds = 0.0;
};
static_assert(sizeof(TimeParts) == 32);
static_assert(offsetof(TimeParts, minute) == 16);
static_assert(offsetof(TimeParts, seconds) == 24);

inline TimeParts makeTimeParts(TickTime t) {
    CalendarTime c = ticksToParts(t);
    TimeParts p;
    p.year = c.year;
    p.month = c.month;
    p.day = c.day;
    p.hour = c.hour;
    p.minute = c.minute;
    p.seconds = c.seconds();
    return p;
}

} // namespace orv

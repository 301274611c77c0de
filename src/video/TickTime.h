#pragma once

#include <cstdint>
#include <string_view>

namespace orv {

// A point in time as a count of 100 ns ticks from 0001-01-01 00:00:00 (proleptic Gregorian).
// It carries whatever time zone its source used; nothing here converts zones.
using TickTime = std::int64_t;

inline constexpr std::int64_t ticksPerMillisecond = 10'000;
inline constexpr std::int64_t ticksPerSecond = 10'000'000;
inline constexpr std::int64_t ticksPerMinute = 600'000'000;
inline constexpr std::int64_t ticksPerHour = 36'000'000'000;
inline constexpr std::int64_t ticksPerDay = 864'000'000'000;

// The last tick of 9999-12-31. A stamp before year 1 or after this is not a time at all (eight
// bytes of a damaged or foreign file); such stamps are kept out of every computation.
inline constexpr TickTime maxTickTime = 3'155'378'975'999'999'999;

inline constexpr bool isValidTickTime(TickTime t) {
    return t >= 0 && t <= maxTickTime;
}

// t + d and a - b, held at the ends of the 64-bit range instead of wrapping: the operands may
// come from the stamps of a hostile file.
TickTime addTicks(TickTime t, std::int64_t d);
std::int64_t tickDifference(TickTime a, TickTime b);

// Calendar fields of a TickTime; ticksInMinute is the part below the whole minute.
struct CalendarTime {
    std::int32_t year = 1;
    std::int32_t month = 1;
    std::int32_t day = 1;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int64_t ticksInMinute = 0;

    double seconds() const { return static_cast<double>(ticksInMinute) / 1e7; }
    bool operator==(const CalendarTime&) const = default;
};

// Date and time as read from a text; seconds may carry a fraction.
struct DateTimeFields {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    double seconds = 0.0;
    bool operator==(const DateTimeFields&) const = default;
};

// Gregorian leap-year rule, the year taken as an unsigned 16-bit number.
bool isLeapYear(std::int32_t year);

// Days in `month` (1..12) of `year`; 0 for any other month.
int monthLength(std::int32_t year, int month);

// Breaks t down into the calendar. For t >= 0 this is the proleptic Gregorian date; a negative t
// (which no valid stamp has) gives year 1, month 1, a day of 1 or less and hour/minute/tick
// parts of 0 or less: the values a month-by-month walk from year 1 arrives at.
CalendarTime ticksToParts(TickTime t);

// Ticks of a calendar date and time of day. Seconds outside 0..60 carry into the minutes;
// months above 12 count as 12 full months before the day, months below 1 as none. Seconds are cut
// to whole ticks toward zero; a result beyond the int64 range saturates.
TickTime partsToTicks(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                      std::int32_t minute, double seconds);

// Reads "YYYY-MM-DD?hh:mm:ss.sssssss" by character position (the separators are not examined).
// A field that is missing, empty or not a number takes its value from `defaults`.
DateTimeFields parseTimeText(std::string_view text, const DateTimeFields& defaults);

// The time a date-time text gives, read as parseTimeText reads it, with the seconds' digits taken
// as a whole count of ticks (digits past the seventh decimal dropped): converting them through a
// binary fraction would bring some seven-decimal times back one tick early.
TickTime timeTextTicks(std::string_view text, const DateTimeFields& defaults);

// The defaults used for FITS header dates and for capture-program settings dates.
inline constexpr DateTimeFields fitsDateDefaults{2025, 1, 1, 0, 0, 0.0};
inline constexpr DateTimeFields cameraSettingsDateDefaults{0, 0, 0, 0, 0, 0.0};

// Target frame of a one-second step: current ± nearest(framesPerSecond), backward for a negative
// direction and forward for a positive one. A backward target below 0, a forward target above
// frameCount - 1, a zero direction or a rate that rounds to less than one frame leaves the current
// frame unchanged.
std::int32_t stepOneSecondTarget(std::int32_t currentFrame, std::int32_t frameCount, double framesPerSecond,
                                 int direction);

} // namespace orv

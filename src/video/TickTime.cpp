#include "video/TickTime.h"

#include "base/Numeric.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace orv {

namespace {

constexpr std::array<int, 12> commonMonthLengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days before the first of each month in a common year; index 12 is the whole year.
constexpr std::array<std::int64_t, 13> commonDaysBeforeMonth{0,   31,  59,  90,  120, 151, 181,
                                                             212, 243, 273, 304, 334, 365};

// Leap years among 1..n for n >= 0 in the proleptic Gregorian calendar.
constexpr std::int64_t leapYearsThrough(std::int64_t n) {
    return n / 4 - n / 100 + n / 400;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Characters [first, first + count) of text, cut short (or empty) where the text ends.
std::string_view field(std::string_view text, std::size_t first, std::size_t count) {
    if (first >= text.size()) return {};
    return text.substr(first, count);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::int32_t parseIntOr(std::string_view s, std::int32_t fallback) {
    s = trimmed(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return fallback;
    // The fields are at most four characters wide, so the value cannot overflow.
    std::int32_t value = 0;
    for (char c : s) {
        if (!isDigit(c)) return fallback;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

double parseSecondsOr(std::string_view s, double fallback) {
    s = trimmed(s);
    // from_chars takes a '-' but not a '+'; a sign must still be followed by the number itself.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (s.empty() || s.front() == '-') return fallback;
    }
    if (s.empty()) return fallback;
    double value = 0.0;
    // 'fixed' keeps exponents out; from_chars never looks at the locale, so "56,78" is not a number.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) return fallback;
    return value;
}

// A seconds field ([sign] digits [. digits], what parseSecondsOr takes) as whole ticks, the
// decimals past the seventh cut off as trunc() cuts them. The field is at most ten characters,
// so the count stays far inside int64.
std::optional<std::int64_t> exactSecondsTicks(std::string_view s) {
    s = trimmed(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    int decimals = 0;
    bool digits = false;
    bool point = false;
    for (char c : s) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!isDigit(c)) return std::nullopt;
        digits = true;
        if (!point) {
            whole = whole * 10 + (c - '0');
        } else if (decimals < 7) {
            fraction = fraction * 10 + (c - '0');
            ++decimals;
        }
    }
    if (!digits) return std::nullopt;
    for (; decimals < 7; ++decimals) fraction *= 10;
    const std::int64_t ticks = whole * ticksPerSecond + fraction;
    return negative ? -ticks : ticks;
}

} // namespace

bool isLeapYear(std::int32_t year) {
    const auto y = static_cast<std::uint16_t>(year);
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int monthLength(std::int32_t year, int month) {
    if (month < 1 || month > 12) return 0;
    if (month == 2 && isLeapYear(year)) return 29;
    return commonMonthLengths[static_cast<std::size_t>(month - 1)];
}

CalendarTime ticksToParts(TickTime t) {
    // Truncating t / ticksPerDay equals truncating by seconds and then by days, and never overflows.
    const std::int64_t days = t / ticksPerDay;
    const std::int64_t inDay = t - days * ticksPerDay;
    const std::int64_t hour = inDay / ticksPerHour;
    const std::int64_t rest = inDay - hour * ticksPerHour;
    const std::int64_t minute = rest / ticksPerMinute;

    CalendarTime c;
    c.hour = static_cast<std::int32_t>(hour);
    c.minute = static_cast<std::int32_t>(minute);
    c.ticksInMinute = rest - minute * ticksPerMinute;

    if (days <= 0) {
        // Before the epoch a month walk stops in its first step, leaving January of year 1 with
        // a day of zero or less. |days| <= 10,675,199 for any int64, so it fits.
        c.day = static_cast<std::int32_t>(days + 1);
        return c;
    }

    // Civil date from a day count, counting years from March so that the leap day falls last.
    // Day 0 of this count is 0000-03-01, 306 days before 0001-01-01, and a 400-year era has
    // 146,097 days. Every value stays far below 2^32 for any int64 tick count.
    const auto z = static_cast<std::uint32_t>(days) + 306u;
    const std::uint32_t era = z / 146097u;
    const std::uint32_t dayOfEra = z - era * 146097u;
    const std::uint32_t yearOfEra =
        (dayOfEra - dayOfEra / 1460u + dayOfEra / 36524u - dayOfEra / 146096u) / 365u;
    const std::uint32_t dayOfYear = dayOfEra - (365u * yearOfEra + yearOfEra / 4u - yearOfEra / 100u);
    const std::uint32_t marchMonth = (5u * dayOfYear + 2u) / 153u; // 0 = March .. 11 = February
    const std::uint32_t day = dayOfYear - (153u * marchMonth + 2u) / 5u + 1u;
    const std::uint32_t month = marchMonth < 10u ? marchMonth + 3u : marchMonth - 9u;
    const std::uint32_t year = yearOfEra + era * 400u + (month <= 2u ? 1u : 0u);

    c.year = static_cast<std::int32_t>(year);
    c.month = static_cast<std::int32_t>(month);
    c.day = static_cast<std::int32_t>(day);
    return c;
}

TickTime partsToTicks(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                      std::int32_t minute, double seconds) {
    const std::int64_t y = year;
    std::int64_t dayNumber = 365 * (y - 1) + (y > 1 ? leapYearsThrough(y - 1) : 0);
    if (month > 1) {
        const int fullMonths = month > 13 ? 12 : month - 1;
        dayNumber += commonDaysBeforeMonth[static_cast<std::size_t>(fullMonths)];
        if (fullMonths >= 2 && isLeapYear(year)) dayNumber += 1;
    }
    dayNumber += static_cast<std::int64_t>(day) - 1;

    // With 32-bit fields this sum stays below 2^57 in size, so only the final scaling to ticks can
    // leave the int64 range; a result beyond it saturates. The fraction's whole seconds join the
    // sum and the sub-second rest is given the sum's sign, so the bound checks below are exact.
    const std::int64_t fraction = orv::trunc(seconds * 1e7);
    std::int64_t wholeSeconds = dayNumber * 86'400 + static_cast<std::int64_t>(hour) * 3'600 +
                                static_cast<std::int64_t>(minute) * 60 + fraction / ticksPerSecond;
    std::int64_t subSecond = fraction % ticksPerSecond;
    if (wholeSeconds > 0 && subSecond < 0) {
        --wholeSeconds;
        subSecond += ticksPerSecond;
    } else if (wholeSeconds < 0 && subSecond > 0) {
        ++wholeSeconds;
        subSecond -= ticksPerSecond;
    }

    constexpr std::int64_t maxTicks = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t minTicks = std::numeric_limits<std::int64_t>::min();
    if (wholeSeconds > 0 && wholeSeconds > (maxTicks - subSecond) / ticksPerSecond) return maxTicks;
    if (wholeSeconds < 0 && wholeSeconds < (minTicks - subSecond) / ticksPerSecond) return minTicks;
    return wholeSeconds * ticksPerSecond + subSecond;
}

DateTimeFields parseTimeText(std::string_view text, const DateTimeFields& defaults) {
    DateTimeFields f;
    f.year = parseIntOr(field(text, 0, 4), defaults.year);
    f.month = parseIntOr(field(text, 5, 2), defaults.month);
    f.day = parseIntOr(field(text, 8, 2), defaults.day);
    f.hour = parseIntOr(field(text, 11, 2), defaults.hour);
    f.minute = parseIntOr(field(text, 14, 2), defaults.minute);
    f.seconds = parseSecondsOr(field(text, 17, 10), defaults.seconds);
    return f;
}

TickTime timeTextTicks(std::string_view text, const DateTimeFields& defaults) {
    const DateTimeFields f = parseTimeText(text, defaults);
    const auto seconds = exactSecondsTicks(field(text, 17, 10));
    if (!seconds) return partsToTicks(f.year, f.month, f.day, f.hour, f.minute, f.seconds);
    return addTicks(partsToTicks(f.year, f.month, f.day, f.hour, f.minute, 0.0), *seconds);
}

std::int32_t stepOneSecondTarget(std::int32_t currentFrame, std::int32_t frameCount, double framesPerSecond,
                                 int direction) {
    const std::int64_t step = nearest(framesPerSecond);
    // A rate that rounds to no frames (or a nonsensical negative one) gives no step; the bound
    // also keeps the sums below exact in int64 and any accepted target within int32.
    if (step <= 0 || step > std::numeric_limits<std::int32_t>::max()) return currentFrame;
    if (direction < 0) {
        const std::int64_t target = static_cast<std::int64_t>(currentFrame) - step;
        return target >= 0 ? static_cast<std::int32_t>(target) : currentFrame;
    }
    if (direction > 0) {
        const std::int64_t target = static_cast<std::int64_t>(currentFrame) + step;
        return target <= static_cast<std::int64_t>(frameCount) - 1 ? static_cast<std::int32_t>(target)
                                                                   : currentFrame;
    }
    return currentFrame;
}

TickTime addTicks(TickTime t, std::int64_t d) {
    TickTime sum = 0;
    if (__builtin_add_overflow(t, d, &sum))
        return d > 0 ? std::numeric_limits<TickTime>::max() : std::numeric_limits<TickTime>::min();
    return sum;
}

std::int64_t tickDifference(TickTime a, TickTime b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return difference;
}

} // namespace orv

/*
 * Checks the conversions between ticks, calendar fields and date text, plus leap years, month
 * lengths and one-second frame steps. A tick is 100 ns, counted from 1 January of year 1.
 * ticksToParts is compared with two references: a slow month walk that also covers negative ticks,
 * and std::chrono for ticks from zero up. partsToTicks is checked against chrono day numbers and
 * fed back into ticksToParts. Random samples come from fixed seeds, and the tests share constants
 * but no mutable state.
 */
#include "video/TickTime.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace orv {

// Readable failures; internal linkage so other test files may print the type their own way.
static void PrintTo(const CalendarTime& c, std::ostream* os) {
    *os << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour << ':' << c.minute << " +"
        << c.ticksInMinute << " ticks";
}

// googletest finds PrintTo by argument-dependent lookup in the namespace of the printed type, so
// both overloads stand directly in orv; in the unnamed namespace below they would not be found.
static void PrintTo(const DateTimeFields& f, std::ostream* os) {
    *os << f.year << '-' << f.month << '-' << f.day << ' ' << f.hour << ':' << f.minute << ':' << f.seconds;
}

namespace {

namespace chr = std::chrono;

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// ---- Reference 1: the month-by-month walk from year 1, kept deliberately naive ----

bool walkLeap(std::int32_t year) {
    // Keeps the low 16 bits, as isLeapYear is expected to do. The walk runs from year 1 to 29228
    // at most, so its own years pass through unchanged.
    const auto y = static_cast<std::uint16_t>(year);
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Subtracts month lengths from a one-based day count until it drops to zero or below; the value
// before the last subtraction is the day of the month. With days = 31, r starts at 32, January
// leaves 1, February takes it to -27, and before = 1 gives 1 February.
CalendarTime walkToParts(TickTime t) {
    // Division truncates toward zero, so tick -1 still belongs to day 0, and day -1 begins at
    // -ticksPerDay.
    const std::int64_t days = (t / 10'000'000) / 86'400;
    constexpr std::array<std::int64_t, 12> lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::int64_t r = days + 1;
    std::int64_t before = 0;
    std::int32_t year = 0;
    std::int32_t month = 0;
    for (bool done = false; !done;) {
        ++year;
        for (month = 1; month <= 12; ++month) {
            before = r;
            r -= lengths[static_cast<std::size_t>(month - 1)] + (month == 2 && walkLeap(year) ? 1 : 0);
            // For negative days r starts at 0 or less, so January of year 1 ends the walk at once
            // and the day comes out as 0 or negative.
            if (r <= 0) {
                done = true;
                break;
            }
        }
    }
    // Takes the sign of t, so hour, minute and leftover ticks are zero or negative before the
    // epoch.
    const std::int64_t inDay = t - days * 864'000'000'000;
    const std::int64_t hour = inDay / 36'000'000'000;
    const std::int64_t rest = inDay - hour * 36'000'000'000;
    const std::int64_t minute = rest / 600'000'000;
    return {year,
            month,
            static_cast<std::int32_t>(before),
            static_cast<std::int32_t>(hour),
            static_cast<std::int32_t>(minute),
            rest - minute * 600'000'000};
}

// ---- Reference 2: the standard library's calendar (t >= 0 only) ----

using Ticks = chr::duration<std::int64_t, std::ratio<1, 10'000'000>>;
const chr::sys_days tickEpoch = chr::sys_days{chr::year{1} / chr::January / 1};

// Splits with floor where ticksToParts truncates. The two agree for t >= 0 but part at -1, which
// flooring would place on 31 December of year 0.
CalendarTime chronoToParts(TickTime t) {
    const Ticks since{t};
    const auto wholeDays = chr::floor<chr::days>(since);
    const chr::year_month_day ymd{tickEpoch + wholeDays};
    const chr::hh_mm_ss<Ticks> tod{since - wholeDays};
    return {static_cast<int>(ymd.year()),
            static_cast<std::int32_t>(static_cast<unsigned>(ymd.month())),
            static_cast<std::int32_t>(static_cast<unsigned>(ymd.day())),
            static_cast<std::int32_t>(tod.hours().count()),
            static_cast<std::int32_t>(tod.minutes().count()),
            (tod.seconds() + tod.subseconds()).count()};
}

// Days since 1 January of year 1, which is day 0. This still works for dates whose tick count
// would overflow, such as the year 29300 in the saturation test.
std::int64_t chronoDayNumber(int year, unsigned month, unsigned day) {
    return (chr::sys_days{chr::year{year} / chr::month{month} / chr::day{day}} - tickEpoch).count();
}

// The product fits int64 only up to year 29228; callers here stay at or below year 10000.
TickTime chronoTicks(int year, unsigned month, unsigned day) {
    return chronoDayNumber(year, month, day) * ticksPerDay;
}

// Must stay below tickEpoch, which its initialiser reads through chronoTicks.
const TickTime firstTickOf10000 = chronoTicks(10000, 1, 1);

// Month starts and the ticks around them in years that exercise every leap-rule branch, plus the
// ends of the int64 range.
std::vector<TickTime> boundaryTicks() {
    std::vector<TickTime> ticks{
        0, 1, ticksPerDay - 1, ticksPerDay, int64Max, int64Max - 1, int64Max - ticksPerDay};
    for (int year : {1,    2,    3,    4,    5,    99,   100,  101,  399,  400,  401,  1582,
                     1600, 1899, 1900, 1904, 1970, 1999, 2000, 2023, 2024, 2100, 2400, 9999}) {
        for (unsigned month = 1; month <= 12; ++month) {
            const TickTime start = chronoTicks(year, month, 1);
            // The last of the three is the final tick of the first minute, where ticks within the
            // minute peak at 599'999'999.
            ticks.insert(ticks.end(), {start, start + 1, start + ticksPerMinute - 1});
            if (start > 0) ticks.push_back(start - 1); // the standard calendar has no "before year 1"
        }
    }
    ticks.push_back(firstTickOf10000 - 1);
    return ticks;
}

// Both bounds are inclusive, and low must not exceed high. A fixed seed repeats the samples from
// run to run, but another standard library may map the same seed to other values.
std::vector<TickTime> randomTicks(std::size_t count, TickTime low, TickTime high, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<std::int64_t> pick(low, high);
    std::vector<TickTime> ticks(count);
    for (TickTime& t : ticks) t = pick(rng);
    return ticks;
}

// ---- Known values ----

TEST(TickTimeToParts, KnownInstants) {
    // The last field of parts holds ticks within the minute, not seconds, so 56.25 seconds appear
    // as 562'500'000.
    struct Case {
        TickTime ticks;
        CalendarTime parts;
    };
    const TickTime march1900 = chronoTicks(1900, 3, 1);
    const std::vector<Case> cases{
        {0, {1, 1, 1, 0, 0, 0}},
        {638'712'864'000'000'000, {2025, 1, 1, 0, 0, 0}},
        {638'452'388'962'500'000, {2024, 3, 5, 12, 34, 562'500'000}},
        {638'712'863'999'999'999, {2024, 12, 31, 23, 59, 599'999'999}},
        {630'873'792'000'000'000, {2000, 2, 29, 0, 0, 0}},
        {638'451'936'000'000'000, {2024, 3, 5, 0, 0, 0}},
        // 1900 is no leap year: February ends on the 28th.
        {march1900 - 1, {1900, 2, 28, 23, 59, 599'999'999}},
        {march1900, {1900, 3, 1, 0, 0, 0}},
        // Before the epoch the walk stops in January of year 1 and the division truncates.
        {-1, {1, 1, 1, 0, 0, -1}},
        {-ticksPerDay + 1, {1, 1, 1, -23, -59, -599'999'999}},
        {-ticksPerDay - ticksPerHour, {1, 1, 0, -1, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(ticksToParts(c.ticks), c.parts) << "ticks " << c.ticks;
}

// Covers negative ticks too, which the chrono reference cannot judge. The hand-picked ones include
// -ticksPerDay, the point where the day field turns from 1 to 0.
TEST(TickTimeToParts, MatchesYearWalk) {
    std::vector<TickTime> ticks = boundaryTicks();
    // Few samples: the walk costs thousands of steps per call.
    const auto spread = randomTicks(2'000, 0, firstTickOf10000 - 1, 20240305);
    ticks.insert(ticks.end(), spread.begin(), spread.end());
    const auto negative = randomTicks(2'000, int64Min, -1, 19000228);
    ticks.insert(ticks.end(), negative.begin(), negative.end());
    for (TickTime t : {int64Min, int64Min + 1, TickTime{-1}, -ticksPerSecond, -ticksPerSecond - 1,
                       -ticksPerDay, -ticksPerDay - 1, -5 * ticksPerHour - 7})
        ticks.push_back(t);

    for (TickTime t : ticks) ASSERT_EQ(ticksToParts(t), walkToParts(t)) << "ticks " << t;
}

TEST(TickTimeToParts, MatchesStandardCalendar) {
    std::vector<TickTime> ticks = boundaryTicks();
    const auto spread = randomTicks(200'000, 0, firstTickOf10000 - 1, 1582);
    ticks.insert(ticks.end(), spread.begin(), spread.end());
    // The full positive range reaches year 29228.
    const auto wide = randomTicks(20'000, 0, int64Max, 2100);
    ticks.insert(ticks.end(), wide.begin(), wide.end());

    // ASSERT ends the test at the first mismatch, so one broken rule does not print thousands of
    // failures.
    for (TickTime t : ticks) ASSERT_EQ(ticksToParts(t), chronoToParts(t)) << "ticks " << t;
}

// ---- partsToTicks ----

TEST(TickTimeFromParts, KnownInstants) {
    EXPECT_EQ(partsToTicks(1, 1, 1, 0, 0, 0.0), 0);
    EXPECT_EQ(partsToTicks(2025, 1, 1, 0, 0, 0.0), 638'712'864'000'000'000);
    EXPECT_EQ(partsToTicks(2024, 3, 5, 12, 34, 56.25), 638'452'388'962'500'000);
    EXPECT_EQ(partsToTicks(2000, 2, 29, 0, 0, 0.0), 630'873'792'000'000'000);
    // The distance from 28 February to 1 March isolates the leap rule: one day in 1900 and 2100,
    // two in 2000, which divides by 400.
    EXPECT_EQ(partsToTicks(1900, 3, 1, 0, 0, 0.0) - partsToTicks(1900, 2, 28, 0, 0, 0.0), ticksPerDay);
    EXPECT_EQ(partsToTicks(2100, 3, 1, 0, 0, 0.0) - partsToTicks(2100, 2, 28, 0, 0, 0.0), ticksPerDay);
    EXPECT_EQ(partsToTicks(2000, 3, 1, 0, 0, 0.0) - partsToTicks(2000, 2, 28, 0, 0, 0.0), 2 * ticksPerDay);
}

TEST(TickTimeFromParts, RoundTripsValidDates) {
    std::mt19937_64 rng(7);
    auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    for (int i = 0; i < 50'000; ++i) {
        const int year = pick(1, 9999);
        const auto month = static_cast<unsigned>(pick(1, 12));
        // Limits the day to the real month length. 30 February 2023 would carry to 2 March, and
        // the fields read back would no longer match the input.
        const auto lastDay = chr::year_month_day_last{chr::year{year} / chr::month{month} / chr::last}.day();
        const auto day = static_cast<unsigned>(pick(1, static_cast<int>(static_cast<unsigned>(lastDay))));
        const int hour = pick(0, 23);
        const int minute = pick(0, 59);
        // Whole 64ths of a second are exact in binary, so no tick is lost to rounding.
        const int sixtyFourths = pick(0, 60 * 64 - 1);
        // One 64th of a second is exactly 156'250 ticks. The largest draw, 3839, is 59.984375 s or
        // 599'843'750 ticks, still inside the minute.
        const std::int64_t ticksInMinute = sixtyFourths * (ticksPerSecond / 64);

        const TickTime t = partsToTicks(year, static_cast<std::int32_t>(month),
                                        static_cast<std::int32_t>(day), hour, minute, sixtyFourths / 64.0);
        const TickTime expected =
            chronoTicks(year, month, day) + hour * ticksPerHour + minute * ticksPerMinute + ticksInMinute;
        ASSERT_EQ(t, expected) << year << '-' << month << '-' << day;
        const CalendarTime parts{
            year,         static_cast<std::int32_t>(month), static_cast<std::int32_t>(day), hour, minute,
            ticksInMinute};
        ASSERT_EQ(ticksToParts(t), parts);
    }
}

// Seconds, minutes, hours and days carry into the next larger unit, but the month does not: 13 and
// 20 both land in January of the next year, while 0 and -7 count as January of the same year.
TEST(TickTimeFromParts, FieldsOutsideTheirRangeCarry) {
    struct Case {
        const char* what;
        TickTime got;
        TickTime expected;
    };
    // Years before 1 have 365 days each, so year -3 starts four such years before the epoch,
    // although isLeapYear(0) is true. -1e-8 s is a tenth of a tick and is cut to 0; 0.99999999 s
    // is 9'999'999.9 ticks and is cut to 9'999'999.
    const Case cases[]{
        {"negative seconds", partsToTicks(2024, 3, 5, 12, 34, -1.0), partsToTicks(2024, 3, 5, 12, 33, 59.0)},
        {"seconds past 60", partsToTicks(2024, 3, 5, 12, 34, 61.5), partsToTicks(2024, 3, 5, 12, 35, 1.5)},
        {"minute -1", partsToTicks(2024, 3, 5, 0, -1, 0.0), partsToTicks(2024, 3, 4, 23, 59, 0.0)},
        {"hour 24", partsToTicks(2024, 3, 5, 24, 0, 0.0), partsToTicks(2024, 3, 6, 0, 0, 0.0)},
        {"day 0", partsToTicks(2024, 3, 0, 0, 0, 0.0), partsToTicks(2024, 2, 29, 0, 0, 0.0)},
        {"day 32", partsToTicks(2023, 1, 32, 0, 0, 0.0), partsToTicks(2023, 2, 1, 0, 0, 0.0)},
        {"month 13, leap year", partsToTicks(2024, 13, 5, 0, 0, 0.0), partsToTicks(2025, 1, 5, 0, 0, 0.0)},
        {"month 13, common year", partsToTicks(2023, 13, 5, 0, 0, 0.0), partsToTicks(2024, 1, 5, 0, 0, 0.0)},
        {"month 20 counts 12 months", partsToTicks(2024, 20, 5, 0, 0, 0.0),
         partsToTicks(2025, 1, 5, 0, 0, 0.0)},
        {"month 0", partsToTicks(2024, 0, 5, 0, 0, 0.0), partsToTicks(2024, 1, 5, 0, 0, 0.0)},
        {"negative month", partsToTicks(2024, -7, 5, 0, 0, 0.0), partsToTicks(2024, 1, 5, 0, 0, 0.0)},
        {"year 0 has 365 days, no leap", partsToTicks(0, 1, 1, 0, 0, 0.0), -365 * ticksPerDay},
        {"year -3", partsToTicks(-3, 1, 1, 0, 0, 0.0), -4 * 365 * ticksPerDay},
        // The fraction is cut toward zero, not floored.
        {"tiny negative fraction", partsToTicks(1, 1, 2, 0, 0, -1e-8), ticksPerDay},
        {"fraction below a tick", partsToTicks(1, 1, 1, 0, 0, 0.99999999), ticksPerSecond - 1},
        {"NaN seconds", partsToTicks(2024, 3, 5, 0, 0, std::nan("")), partsToTicks(2024, 3, 5, 0, 0, 0.0)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// Two limits apply in turn: the seconds are clamped to the int64 tick range by themselves, then
// the total is clamped after date and time are added. Intermediate sums must be able to pass the
// int64 range without being cut.
TEST(TickTimeFromParts, SaturatesOnlyWhenTheSumLeavesTheRange) {
    constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t small = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(partsToTicks(big, 12, big, big, big, 1e300), int64Max);
    EXPECT_EQ(partsToTicks(small, 1, small, small, small, -1e300), int64Min);
    EXPECT_EQ(partsToTicks(30000, 1, 1, 0, 0, 0.0), int64Max);
    EXPECT_EQ(partsToTicks(1, 1, 1, 0, 0, 1e300), int64Max);
    EXPECT_EQ(partsToTicks(1, 1, 1, 0, 0, -1e300), int64Min);
    // Huge seconds saturate to int64Max ticks first; the date still counts against them.
    EXPECT_EQ(partsToTicks(1, 1, 1, 0, -1, 1e300), int64Max - ticksPerMinute);
    // A date past the range alone, pulled back into it by a huge negative fraction.
    const std::int64_t days29300 = chronoDayNumber(29300, 1, 1);
    // Date plus int64Min ticks. days29300 * ticksPerDay alone would overflow, so whole seconds are
    // summed first and scaled afterwards; the remainder, -4'775'808 ticks, is added last.
    EXPECT_EQ(partsToTicks(29300, 1, 1, 0, 0, -1e300),
              (days29300 * 86'400 + int64Min / ticksPerSecond) * ticksPerSecond + int64Min % ticksPerSecond);
}

// ---- Calendar rules ----

TEST(TickTimeLeapYear, GregorianRuleOnTheLow16Bits) {
    struct Case {
        std::int32_t year;
        bool leap;
    };
    // Years are reduced modulo 65536 before the rule applies. -100 becomes 65436, which divides by
    // 4 but not by 100 and so is leap, while -100 itself would not be.
    const Case cases[]{
        {2024, true},          {2023, false}, {1900, false}, {2000, true}, {2100, false},
        {2400, true},          {4, true},     {1, false},    {0, true},    {65535, false},
        {65536, true},                     // wraps to 0
        {65536 + 1900, false},             // wraps to 1900 although 67436 itself would be leap
        {-1, false},           {-4, true}, // 65535, 65532
        {-100, true},                      // 65436
    };
    for (const Case& c : cases) EXPECT_EQ(isLeapYear(c.year), c.leap) << c.year;
}

TEST(TickTimeLeapYear, MonthLengths) {
    const int common[]{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(monthLength(2023, m), common[m - 1]) << m;
        EXPECT_EQ(monthLength(2024, m), common[m - 1] + (m == 2 ? 1 : 0)) << m;
    }
    EXPECT_EQ(monthLength(1900, 2), 28);
    EXPECT_EQ(monthLength(2000, 2), 29);
    // A month just outside 1 to 12 has length 0 instead of borrowing a neighbour's.
    EXPECT_EQ(monthLength(2024, 0), 0);
    EXPECT_EQ(monthLength(2024, 13), 0);
}

// ---- Text ----

TEST(TickTimeParseText, ReadsFieldsByPosition) {
    struct Case {
        std::string text;
        DateTimeFields expected;
    };
    // Fields are cut at fixed positions: year 0-3, month 5-6, day 8-9, hour 11-12, minute 14-15,
    // seconds from 17. The characters between are not checked, so x serves as well as a dash. Each
    // field falls back alone: with 5e1 as seconds, the date, hour and minute are still read.
    const Case cases[]{
        {"2024-03-05T12:34:56.78", {2024, 3, 5, 12, 34, 56.78}},
        {"2024/03/05 12:34:56.78", {2024, 3, 5, 12, 34, 56.78}},
        {"2024x03x05x12x34x56", {2024, 3, 5, 12, 34, 56.0}},
        // Seconds take at most ten characters.
        {"2024-03-05T12:34:56.78912345", {2024, 3, 5, 12, 34, 56.7891234}},
        {"2024-03-05", {2024, 3, 5, 0, 0, 0.0}},
        {"", {2025, 1, 1, 0, 0, 0.0}},
        // Short fields take what is there.
        {"20", {20, 1, 1, 0, 0, 0.0}},
        {"2024-3", {2024, 3, 1, 0, 0, 0.0}},
        {"2024-03-05T12:34:5", {2024, 3, 5, 12, 34, 5.0}},
        // Spaces around a field and a sign are allowed.
        {" 987- 3-5 T 1:2 : 7.5 ", {987, 3, 5, 1, 2, 7.5}},
        {"  -1-+3--5T-1:-2:-0.5", {-1, 3, -5, -1, -2, -0.5}},
        {"2024-03-05T12:34:+5.25", {2024, 3, 5, 12, 34, 5.25}},
        {"2024-03-05T12:34:.5", {2024, 3, 5, 12, 34, 0.5}},
        // Anything else is not a number and falls back to the default.
        {"20x4-0.-3x-1-:--:5,75", {2025, 1, 1, 0, 0, 0.0}},
        {"+-12-+ -  ", {2025, 1, 1, 0, 0, 0.0}},
        {"2024-03-05T12:34:5e1", {2024, 3, 5, 12, 34, 0.0}},
        {"2024-03-05T12:34:inf", {2024, 3, 5, 12, 34, 0.0}},
        {"2024-03-05T12:34:nan", {2024, 3, 5, 12, 34, 0.0}},
        {"2024-03-05T12:34:+-5", {2024, 3, 5, 12, 34, 0.0}},
        {"2024-03-05T12:34:0x1p3", {2024, 3, 5, 12, 34, 0.0}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseTimeText(c.text, fitsDateDefaults), c.expected) << c.text;
}

TEST(TickTimeParseText, DefaultsAndTicks) {
    EXPECT_EQ(parseTimeText("", cameraSettingsDateDefaults), cameraSettingsDateDefaults);
    EXPECT_EQ(parseTimeText("xxxx-xx", cameraSettingsDateDefaults), cameraSettingsDateDefaults);

    // Joins parsing and conversion, so a text without a time ends up at midnight, the time in
    // these defaults.
    auto ticksOf = [](std::string_view text) {
        const DateTimeFields f = parseTimeText(text, fitsDateDefaults);
        return partsToTicks(f.year, f.month, f.day, f.hour, f.minute, f.seconds);
    };
    EXPECT_EQ(ticksOf(""), 638'712'864'000'000'000);
    EXPECT_EQ(ticksOf("2024-03-05"), 638'451'936'000'000'000);
}

// Seconds must give exact ticks where a double may fall just short: 0.1334993 has no exact binary
// form, and truncation can lose a tick. Two digits, a point and seven decimals fill the ten
// characters and resolve exactly one tick.
TEST(TickTimeParseText, SecondsAreReadAsWholeTicks) {
    const TickTime minute = partsToTicks(2024, 3, 5, 12, 34, 0.0);
    const struct {
        const char* text;
        // Offset from 12:34:00, which may be negative: -12'500'000 means 12:33:58.75.
        std::int64_t ticksInMinute;
    } cases[] = {
        {"2024-03-05T12:34:00.1334993", 1'334'993},   // through a binary fraction: one tick early
        {"2024-03-05T12:34:56.2833334", 562'833'334},
        {"2024-03-05T12:34:56.78912345", 567'891'234}, // the tenth character ends the field
        {"2024-03-05T12:34:07", 70'000'000},
        {"2024-03-05T12:34:7.5", 75'000'000},
        {"2024-03-05T12:34:09.9999999", 99'999'999},
        {"2024-03-05T12:34: 9.9999999", 99'999'999},
        {"2024-03-05T12:34:-1.25", -12'500'000},        // carries back into the minute before
        {"2024-03-05T12:34:5e1", 0},                     // not a number: the default seconds
        {"2024-03-05T12:34:", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(timeTextTicks(c.text, fitsDateDefaults), minute + c.ticksInMinute) << c.text;
    // Every other field is read as parseTimeText reads it.
    EXPECT_EQ(timeTextTicks("", fitsDateDefaults), 638'712'864'000'000'000);
    EXPECT_EQ(timeTextTicks("2024-03-05", fitsDateDefaults), 638'451'936'000'000'000);
}

// ---- Frame stepping ----

TEST(TickTimeStepOneSecond, MovesByTheRoundedRateWithinTheVideo) {
    struct Case {
        std::int32_t current;
        std::int32_t frameCount;
        double fps;
        int direction;
        std::int32_t expected;
    };
    // The rate is rounded to whole frames, 29.97 to 30, and a target outside 0 to frameCount - 1
    // leaves the position as it was instead of stopping at the edge. From 969 the step reaches
    // 999; from 970 it would need 1000, so it stays.
    const Case cases[]{
        {100, 1000, 29.97, +1, 130},
        {100, 1000, 29.97, -1, 70},
        {990, 1000, 29.97, +1, 990}, // would pass the last frame
        {969, 1000, 29.97, +1, 999}, // lands exactly on the last frame
        {970, 1000, 29.97, +1, 970},
        {30, 1000, 29.97, -1, 0},
        {29, 1000, 29.97, -1, 29},
        {100, 1000, 25.0, +7, 125}, // only the sign of the direction counts
        {100, 1000, 25.0, -3, 75},
        {100, 1000, 25.0, 0, 100},
        {100, 1000, 2.5, +1, 102}, // halves go to even
        {100, 1000, 3.5, +1, 104},
        {100, 1000, 0.4, +1, 100}, // rounds to no frames
        {100, 1000, -25.0, +1, 100},
        {100, 1000, -25.0, -1, 100},
        {100, 1000, std::nan(""), +1, 100},
        {100, 1000, 1e300, +1, 100},
        {100, 1000, 1e300, -1, 100},
        {std::numeric_limits<std::int32_t>::max() - 5, std::numeric_limits<std::int32_t>::max(), 25.0, +1,
         std::numeric_limits<std::int32_t>::max() - 5},
    };
    // Negative, NaN and huge rates must not move the position. In the last case the target would
    // exceed int32, so the range check has to hold without wrapping around.
    for (const Case& c : cases) {
        EXPECT_EQ(stepOneSecondTarget(c.current, c.frameCount, c.fps, c.direction), c.expected)
            << c.current << " of " << c.frameCount << " at " << c.fps << " fps, direction " << c.direction;
    }
}

} // namespace
} // namespace orv

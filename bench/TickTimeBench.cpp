/*
 * Compares two ways of turning ticks into calendar parts, ticksToParts and the walk below, and
 * times the way back through partsToTicks. All three benchmarks draw on one list of random ticks,
 * made on first use and then shared, so the two conversions get the same input in the same order.
 * Each iteration converts one entry.
 */
#include "video/TickTime.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace orv {
namespace {

// The month-by-month walk from year 1 that ticksToParts replaces, kept to show what it saves.
CalendarTime walkToParts(TickTime t) {
    constexpr std::array<std::int64_t, 12> lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const std::int64_t days = t / ticksPerDay;
    // Counts days from 1, so that what is left when the walk stops is a day of the month.
    std::int64_t r = days + 1;
    std::int64_t before = 0;
    std::int32_t year = 0;
    std::int32_t month = 0;
    // The break leaves only the month loop, so done is what ends the year loop, with year and
    // month still at the match. A date in 2000 takes about 24,000 month steps.
    for (bool done = false; !done;) {
        ++year;
        for (month = 1; month <= 12; ++month) {
            // Keeps the count from before the subtraction, as r drops to zero or below in the
            // month sought. For days = 31, r starts at 32, January leaves 1, and February stops
            // with before = 1: 1 February.
            before = r;
            r -= lengths[static_cast<std::size_t>(month - 1)] + (month == 2 && isLeapYear(year) ? 1 : 0);
            if (r <= 0) {
                done = true;
                break;
            }
        }
    }
    const std::int64_t inDay = t - days * ticksPerDay;
    const std::int64_t hour = inDay / ticksPerHour;
    const std::int64_t rest = inDay - hour * ticksPerHour;
    const std::int64_t minute = rest / ticksPerMinute;
    // The last value is in ticks, not seconds: all that is left after the whole minutes.
    return {year,
            month,
            static_cast<std::int32_t>(before),
            static_cast<std::int32_t>(hour),
            static_cast<std::int32_t>(minute),
            rest - minute * ticksPerMinute};
}

// Present-day stamps, 2000 to 2050, in no particular order. A power-of-two count lets the loops
// wrap with a mask instead of a division that would cost as much as the call being measured.
constexpr std::size_t sampleCount = 4096;
static_assert((sampleCount & (sampleCount - 1)) == 0);

const std::vector<TickTime>& presentDayTicks() {
    static const std::vector<TickTime> ticks = [] {
        // A fixed seed gives the same ticks in every run with the same standard library, so
        // results can be compared.
        std::mt19937_64 rng(2024);
        std::uniform_int_distribution<TickTime> pick(partsToTicks(2000, 1, 1, 0, 0, 0.0),
                                                     partsToTicks(2050, 1, 1, 0, 0, 0.0));
        std::vector<TickTime> v(sampleCount);
        for (TickTime& t : v) t = pick(rng);
        return v;
    }();
    return ticks;
}

// The conversion is a template argument, so both variants share this loop and neither is called
// through a pointer chosen at run time.
template <CalendarTime (*toParts)(TickTime)> void BM_TickTimeToParts(benchmark::State& state) {
    const auto& ticks = presentDayTicks();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(toParts(ticks[i]));
        i = (i + 1) & (sampleCount - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_TickTimeToParts, ticksToParts)->Name("BM_TickTimeToParts/fast");
BENCHMARK_TEMPLATE(BM_TickTimeToParts, walkToParts)->Name("BM_TickTimeToParts/walk");

void BM_TickTimePartsToTicks(benchmark::State& state) {
    std::vector<CalendarTime> parts;
    // Splitting the ticks here keeps ticksToParts out of the measured time; the call to seconds()
    // in the loop is part of it.
    for (TickTime t : presentDayTicks()) parts.push_back(ticksToParts(t));
    std::size_t i = 0;
    for (auto _ : state) {
        const CalendarTime& c = parts[i];
        benchmark::DoNotOptimize(partsToTicks(c.year, c.month, c.day, c.hour, c.minute, c.seconds()));
        i = (i + 1) & (sampleCount - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickTimePartsToTicks);

} // namespace
} // namespace orv

/*
 * Times readLightCurve on two kinds of text built in memory, so no disk access enters the result.
 * Each benchmark builds its text once before the timed loop, then parses the whole of it anew in
 * every iteration and checks the number of times read against the rows written. Speed is reported
 * as bytes of text per second.
 */
#include "lightcurve/LightCurveFile.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>

namespace orv {
namespace {

constexpr int rows = 100'000;

// A PyMovie light curve of two apertures (18 fields a line), 29.97 frames a second from 23:50
// so that it passes midnight.
std::string pyMovieText() {
    std::string text = "# PyMovie Version 3.8.2\n# source: event.adv\n# date at frame 0: 2023-08-14\n"
                       "FrameNum,timeInfo,signal-target,signal-ref";
    // All seven columns of target come before those of ref, and the values in the row format below
    // must keep that order.
    for (const char* n : {"target", "ref"})
        for (const char* k : {"appsum", "avgbkg", "stdbkg", "nmaskpx", "maxpx", "xcentroid", "ycentroid"})
            text += std::string(",") + k + "-" + n;
    text += "\n";
    std::array<char, 320> line{};
    for (int i = 0; i < rows; ++i) {
        // Counts ten-thousandths of a second. Multiplying before dividing keeps rounding from
        // building up: frame 1 adds 333, frame 3 exactly 1001. The product needs 64 bits, as it
        // reaches about 10^12 in the last row.
        const long long tenths = (23LL * 3600 + 50 * 60) * 10'000 + i * 10'000LL * 1001 / 30'000;
        // Wraps the clock at midnight: frame 17,983 is the first past it and reads 00:00:00.0327.
        const long long t = tenths % (24LL * 3600 * 10'000);
        std::snprintf(line.data(), line.size(),
                      "%d.00,[%02lld:%02lld:%02lld.%04lld],%.2f,%.2f,%.2f,112.53,4.02,37,988,312.41,240.08,"
                      "%.2f,113.10,3.98,37,1210,402.70,198.52\n",
                      i, t / 36'000'000, t / 600'000 % 60, t / 10'000 % 60, t % 10'000, 1500.0 + i % 97,
                      2200.0 - i % 89, 4900.0 + i % 97, 5500.0 - i % 89);
        text += line.data();
    }
    return text;
}

// A table of Julian date and two fluxes, normalised around 1.
std::string tableText() {
    std::string text = "# BJD flux comp\n";
    std::array<char, 96> line{};
    for (int i = 0; i < rows; ++i) {
        // Rows are 0.1 s apart, about 0.0000011574 of a day, hence the ten decimals: with six,
        // neighbouring rows could print the same date.
        std::snprintf(line.data(), line.size(), "%.10f %.6f %.6f\n", 2460171.5 + i * 0.1 / 86400.0,
                      1.0 + (i % 101 - 50) * 1e-3, 0.98 - (i % 53 - 26) * 1e-3);
        text += line.data();
    }
    return text;
}

void BM_ReadPyMovie(benchmark::State& state) {
    const std::string text = pyMovieText();
    for (auto _ : state) {
        auto r = readLightCurve(text);
        if (!r.ok() || r->times.size() != rows) state.SkipWithError("the light curve was not read");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadPyMovie)->Unit(benchmark::kMillisecond);

void BM_ReadTable(benchmark::State& state) {
    const std::string text = tableText();
    for (auto _ : state) {
        auto r = readLightCurve(text);
        if (!r.ok() || r->times.size() != rows) state.SkipWithError("the table was not read");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadTable)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orv

/*
 * Times reading a FITS set from disk, both whole members with their pixels and the header times
 * alone. The sets are generated in the temporary folder on first use, one folder per bit depth,
 * and later runs reuse them. Every benchmark opens its set before the loop and then steps through
 * the members cyclically, so opening is not timed.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "video/FitsReader.h"
#include "video/FitsWriter.h"
#include "video/FrameSource.h"

namespace {

namespace fs = std::filesystem;

constexpr int benchMembers = 120;

// A set of 640 x 480 members in the temporary folder, written once per depth.
fs::path benchSet(int depth) {
    const fs::path folder = fs::temp_directory_path() / ("orvanta-bench-fits-" + std::to_string(depth));
    const fs::path first = folder / orv::fitsMemberFileName("star_", 0, ".fits");
    const fs::path last = folder / orv::fitsMemberFileName("star_", benchMembers - 1, ".fits");
    // Members are written in ascending order, so the last one stands for the whole set. A set
    // already there is used as it is: a change to the contents below shows only once the old
    // folder is deleted.
    if (fs::exists(last)) return first;
    fs::create_directories(folder);
    std::vector<std::uint8_t> frame(std::size_t(640 * 480 * depth / 8));
    for (int n = 0; n < benchMembers; ++n) {
        // Only the low byte is kept, and n shifts the pattern from member to member: byte 40 of
        // member 3 is 283 - 256 = 27.
        for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + n);
        orv::FitsMemberHeader h;
        h.width = 640;
        h.height = 480;
        h.bitDepth = depth;
        // Times count 100 ns ticks, so 333667 is 33.3667 ms. Each member starts where the one
        // before ended, and the middle is half the exposure rounded down.
        h.start = 638452388962500000 + n * 333667;
        h.mid = h.start + 166833;
        h.end = h.start + 333667;
        h.instrument = "Bench camera";
        // A failed write returns an empty path, which the callers hand on to openFitsSet.
        if (!orv::writeFitsMember(folder / orv::fitsMemberFileName("star_", n, ".fits"), h, frame)) return {};
    }
    return first;
}

// Loading frame after frame, as a measurement run does: one read of header and image per member.
void loadMembers(benchmark::State& state, int depth) {
    auto opened = orv::FrameSource::openFitsSet(benchSet(depth));
    if (!opened) {
        state.SkipWithError(opened.message().c_str());
        return;
    }
    orv::FrameSource& source = *opened;
    std::int32_t n = 0;
    for (auto _ : state) {
        if (!source.loadFramePixels(n)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(source.pixelBuffer.data());
        n = (n + 1) % source.frameCount;
    }
    // Throughput counts the frame's pixel bytes only, although each load reads the header too.
    state.SetBytesProcessed(state.iterations() * source.frameBytes);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FitsLoadMember8bit(benchmark::State& state) {
    loadMembers(state, 8);
}
void BM_FitsLoadMember16bit(benchmark::State& state) {
    loadMembers(state, 16);
}

// The three header times of a member, as the time display and the stamp sweep read them.
void BM_FitsFrameTimes(benchmark::State& state) {
    // Shares the folder of the 16-bit load benchmark, so whichever runs first creates it.
    auto opened = orv::FrameSource::openFitsSet(benchSet(16));
    if (!opened) {
        state.SkipWithError(opened.message().c_str());
        return;
    }
    std::int32_t n = 0;
    for (auto _ : state) {
        auto times = opened->fitsFrameTimes(n);
        if (!times) state.SkipWithError("header read failed");
        benchmark::DoNotOptimize(times);
        n = (n + 1) % opened->frameCount;
    }
}

} // namespace

BENCHMARK(BM_FitsLoadMember8bit);
BENCHMARK(BM_FitsLoadMember16bit);
BENCHMARK(BM_FitsFrameTimes);

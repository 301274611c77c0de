/*
 * Times reading a SER recording in two ways: loading the pixels of one frame after another, at 8
 * and 16 bits, and reading the stamps of all frames in one call. The recordings are written to the
 * temporary folder when first needed, outside the timed loops, and the 8-bit one serves both kinds
 * of benchmark.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "video/FrameSource.h"
#include "video/SerWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr int benchFrames = 120;

// A 640 x 480 recording with stamped frames in the temporary folder, written once per depth.
fs::path benchVideo(int depth) {
    // The depth is part of the name, which keeps the two recordings apart. A file already there is
    // used unchanged, so delete it after altering what is written below.
    fs::path path = fs::temp_directory_path() / ("orvanta-bench-" + std::to_string(depth) + ".ser");
    if (fs::exists(path)) return path;
    orv::SerHeader h;
    h.fileId = "LUCAM-RECORDER";
    h.imageWidth = 640;
    h.imageHeight = 480;
    h.pixelDepthPerPlane = depth;
    h.frameCount = benchFrames;
    orv::SerWriter writer(path, h);
    std::vector<std::uint8_t> frame(writer.frameBytes());
    if (!writer.open()) return {};
    for (int n = 0; n < benchFrames; ++n) {
        // The cast keeps the low byte, so the pattern shifts with each frame: byte 100 of frame 2
        // is 702 mod 256 = 190.
        for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + n);
        // The stamp goes into the frame's own bytes, so it must follow the fill, which would
        // overwrite it. The offset fits an int: the last frame adds 119 x 333,667 = 39,706,373.
        orv::putFrameStamp(frame, 638452388962500000 + n * 333667);
        if (!writer.appendFrame(frame)) return {};
    }
    if (!writer.finish()) return {};
    return path;
}

void loadFrames(benchmark::State& state, int depth) {
    auto opened = orv::FrameSource::openSer(benchVideo(depth));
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
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * source.frameBytes);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SerLoadFrame8bit(benchmark::State& state) {
    loadFrames(state, 8);
}
void BM_SerLoadFrame16bit(benchmark::State& state) {
    loadFrames(state, 16);
}

void BM_SerReadAllStamps(benchmark::State& state) {
    auto opened = orv::FrameSource::openSer(benchVideo(8));
    if (!opened) {
        state.SkipWithError(opened.message().c_str());
        return;
    }
    for (auto _ : state) {
        auto stamps = opened->readAllStamps();
        benchmark::DoNotOptimize(stamps);
    }
    // One iteration covers every frame, so the rate is multiplied by the frame count: ten
    // iterations in a second count as 1,200 frames.
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()) * opened->frameCount, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_SerLoadFrame8bit);
BENCHMARK(BM_SerLoadFrame16bit);
BENCHMARK(BM_SerReadAllStamps);

/*
 * Times the timing analysis of a long recording: reading the stamps, finding dropped frames and
 * fitting the regression line. The recording is generated once as a SER file and opened into a
 * fresh state by each benchmark. Both analyses work on the frame records, so the stamps must be
 * stored there first; one benchmark times that step and the other does it before its loop.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "state/MeasurementState.h"
#include "video/FrameTiming.h"
#include "video/SerWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr int longRecordingFrames = 100'000;

// 100,000 small stamped frames at 29.97 fps with a few dropped frames; written once.
fs::path longRecording() {
    fs::path path = fs::temp_directory_path() / "orvanta-bench-100k.ser";
    // An existing file is taken without a check of its contents, so a new frame count or drop
    // pattern needs the old file removed.
    if (fs::exists(path)) return path;
    orv::SerHeader h;
    h.imageWidth = 32;
    h.imageHeight = 16;
    h.pixelDepthPerPlane = 8;
    h.frameCount = longRecordingFrames;
    orv::SerWriter writer(path, h);
    std::vector<std::uint8_t> frame(writer.frameBytes());
    if (!writer.open()) return {};
    // 64 bits are needed: 100,000 slots of 333,667 ticks come to about 3.3e10, beyond a 32-bit
    // int.
    std::int64_t slot = 0;
    for (int n = 0; n < longRecordingFrames; ++n, ++slot) {
        // Happens five times, first at frame 19,999, which moves to slot 20,002. Its stamp then
        // lies four intervals, about 133.5 ms, after the one before.
        if (n % 20'000 == 19'999) slot += 3;
        // One buffer serves all frames; only the stamp inside it changes.
        orv::putFrameStamp(frame, 638452388962500000 + slot * 333'667);
        if (!writer.appendFrame(frame)) return {};
    }
    if (!writer.finish()) return {};
    return path;
}

// The long recording opened into a state with one record per frame; false when it cannot be.
bool openLongRecording(orv::MeasurementState& ms, benchmark::State& state) {
    auto opened = orv::FrameSource::openSer(longRecording());
    if (!opened) {
        state.SkipWithError(opened.message().c_str());
        return false;
    }
    ms.source = std::move(*opened);
    // Comes after the move because the record count is read from the source now held by the state.
    ms.allocateFrames(ms.source.frameCount);
    return true;
}

// What `orvanta-cli timing` computes: every stamp stored, the drop analysis and the regression.
void BM_TimingOf100kFrames(benchmark::State& state) {
    orv::MeasurementState ms;
    if (!openLongRecording(ms, state)) return;
    for (auto _ : state) {
        if (!orv::storeAllFrameStamps(ms.source, ms.frames, false)) state.SkipWithError("stamps");
        auto memo = orv::frameDropAnalysis(ms.frames);
        auto line = orv::timeStampRegression(ms.frames);
        benchmark::DoNotOptimize(memo);
        benchmark::DoNotOptimize(line);
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()) * longRecordingFrames, benchmark::Counter::kIsRate);
}

void BM_DropAnalysisAndRegressionOf100kFrames(benchmark::State& state) {
    orv::MeasurementState ms;
    if (!openLongRecording(ms, state)) return;
    if (!orv::storeAllFrameStamps(ms.source, ms.frames, false)) state.SkipWithError("stamps");
    for (auto _ : state) {
        auto memo = orv::frameDropAnalysis(ms.frames);
        auto line = orv::timeStampRegression(ms.frames);
        benchmark::DoNotOptimize(memo);
        benchmark::DoNotOptimize(line);
    }
}

} // namespace

BENCHMARK(BM_TimingOf100kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropAnalysisAndRegressionOf100kFrames)->Unit(benchmark::kMillisecond);

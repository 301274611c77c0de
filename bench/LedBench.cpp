#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ledtime/AutoCorrection.h"
#include "ledtime/LedAreaReader.h"
#include "ledtime/LedReading.h"
#include "simulation/RecordingSimulator.h"
#include "video/SerWriter.h"
#include "video/VideoOpening.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t longFrames = 36000; // 20 minutes at 29.97 fps
constexpr std::int32_t width = 640;
constexpr std::int32_t height = 480;
constexpr double intervalMs = 1000.0 / 29.97;

// The part of exposure i (frames back to back, the first starting 12.4 ms after a whole second)
// during which an LED lit for 100 ms from every whole second is on.
double ledFraction(std::int64_t i) {
    const double start = 12.4 + double(i) * intervalMs;
    const double end = start + intervalMs;
    double on = 0;
    for (double second = std::floor(start / 1000) * 1000; second < end; second += 1000)
        on += std::max(0.0, std::min(end, second + 100) - std::max(start, second));
    return on / intervalMs;
}

// A 36,000-frame 640 x 480 8-bit SER video (11 GB as a file), written once. The reading of the
// LED touches only each frame's stamp and the 15 rows of the LED area, so only those are written
// (sky with noise and the flashing LED at the area a video opens with); the rest of every frame
// is left as a hole in a sparse file, which the file system stores without using disk or page
// cache. The frames' geometry, offsets and the bytes read are those of the full recording.
fs::path longVideo() {
    const fs::path path = fs::temp_directory_path() / "orvanta-bench-led-36000.ser";
    const std::uint64_t frameBytes = std::uint64_t(width) * height;
    const std::uint64_t fileBytes = orv::serHeaderBytes + frameBytes * longFrames;
    if (fs::exists(path) && fs::file_size(path) == fileBytes) return path;

    orv::SerHeader h;
    h.fileId = "LUCAM-RECORDER";
    h.imageWidth = width;
    h.imageHeight = height;
    h.pixelDepthPerPlane = 8;
    h.frameCount = longFrames;
    std::array<std::uint8_t, orv::serHeaderBytes> header{};
    orv::encodeSerHeader(h, header.data());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));

    const int ledX = width - 12;
    const int ledY = height / 2 - 4;
    const int firstRow = ledY - 7;
    const int rows = 15;
    std::vector<std::uint8_t> band(std::size_t(rows) * width);
    std::array<std::uint8_t, 8> stamp{};
    // The LED's image: a Gaussian of the program's default star width.
    std::vector<double> shape(band.size());
    for (int r = 0; r < rows; ++r)
        for (int x = 0; x < width; ++x) {
            const double dx = x - ledX, dy = firstRow + r - ledY;
            shape[std::size_t(r) * width + std::size_t(x)] = std::exp(-(dx * dx + dy * dy) / 11.6);
        }
    std::uint64_t noise = 88172645463325252ULL;
    for (std::int64_t i = 0; i < longFrames; ++i) {
        const double lit = 150 * ledFraction(i);
        for (std::size_t k = 0; k < band.size(); ++k) {
            noise ^= noise << 13;
            noise ^= noise >> 7;
            noise ^= noise << 17;
            const double v = 20 + lit * shape[k] + double(noise % 9) - 4;
            band[k] = std::uint8_t(std::clamp(v, 0.0, 255.0));
        }
        const std::int64_t ticks = 638452388962500000 + std::llround(double(i) * intervalMs * 10000) +
                                   std::int64_t(noise % 20001) - 10000;
        orv::putFrameStamp(stamp, ticks);
        const std::uint64_t base = orv::serHeaderBytes + frameBytes * std::uint64_t(i);
        out.seekp(std::streamoff(base));
        out.write(reinterpret_cast<const char*>(stamp.data()), 8);
        out.seekp(std::streamoff(base + std::uint64_t(firstRow) * width));
        out.write(reinterpret_cast<const char*>(band.data()), std::streamsize(band.size()));
    }
    out.close();
    fs::resize_file(path, fileBytes);
    return path;
}

// The default simulated recording, every byte written: 600 frames of 640 x 480.
fs::path denseVideo() {
    const fs::path path = fs::temp_directory_path() / "orvanta-bench-led-dense.ser";
    if (!fs::exists(path) && !orv::writeSimulatedRecording(path, orv::defaultRecordingSpec())) return {};
    return path;
}

orv::FrameSource openSource(benchmark::State& bench, const fs::path& path) {
    auto opened = orv::FrameSource::openSer(path);
    if (!opened) {
        bench.SkipWithError(opened.message().c_str());
        return {};
    }
    return *opened;
}

const orv::LedArea defaultArea{width - 12, height / 2 - 4, 8, 8, true};

void sweep(benchmark::State& bench, const fs::path& path) {
    const orv::FrameSource source = openSource(bench, path);
    if (source.frameCount == 0) return;
    // Once through to bring the pages read into the page cache.
    if (!orv::readLedSamples(source, defaultArea)) bench.SkipWithError("cannot read the video");
    for (auto _ : bench) {
        auto samples = orv::readLedSamples(source, defaultArea);
        benchmark::DoNotOptimize(samples);
    }
    bench.counters["frames/s"] =
        benchmark::Counter(double(bench.iterations()) * source.frameCount, benchmark::Counter::kIsRate);
    bench.counters["ns/frame"] =
        benchmark::Counter(double(bench.iterations()) * source.frameCount,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The LED area and stamps of all 36,000 frames, one pass, page cache warm.
void BM_ReadLedSamples36000Frames(benchmark::State& bench) {
    sweep(bench, longVideo());
}

// The same per frame on a recording whose every byte is real.
void BM_ReadLedSamples600DenseFrames(benchmark::State& bench) {
    sweep(bench, denseVideo());
}

// What the sweep saves: loading each whole frame and averaging the area from it.
void BM_LoadWholeFramesForTheLed600DenseFrames(benchmark::State& bench) {
    orv::FrameSource source = openSource(bench, denseVideo());
    if (source.frameCount == 0) return;
    for (std::int32_t n = 0; n < source.frameCount; ++n) (void)source.loadFramePixels(n);
    for (auto _ : bench) {
        double sum = 0;
        for (std::int32_t n = 0; n < source.frameCount; ++n) {
            if (!source.loadFramePixels(n)) bench.SkipWithError("load failed");
            sum += orv::ledAreaMean(source, defaultArea) + double(source.stampOfLoadedFrame());
        }
        benchmark::DoNotOptimize(sum);
    }
    bench.counters["ns/frame"] =
        benchmark::Counter(double(bench.iterations()) * source.frameCount,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A state with the long video open and its LED read.
orv::MeasurementState& readLongVideo(benchmark::State& bench) {
    static orv::MeasurementState state;
    static bool read = false;
    if (!read) {
        if (orv::openVideo(state, longVideo(), {}).outcome != orv::VideoOpenOutcome::Opened) {
            bench.SkipWithError("cannot open the long video");
            return state;
        }
        orv::CorrectionLineStore lines;
        read = orv::readLedBrightness(state, lines).done;
        if (!read) bench.SkipWithError("cannot read the LED");
    }
    return state;
}

// The whole "Read LED Flash from File": sweep, end stamps, drop check, regression, provisional
// times, over 36,000 frames.
void BM_ReadLedBrightness36000Frames(benchmark::State& bench) {
    orv::MeasurementState& state = readLongVideo(bench);
    orv::CorrectionLineStore lines;
    for (auto _ : bench) {
        const orv::LedReading reading = orv::readLedBrightness(state, lines);
        if (!reading.done) bench.SkipWithError("cannot read the LED");
    }
}

// The analysis every redraw of the LED graph runs.
void BM_AnalyseLed36000Frames(benchmark::State& bench) {
    orv::MeasurementState& state = readLongVideo(bench);
    const std::int32_t last = state.source.frameCount - 1;
    for (auto _ : bench) {
        const orv::LedAnalysis a = orv::analyseLed(state, 0, last, {}, {18000, -15, 15});
        benchmark::DoNotOptimize(a.flashEdges);
    }
}

void BM_FitRampAndApply36000Frames(benchmark::State& bench) {
    orv::MeasurementState& state = readLongVideo(bench);
    const std::int32_t last = state.source.frameCount - 1;
    const orv::LedAnalysis a = orv::analyseLed(state, 0, last, {}, {});
    orv::CorrectionLineStore lines;
    for (const orv::FlashChoice& c : orv::chooseFlashes(state, a.model, {})) {
        for (orv::FrameRecord& f : state.frames) f.ledSelected = 0;
        orv::markSelectedFlashes(state, c.selection(), a.model);
        const orv::RampFit fit = orv::fitRamp(state, 0, last, c.frame, a.model);
        if (fit.fitted) (void)lines.add(fit.line);
    }
    for (auto _ : bench) {
        const orv::RampFit fit = orv::fitRamp(state, 0, last, lines.lines().front().frameIndex, a.model);
        const orv::AppliedCorrection applied = orv::applyCorrection(state, lines);
        benchmark::DoNotOptimize(fit.line.correctionMs);
        benchmark::DoNotOptimize(applied.kind);
    }
    bench.counters["lines"] = double(lines.count());
}

// The batch correction: analysis, the automatic choice, a fit per line and the application.
void BM_AutoCorrection36000Frames(benchmark::State& bench) {
    orv::MeasurementState& state = readLongVideo(bench);
    for (auto _ : bench) {
        orv::CorrectionLineStore lines;
        const orv::AutoCorrection result = orv::runAutoCorrection(state, lines, {});
        benchmark::DoNotOptimize(result.applied.kind);
    }
}

} // namespace

BENCHMARK(BM_ReadLedSamples36000Frames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLedSamples600DenseFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWholeFramesForTheLed600DenseFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLedBrightness36000Frames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseLed36000Frames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitRampAndApply36000Frames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoCorrection36000Frames)->Unit(benchmark::kMillisecond);

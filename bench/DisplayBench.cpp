/*
 * Times three stages of showing a frame: turning samples into an image through a grey table,
 * building that table, and drawing the histogram. The same synthetic frame, built before the
 * timing starts, feeds the image and histogram runs, while the table run needs only a bit depth.
 * Each benchmark runs at depth 8 and at depth 16.
 */
#include <benchmark/benchmark.h>

#include "display/FrameDisplay.h"
#include "display/RecordingCanvas.h"

namespace {

// A 640 x 480 frame with a gradient and some texture, so no two neighbours share a sample.
orv::FrameSource benchFrame(int depth) {
    orv::FrameSource source;
    source.width = 640;
    source.height = 480;
    source.bitDepth = depth;
    source.frameCount = 1;
    const std::size_t bytes = depth == 16 ? 2 : 1;
    source.frameBytes = static_cast<std::int32_t>(640 * 480 * bytes);
    source.pixelBuffer.resize(std::size_t(source.frameBytes));
    for (std::size_t i = 0; i < 640u * 480u; ++i) {
        // The product is taken in 64 bits and cut to 32 after the shift. Pixel 1 gives 20737779,
        // whose low byte, 243, is its 8-bit sample; the row number added at the end makes the
        // gradient.
        const std::uint32_t v = static_cast<std::uint32_t>((i * 2654435761u) >> 7) + std::uint32_t(i / 640);
        if (depth == 16) {
            // 16-bit samples are stored low byte first.
            source.pixelBuffer[2 * i] = static_cast<std::uint8_t>(v);
            source.pixelBuffer[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        } else {
            source.pixelBuffer[i] = static_cast<std::uint8_t>(v);
        }
    }
    return source;
}

void BM_BuildFrameImage(benchmark::State& bench) {
    const int depth = int(bench.range(0));
    const orv::FrameSource source = benchFrame(depth);
    orv::GreyTable table;
    // Built once outside the loop, so the timing covers the lookup and not the table.
    table.build(depth, {});
    orv::RgbImage image;
    for (auto _ : bench) {
        orv::buildFrameImage(source, table, image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    bench.counters["fps"] = benchmark::Counter(double(bench.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildFrameImage)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

// A change of the levels rebuilds the table (a run with unchanged levels reuses it); the widest
// level range costs the most.
void BM_BuildGreyTable(benchmark::State& bench) {
    orv::DisplaySettings settings[2];
    settings[0].whiteLevel = 1023;
    settings[1].whiteLevel = 1022;
    settings[0].gammaTenths = settings[1].gammaTenths = 7;
    orv::GreyTable table;
    int i = 0;
    for (auto _ : bench) {
        // The index flips before each build, so consecutive builds differ in white level, 1022
        // then 1023, and none can reuse the previous table.
        table.build(int(bench.range(0)), settings[i ^= 1]);
        benchmark::DoNotOptimize(table(1000));
    }
}
BENCHMARK(BM_BuildGreyTable)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_DrawHistogram(benchmark::State& bench) {
    const orv::FrameSource source = benchFrame(int(bench.range(0)));
    orv::RecordingCanvas canvas(260, 120);
    for (auto _ : bench) {
        canvas.clear();
        orv::drawHistogram(canvas, source);
        benchmark::DoNotOptimize(canvas.ops().data());
    }
}
BENCHMARK(BM_DrawHistogram)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace

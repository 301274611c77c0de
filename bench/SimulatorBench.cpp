#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "simulation/RecordingSimulator.h"

namespace {

namespace fs = std::filesystem;

// The truth of the default recording: 600 exposures with their times, LED shares and the
// diffraction light curve integrated over each exposure.
void BM_PlanDefaultRecording(benchmark::State& bench) {
    const orv::RecordingSpec spec = orv::defaultRecordingSpec();
    for (auto _ : bench) {
        auto plan = orv::planRecording(spec);
        benchmark::DoNotOptimize(plan);
    }
}

// Drawing the 600 frames of 640 x 480 (184 million samples) into memory, without the file.
void BM_RenderDefaultRecording(benchmark::State& bench) {
    auto plan = orv::planRecording(orv::defaultRecordingSpec());
    if (!plan) {
        bench.SkipWithError("cannot plan the default recording");
        return;
    }
    orv::FrameRenderer renderer(*plan);
    std::vector<std::uint8_t> frame(renderer.frameBytes());
    for (auto _ : bench) {
        for (std::size_t i = 0; i < plan->frames.size(); ++i) {
            renderer.render(i, frame);
            benchmark::ClobberMemory();
        }
    }
    bench.counters["samples/s"] =
        benchmark::Counter(double(bench.iterations()) * double(plan->frames.size()) * double(frame.size()),
                           benchmark::Counter::kIsRate);
}

// What `orvanta-cli simulate OUT.ser` does: the video, its settings file and the truth, written
// and flushed to disk.
void BM_WriteDefaultRecording(benchmark::State& bench) {
    const fs::path video = fs::temp_directory_path() / "orvanta-bench-simulated.ser";
    const orv::RecordingSpec spec = orv::defaultRecordingSpec();
    const orv::SimulationFiles files{true, orv::truthPathFor(video)};
    for (auto _ : bench)
        if (!orv::writeSimulatedRecording(video, spec, files))
            bench.SkipWithError("cannot write the recording");
    std::error_code ignored;
    fs::remove(video, ignored);
    fs::remove(orv::truthPathFor(video), ignored);
    fs::remove(fs::path(video).replace_extension(".CameraSettings.txt"), ignored);
}

} // namespace

BENCHMARK(BM_PlanDefaultRecording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderDefaultRecording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDefaultRecording)->Unit(benchmark::kMillisecond);

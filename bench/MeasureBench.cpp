/*
 * Times measureFrame on a simulated recording with one, three or ten objects placed on its stars.
 * The recording is opened, measured once and given its objects before the timed loop, which then
 * steps through the frames and starts over after the last. The file stays in the temporary folder
 * and later runs use it again.
 */
#include <benchmark/benchmark.h>

#include <filesystem>

#include "photometry/MeasurementRun.h"
#include "photometry/Placement.h"
#include "simulation/RecordingSimulator.h"
#include "video/VideoOpening.h"

namespace {

namespace fs = std::filesystem;

// A 640 x 480 8-bit recording with ten stars, written once.
const orv::RecordingSpec& fieldSpec() {
    static const orv::RecordingSpec spec = [] {
        orv::RecordingSpec s = orv::defaultRecordingSpec();
        s.frameCount = 60;
        s.event.enabled = false;
        s.stars.clear();
        // The stars run down a diagonal from (60.3, 80.2) to (555.3, 377.2), so all ten lie inside
        // the picture.
        for (int i = 0; i < 10; ++i)
            s.stars.push_back({60.0 + 55.0 * i + 0.3, 80.0 + 33.0 * i + 0.2, 90.0 + 12.0 * i, 2.0 + 0.1 * i});
        return s;
    }();
    return spec;
}

fs::path fieldVideo() {
    fs::path path = fs::temp_directory_path() / "orvanta-bench-field.ser";
    // An existing file is taken as it is, so a change to fieldSpec shows only once the old file is
    // deleted.
    if (!fs::exists(path) && !orv::writeSimulatedRecording(path, fieldSpec())) return {};
    return path;
}

// Every refresh's measuring: the frame is read, then each object measured twice.
void measureObjects(benchmark::State& bench, int objects) {
    orv::MeasurementState state;
    if (orv::openVideo(state, fieldVideo(), {}).outcome != orv::VideoOpenOutcome::Opened) {
        bench.SkipWithError("cannot open the bench video");
        return;
    }
    orv::MeasureContext context;
    if (!orv::measureFrame(state, context)) bench.SkipWithError("cannot read frame 0");
    state.noStarYet = false;
    const auto& stars = fieldSpec().stars;
    orv::placeObject(state, int(stars[0].x), int(stars[0].y), context.controls);
    // Star 0 already has its object, so the loop starts at 1. The count must not exceed the ten
    // stars, or the index runs past the list.
    for (int k = 1; k < objects; ++k)
        orv::addObject(state, int(stars[std::size_t(k)].x), int(stars[std::size_t(k)].y), context.controls);
    if (!orv::measureFrame(state, context)) bench.SkipWithError("cannot read frame 0");

    std::int32_t frame = 0;
    for (auto _ : bench) {
        context.frame = frame;
        if (!orv::measureFrame(state, context)) bench.SkipWithError("read failed");
        // Frame 59 is followed by frame 0.
        frame = (frame + 1) % state.source.frameCount;
    }
    bench.counters["fps"] = benchmark::Counter(double(bench.iterations()), benchmark::Counter::kIsRate);
}

void BM_MeasureFrame(benchmark::State& bench) {
    measureObjects(bench, int(bench.range(0)));
}

} // namespace

BENCHMARK(BM_MeasureFrame)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond);

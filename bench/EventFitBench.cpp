#include <benchmark/benchmark.h>

#include <cmath>

#include "base/Numeric.h"
#include "eventfit/ErrorSimulation.h"
#include "eventfit/EventFit.h"

namespace {

using namespace orv;

constexpr double intervalMs = 33.3667;

ModelInputs benchInputs(double contactAngle = 0) {
    ModelInputs in;
    in.distanceKm = 3e8;
    in.shadowVelocity = 8000;
    in.colourBV = 0.65;
    in.frameIntervalMs = intervalMs;
    in.contactAngleDeg = contactAngle;
    return in;
}

// A noisy disappearance around frame 100 of 201 frames, fitted over the usual ±20 frames.
FrameArray benchFrames(const DiffractionModel& model) {
    FrameArray frames(201);
    std::uint64_t seed = 7;
    for (int i = 0; i < 201; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double noise = double(seed >> 40) / double(1ULL << 24) - 0.5;
        const double model01 = model.modelAt(nearest(123 + intervalMs * (i - 100) * 10));
        frames[std::size_t(i)].object(1).netSignal = 1000 * model01 + 100 + 60 * noise;
        frames[std::size_t(i)].measured = 1;
        frames[std::size_t(i)].exposureMidTime = 638452388962500000 + i * 333667;
        frames[std::size_t(i)].exposureEndTime = frames[std::size_t(i)].exposureMidTime + 166833;
    }
    return frames;
}

// The event every benchmark fits: the model, the frames, their ranges and levels, the settings.
struct BenchEvent {
    DiffractionModel model;
    FrameArray frames;
    FitRanges6 ranges;
    RangeEnds ends;
    LevelStatistics levels;
    FitSettings settings;
    BenchEvent() {
        model.buildModel(benchInputs());
        frames = benchFrames(model);
        ends = computeRanges(frames, 100, ranges);
        levels = computeLevels(frames, ends, 1.0).value();
        settings.frameIntervalMs = intervalMs;
    }
    FitOutcome fit(AutoFitScores* scores = nullptr) const {
        return fitEventTime(frames, 100, EventKind::D, ends, levels, model, settings, scores);
    }
};

// One fit as the fit button makes it: the model built, then 20,001 shifts over the fit range.
void BM_FitWithModelBuild(benchmark::State& state) {
    BenchEvent event;
    for (auto _ : state) {
        event.model.buildModel(benchInputs());
        benchmark::DoNotOptimize(event.fit().bestShift);
    }
}
BENCHMARK(BM_FitWithModelBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// The slide alone.
void BM_FitOnly(benchmark::State& state) {
    const BenchEvent event;
    for (auto _ : state) benchmark::DoNotOptimize(event.fit().bestShift);
}
BENCHMARK(BM_FitOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The contact-angle search: 18 coarse and up to 11 fine trials, each a model build and a fit.
void BM_ContactAngleSearch(benchmark::State& state) {
    BenchEvent event;
    for (auto _ : state) {
        AutoFitScores scores;
        for (int d = 0; d <= 17; ++d) {
            scores.current = d;
            event.model.buildModel(benchInputs(5.0 * d));
            benchmark::DoNotOptimize(event.fit(&scores));
        }
        for (int d = -5; d <= 5; ++d) {
            scores.current = d;
            event.model.buildModel(benchInputs(std::max(0, 5 * 3 + d)));
            benchmark::DoNotOptimize(event.fit(&scores));
        }
    }
}
BENCHMARK(BM_ContactAngleSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Simulated error bars of one event: 1,000 noisy curves drawn from the fit, each fitted again.
void BM_SimulatedErrorBars1000Draws(benchmark::State& state) {
    const BenchEvent event;
    const FitOutcome outcome = event.fit();
    for (auto _ : state) {
        const MeasuredNoise noise = measureNoise(event.frames, 100, EventKind::D, event.ranges, 0, 200);
        SimulatedErrors bars = simulateFitErrors(100, EventKind::D, event.ends, event.levels, event.model,
                                                 event.settings, outcome, noise);
        benchmark::DoNotOptimize(bars.intervals[0].minusMs);
    }
}
BENCHMARK(BM_SimulatedErrorBars1000Draws)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The model test (500 curves drawn from the fit) and the star disks of 0 .. 2.0 mas laid over the
// measured edge.
void BM_ModelFitTestAndEdgeSmoothing(benchmark::State& state) {
    const BenchEvent event;
    const FitOutcome outcome = event.fit();
    for (auto _ : state) {
        const MeasuredNoise noise = measureNoise(event.frames, 100, EventKind::D, event.ranges, 0, 200);
        const ModelFitTest test = testModelFit(event.frames, 100, EventKind::D, event.ends, event.levels, event.model,
                                               event.settings, outcome, noise);
        const EdgeSmoothing edge = measureEdgeSmoothing(event.frames, 100, EventKind::D, event.ends, event.levels,
                                                        event.model, event.settings, outcome, noise, 2.0);
        benchmark::DoNotOptimize(test.probability + edge.bestMas);
    }
}
BENCHMARK(BM_ModelFitTestAndEdgeSmoothing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The chance that noise alone gives the dip: 1,000 event-free curves.
void BM_FalseAlarm1000Draws(benchmark::State& state) {
    const BenchEvent event;
    for (auto _ : state) {
        const MeasuredNoise noise = measureNoise(event.frames, 100, EventKind::D, event.ranges, 0, 200);
        FalseAlarm alarm = falseAlarmProbability(event.frames, 100, EventKind::D, event.ranges, 0, 200, noise);
        benchmark::DoNotOptimize(alarm.probability);
    }
}
BENCHMARK(BM_FalseAlarm1000Draws)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

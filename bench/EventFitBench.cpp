#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/Numeric.h"
#include "eventfit/ErrorSimulation.h"
#include "eventfit/EventFit.h"
#include "eventfit/EventSearch.h"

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

// The draws below run on state.range(0) threads (0: every core); their figures are the same on any.
ErrorDrawSettings drawsOn(const benchmark::State& state) {
    ErrorDrawSettings draws;
    draws.threads = int(state.range(0));
    return draws;
}

// The table the draws are fitted against: the model at each of the 20,001 shifts and 41 frames,
// filled on state.range(0) threads.
void BM_DrawFitterTable(benchmark::State& state) {
    const BenchEvent event;
    std::vector<double> offsets;
    for (std::int32_t i = event.ends.fitFirst; i <= event.ends.fitLast; ++i) offsets.push_back(intervalMs * (i - 100) * 10.0);
    for (auto _ : state) {
        const DrawFitter fitter(event.model, offsets, int(state.range(0)));
        benchmark::DoNotOptimize(fitter.points());
    }
}
BENCHMARK(BM_DrawFitterTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(1)->Arg(2);

// Simulated error bars of one event: 1,000 noisy curves drawn from the fit, each fitted again.
void BM_SimulatedErrorBars1000Draws(benchmark::State& state) {
    const BenchEvent event;
    const FitOutcome outcome = event.fit();
    for (auto _ : state) {
        const MeasuredNoise noise = measureNoise(event.frames, 100, EventKind::D, event.ranges, 0, 200);
        SimulatedErrors bars = simulateFitErrors(100, EventKind::D, event.ends, event.levels, event.model,
                                                 event.settings, outcome, noise, drawsOn(state));
        benchmark::DoNotOptimize(bars.intervals[0].minusMs);
    }
}
BENCHMARK(BM_SimulatedErrorBars1000Draws)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Arg(1)->Arg(2)->Arg(0);

// The model test (500 curves drawn from the fit) and the star disks of 0 .. 2.0 mas laid over the
// measured edge.
void BM_ModelFitTestAndEdgeSmoothing(benchmark::State& state) {
    const BenchEvent event;
    const FitOutcome outcome = event.fit();
    for (auto _ : state) {
        const MeasuredNoise noise = measureNoise(event.frames, 100, EventKind::D, event.ranges, 0, 200);
        const ModelFitTest test = testModelFit(event.frames, 100, EventKind::D, event.ends, event.levels, event.model,
                                               event.settings, outcome, noise, drawsOn(state));
        const EdgeSmoothing edge = measureEdgeSmoothing(event.frames, 100, EventKind::D, event.ends, event.levels,
                                                        event.model, event.settings, outcome, noise, 2.0,
                                                        drawsOn(state));
        benchmark::DoNotOptimize(test.probability + edge.bestMas);
    }
}
BENCHMARK(BM_ModelFitTestAndEdgeSmoothing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Arg(1)->Arg(2)->Arg(0);

// The chance that noise alone gives the dip: 1,000 event-free curves.
void BM_FalseAlarm1000Draws(benchmark::State& state) {
    const BenchEvent event;
    for (auto _ : state) {
        const MeasuredNoise noise = measureNoise(event.frames, 100, EventKind::D, event.ranges, 0, 200);
        FalseAlarm alarm = falseAlarmProbability(event.frames, 100, EventKind::D, event.ranges, 0, 200, noise,
                                                 drawsOn(state));
        benchmark::DoNotOptimize(alarm.probability);
    }
}
BENCHMARK(BM_FalseAlarm1000Draws)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(1)->Arg(2)->Arg(0);

// Wall time of the stages of an event, summed over a benchmark's iterations.
class PhaseClock {
public:
    void start() { last_ = std::chrono::steady_clock::now(); }
    void lap(const char* name) {
        const auto now = std::chrono::steady_clock::now();
        auto& total = totals_[name];
        total += std::chrono::duration<double, std::milli>(now - last_).count();
        last_ = now;
    }
    void report(benchmark::State& state) const {
        for (const auto& [name, ms] : totals_)
            state.counters[name] = benchmark::Counter(ms / double(state.iterations()));
    }

private:
    std::chrono::steady_clock::time_point last_;
    std::map<std::string, double> totals_;
};

// All a fit button does for one event, as the window does it without a prediction: the model
// built and fitted, the model test, the star colours the truths take, the disks of 0 .. 2.0 mas
// laid over the edge, the 1,000 draws of the bars with those colours and disks, and the false
// alarm. With `disk` the measured edge is that of a 1.5 mas star, which the point model does not
// fit: the truths then take every colour and the noise is widened.
BenchEvent eventOf(bool disk) {
    BenchEvent event;
    if (disk) {
        ModelInputs in = benchInputs();
        in.diameterMas = 1.5;
        DiffractionModel star;
        star.buildModel(in);
        event.frames = benchFrames(star);
        event.ends = computeRanges(event.frames, 100, event.ranges);
        event.levels = computeLevels(event.frames, event.ends, 1.0).value();
    }
    return event;
}
void fitAndDraw(BenchEvent& event, const ErrorDrawSettings& draws, PhaseClock& clock) {
    clock.start();
    event.model.buildModel(benchInputs());
    const FitOutcome outcome = event.fit();
    const MeasuredNoise noise = measureNoise(event.frames, 100, EventKind::D, event.ranges, 0, 200);
    clock.lap("fit_ms");
    const ModelFitTest test = testModelFit(event.frames, 100, EventKind::D, event.ends, event.levels, event.model,
                                           event.settings, outcome, noise, draws);
    clock.lap("test_ms");
    std::vector<double> colourTruths = {0.45, 0.65, 0.85};
    if (test.fails()) colourTruths.assign(unknownColourSpread.begin(), unknownColourSpread.end());
    const std::vector<DiffractionModel> colours = colourModels(event.model.inputs(), colourTruths, draws);
    clock.lap("colours_ms");
    const EdgeSmoothing edge = measureEdgeSmoothing(event.frames, 100, EventKind::D, event.ends, event.levels,
                                                    event.model, event.settings, outcome, noise, 2.0, draws);
    clock.lap("disks_ms");
    DrawTruths truths{&edge};
    if (test.fails() && test.drawnMean > 0 && edge.bestWindowChi2 > test.drawnLimit)
        truths.noiseFactor = std::sqrt(edge.bestWindowChi2 / test.drawnMean);
    const SimulatedErrors bars = simulateFitErrors(100, EventKind::D, event.ends, event.levels, event.model,
                                                   event.settings, outcome, noise, draws, {}, colours, truths);
    clock.lap("bars_ms");
    const FalseAlarm alarm = falseAlarmProbability(event.frames, 100, EventKind::D, event.ranges, 0, 200, noise, draws);
    clock.lap("alarm_ms");
    benchmark::DoNotOptimize(bars.intervals[0].minusMs + alarm.probability);
}

// The event on state.range(0) threads; each stage's time, summed over the iterations, is shown
// per event beside the whole.
void BM_EventFitAndDraws(benchmark::State& state) {
    BenchEvent event = eventOf(state.range(1) != 0);
    const ErrorDrawSettings draws = drawsOn(state);
    PhaseClock clock;
    for (auto _ : state) fitAndDraw(event, draws, clock);
    clock.report(state);
}
BENCHMARK(BM_EventFitAndDraws)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->ArgNames({"threads", "disk"})
    ->ArgsProduct({{1, 2, 0}, {0, 1}});

// Two threads against one, side by side: this machine's speed wanders by a fifth between runs a
// few seconds apart, so each iteration times the event on one thread and on two in turn (the
// order alternating) and the speed-up is the median of the iterations' own ratios.
void BM_EventTwoThreadsAgainstOne(benchmark::State& state) {
    BenchEvent event = eventOf(state.range(0) != 0);
    ErrorDrawSettings one, two;
    one.threads = 1;
    two.threads = 2;
    std::vector<double> oneMs, twoMs, ratios;
    const auto timed = [&](const ErrorDrawSettings& draws) {
        PhaseClock clock;
        const auto start = std::chrono::steady_clock::now();
        fitAndDraw(event, draws, clock);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        double a = 0, b = 0;
        if (oneMs.size() % 2 == 0) {
            a = timed(one);
            b = timed(two);
        } else {
            b = timed(two);
            a = timed(one);
        }
        oneMs.push_back(a);
        twoMs.push_back(b);
        ratios.push_back(a / b);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    state.counters["one_ms"] = median(oneMs);
    state.counters["two_ms"] = median(twoMs);
    state.counters["speedup"] = median(ratios);
    state.counters["speedup_least"] = *std::min_element(ratios.begin(), ratios.end());
}
BENCHMARK(BM_EventTwoThreadsAgainstOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15)->ArgName("disk")->Arg(0)->Arg(1);

// --find-events on a light curve of 20,000 frames (11 minutes at 29.97 fps): the likeliest drop
// and the noise draws that tell whether it could be noise, on state.range(0) threads.
void BM_EventSearch20000Frames(benchmark::State& state) {
    std::vector<double> values(20000);
    std::uint64_t seed = 11;
    for (std::size_t i = 0; i < values.size(); ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        values[i] = (i >= 9000 && i < 9040 ? 0.2 : 1.0) + 0.3 * (double(seed >> 40) / double(1ULL << 24) - 0.5);
    }
    EventSearchSettings settings;
    settings.threads = int(state.range(0));
    for (auto _ : state) {
        const EventSearch found = searchEvent(values, settings);
        benchmark::DoNotOptimize(found.probability);
    }
}
BENCHMARK(BM_EventSearch20000Frames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Arg(1)->Arg(2);

} // namespace

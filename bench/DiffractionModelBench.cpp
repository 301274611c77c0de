#include "eventfit/DiffractionModel.h"
#include "eventfit/Fresnel.h"

#include <benchmark/benchmark.h>

namespace orv {
namespace {

ModelInputs mainBeltEvent() {
    ModelInputs in;
    in.distanceKm = 2.2e8;
    in.shadowVelocity = 6'500;
    in.colourBV = 0.9;
    in.contactAngleDeg = 30;
    in.frameIntervalMs = 33.3667;
    return in;
}

// One trial of an automatic fit: the whole model for a point star.
void BM_BuildModelPointStar(benchmark::State& state) {
    DiffractionModel model;
    const ModelInputs in = mainBeltEvent();
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.buildModel(in));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildModelPointStar)->Unit(benchmark::kMillisecond);

// The heaviest trial: a disk crossed in about 0.45 s (a kernel of some 9,000 terms) and a
// double star 2 s apart. Goal: under 30 ms.
void BM_BuildModelDiskAndDoubleStar(benchmark::State& state) {
    DiffractionModel model;
    ModelInputs in = mainBeltEvent();
    in.distanceKm = 3e9;
    in.shadowVelocity = 30'000;
    in.contactAngleDeg = 0;
    in.diameterMas = 1.8;
    in.stepHeightPct = 40;
    in.timeDifferenceMs = 2000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.buildModel(in));
        benchmark::ClobberMemory();
    }
    state.counters["diskRadiusSteps"] = model.diskRadiusSteps();
}
BENCHMARK(BM_BuildModelDiskAndDoubleStar)->Unit(benchmark::kMillisecond);

void BM_FresnelIntensity(benchmark::State& state) {
    double w = -6.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fresnelIntensity(w));
        w += 1e-4;
        if (w > 6.0) w = -6.0;
    }
}
BENCHMARK(BM_FresnelIntensity);

} // namespace
} // namespace orv

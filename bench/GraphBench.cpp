/*
 * Times redrawing the light-curve graph of a long measured run at zooms 1, 10 and 100. The run is
 * synthetic and built once, then shared by all zooms, while graph state, settings and canvas are
 * new for each benchmark call.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "display/LightCurveGraph.h"
#include "display/RecordingCanvas.h"

namespace {

// A finished 36,000-frame run (10 minutes at 60 fps) of three objects.
orv::MeasurementState& longRun() {
    static orv::MeasurementState state = [] {
        orv::MeasurementState s;
        s.allocateFrames(36'000);
        for (int k = 1; k <= 3; ++k) s.setDefined(true, k);
        for (int f = 0; f < 36'000; ++f) {
            orv::FrameRecord& r = s.frameRecord(f);
            r.measured = 1;
            for (int k = 1; k <= 3; ++k) {
                // The 50-unit wave is small against the 1000 between objects, so the curves never
                // cross: object 1 stays within 950 to 1050, object 2 within 1950 to 2050.
                r.object(k).netSignal = 1000.0 * k + 50 * std::sin(f * 0.37 + k);
                r.object(k).psfFlux = r.object(k).netSignal * 0.9;
            }
        }
        s.runRange = orv::RunRange{18'000, 0, 18'000, 35'999};
        s.graphRange.firstFrame = 0;
        s.graphRange.lastFrame = 35'999;
        s.graphRange.centreFrame = 18'000;
        s.measureMode = orv::MeasureMode::Measured;
        return s;
    }();
    return state;
}

// One redraw per iteration while the position bar is scrolled across the run, at the zoom given.
void BM_RedrawLongRunGraph(benchmark::State& bench) {
    orv::MeasurementState& state = longRun();
    orv::GraphState graph;
    orv::GraphSettings settings;
    settings.zoom = static_cast<int>(bench.range(0));
    orv::RecordingCanvas canvas(600, 200);
    int offset = -18'000;
    for (auto _ : bench) {
        graph.shownOffset = offset;
        // Steps of 997 from -18,000 reach 17,892 and then wrap, giving 37 positions. Counted from
        // the centre frame 18,000, the last is frame 35,892, still inside the run.
        offset = offset >= 17'000 ? -18'000 : offset + 997;
        canvas.clear();
        orv::drawLightCurve(canvas, state, graph, settings, true);
        benchmark::DoNotOptimize(canvas.ops().data());
    }
}

} // namespace

BENCHMARK(BM_RedrawLongRunGraph)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Frames per second of a measurement run in the real window: every frame measured and stored,
// the picture and the widgets brought up to date as often as the run shows its progress. Runs on
// the offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>

#include "base/FileIo.h"
#include "display/LightCurveGraph.h"
#include "qt/MainWindow.h"
#include "qt/QtUiPort.h"
#include "qtgui/PngExport.h"
#include "simulation/RecordingSimulator.h"
#include "ui/OrvantaWindows.h"

namespace {

namespace fs = std::filesystem;

fs::path demoLikeVideo(const orv::RecordingSpec& spec) {
    fs::path path = fs::temp_directory_path() / "orvanta-bench-gui.ser";
    if (!fs::exists(path) && !orv::writeSimulatedRecording(path, spec)) return {};
    // A settings file beside it, so that no notice waits for a click.
    orv::Status written = orv::writeFileAtomically(
        fs::temp_directory_path() / "orvanta-bench-gui.CameraSettings.txt", "[Bench camera]\r\n");
    if (!written) return {};
    return path;
}

void BM_WindowMeasurementRun(benchmark::State& bench) {
    const orv::RecordingSpec spec = orv::defaultRecordingSpec();
    const fs::path video = demoLikeVideo(spec);
    for (auto _ : bench) {
        bench.PauseTiming();
        orv::qt::QtUiPort port;
        orv::ui::OrvantaWindows windows(port, fs::temp_directory_path());
        orv::ui::TForm1& form = windows.form1;
        orv::qt::MainWindow window(form, &windows.fileInfo);
        port.setBeforeEvents([&window] { window.syncFromForm(); });
        window.act([&] { form.handleCommandLine({video.string()}); });
        window.show();
        QApplication::processEvents();
        const auto& stars = spec.stars;
        window.act([&] {
            form.Image1MouseDown(orv::ui::TForm1::MouseButton::Left, int(stars[0].x), int(stars[0].y));
            form.Image1MouseDown(orv::ui::TForm1::MouseButton::Right, int(stars[1].x), int(stars[1].y));
            form.AddStar1Click();
        });
        bench.ResumeTiming();
        window.act([&] { form.SpeedButton4Click(); }); // runs to the last frame
        bench.PauseTiming();
        window.act([&] { form.SpeedButton2Click(); });
        bench.ResumeTiming();
    }
    bench.counters["fps"] =
        benchmark::Counter(double(bench.iterations()) * (spec.frameCount - 1), benchmark::Counter::kIsRate);
}

// Drawing the graph of a 36,000-frame run and painting it as the window does, at the most crowded
// zoom (five thousand points per object on the graph).
void BM_PaintLongRunGraph(benchmark::State& bench) {
    orv::MeasurementState state;
    state.allocateFrames(36'000);
    for (int k = 1; k <= 3; ++k) state.setDefined(true, k);
    for (int f = 0; f < 36'000; ++f) {
        state.frameRecord(f).measured = 1;
        for (int k = 1; k <= 3; ++k) state.frameRecord(f).object(k).netSignal = 1000.0 * k + (f * 37 % 101);
    }
    state.runRange = orv::RunRange{18'000, 0, 18'000, 35'999};
    state.graphRange = orv::GraphRange{};
    state.graphRange.lastFrame = 35'999;
    state.graphRange.centreFrame = 18'000;
    state.measureMode = orv::MeasureMode::Measured;
    orv::GraphState graph;
    orv::GraphSettings settings;
    settings.zoom = static_cast<int>(bench.range(0));
    orv::RecordingCanvas canvas(600, 200);
    for (auto _ : bench) {
        canvas.clear();
        orv::drawLightCurve(canvas, state, graph, settings, true);
        QImage painted = orv::qt::renderPicture(canvas);
        benchmark::DoNotOptimize(painted.constBits());
    }
}

} // namespace

BENCHMARK(BM_PaintLongRunGraph)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowMeasurementRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Frames per second of a measurement run in the real window: the run's own 5 ms pause, the
// refresh, and the window following each frame. Runs on the offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>

#include "base/FileIo.h"
#include "qt/MainWindow.h"
#include "qt/QtUiPort.h"
#include "tools/RecordingSimulator.h"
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

} // namespace

BENCHMARK(BM_WindowMeasurementRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

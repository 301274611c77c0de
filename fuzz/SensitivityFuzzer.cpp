// The input is a camera sensitivity table ("CCDSpectralSensitivity.csv"), read from a file and
// from its text, and the chart drawn from the camera row the model uses.

#include <cmath>
#include <cstdint>
#include <string_view>

#include "FuzzScratch.h"
#include "display/RecordingCanvas.h"
#include "display/SpectralChart.h"
#include "eventfit/SpectralSensitivity.h"

namespace {

using namespace orv;

using fuzz::require;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SensitivityLoad parsed = parseSensitivity(text);
    // Every cell is a fraction the model can weight with: a percentage 0..100 or the flat 1.
    for (int row = 0; row < sensitivityRows; ++row)
        for (int k = 0; k < spectralSteps; ++k) {
            const double v = parsed.table.at(row, k);
            require(std::isfinite(v) && v >= 0 && v <= 1, "a sensitivity outside 0 .. 1");
        }

    const auto path = fuzz::writeScratchFile(sensitivityFileName, data, size);
    const SensitivityLoad loaded = loadSensitivity(path);
    if (size <= maxSensitivityFileBytes)
        for (int row = 0; row < sensitivityRows; ++row)
            require(loaded.table.row(row) == parsed.table.row(row), "the file reads otherwise than its text");

    SpectralChartData chart;
    chart.camera = parsed.table.row(6);
    RecordingCanvas canvas(393, 457);
    drawSpectralChart(canvas, chart);
    return 0;
}

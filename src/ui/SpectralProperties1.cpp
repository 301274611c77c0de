/*
 * Sizes the spectral chart window and its canvas once on construction; each later drawing clears
 * that canvas before the shared chart routine paints the curves.
 */
#include "ui/SpectralProperties1.h"

#include "display/SpectralChart.h"

namespace orv::ui {

TSpectralProperties::TSpectralProperties() {
    caption = "SpectralProperties";
    clientWidth = 409;
    clientHeight = 572;
    Image1.canvas.resize(spectralChartWidth, spectralChartHeight);
}

void TSpectralProperties::drawSpectralChart(const SpectralChartData& data) {
    Image1.canvas.clear();
    orv::drawSpectralChart(Image1.canvas, data);
}

} // namespace orv::ui

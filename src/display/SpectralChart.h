#pragma once

#include "display/Canvas.h"
#include "eventfit/SpectralSensitivity.h"

namespace orv {

// Size of the chart's picture.
inline constexpr int spectralChartWidth = 393;
inline constexpr int spectralChartHeight = 457;

// Draws the "Spectral intensity" chart: the three curves and their product against wavelength,
// on a white picture. `base` is the font the texts return to after the bold titles.
void drawSpectralChart(Canvas& canvas, const SpectralChartData& data, const Font& base = Font{});

} // namespace orv

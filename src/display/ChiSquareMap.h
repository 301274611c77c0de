#pragma once

#include <string>
#include <vector>

#include "display/Canvas.h"
#include "eventfit/EventFit.h"

namespace orv {

// The misfit of the trial shifts n = -500 .. 500 (±50 ms around the reference time), "n chi2"
// per line.
std::vector<std::string> chi2Listing(const FitOutcome& outcome);

// Draws the misfit of every trial shift against the trial time on the whole canvas: frame ticks
// along the bottom (the event frame in the middle), chi-square ticks every 100 on the left, and
// the curve over the shifts the fit range reaches. Time runs left to right for D and R alike.
// xZoom and yZoom stretch the axes (10 and 100 at the start).
void drawChiSquareMap(Canvas& canvas, const FitOutcome& outcome, EventKind kind, int fitStart, int fitEnd,
                      double frameIntervalMs, int yZoom, int xZoom);

} // namespace orv

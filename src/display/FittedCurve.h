#pragma once

#include "display/Canvas.h"
#include "eventfit/DiffractionModel.h"
#include "eventfit/EventFit.h"
#include "state/MeasurementState.h"

namespace orv {

// Draws the fit over the light curve just drawn, on the plot's own canvas (its geometry is in
// state.graphRange): the before and after levels over their ranges, the fitted model through the
// fit range as the fit compared it with the points (its value at each frame, joined), and the
// event time as a line across the plot. With `monochrome` the unaveraged polychromatic pattern
// without shift, disk or exposure is drawn in place of the model, scaled to preMean - postMean.
void drawFittedCurve(Canvas& plot, const MeasurementState& state, const FitOutcome& outcome,
                     const DiffractionModel& model, std::int32_t eventFrame, double frameIntervalMs,
                     bool monochrome, const LevelStatistics& levels, const RangeEnds& ends);

} // namespace orv

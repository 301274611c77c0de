#pragma once

#include "display/Canvas.h"
#include "eventfit/DiffractionModel.h"
#include "eventfit/EventFit.h"
#include "state/MeasurementState.h"

namespace orv {

// Draws the fitted model over the light curve just drawn (its geometry is in state.graphRange):
// a red polyline at every whole millisecond of the shown span, the model scaled to the two
// levels and moved by the best shift. With `monochrome` the unaveraged polychromatic pattern
// without shift, disk or exposure is drawn instead, scaled to preMean - postMean.
void drawFittedCurve(Canvas& canvas, const MeasurementState& state, const FitOutcome& outcome,
                     const DiffractionModel& model, std::int32_t eventFrame, double frameIntervalMs,
                     bool monochrome, const LevelStatistics& levels);

} // namespace orv

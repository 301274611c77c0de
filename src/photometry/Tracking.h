#pragma once

#include <utility>

#include "photometry/MeasureContext.h"
#include "state/MeasurementState.h"

namespace orv {

// Where object k's measurement starts on this frame: its own position, its anchor, or the base
// star's position plus its recorded offset, by tracking mode and linked tracking. On the first
// refresh after a placement the anchor is moved to the current position.
std::pair<int, int> startPosition(MeasurementState& state, int k, const MeasureContext& context);

// The offset (sx, sy) within the tracking disk where the object's point-spread template best
// matches the frame around (x0, y0); (0, 0) when the object has no template yet. Scores are summed
// pixel by pixel in row order for every candidate, so the choice does not depend on how the
// candidates are evaluated.
std::pair<int, int> templateSearch(const MeasurementState& state, int k, int x0, int y0,
                                   double backgroundMean);

// Moves object k from its start position (x0, y0) to its position on this frame.
void trackObject(MeasurementState& state, int k, int x0, int y0, const StartStatistics& start,
                 const MeasureContext& context);

} // namespace orv

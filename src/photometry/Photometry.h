#pragma once

#include "photometry/MeasureContext.h"
#include "state/MeasurementState.h"

namespace orv {

// Saturation and start statistics of object k's box around (x0, y0) on the loaded frame: the
// brightest pixel of its peak-search disk and the mean of its background region.
StartStatistics measureStart(const MeasurementState& state, int k, int x0, int y0);

// Measures object k on the loaded frame `context.frame`: tracks it, sums its aperture and
// background, fits the point-spread width and amplitude, and (unless a finished run is replayed)
// stores the result in the frame's record. Does nothing without a video, a current object or the
// frame's pixels (a frame that could not be loaded stays unmeasured).
void measureObject(MeasurementState& state, int k, const MeasureContext& context);

// Amplitude factors searched for a box with clipped samples: the clipped peak understates the
// star, so the factor that carries the unclipped wings up to the model may well exceed 1.
inline constexpr int saturatedCoarseAmplitudeFirst = 5; // tenths
inline constexpr int saturatedCoarseAmplitudeLast = 50;

} // namespace orv

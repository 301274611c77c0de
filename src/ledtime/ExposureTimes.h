#pragma once

#include "state/MeasurementState.h"

namespace orv {

// Exposure start and mid times (with their parts) from each frame's end time held in `end`
// (sequenceTime for the provisional times after the LED reading, exposureEndTime once corrected):
// a frame starts where the one before it ended and its middle lies half way; the first frame,
// and a frame after missing exposures, reach back from their own end by `intervalMs`. A frame
// without a sequence number gets no times (0). With `exposureMs` above 0 the exposures are shorter
// than their intervals: every frame starts that long before its end, whatever came before it.
void setStartAndMidFromEnds(FrameArray& frames, TickTime FrameRecord::*end, double intervalMs,
                            double exposureMs = 0);

} // namespace orv

#pragma once

#include <cstdint>

#include "ledtime/LedCorrectionLine.h"
#include "ledtime/LedTimingModel.h"
#include "ledtime/LineSums.h"
#include "state/MeasurementState.h"

namespace orv {

// The straight ramp through the selected flash and its marked neighbours whole seconds away:
// the LED level of the frame holding the flash onset grows (or shrinks) by the same step each
// second as the onset moves through the frame, and where the ramp reaches zero the onset lies
// at the frame's end.
struct RampFit {
    bool fitted = false; // false: fewer than two marked frames, or no usable selection or model
    std::int32_t points = 0;
    LineFit ramp; // ledLevel = slope * seconds from the selected flash + intercept
    // The line for the table. With a flat ramp (slope 0) its offset and correction stay 0.
    LedCorrectionLine line;
};

// Fits the ramp over the frames a..b marked ledSelected (the frames the LED graph shows), for the
// selected flash frame `selected`.
RampFit fitRamp(const MeasurementState& state, std::int32_t a, std::int32_t b, std::int32_t selected,
                const LedTimingModel& model);

// The correction in ms that moves a flash onset at `onset` to the nearest whole second: in
// (-500, 500], an onset exactly half way between two seconds going up.
double correctionForOnset(TickTime onset);

} // namespace orv

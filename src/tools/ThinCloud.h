#pragma once

#include <string>
#include <vector>

#include "state/MeasurementState.h"

namespace orv {

// The correction for thin cloud: the target's light curve divided, frame by frame, by the
// smoothed light of the base star (object 2), scaled so that the event frame keeps its light.
// Object 1's and object 2's results are first copied into slots 11 and 14; the two smoothings of
// the base go to slots 13 and 12.

struct CloudCorrection {
    bool done = false;
    std::string warning;                // why nothing was changed
    std::vector<std::string> memoLines; // the lines the Tools tab's memo takes
};

inline constexpr const char* noBaseStarWarning = "This function requires 2nd. aperture region called \"Base\"";

// `width` is the moving average's width in frames (odd, 3 .. 15).
CloudCorrection applyCloudCorrection(MeasurementState& state, int width);

// Gives object 1 back its results from before the last correction. Refused, changing nothing,
// when the results in hand were never corrected (a new run, or no correction at all): slot 11 then
// holds nothing or an earlier run's light curve, and copying it would lose the target's results.
CloudCorrection restoreCloudCorrection(MeasurementState& state);

// True when object 1's light curve over the run is the correction of slot 11 by slot 12, as an
// Apply leaves it: slot 11 then holds the light curve from before the correction. A run loaded from
// a file is taken as corrected only when this holds.
bool cloudCorrectionHolds(const MeasurementState& state);

} // namespace orv

#pragma once

#include <cstdint>

#include "base/Result.h"
#include "photometry/MeasureContext.h"
#include "state/MeasurementState.h"

namespace orv {

// Measures every defined object on the loaded frame in the order a refresh uses: each object
// once, then object 2 (the tracking base) and the others again, so that linked objects start
// from the base star's position on this frame. On the first refresh after a placement both
// passes re-anchor the objects and the offsets from object 2 are recorded.
void measureAllObjects(MeasurementState& state, const MeasureContext& context);

// Loads frame `context.frame` and measures all objects on it.
Status measureFrame(MeasurementState& state, const MeasureContext& context);

// Starts a run at `currentFrame`: every frame's results are cleared and each frame measured from
// now on stores its results.
void startRun(MeasurementState& state, std::int32_t currentFrame);

// What stopping did: whether a run ended (otherwise only the stop request and the end frame were
// updated, as for stopping playback), and the half range of the graph position control.
struct StopOutcome {
    bool runEnded = false;
    std::int32_t graphHalfRange = 0;
};

// Stops a run or playback at `currentFrame`. Ending a run fixes its range, centres the graph
// range on it and turns the stored results into the light curve (Measured).
StopOutcome stopRun(MeasurementState& state, std::int32_t currentFrame);

// Forgets the run: every frame's results cleared, the run range zeroed, back to Idle.
void eraseRun(MeasurementState& state);

} // namespace orv

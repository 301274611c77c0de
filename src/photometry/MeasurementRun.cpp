/*
 * Measures the objects on one frame and moves a run between Idle, Measuring and Measured.
 * measureFrame loads the pixels, then measureAllObjects goes over the objects twice with one memo
 * shared by both passes. startRun, stopRun and eraseRun measure nothing; they set measureMode,
 * which measureObject checks before storing. stopRun takes the run's start from runRange, where
 * startRun left it.
 */
#include "photometry/MeasurementRun.h"

#include "base/Numeric.h"
#include "photometry/Photometry.h"

namespace orv {

void measureAllObjects(MeasurementState& state, const MeasureContext& frameContext) {
    // Made anew on each call, so statistics kept from one frame's pixels cannot be reused on
    // another frame.
    FrameMemo memo;
    MeasureContext context = frameContext;
    context.memo = &memo;
    const int n = state.definedObjectCount();
    for (int k = 1; k <= n; ++k)
        if (state.isDefined(k)) measureObject(state, k, context);
    if (state.initialisePositions) {
        for (int k = 1; k <= n; ++k)
            if (state.isDefined(k)) measureObject(state, k, context);
        if (n >= 2) {
            const MeasureObject& base = state.object(2);
            for (int k = 1; k <= n; ++k) {
                MeasureObject& o = state.object(k);
                o.offsetFromBaseX = o.x - base.x;
                o.offsetFromBaseY = o.y - base.y;
            }
        }
        // Stays set through both passes; once cleared, later calls take the base-first order
        // below.
        state.initialisePositions = false;
        return;
    }
    if (n >= 2 && state.isDefined(2)) measureObject(state, 2, context);
    for (int k = 1; k <= n; ++k)
        if (k != 2 && state.isDefined(k)) measureObject(state, k, context);
}

Status measureFrame(MeasurementState& state, const MeasureContext& context) {
    if (auto s = state.source.loadFramePixels(context.frame); !s) return s;
    measureAllObjects(state, context);
    return {};
}

void startRun(MeasurementState& state, std::int32_t currentFrame) {
    if (!state.videoLoaded) return;
    for (std::size_t i = 0; i < state.frames.size(); ++i) state.clearFrameResults(static_cast<int>(i));
    state.stopRequest = 0;
    state.measureMode = MeasureMode::Measuring;
    state.cloudCorrected = false;
    state.runRange.runStart = currentFrame;
}

StopOutcome stopRun(MeasurementState& state, std::int32_t currentFrame) {
    StopOutcome outcome;
    state.stopRequest = 1;
    RunRange& run = state.runRange;
    run.runEnd = currentFrame;
    if (state.measureMode != MeasureMode::Measuring) return outcome;

    outcome.runEnded = true;
    outcome.graphHalfRange = static_cast<std::int32_t>(nearest(double(run.runCount()) / 2.0));
    // From here measureObject stops writing frame records, so looking at a frame again leaves the
    // light curve unchanged.
    state.measureMode = MeasureMode::Measured;
    state.stepFlags.measureDone = true;
    // The midpoint of the run: frames 100 to 200 give 150.
    const auto centre = static_cast<std::int32_t>(nearest(double(run.runStart + run.runEnd) / 2.0));
    state.graphRange.firstFrame = run.runStart;
    state.graphRange.lastFrame = run.runEnd;
    state.graphRange.centreFrame = centre;
    run.eventFrame = centre;
    run.runCentre = centre;
    return outcome;
}

void eraseRun(MeasurementState& state) {
    for (std::size_t i = 0; i < state.frames.size(); ++i) state.clearFrameResults(static_cast<int>(i));
    state.runRange = RunRange{};
    // Leaving Measured lets measureObject write frame records again.
    state.measureMode = MeasureMode::Idle;
    state.stepFlags.measureDone = false;
    state.cloudCorrected = false;
}

} // namespace orv

#include "ledtime/AutoCorrection.h"

#include <cmath>
#include <limits>

#include "base/Numeric.h"

namespace orv {

std::int32_t middleSequenceNumber(const MeasurementState& state) {
    const std::int32_t n = static_cast<std::int32_t>(state.frames.size());
    for (std::int32_t d = 0; d <= n / 2 + 1; ++d)
        for (const std::int32_t i : {n / 2 - d, n / 2 + d})
            if (i >= 0 && i < n && state.frameRecord(i).sequenceNumber >= 0) return state.frameRecord(i).sequenceNumber;
    return 0;
}

AutoCorrection runAutoCorrection(MeasurementState& state, CorrectionLineStore& store, const NonLedZone& zone,
                                 const AutoFlashOptions& options, const EdgeTimingOptions& edgeOptions,
                                 AutoMethod only) {
    AutoCorrection result;
    const std::int32_t last = static_cast<std::int32_t>(state.frames.size()) - 1;
    result.analysis = analyseLed(state, 0, last, zone, {state.runRange.eventFrame, 0, 0});
    const LedTimingModel& model = result.analysis.model;
    const std::int32_t middle = middleSequenceNumber(state);
    const auto uncertainty = [&](const CorrectionLineStore& lines) {
        return correctionUncertaintyMs(lines, last + 1, middle, state.fittedIntervalMs, state.fittedIntervalSeMs);
    };
    constexpr double none = std::numeric_limits<double>::infinity();

    // The ramps, into a copy of the table.
    CorrectionLineStore byRamps = store;
    bool anyRamp = false;
    for (const FlashChoice& choice : chooseFlashes(state, model, zone, options)) {
        // The range is marked as the graph would mark it, but not cut to the limits the range
        // controls take from the flagged edges: a faint LED may flag none and still time well.
        for (FrameRecord& f : state.frames) f.ledSelected = 0;
        markSelectedFlashes(state, choice.selection(), model);
        AutoLine line{choice, fitRamp(state, 0, last, choice.frame, model), false};
        if (line.fit.fitted && line.fit.ramp.slope != 0)
            line.added = byRamps.add(line.fit.line) == CorrectionLineStore::AddOutcome::Added;
        anyRamp = anyRamp || line.added;
        result.lines.push_back(line);
    }
    result.rampUncertaintyMs = anyRamp ? uncertainty(byRamps) : none;
    if (only == AutoMethod::Edges) anyRamp = false;

    // The onsets one by one.
    result.edges = timeFlashEdges(state, zone, state.exposureMs, edgeOptions);
    CorrectionLineStore byEdges = store;
    bool anyEdge = false;
    if (result.edges.refusal == EdgeRefusal::None)
        for (const LedCorrectionLine& l : result.edges.lines)
            anyEdge = byEdges.add(l) == CorrectionLineStore::AddOutcome::Added || anyEdge;
    result.edgeUncertaintyMs = anyEdge ? uncertainty(byEdges) : none;
    if (only == AutoMethod::Ramps) anyEdge = false;

    if (!anyRamp && !anyEdge) {
        result.refusal = result.edges.reason.empty() ? "no flash of the LED can be timed" : result.edges.reason;
        for (AutoLine& l : result.lines) l.added = false;
        return result;
    }
    // Either way reads the same levels; the one that times the second more precisely is taken.
    // Where the onset keeps its place in the frame (a whole frame rate) the ramps are flat or
    // short and their zero lies far beyond them, so the onsets win.
    const bool ramps = anyRamp && !(anyEdge && result.edgeUncertaintyMs < result.rampUncertaintyMs);
    result.method = ramps ? AutoMethod::Ramps : AutoMethod::Edges;
    result.uncertaintyMs = ramps ? result.rampUncertaintyMs : result.edgeUncertaintyMs;
    if (!ramps)
        for (AutoLine& l : result.lines) l.added = false;
    const double exposure = state.exposureMs > 0 ? state.exposureMs : state.fittedIntervalMs;
    if (!(result.uncertaintyMs <= edgeOptions.maxStandardErrorShare * exposure)) {
        // Where the onsets could not be timed at all, that is the reason to give; the ramps are
        // then only the onsets barely moving from second to second.
        result.refusal = anyEdge || result.edges.reason.empty()
                             ? tooNoisyReason(result.uncertaintyMs)
                             : result.edges.reason + ", and the ramps over the seconds would time it only to " +
                                   fixed(result.uncertaintyMs, 2) + " ms";
        result.method = AutoMethod::None;
        for (AutoLine& l : result.lines) l.added = false;
        return result;
    }
    store = ramps ? byRamps : byEdges;
    result.applied = applyCorrection(state, store);
    return result;
}

} // namespace orv

#include "ledtime/AutoCorrection.h"

namespace orv {

AutoCorrection runAutoCorrection(MeasurementState& state, CorrectionLineStore& store, const NonLedZone& zone,
                                 const AutoFlashOptions& options) {
    AutoCorrection result;
    const std::int32_t last = static_cast<std::int32_t>(state.frames.size()) - 1;
    result.analysis = analyseLed(state, 0, last, zone, {state.runRange.eventFrame, 0, 0});
    const LedTimingModel& model = result.analysis.model;
    for (const FlashChoice& choice : chooseFlashes(state, model, zone, options)) {
        // The range is marked as the graph would mark it, but not cut to the limits the range
        // controls take from the flagged edges: a faint LED may flag none and still time well.
        for (FrameRecord& f : state.frames) f.ledSelected = 0;
        markSelectedFlashes(state, choice.selection(), model);
        AutoLine line{choice, fitRamp(state, 0, last, choice.frame, model), false};
        if (line.fit.fitted && line.fit.ramp.slope != 0)
            line.added = store.add(line.fit.line) == CorrectionLineStore::AddOutcome::Added;
        result.lines.push_back(line);
    }
    if (store.count() > 0) result.applied = applyCorrection(state, store);
    return result;
}

} // namespace orv

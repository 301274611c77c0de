/*
 * Evens out thin cloud in the target's light curve by scaling object 1 frame by frame with the
 * twice-smoothed light of object 2. Applying first copies objects 1 and 2 aside, so the correction
 * is computed from the copy and restoring can put object 1 back. The check for a loaded run
 * repeats the same formula on the stored slots and compares the outcome with object 1.
 */
#include "tools/ThinCloud.h"

#include <algorithm>
#include <cmath>

#include "base/Numeric.h"
#include "eventfit/EventResults.h"

namespace orv {

namespace {

constexpr int copyOfTarget = 11;
constexpr int twiceSmoothed = 12;
constexpr int onceSmoothed = 13;
constexpr int copyOfBase = 14;

// The mean of slot `from`'s netSignal over frames i - h .. i + h inside first .. last, into slot `to`.
void smooth(MeasurementState& state, int first, int last, int h, int from, int to) {
    // The window shrinks at the ends of the run: with h = 5 the first frame averages 6 frames, a
    // middle one 11. `from` and `to` must differ, or later frames would average values already
    // smoothed.
    for (int i = first; i <= last; ++i) {
        double sum = 0;
        int count = 0;
        for (int j = std::max(first, i - h); j <= std::min(last, i + h); ++j) {
            sum += state.frameRecord(j).object(from).netSignal;
            ++count;
        }
        state.frameRecord(i).object(to).netSignal = sum / (count == 0 ? 1 : count);
    }
}

} // namespace

CloudCorrection applyCloudCorrection(MeasurementState& state, int width) {
    CloudCorrection result;
    if (!state.isDefined(2)) {
        result.warning = noBaseStarWarning;
        return result;
    }
    const RunRange& run = state.runRange;
    const int frames = static_cast<int>(state.frames.size());
    // A missing or impossible run returns with neither a warning nor `done`, so callers must test
    // both.
    if (frames == 0 || run.runStart < 0 || run.runEnd >= frames || run.runStart > run.runEnd) return result;
    // One zero end is accepted; both must be zero for the base to count as unmeasured.
    if (state.frameRecord(run.runStart).object(2).netSignal == 0 &&
        state.frameRecord(run.runEnd).object(2).netSignal == 0) {
        result.warning = "2nd.(yellow region) is set. Hower the 2nd. region has not been used during a series of "
                         "measurement. #13#10 Click trush box, and retry to measurement.";
        return result;
    }
    for (FrameRecord& f : state.frames) {
        f.object(copyOfTarget) = f.object(1);
        f.object(copyOfBase) = f.object(2);
    }
    // Half the window without its centre: width 11 gives h = 5.
    const int h = static_cast<int>(nearest((width - 1) * 0.5));
    smooth(state, run.runStart, run.runEnd, h, copyOfBase, onceSmoothed);
    const int e = std::clamp(run.eventFrame, 0, frames - 1);
    result.memoLines.push_back("SelectedFrameNum=" + std::to_string(run.eventFrame));
    // The second pass reads what the first wrote, so the order is fixed.
    smooth(state, run.runStart, run.runEnd, h, onceSmoothed, twiceSmoothed);
    const double ref = state.frameRecord(e).object(twiceSmoothed).netSignal;
    result.memoLines.push_back("12IntensityCHK=" + fixedSignificant(ref, 4, 10));
    for (int i = run.runStart; i <= run.runEnd; ++i) {
        FrameRecord& f = state.frameRecord(i);
        double b = f.object(twiceSmoothed).netSignal;
        // A zero base would divide by zero; 1 stands in for it, here and in cloudCorrectionHolds
        // alike.
        if (b == 0) b = 1;
        // With ref 1000 and b 800, a copied signal of 400 becomes 500.
        f.object(1).netSignal = ref / b * f.object(copyOfTarget).netSignal;
    }
    state.cloudCorrected = true;
    result.done = true;
    return result;
}

CloudCorrection restoreCloudCorrection(MeasurementState& state) {
    CloudCorrection result;
    if (!state.isDefined(2)) {
        result.warning = noBaseStarWarning;
        return result;
    }
    if (!state.cloudCorrected) {
        result.warning = "The light curve has not been corrected for thin cloud since it was measured: there is "
                         "nothing to restore.";
        return result;
    }
    for (FrameRecord& f : state.frames) f.object(1) = f.object(copyOfTarget);
    result.done = true;
    return result;
}

bool cloudCorrectionHolds(const MeasurementState& state) {
    const RunRange& run = state.runRange;
    const int frames = static_cast<int>(state.frames.size());
    if (frames == 0 || run.runStart < 0 || run.runEnd >= frames || run.runStart > run.runEnd) return false;
    const double ref = state.frameRecord(std::clamp(run.eventFrame, 0, frames - 1)).object(twiceSmoothed).netSignal;
    bool anyCopy = false;
    for (int i = run.runStart; i <= run.runEnd; ++i) {
        const FrameRecord& f = state.frameRecord(i);
        const double copy = f.object(copyOfTarget).netSignal;
        anyCopy = anyCopy || copy != 0;
        double b = f.object(twiceSmoothed).netSignal;
        if (b == 0) b = 1;
        const double expected = ref / b * copy;
        // The tolerance is relative, with a floor of 1e-9 for small values. The negated comparison
        // also turns NaN into a mismatch.
        if (!(std::fabs(f.object(1).netSignal - expected) <= 1e-9 * std::max(1.0, std::fabs(expected)))) return false;
    }
    // Slots full of zeros satisfy the formula trivially, so at least one non-zero copy is
    // required.
    return anyCopy;
}

} // namespace orv

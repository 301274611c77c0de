/*
 * Turns each frame's ledBrightness into a level above a fitted dark line and flags flash edges by
 * comparing frames wholeFrames apart. The order matters: the off level picks the frames for the
 * line, the line gives ledLevel, and the edges are sought in ledLevel. Edge counts on either side
 * of the selected frame then limit the range positions that decide which frames get ledSelected.
 * Results go both into the frame records and into the returned LedAnalysis, and selectFlash relies
 * on the ledFlash marks left here.
 */
#include "ledtime/LedAnalysis.h"

#include <algorithm>
#include <cstdlib>

#include "base/Numeric.h"
#include "ledtime/LineSums.h"

namespace orv {

namespace {

// A flash edge: the frame one second later is brighter (onsets moving earlier) or darker (onsets
// moving later) by more than this, in brightness units.
constexpr double edgeStep = 2.0;

} // namespace

LedAnalysis analyseLed(MeasurementState& state, std::int32_t first, std::int32_t last, const NonLedZone& zone,
                       const LedSelection& selection) {
    LedAnalysis a;
    const std::int32_t frameCount = static_cast<std::int32_t>(state.frames.size());
    first = std::max(first, 0);
    last = std::min(last, frameCount - 1);

    std::vector<double> outside;
    // An empty range can make the difference negative, which would wrap to a huge size without the
    // max.
    outside.reserve(std::size_t(std::max(0, last - first + 1)));
    for (std::int32_t i = first; i <= last; ++i)
        if (!zone.contains(i)) outside.push_back(state.frameRecord(i).ledBrightness);
    const DarkLevel dark = darkLevel(outside);
    a.peaks = dark.peaks;
    a.offLevel = dark.offLevel;

    // The dark level drifts (twilight, warming): a straight line through the frames near it.
    LineSums baseline;
    // Keeps lit frames out of the line: an off level of 20 admits brightness 18 to 22.
    const double low = 0.9 * a.offLevel;
    const double high = 1.1 * a.offLevel;
    for (std::int32_t i = first; i <= last; ++i) {
        const FrameRecord& f = state.frameRecord(i);
        if (zone.contains(i) || f.ledBrightness < low || f.ledBrightness > high) continue;
        baseline.add(double(f.sequenceNumber), f.ledBrightness);
    }
    const LineFit line = baseline.fit();
    a.baselineSlope = line.slope;
    a.baselineIntercept = line.intercept;
    for (std::int32_t i = first; i <= last; ++i) {
        FrameRecord& f = state.frameRecord(i);
        // Zone frames share one level, so two of them compared with each other never form an edge.
        f.ledLevel = zone.contains(i)
                         ? a.offLevel
                         : f.ledBrightness - (line.slope * double(f.sequenceNumber) + line.intercept);
        f.ledFlash = f.ledFlag2 = f.ledSelected = 0;
    }

    a.model = timingModel(state.fittedIntervalMs);
    if (!a.model.valid) a.diagnostics.push_back("Zero");
    const std::int32_t w = a.model.wholeFrames;
    const std::int32_t s = selection.frame;
    const bool selectedInRange = first <= s && s <= last;
    if (a.model.valid && a.model.driftMode != 2) {
        // Frame i + w must exist: with 1000 frames and w = 25, the last i is 974.
        for (std::int32_t i = first; i <= last && i <= frameCount - 1 - w; ++i) {
            FrameRecord& f = state.frameRecord(i);
            const double later = state.frameRecord(i + w).ledLevel;
            const bool edge =
                a.model.driftMode == 0 ? later > f.ledLevel + edgeStep : later < f.ledLevel - edgeStep;
            if (!edge) continue;
            f.ledFlash = 1;
            // The count tells whether this is the first edge, because index 0 is itself a valid
            // frame.
            if (a.flashEdges == 0) a.firstFlashFrame = i;
            a.lastFlashFrame = i;
            ++a.flashEdges;
            if (selectedInRange && i < s) ++a.flashesBefore;
            if (selectedInRange && i > s) ++a.flashesAfter;
        }
    }

    a.beforeMin = -a.flashesBefore;
    a.afterMax = a.flashesAfter;
    // With three edges before the selected frame, a request of -5 becomes -3. A selected frame
    // outside first..last leaves both counts 0, so both positions become 0.
    a.beforePosition = std::clamp(selection.before, a.beforeMin, 0);
    a.afterPosition = std::clamp(selection.after, 0, a.afterMax);
    markSelectedFlashes(state, {s, a.beforePosition, a.afterPosition}, a.model);
    a.diagnostics.push_back("  " + std::to_string(a.flashEdges));
    return a;
}

void markSelectedFlashes(MeasurementState& state, const LedSelection& selection,
                         const LedTimingModel& model) {
    if (!model.valid) return;
    const std::int64_t frameCount = std::int64_t(state.frames.size());
    for (std::int64_t j = selection.before; j <= selection.after; ++j) {
        // For frame 500, wholeFrames 25 and positions -2 to 1, this gives 450, 475, 500 and 525.
        // The 64-bit product cannot overflow before the range check.
        const std::int64_t frame = std::int64_t(selection.frame) + j * model.wholeFrames;
        if (frame >= 0 && frame < frameCount)
            state.frameRecord(static_cast<std::int32_t>(frame)).ledSelected = 1;
    }
}

bool selectFlash(MeasurementState& state, std::int32_t frame) {
    if (frame < 0 || frame >= static_cast<std::int32_t>(state.frames.size())) return false;
    if (!state.frameRecord(frame).ledFlash) return false;
    // The ledSelected marks do not move with the selection until marking runs again.
    state.runRange.eventFrame = frame;
    return true;
}

} // namespace orv

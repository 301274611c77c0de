#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ledtime/DarkLevel.h"
#include "ledtime/LedTimingModel.h"
#include "ledtime/NonLedZone.h"
#include "state/MeasurementState.h"

namespace orv {

// The selected flash (the LED graph keeps it in runRange.eventFrame) and the seconds around it
// that the next ramp fit uses: `before` <= 0 and `after` >= 0, the positions of the two range
// controls.
struct LedSelection {
    std::int32_t frame = 0;
    std::int32_t before = 0;
    std::int32_t after = 0;
};

// What analysing the LED brightness found.
struct LedAnalysis {
    LedTimingModel model;
    std::array<HistogramPeak, 3> peaks; // the histogram peaks the off level comes from
    double offLevel = 0;
    double baselineSlope = 0; // dark level against the sequence number
    double baselineIntercept = 0;
    std::int32_t flashEdges = 0;      // frames flagged ledFlash
    std::int32_t firstFlashFrame = 0; // 0 when none
    std::int32_t lastFlashFrame = 0;
    std::int32_t flashesBefore = 0; // flash edges below and above the selected frame
    std::int32_t flashesAfter = 0;
    // The range controls as they must now be set, without running their change handling: the
    // lower limit of `before`, the upper limit of `after`, and both positions kept within them.
    std::int32_t beforeMin = 0;
    std::int32_t afterMax = 0;
    std::int32_t beforePosition = 0;
    std::int32_t afterPosition = 0;
    std::vector<std::string> diagnostics; // lines for the diagnostics memo
};

// Analyses frames first..last (limited to the video): the off level and the drifting dark
// baseline from the frames outside `zone`, every frame's ledLevel above that baseline, the flash
// edges (ledFlash: frames holding a flash onset, found by comparing each frame with the one a
// second later), and the frames whole seconds around the selected flash marked ledSelected for the
// next ramp fit. Nothing is flagged or marked when the fitted frame interval is not positive.
LedAnalysis analyseLed(MeasurementState& state, std::int32_t first, std::int32_t last, const NonLedZone& zone,
                       const LedSelection& selection);

// Marks ledSelected on the frames `selection.before` .. `selection.after` whole seconds
// (wholeFrames frames each) from the selected frame, those that exist; the marks of other frames
// stay. Nothing is marked without a valid model.
void markSelectedFlashes(MeasurementState& state, const LedSelection& selection, const LedTimingModel& model);

// A click on the LED graph that lands on frame `frame`: a flash edge becomes the selected flash
// (runRange.eventFrame) and true is returned; any other frame selects nothing.
bool selectFlash(MeasurementState& state, std::int32_t frame);

} // namespace orv

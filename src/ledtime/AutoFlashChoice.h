#pragma once

#include <cstdint>
#include <vector>

#include "ledtime/LedAnalysis.h"
#include "ledtime/LedTimingModel.h"
#include "ledtime/NonLedZone.h"
#include "state/MeasurementState.h"

namespace orv {

struct AutoFlashOptions {
    int maxLines = 12; // flashes chosen, spread evenly over the recording
    // The range of one flash. The onset lies where the ramp reaches zero, usually beyond the
    // points, so the precision comes from the ramp's slope and a ramp is best taken whole (at
    // 29.97 fps it lasts about 30 s); the limit keeps a line local on a long, slow ramp.
    int maxSecondsEachSide = 60;
    // Fewer onsets on a ramp do not make a line, unless no ramp of the recording has as many; a
    // line needs at least 3.
    int minPoints = 8;
};

// A flash chosen as an observer would on the LED graph: the frame holding the onset, and the
// seconds around it (before <= 0 <= after) whose onsets lie on the same ramp.
struct FlashChoice {
    std::int32_t frame = 0;
    std::int32_t before = 0;
    std::int32_t after = 0;
    // What the whole ramp's fit should time the onset to (one standard error).
    double expectedErrorMs = 0;

    LedSelection selection() const { return {frame, before, after}; }
};

// Chooses flashes spread over the whole recording from the ledLevel of every frame (analyseLed
// must have run). A frame holds a flash onset when the frame before is dark, the frame after is
// lit and it lies clearly between; onsets a whole second apart in the same frame phase, with no
// dropped frame between them, form one ramp. Ramps of at least `minPoints` onsets that time the
// onset within 1.5 times the error of the best one (or within 10 microseconds) take part, and
// the flashes are their onsets nearest to evenly spaced points of the recording, in frame order.
// Frames in `zone` take no part. Empty when the model cannot time flashes or the LED is too
// faint to tell from the noise.
std::vector<FlashChoice> chooseFlashes(const MeasurementState& state, const LedTimingModel& model,
                                       const NonLedZone& zone, const AutoFlashOptions& options = {});

} // namespace orv

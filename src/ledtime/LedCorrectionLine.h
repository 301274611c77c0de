#pragma once

#include <cstdint>

namespace orv {

// One measurement of the offset between the video's regular frame times and UTC, made from one
// flash of the LED and the flashes whole seconds before and after it.
struct LedCorrectionLine {
    std::int32_t frameIndex = 0;     // the selected flash frame
    std::int32_t sequenceNumber = 0; // that frame's place in the exposure sequence
    double offsetMs = 0;             // from the frame's sequenceTime to the flash onset
    double correctionMs = 0;         // to add to the frame times so the onset falls on a whole second
    double errorMs = 0;              // scatter of the ramp fit; carries the sign of the drift
    // Standard error of offsetMs from the ramp's points: where the ramp reaches zero is found by
    // reaching beyond them, often by tens of seconds, and its error grows with the reach. 0 with
    // fewer than three points.
    double offsetSeMs = 0;
    // Pooled from flash onsets timed one by one (by the lit share of their exposures) rather than
    // read from one ramp: lines of this kind are independent of each other, and the error column
    // holds the standard error of the line's correction.
    bool fromEdges = false;
    bool operator==(const LedCorrectionLine&) const = default;
};

} // namespace orv

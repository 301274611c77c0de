#pragma once

#include <cstdint>

namespace orv {

// How the frames of the video fall against whole seconds. A GPS LED flashes at every whole
// second; the frame that lies `wholeFrames` later is almost, but not exactly, one second later,
// so the flash onset moves through the frames by `residualMs` each second. That movement is what
// the ramp fit measures.
struct LedTimingModel {
    bool valid = false; // false when the frame interval is not positive: no flash can be timed
    double intervalMs = 0;
    double framesPerSecond = 0;
    std::int32_t wholeFrames = 0; // the frame offset that stands for one second later
    double residualMs = 0;        // 1000 - wholeFrames * intervalMs
    // 0: the onset comes earlier in its frame each second (residualMs < 0), 1: later
    // (residualMs > 0), 2: it stays put and cannot be timed (residualMs = 0).
    std::int32_t driftMode = 2;
};

// The model for frames `intervalMs` apart (the interval fitted to the stamps).
LedTimingModel timingModel(double intervalMs);

} // namespace orv

#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "state/MeasurementState.h"

namespace orv::test {

// Frames of a GPS LED that lights at every whole second for `onMs`, as the LED area's mean
// brightness: `dark` plus `lit` times the part of the exposure it was on. Frames are
// `intervalMs` apart and fill their whole interval (or end it, `exposureMs` long); the first
// interval starts `phaseMs` after a whole second. Sequence numbers count the frames and sequenceTime holds each frame's end as a capture
// clock `clockMs` ahead of UTC gives it.
struct LedFrames {
    std::int32_t count = 300;
    double intervalMs = 1000.0 / 29.97;
    double phaseMs = 10;
    double onMs = 100;
    double dark = 20;
    double lit = 100;
    double darkDriftPerFrame = 0;
    double clockMs = 0;
    double exposureMs = 0; // 0: each exposure fills its interval; else it ends the interval

    double exposure() const { return exposureMs > 0 ? exposureMs : intervalMs; }

    double litFraction(std::int32_t i) const {
        const double end = phaseMs + (i + 1) * intervalMs;
        const double start = end - exposure();
        double on = 0;
        for (double second = std::floor(start / 1000) * 1000; second < end; second += 1000)
            on += std::max(0.0, std::min(end, second + onMs) - std::max(start, second));
        return on / exposure();
    }

    MeasurementState state() const {
        MeasurementState s;
        s.allocateFrames(count);
        s.videoLoaded = true;
        s.fittedIntervalMs = intervalMs;
        s.openIntervalMs = intervalMs;
        const TickTime t0 = 638452388960000000;
        for (std::int32_t i = 0; i < count; ++i) {
            FrameRecord& f = s.frameRecord(i);
            f.sequenceNumber = i;
            f.sequenceTime = t0 + std::llround((phaseMs + (i + 1) * intervalMs + clockMs) * 10000);
            f.ledBrightness = dark + darkDriftPerFrame * i + lit * litFraction(i);
        }
        return s;
    }
};

} // namespace orv::test

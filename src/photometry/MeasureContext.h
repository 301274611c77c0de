#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "photometry/ObjectSettings.h"

namespace orv {

// What a measurement needs from the window besides the state: the frame shown, the window's
// controls, and where diagnostic lines go.
struct MeasureContext {
    std::int32_t frame = 0;
    ApertureControls controls;
    TrackingOptions options;
    std::vector<std::string>* log = nullptr; // "Processing for k" lines; may be null
};

// Values measured around an object's start position before it is tracked.
struct StartStatistics {
    bool saturated = false;
    double startPeak = 0;
    double backgroundSum = 0;
    double backgroundMean = 0; // m0
    double startHeight = 0;    // startPeak - m0
    int peakDx = 0;            // offset of the start peak
    int peakDy = 0;
};

} // namespace orv

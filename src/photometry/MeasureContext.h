#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "photometry/ObjectSettings.h"
#include "state/MeasureObject.h"

namespace orv {

struct FrameMemo;

// What a measurement needs from the window besides the state: the frame shown, the window's
// controls, and where diagnostic lines go.
struct MeasureContext {
    std::int32_t frame = 0;
    ApertureControls controls;
    TrackingOptions options;
    std::vector<std::string>* log = nullptr; // "Processing for k" lines; may be null
    // What was found on this frame's pixels; set only while one frame is measured.
    FrameMemo* memo = nullptr;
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

// What was found on the frame being measured, by object number. A refresh measures every object
// twice; an object that has not moved in between starts its second measurement from the same
// place, and its start statistics and template search, which depend only on the pixels, the start
// and the object's settings, would come out the same again.
struct FrameMemo {
    struct Start {
        bool valid = false;
        int x0 = 0;
        int y0 = 0;
        StartStatistics statistics;
    };
    struct Search {
        bool valid = false;
        int x0 = 0;
        int y0 = 0;
        double backgroundMean = 0;
        double referencePeak = 0;
        int psfIndex = 0;
        int trackingRadius = 0;
        std::pair<int, int> offset;
    };
    std::array<Start, objectCount + 1> starts;
    std::array<Search, objectCount + 1> searches;
};

} // namespace orv

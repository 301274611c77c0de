#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "photometry/ObjectSettings.h"
#include "state/MeasureObject.h"

namespace orv {

// Template searches made on the frame being measured. A refresh measures every object twice; an
// object that has not moved in between starts its second search from the same place with the
// same background, and the search would find the same offset again.
struct TemplateSearchMemo {
    struct Entry {
        bool valid = false;
        int x0 = 0;
        int y0 = 0;
        double backgroundMean = 0;
        double referencePeak = 0;
        int psfIndex = 0;
        int trackingRadius = 0;
        std::pair<int, int> offset;
    };
    std::array<Entry, objectCount + 1> entries; // by object number
};

// What a measurement needs from the window besides the state: the frame shown, the window's
// controls, and where diagnostic lines go.
struct MeasureContext {
    std::int32_t frame = 0;
    ApertureControls controls;
    TrackingOptions options;
    std::vector<std::string>* log = nullptr; // "Processing for k" lines; may be null
    // Searches already made on this frame's pixels; set only while one frame is measured.
    TemplateSearchMemo* searchMemo = nullptr;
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

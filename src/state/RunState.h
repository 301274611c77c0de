#pragma once

#include <cstdint>

namespace orv {

enum class MeasureMode : std::int32_t { Idle = 0, Measuring = 1, Measured = 2 };

// What the graph image shows.
enum class GraphContent : std::int32_t { LightCurve = 0, TimeStampResiduals = 1, LedBrightness = 2 };

// How far frame times have been referenced to UTC: the video's own stamps only, provisional
// times after the LED reading, or times corrected from the LED (or exact FITS times).
enum class TimeState : std::int32_t { StampsOnly = 0, LedRead = 1, Corrected = 2 };

// Frames of the last run; all zero when no run was made.
struct RunRange {
    std::int32_t eventFrame = 0;
    std::int32_t runStart = 0;
    std::int32_t runCentre = 0;
    std::int32_t runEnd = 0;
    std::int32_t runCount() const { return runEnd - runStart + 1; }
};

// Range and geometry of the graph drawn last, so a click on it maps back to a frame.
struct GraphRange {
    std::int32_t firstFrame = 0;
    std::int32_t lastFrame = 0;
    std::int32_t centreFrame = 0;
    std::int32_t shownCentre = 0;
    std::int32_t xCentre = 0;
    std::int32_t leftMargin = 0;
    std::int32_t rightMargin = 0;
    std::int32_t topMargin = 0;
    std::int32_t bottomMargin = 0;
    std::int32_t frameCount = 0;
    std::int32_t halfCount = 0;
    std::int32_t plotWidth = 0;
    std::int32_t plotHeight = 0;
    double xScale = 0;
    double yScale = 0;
    std::int32_t zeroY = 0;
};

// The rectangle of the frame where the GPS LED shines.
struct LedArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t halfWidth = 12;
    std::int32_t halfHeight = 12;
    bool shown = false;
};

// Which steps of the work are done; the step indicators are coloured from these.
struct StepFlags {
    bool preliminaryDone = false;
    bool ledPartial = false;
    bool ledDone = false;
    bool measureDone = false;
    bool identifyDone = false;
    bool datDone = false;
    bool fitDone = false;
    bool reportDone = false;
    bool operator==(const StepFlags&) const = default;
};

} // namespace orv

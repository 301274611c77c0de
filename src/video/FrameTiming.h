#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Result.h"
#include "state/FrameRecord.h"
#include "state/MeasurementState.h"
#include "video/FrameSource.h"

namespace orv {

// Limits and positions of the two fitting-range controls: frames before the event (a negative
// range) and after it.
struct FitRanges {
    std::int32_t beforeMin = 0;
    std::int32_t beforePosition = 0;
    std::int32_t afterMax = 0;
    std::int32_t afterPosition = 0;
    bool operator==(const FitRanges&) const = default;
};

// Fitting ranges of about 5 s (at most 100 frames) with the positions at 2.5 s (at most 20
// frames), for frames `intervalMs` apart.
FitRanges resetFitRanges(double intervalMs);

struct OpenInterval {
    double intervalMs = 0;
    double frameRate = 1.0;
};

// The mean frame interval from the stamps of the first and the last frame. A video of a single
// frame has no interval: 0 ms, and a rate of 1 so that one-second steps still move by a frame.
Result<OpenInterval> measureOpenInterval(FrameSource& source);

// Puts the stamp s of a frame into its record: always as the stamp, and as the exposure start or
// as the uncorrected exposure end, depending on which the capture program stamps.
void storeStampValue(FrameRecord& record, TickTime s, bool stampsMarkEnd);

// Loads frame n and stores its stamp (the pixel buffer holds frame n afterwards).
Status storeFrameStamp(FrameSource& source, FrameRecord& record, std::int32_t n, bool stampsMarkEnd);

// The same for every frame, reading only the stamps' bytes; the records end up as storing each
// frame in turn would leave them.
Status storeAllFrameStamps(const FrameSource& source, FrameArray& frames, bool stampsMarkEnd);

// Marks frames whose stamp interval is abnormal (dropped frames before them) and numbers the
// frames by the time they were taken. Returns the lines for the diagnostics memo.
std::vector<std::string> frameDropAnalysis(FrameArray& frames);

struct StampRegression {
    bool done = false; // false when no frame was usable
    double slope = 0;  // ticks per frame
    double intercept = 0;
    double fittedIntervalMs = 0;
};

// A straight line through the stamps of the frames without a drop flag, against their sequence
// numbers; gives every such frame its regular time on that line.
StampRegression timeStampRegression(FrameArray& frames);

} // namespace orv

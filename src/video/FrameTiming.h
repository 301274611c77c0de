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
// as the uncorrected exposure end, depending on which the capture program stamps. A stamp that is
// not a time (before year 1 or after 9999) is stored as 0 and the record marked StampNotATime.
void storeStampValue(FrameRecord& record, TickTime s, bool stampsMarkEnd);

// Puts the header times of a FITS frame into its record: the start and the middle as such, and
// the end as the stamp, its copy and the exposure end. A date outside year 1 .. 9999 is stored
// as 0 (the end marked StampNotATime).
void storeFitsTimes(FrameRecord& record, const FitsFrameTimes& times);

// Loads frame n and stores its stamp (for SER the pixel buffer holds frame n afterwards). A FITS
// frame's record gets its header times instead.
Status storeFrameStamp(FrameSource& source, FrameRecord& record, std::int32_t n, bool stampsMarkEnd);

// The same for every frame, reading only the stamps' bytes; the records end up as storing each
// frame in turn would leave them.
Status storeAllFrameStamps(const FrameSource& source, FrameArray& frames, bool stampsMarkEnd);

struct DropAnalysis {
    std::vector<std::string> memo;    // the lines for the diagnostics memo
    double intervalTicks = 0;         // the camera's frame interval as the stamps show it; 0: unknown
    std::int64_t missingExposures = 0; // exposures that never reached the file, in all
    std::int32_t firstDrop = -1;       // the first frame after a gap, -1 when there is none
    std::int32_t unusableStamps = 0;   // frames whose own stamp was left out (StampFault)
};

// Numbers the frames by their place in the capture sequence as the stamps tell it. A frame that
// follows missing exposures is flagged (dropFlag) and its number leaves a gap of their count; a
// stamp that is not a time, or that disagrees with its neighbours while they agree among
// themselves, is left out (stampFault) and cannot shift the frames after it. Such a frame is
// still numbered when its place is certain (no exposure is missing around it), otherwise its
// sequenceNumber is -1.
DropAnalysis frameDropAnalysis(FrameArray& frames);

struct StampRegression {
    bool done = false; // false when no frame was usable
    double slope = 0;  // ticks per frame
    double intercept = 0; // ticks, at sequence number 0, relative to `reference`
    TickTime reference = 0;
    double fittedIntervalMs = 0;
    // Standard error of the fitted interval from the stamps' scatter about the line; 0 with fewer
    // than three stamps.
    double intervalSeMs = 0;
};

// A straight line through the usable stamps against their sequence numbers; gives every frame
// that has a sequence number its regular time on that line (sequenceTime), and 0 to the others.
StampRegression timeStampRegression(FrameArray& frames);

// Keeps a done regression's interval and its standard error in the state; a failed one changes nothing.
void keepFittedInterval(MeasurementState& state, const StampRegression& regression);

// The time on a regression line for a sequence number, held within year 1 .. 9999.
TickTime lineTime(const StampRegression& line, double sequenceNumber);

} // namespace orv

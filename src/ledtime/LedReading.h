#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "ledtime/CorrectionLineStore.h"
#include "ledtime/LedAreaReader.h"
#include "state/MeasurementState.h"
#include "video/FrameTiming.h"

namespace orv {

// What reading the LED did, for the window to show and keep.
struct LedReading {
    bool done = false; // false: no video, or the file could not be read (`status` says why)
    Status status;
    // Mean interval of the rebuilt end stamps, first to last frame; unset for a single frame.
    std::optional<double> rawIntervalMs;
    StampRegression regression;
    FitRanges fitRanges;                  // the event-fit range controls, reset
    std::vector<std::string> diagnostics; // the frame-drop lines for the diagnostics memo
    std::int64_t missingExposures = 0;    // exposures that never reached the file
    std::int32_t unusableStamps = 0;      // frames whose own stamp was left out
    bool exactlyTimed = false;            // a FITS set whose headers give exact times
    // The exposure the times were built with, shorter than the frame interval, or 0 when each
    // exposure fills its interval; and a line for the diagnostics memo saying which and why.
    double exposureMs = 0;
    std::string exposureNote;
};

// Reads the LED area and the stamp of every frame (one pass, `progress` told along the way) and
// rebuilds the frame times: the stamps become exposure ends whichever end the capture program
// stamps, the frames are checked for drops and fitted against the sequence (fittedIntervalMs),
// and provisional start and mid times follow from the fitted ends. Empties `lines`; sets TimeState LedRead,
// ledGraphState 1 and StepFlags ledPartial. When the file cannot be read nothing changes.
LedReading readLedBrightness(MeasurementState& state, CorrectionLineStore& lines,
                             const LedProgress& progress = {});

// Makes stampTime (and stampParts) the end of each exposure, the frames numbered already
// (frameDropAnalysis). Stamps at the exposure end: each frame starts at the stamp of the frame
// before. Stamps at the start: each frame ends at the start of the next. Where the next stored
// frame is not the next exposure (a gap, a stamp left out, the last frame) the frame's own stamp
// and one interval (`intervalMs`) are used instead. With `exposureMs` above 0 the exposures are
// shorter than their intervals, and every frame's other end lies that far from its own stamp.
void rebuildEndStamps(FrameArray& frames, bool stampsMarkEnd, double intervalMs, double exposureMs = 0);

// The exposure `exposureMs` when it is noticeably shorter than the frame interval (a camera that
// rests between exposures), else 0: each exposure fills its interval.
double shortExposureMs(double exposureMs, double intervalMs);

} // namespace orv

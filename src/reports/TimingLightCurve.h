#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/Result.h"
#include "identify/ReportFields.h"
#include "state/FrameRecord.h"
#include "state/RunState.h"
#include "video/TickTime.h"

namespace orv {

// The light curve of a run as the occultation-timing programs of the IOTA community (PyOTE and
// the programs sharing its CSV form) open it: "#" comment lines first, then the column line
// "FrameNum,timeInfo,signal-target,...", then one line per frame with the frame number, its time
// as [hh:mm:ss.ssss] and the objects' net signals. Those readers take every line before the one
// holding "FrameNum" as a comment and every line after it as a frame, fields split at commas
// without quoting, so no comment may hold that word and no frame line may hold an empty field.

// Where the frame times come from.
enum class TimingTimeBase {
    LedCorrected, // the exposures' UTC middles, corrected from the GPS LED flashes
    FileTimes,    // the exposures' middles as the files' own exact times give them (FITS)
    Stamps,       // the video's own stamps, uncorrected
};

struct TimingLightCurveInputs {
    std::span<const FrameRecord> frames;
    RunRange run;
    TimingTimeBase timeBase = TimingTimeBase::Stamps;
    // The LED-corrected times' own uncertainty (ms) and the frame it was reckoned for; empty when
    // the correction lines that made the times are no longer known (a run loaded from a file).
    std::optional<double> timeBaseMs;
    std::int32_t timeBaseFrame = 0;
    std::int32_t correctionLines = 0;
    bool stampsMarkEnd = false; // which end of the exposure a stamp marks (Stamps only)
    ReportFields fields;        // the observer and the identified event
    std::string videoName;
};

struct TimingLightCurve {
    std::vector<std::string> lines; // without line ends
    std::string message;            // why nothing can be written; empty when `lines` is the file
    std::vector<int> objects;       // the objects written as columns, the target first
    std::vector<std::int32_t> writtenFrames;
};

// The column name of object k: "signal-target" (1), "signal-base" (2), "signal-comp1" (3), ...
std::string timingColumnName(int k);

// A time as the timing programs read it: the time of day of `t` to 0.1 ms in square brackets,
// "[hh:mm:ss.ssss]".
std::string timingTimeText(TickTime t);

// The file's lines for the frames runStart .. runEnd. A frame is written when the target was
// measured on it and it has a time; the others are left out and listed in a comment line (so no
// frame carries made-up zeros). Another object gets a column when it was measured on every frame
// the target was; one measured on fewer is left out and named. Refused with "There is not any
// measured data" when the target was measured on no frame of the run.
TimingLightCurve buildTimingLightCurve(const TimingLightCurveInputs& in);

// The lines joined with CR LF, written to a temporary file beside `path` and renamed over it.
Status writeTimingLightCurve(const std::filesystem::path& path, const TimingLightCurve& curve);

} // namespace orv

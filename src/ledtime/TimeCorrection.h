#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledtime/CorrectionLineStore.h"
#include "ledtime/LineSums.h"
#include "state/MeasurementState.h"

namespace orv {

// What the window must ask before a correction is applied.
enum class CorrectionPrompt {
    None,              // go ahead
    NoLines,           // warn with noCorrectionLinesMessage (OK) and stop
    ConfirmSingleLine, // ask singleLineQuestion (OK / Cancel); apply only after OK
};

inline constexpr std::string_view noCorrectionLinesMessage = "Set one or more time correction lines.";
inline constexpr std::string_view singleLineQuestion =
    "Setting multiple lines allows for more precise correction. Would you like to perform time "
    "correction using a single line?";

// From the first cells of table rows 1 .. 49: none filled, or only the first.
CorrectionPrompt correctionPrompt(std::span<const std::string> frameCells);

enum class CorrectionKind {
    None,     // no table row names a frame: nothing is changed
    Constant, // one offset for the whole video
    Linear,   // an offset changing along the video (lines spread over at least half of it)
};

// The kind of correction for the table rows that name a frame (an integer >= 0): linear when
// at least two do and they span at least half of the video, else constant.
CorrectionKind chooseCorrectionKind(std::span<const std::string> frameCells, std::int32_t frameCount);

struct AppliedCorrection {
    CorrectionKind kind = CorrectionKind::None;
    double constantMs = 0; // the constant correction: the mean over the lines
    LineFit linearMs;      // the linear correction: ms against the sequence number
    // Mean frame interval of the corrected times; set by a linear correction only (a constant one
    // leaves the interval as it was).
    std::optional<double> correctedIntervalMs;
    std::int32_t centreFrame = 0; // where the frame bar goes afterwards
};

// Applies the lines to every frame: exposureEndTime := sequenceTime + correction, then the start
// and mid times from the corrected ends; TimeState Corrected, ledGraphState 2, StepFlags ledDone.
// The window asks correctionPrompt() first. Frames without a sequence time (dropped-frame flags)
// go through the same formulas.
AppliedCorrection applyCorrection(MeasurementState& state, const CorrectionLineStore& lines);

// How far, in ms, the correction that applyCorrection gives the frame of this sequence number may
// be off: the larger of the lines' scatter about the correction (about their mean for a constant
// correction, their straight line for a linear one; the standard error there) and the lines' own
// error column (the scatter of each ramp fit's flashes about it, or the standard error of its offset
// when that is larger; lines read from one ramp share it, so their agreement says nothing). 0
// without lines.
//
// Where the frame interval fitted to the stamps is given with its standard error, its error is
// added in quadrature: a ramp turns LED levels into time through the interval (the onset drifts
// through the frames by 1000 - wholeFrames x interval ms a second, and a ramp may reach over tens
// of seconds), and a constant correction also carries it from the flash frames to this one.
double correctionUncertaintyMs(const CorrectionLineStore& lines, std::int32_t frameCount,
                                 std::int32_t sequenceNumber, double intervalMs = 0, double intervalSeMs = 0);

} // namespace orv

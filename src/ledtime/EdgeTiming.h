#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ledtime/LedCorrectionLine.h"
#include "ledtime/NonLedZone.h"
#include "state/MeasurementState.h"

namespace orv {

// Timing the LED from the exposures its flashes cut. An exposure that holds a flash onset is lit
// for part of its length: its LED level, between the dark level and the level of an exposure
// lit throughout, says for how long, and so where in the exposure the second began. Each onset
// gives the offset of the frame times from UTC on its own, whatever the frame rate: at a whole
// rate (25 or 30 fps) the onset keeps its place in the frame every second and the ramp over the
// seconds is flat, but every onset still falls inside some exposure.
struct EdgeTimingOptions {
    // Fewer usable onsets give no correction: their scatter could not be checked.
    int minEdges = 3;
    // No correction whose standard error exceeds this share of the exposure: the levels are too
    // noisy (or the LED too faint) to time the second better than the stamps roughly do.
    double maxStandardErrorShare = 0.1;
    // Onsets are pooled into at most this many correction lines, spread over the recording, so
    // that a capture clock running fast or slow is followed by a line through them.
    int maxLines = 12;
};

// One flash onset timed from the lit share of its exposure.
struct TimedEdge {
    std::int32_t frame = 0;          // the frame whose exposure holds the onset
    std::int32_t sequenceNumber = 0; // its place in the exposure sequence
    double litShare = 0;             // of the exposure (of two, where the onset lies at their border)
    double offsetMs = 0;             // from the frame's regular end (sequenceTime) to the onset
    double correctionMs = 0;         // moves the onset to the whole second, near the others
    double sigmaMs = 0;              // from the noise of the levels read
    bool used = false;               // false: far from the others, left out
};

enum class EdgeRefusal {
    None,
    NoInterval,      // the frame interval is not known
    NoFlash,         // no flash stands out from the dark level
    NeverFullyLit,   // no exposure lies wholly inside a flash: no level to compare a cut one with
    NoCutExposure,   // no onset falls inside an exposure (all in the dead time, or at a border)
    TooFewEdges,     // fewer usable onsets than the options ask
    TooNoisy,        // the correction would be less precise than the options allow
};

struct EdgeTiming {
    EdgeRefusal refusal = EdgeRefusal::NoInterval;
    std::string reason; // for a refusal, in words
    double intervalMs = 0;
    double exposureMs = 0; // the exposure the lit shares are shares of
    bool deadTime = false; // exposures shorter than the interval: an onset may fall between two
    double darkSigma = 0;  // scatter of the dark level
    double litSigma = 0;   // scatter of the fully lit level
    double fullLevel = 0;  // median level of exposures lit throughout
    std::int32_t fullyLitFrames = 0;
    std::vector<TimedEdge> edges;
    std::int32_t usedEdges = 0;
    double correctionMs = 0;    // weighted mean of the used onsets' corrections
    double standardErrorMs = 0; // of that mean: from the levels' noise, or the onsets' scatter when larger
    double scatterMs = 0;       // of one onset about the mean
    double flashLengthMs = 0;   // median time from onset to the LED going dark; 0 when not seen
    // The onsets pooled into lines for the correction table (fromEdges set), in frame order.
    std::vector<LedCorrectionLine> lines;
};

// Why a correction this uncertain (one standard error, ms) is refused, in words.
std::string tooNoisyReason(double standardErrorMs);

// Times every flash onset of the recording from the frames' ledLevel (analyseLed must have run)
// and their regular end times (sequenceTime). `exposureMs` is the exposure when it is shorter
// than the frame interval; 0 or more than the interval means the exposures fill their intervals.
// Frames in `zone` take no part.
EdgeTiming timeFlashEdges(const MeasurementState& state, const NonLedZone& zone, double exposureMs,
                          const EdgeTimingOptions& options = {});

} // namespace orv

#pragma once

#include <string>
#include <vector>

#include "ledtime/AutoFlashChoice.h"
#include "ledtime/CorrectionLineStore.h"
#include "ledtime/EdgeTiming.h"
#include "ledtime/LedAnalysis.h"
#include "ledtime/RampFit.h"
#include "ledtime/TimeCorrection.h"

namespace orv {

// One automatically chosen flash and what its ramp fit gave.
struct AutoLine {
    FlashChoice choice;
    RampFit fit;
    bool added = false; // false: a flat ramp, the table was full, or the onsets timed better
};

// How the automatic correction timed the flashes.
enum class AutoMethod {
    None,  // refused: nothing was applied
    Ramps, // the ramps the onsets draw as they move through the frames, second after second
    Edges, // each onset by the lit share of its exposure
};

struct AutoCorrection {
    LedAnalysis analysis;
    std::vector<AutoLine> lines; // the ramps tried
    EdgeTiming edges;            // the onsets timed one by one
    // What each way would time the middle frame to (one standard error, ms); infinite where it
    // gives no correction.
    double rampUncertaintyMs = 0;
    double edgeUncertaintyMs = 0;
    AutoMethod method = AutoMethod::None;
    double uncertaintyMs = 0; // of the correction applied, at the middle frame
    std::string refusal;      // why nothing was applied, in words
    AppliedCorrection applied; // kind None when refused
};

// The correction without an observer at the graph, for batch work. The LED is analysed over the
// whole video and timed two ways: by ramps (flashes chosen spread over the recording, each one's
// ramp fitted over the whole video), which need the onset to move through the frames from second
// to second, and by the lit share of every exposure that holds an onset, which works at any
// frame rate. The way whose correction is the more precise is taken, its lines added to `store`
// and applied (a single line too, without asking). A correction less precise than
// `edgeOptions.maxStandardErrorShare` of the exposure, or none at all, is refused in words and
// nothing changes. `only` set to Ramps or Edges takes that way alone (for comparing them). Needs
// a reading of the LED first.
AutoCorrection runAutoCorrection(MeasurementState& state, CorrectionLineStore& store, const NonLedZone& zone,
                                 const AutoFlashOptions& options = {}, const EdgeTimingOptions& edgeOptions = {},
                                 AutoMethod only = AutoMethod::None);

// The sequence number of the frame nearest the middle of the recording that has one (0 without).
std::int32_t middleSequenceNumber(const MeasurementState& state);

} // namespace orv

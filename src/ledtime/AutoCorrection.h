#pragma once

#include <vector>

#include "ledtime/AutoFlashChoice.h"
#include "ledtime/CorrectionLineStore.h"
#include "ledtime/LedAnalysis.h"
#include "ledtime/RampFit.h"
#include "ledtime/TimeCorrection.h"

namespace orv {

// One automatically chosen flash and what its ramp fit gave.
struct AutoLine {
    FlashChoice choice;
    RampFit fit;
    bool added = false; // false: a flat ramp, or the table was full
};

struct AutoCorrection {
    LedAnalysis analysis;
    std::vector<AutoLine> lines;
    AppliedCorrection applied; // kind None when no line could be added
};

// The correction without an observer at the graph, for batch work: analyses the LED over the
// whole video, chooses flashes spread over it, fits each one's ramp over the whole video and adds
// its line to `store`, then applies every line in the store (a single line too, without asking).
// Needs a reading of the LED first.
AutoCorrection runAutoCorrection(MeasurementState& state, CorrectionLineStore& store, const NonLedZone& zone,
                                 const AutoFlashOptions& options = {});

} // namespace orv

#pragma once

#include <optional>

#include "display/Canvas.h"
#include "display/LightCurveGraph.h"
#include "ledtime/LedAnalysis.h"
#include "ledtime/NonLedZone.h"
#include "ledtime/RampFit.h"
#include "state/MeasurementState.h"

namespace orv {

struct LedGraphOutcome {
    int positionHalfRange = 0;  // the position bar's range is -h .. h
    LedAnalysis analysis;       // made over all frames for this drawing
    std::optional<RampFit> fit; // when a fit was asked for
};

// Draws the LED brightness graph: every shown frame's LED level above the dark baseline, flash
// edges, the seconds chosen for the next fit and the selected flash (selection.frame, -1 for none)
// in their colours, and the
// fitted ramp when a fit is asked for (made over the shown frames). Analyses the brightness first.
LedGraphOutcome drawLedGraph(Canvas& canvas, MeasurementState& state, const GraphSettings& settings,
                             int positionBar, const NonLedZone& zone, const LedSelection& selection,
                             bool fitRequested);

// The frame-axis tick step of the LED graph for q = visible frames / 5.
int ledTickStep(int q);

} // namespace orv

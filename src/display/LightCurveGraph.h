#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/Canvas.h"
#include "state/MeasurementState.h"

namespace orv {

// The identified event and observer as the graph's title names them.
struct GraphTitle {
    std::string dateTime;
    std::string asteroidNumber;
    std::string asteroidName;
    std::string starName;
    std::string observer;
};

// The graph controls as the drawing reads them.
struct GraphSettings {
    int zoom = 100;            // ScrollBar3: xScale = zoom / 10 pixels per frame
    int gain = 10;             // UpDown9: vertical gain
    int extraBottomMargin = 0; // UpDown21
    int fontSize = 11;         // UpDown20
    bool psf = false;          // RadioGroup2: "PSF" plots psfFlux, "APT" netSignal
    bool rangesShown = false;  // RadioGroup3 "Disp select area" ON
    bool fitRangeShown = true; // CheckBox6 "Fit range disp"
    std::vector<bool> plotted = std::vector<bool>(10, true); // CheckListBox1, object m at m - 1
    GraphTitle title;
};

// First and last measured frame of the target among the shown frames, for the report's light
// curve.
struct ReportSpan {
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t count = 0;
};

// What the graph keeps between drawings.
struct GraphState {
    std::int32_t shownOffset = 0;  // the position scroll bar when it was last applied
    bool graphReady = true;        // scrolling is ignored while a run is being closed
    bool graphDrawn = false;       // a light curve with a run is on the graph
    bool followEventFrame = false; // redraws move the video to the event frame
    double snRatio = 0;
    ReportSpan reportSpan;
};

// The value-axis step for a largest value x: the third step of the 1-2-5 series below the first
// one that reaches x. Below 10 the series continues downwards (0.5, 0.2, 0.1, ...), above
// 10,000,000 upwards, so the step is always positive and about a tenth of x.
double tickStep(double x);

// The frame-axis label interval for D = visible frames / 5.
int frameLabelInterval(int d);

// Draws the light curve of the last run (withRun) or clears the graph. Fills the graph range and
// every drawn frame's graphX/graphY, snRatio and reportSpan.
void drawLightCurve(Canvas& canvas, MeasurementState& state, GraphState& graph, const GraphSettings& settings,
                    bool withRun);

// Draws the stamps' residuals from the fitted line, -5..5 ms, for the frames around the centre.
// Returns the half range the position scroll bar takes (frameCount / 2).
int drawTimeStampGraph(Canvas& canvas, MeasurementState& state, GraphState& graph,
                       const GraphSettings& settings, int positionBar);

// The frame whose drawn point is nearest to (x, y) among the frames near the column x, or the
// frame under the column when none is; -1 (and a line in `memo`) when the graph has no scale.
int frameAtPoint(const MeasurementState& state, int x, int y, std::vector<std::string>* memo);

} // namespace orv

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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
    // The fit's results, written where they hide no point: in a box in an empty corner of the plot,
    // or in a band of their own beside it. The first `resultsEventLines` lines are set in bold.
    std::vector<std::string> resultsText;
    int resultsEventLines = 0;
    // Frames first .. last spread over the plot's whole width (a close look at an event) in place of
    // the run around the centre at the zoom's scale.
    struct FrameWindow {
        std::int32_t first = 0;
        std::int32_t last = 0;
    };
    std::optional<FrameWindow> window;
};

// A rectangle of the picture, the right and bottom edges excluded.
struct Box {
    Point topLeft;
    Point bottomRight;
    bool empty() const { return bottomRight.x <= topLeft.x || bottomRight.y <= topLeft.y; }
    bool overlaps(const Box& other) const {
        return !empty() && !other.empty() && topLeft.x < other.bottomRight.x && other.topLeft.x < bottomRight.x &&
               topLeft.y < other.bottomRight.y && other.topLeft.y < bottomRight.y;
    }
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
    // Where the last drawing put things in the picture: the plot's own top left corner (the frame
    // records keep their points relative to it), each frame's point of object 1 ({0, 0} where
    // none was drawn), and the boxes of the title and of the results text (empty when not drawn).
    Point plotOrigin;
    std::vector<Point> points;
    Box titleBox;
    Box resultsBox;
    bool windowShown = false; // the last drawing showed a frame window, not the run
};

// The height of the band above the plot that holds the title, in the graph font of `fontSize`.
int titleBandHeight(Canvas& canvas, int fontSize);

// The value-axis step for a largest value x: the third step of the 1-2-5 series below the first
// one that reaches x. Below 10 the series continues downwards (0.5, 0.2, 0.1, ...), above
// 10,000,000 upwards, so the step is always positive and about a tenth of x.
double tickStep(double x);

// The frame-axis label interval for D = visible frames / 5.
int frameLabelInterval(int d);

// Draws on the plot after the points and before the results text (the fitted model); the canvas
// it is given is the plot's own, whose geometry is in state.graphRange.
using PlotOverlay = std::function<void(Canvas& plot)>;

// Draws the light curve of the last run (withRun) or clears the graph. The title stands in a band
// above the plot; the plot below it is laid out as state.graphRange says. Fills the graph range,
// every drawn frame's graphX/graphY (relative to the plot, and only when the run is shown, not a
// frame window), the picture positions in `graph`, snRatio and reportSpan.
void drawLightCurve(Canvas& canvas, MeasurementState& state, GraphState& graph, const GraphSettings& settings,
                    bool withRun, const PlotOverlay& overlay = {});

// Draws the stamps' residuals from the fitted line, -5..5 ms, for the frames around the centre.
// Returns the half range the position scroll bar takes (frameCount / 2).
int drawTimeStampGraph(Canvas& canvas, MeasurementState& state, GraphState& graph,
                       const GraphSettings& settings, int positionBar);

// The frame whose drawn point is nearest to (x, y) among the frames near the column x, or the
// frame under the column when none is; -1 (and a line in `memo`) when the graph has no scale.
// (x, y) is a point of the picture; the light curve's points are those `graph` keeps, the other
// graphs' those of the frame records.
int frameAtPoint(const MeasurementState& state, const GraphState& graph, int x, int y, std::vector<std::string>* memo);

// Where frame f's point of object 1 stands in the light curve's picture ({0, 0}: not drawn).
Point graphPoint(const GraphState& graph, std::int32_t f);

} // namespace orv

#include "cli/LedSteps.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "cli/Cli.h"

namespace orv::cli {

namespace {

// Ten pixels between frames: a click on the LED graph lands on the frame aimed at.
constexpr int clickZoom = 100;

// Moves a scroll bar of the window as a person drags it, within its range, and runs its change
// handling.
void dragScrollBar(ui::TForm1& form, ui::ScrollBar ui::TForm1::*bar, void (ui::TForm1::*changed)(),
                   int position) {
    ui::ScrollBar& b = form.*bar;
    b.position = std::clamp(position, b.min, b.max);
    (form.*changed)();
}

// The zoom at which the graph centred on a flash shows every frame of the seconds `before` ..
// `after` around it (the ramp fit takes the frames shown), `wholeView` when that already does.
int fitZoom(const ui::TForm1& form, int wholeView, int before, int after) {
    const int wholeFrames = form.ledAnalysis().model.wholeFrames;
    const double reach = double(std::max(-before, after)) * std::max(wholeFrames, 1) + 1;
    const double zoom = std::floor(10.0 * form.state().graphRange.plotWidth / (2 * reach + 2));
    return std::max(1, std::min(wholeView, static_cast<int>(std::min(zoom, 1e6))));
}

// The flash edges nearest to frame f on either side, for a refusal.
std::string nearestFlashEdges(const MeasurementState& state, int f) {
    int below = -1, above = -1;
    for (int i = f - 1; i >= 0 && below < 0; --i)
        if (state.frameRecord(i).ledFlash) below = i;
    for (int i = f + 1; i < state.source.frameCount && above < 0; ++i)
        if (state.frameRecord(i).ledFlash) above = i;
    if (below >= 0 && above >= 0)
        return "; the nearest flash edges are frames " + std::to_string(below) + " and " +
               std::to_string(above);
    if (below >= 0 || above >= 0)
        return "; the nearest flash edge is frame " + std::to_string(std::max(below, above));
    return {};
}

} // namespace

// Shows the LED graph at zoom `zoom` (ScrollBar3, tenths of a pixel per frame) with frame `centre`
// in the middle (ScrollBar4).
void showLedGraph(ui::TForm1& form, int zoom, int centre) {
    using F = ui::TForm1;
    const GraphRange& g = form.state().graphRange;
    dragScrollBar(form, &F::ScrollBar3, &F::ScrollBar3Change, zoom);
    dragScrollBar(form, &F::ScrollBar4, &F::ScrollBar4Change, centre - g.centreFrame);
    // The bars' change handling redraws the light curve and the stamp graph, not the LED graph:
    // when it has left the LED graph as it was, draw it at the bars' positions.
    if (g.xScale != form.ScrollBar3.position / 10.0 ||
        g.shownCentre != g.centreFrame + form.ScrollBar4.position)
        form.drawLedGraphNow();
}

bool parseInts(const std::string& text, std::vector<int>& out) {
    out.clear();
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        int v = 0;
        if (!parseInt(part, v)) return false;
        out.push_back(v);
    }
    return !out.empty();
}

// A click on frame f's point of the LED graph, then the seconds range and "Fit and Add", as a
// person does them. With a long recording the graph as read shows the frames less than a pixel
// apart, so the graph is zoomed in and centred on f for the click, and zoomed back out, still
// centred on the flash, far enough for the fit to see the seconds chosen.
std::string fitFlash(ui::TForm1& form, int wholeView, int f, int before, int after) {
    MeasurementState& state = form.state();
    if (f < 0 || f >= state.source.frameCount)
        return "--flash " + std::to_string(f) + " is not a frame of the video";
    const FrameRecord& r = state.frameRecord(f);
    if (!r.ledFlash)
        return "frame " + std::to_string(f) + " is not a flash edge" + nearestFlashEdges(state, f);
    showLedGraph(form, clickZoom, f);
    form.Image4MouseUp(r.graphX, r.graphY);
    if (state.runRange.eventFrame != f)
        return "frame " + std::to_string(f) + " could not be chosen on the LED graph";
    showLedGraph(form, fitZoom(form, wholeView, before, after), f);
    form.UpDown6.position = std::clamp(before, form.UpDown6.min, 0);
    form.UpDown6Click();
    form.UpDown7.position = std::clamp(after, 0, form.UpDown7.max);
    form.UpDown7Click();
    form.Button6Click();
    return {};
}


} // namespace orv::cli

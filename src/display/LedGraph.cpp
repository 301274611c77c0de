/*
 * Analyses the LED brightness of all frames and plots it against the frame number, filling the
 * shared graph range and each shown frame's point as it goes. The geometry comes first, because
 * the optional ramp fit covers just the shown frames, and that fit also needs the model the
 * analysis returns. Painting then runs from back to front: background, fitted ramp, axes and
 * ticks, and last the points.
 */
#include "display/LedGraph.h"

#include <algorithm>

#include "base/Numeric.h"

namespace orv {

namespace {
int toInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -1'000'000'000, 1'000'000'000));
}
} // namespace

// Close up, a tick stands on every frame or every fifth; from q = 10 on the light curve's
// intervals take over, so 300 visible frames give q = 60 and a step of 50. The step is never zero,
// which the modulo in the tick loop relies on.
int ledTickStep(int q) {
    if (q < 5) return 1;
    if (q < 10) return 5;
    return frameLabelInterval(q);
}

LedGraphOutcome drawLedGraph(Canvas& c, MeasurementState& state, const GraphSettings& s, int positionBar,
                             const NonLedZone& zone, const LedSelection& selection, bool fitRequested) {
    LedGraphOutcome out;
    state.graphContent = GraphContent::LedBrightness;
    for (FrameRecord& f : state.frames) f.graphX = f.graphY = 0;
    const int W = c.width();
    const int H = c.height();
    const int frameCount = static_cast<int>(state.frames.size());
    GraphRange& g = state.graphRange;
    g.firstFrame = 0;
    g.lastFrame = frameCount - 1;
    g.centreFrame = toInt(nearest((frameCount - 1) * 0.5));
    g.shownCentre = g.centreFrame + positionBar;
    out.positionHalfRange = frameCount / 2;
    g.leftMargin = 50;
    g.rightMargin = 30;
    g.topMargin = 10;
    g.bottomMargin = 30;
    g.plotWidth = W - 80;
    g.plotHeight = H - 40;
    g.xCentre = 50 + toInt(nearest(g.plotWidth * 0.5));
    double maxAll = 0;
    for (const FrameRecord& f : state.frames) maxAll = std::max(maxAll, f.ledBrightness);
    g.yScale = maxAll / g.plotHeight;
    // A dark recording has no brightness scale; any positive one keeps the points on the axis.
    if (!(g.yScale > 0)) g.yScale = 1;
    g.xScale = s.zoom / 10.0;
    // At zoom 100 a frame takes 10 pixels, so a canvas 800 wide has a plot of 720 and shows 72
    // frames, 36 to either side of the centre.
    const int visible = g.xScale > 0 ? toInt(nearest(g.plotWidth / g.xScale)) : 0;
    const int half = visible / 2;
    const int shownFirst = std::max(g.shownCentre - half, 0);
    const int shownLast = std::min(g.shownCentre + half, frameCount - 1);
    const int c0 = g.shownCentre;
    auto xOf = [&](int f) { return g.xCentre + toInt(nearest((f - c0) * g.xScale)); };

    out.analysis = analyseLed(state, 0, frameCount - 1, zone, selection);
    if (fitRequested)
        out.fit =
            fitRamp(state, g.shownCentre - half, g.shownCentre + half, selection.frame, out.analysis.model);

    c.setBrush(Rgb{240, 240, 240});
    c.fillRect({0, 0}, {W, H});
    if (out.fit && out.fit->fitted && out.fit->ramp.slope != 0) {
        const LineFit& r = out.fit->ramp;
        const int wholeFrames = out.analysis.model.wholeFrames;
        // The ramp's time unit is wholeFrames frames, counted from the selected frame. With
        // intercept -20, slope 100 and wholeFrames 30 it crosses zero 0.2 units, or 6 frames,
        // after that frame.
        const int xa =
            g.xCentre +
            toInt(nearest(((selection.frame - c0) + (-r.intercept / r.slope) * wholeFrames) * g.xScale));
        const int xb = xa + toInt(nearest(g.xScale * maxAll / r.slope * wholeFrames));
        c.setPen(Rgb{255, 0, 0});
        c.line({xa, H - 30}, {xb, 10});
    }
    c.setPen(Rgb{0, 0, 0});
    c.line({50, 10}, {50, H - 30});
    c.line({50, H - 30}, {W - 30, H - 30});
    Font font;
    font.size = s.fontSize;
    c.setFont(font);
    const int step = ledTickStep(visible / 5);
    for (int f = shownFirst; f <= shownLast; ++f) {
        if (f % step != 0) continue;
        const int x = xOf(f);
        c.line({x, H - 30}, {x, H - 22});
        c.text({x - 10, H - 20}, std::to_string(f));
    }
    for (int f = shownFirst; f <= shownLast; ++f) {
        FrameRecord& r = state.frameRecord(f);
        const int x = xOf(f);
        const int y = H - 30 - toInt(nearest(r.ledLevel / g.yScale));
        Rgb colour{0, 238, 238};
        Point a{x - 3, y - 3}, b{x + 2, y + 3};
        // The selected flash wins over a chosen second, and that over a plain flash edge, so a
        // frame with several marks gets one colour.
        if (f == selection.frame) {
            colour = {255, 0, 0};
            a = {x - 4, y - 4};
            b = {x + 4, y + 4};
        } else if (r.ledSelected) {
            colour = {0, 0, 255};
            a = {x - 4, y - 4};
            b = {x + 4, y + 4};
        } else if (r.ledFlash) {
            colour = {255, 0, 255};
            b = {x + 3, y + 3};
        }
        c.setPen(colour);
        c.setBrush(colour);
        c.ellipse(a, b);
        r.graphX = x;
        r.graphY = y;
    }
    return out;
}

} // namespace orv

/*
 * Draws the light curve and the time stamp residuals, and turns a clicked point back into a frame
 * number. Both drawings write their scales and margins into the shared graph range and their
 * points into the frame records; the light curve also keeps picture positions in the graph state.
 * The click search inverts those same scales, so it answers for whichever graph was drawn last.
 * The light curve is laid out in two passes: a trial layout finds room for the results text, then
 * the final one fixes the geometry that painting and the overlay use.
 */
#include "display/LightCurveGraph.h"

#include <algorithm>
#include <cmath>

#include "base/Numeric.h"
#include "display/OffsetCanvas.h"

namespace orv {

namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb whiteColour{255, 255, 255};
constexpr Rgb red{255, 0, 0};

// Limits a rounded value so that adding a margin or a frame number to it still fits an int, even
// when a tiny scale gives a huge quotient.
int toInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -1'000'000'000, 1'000'000'000));
}

// Filled circle of radius r around (x, y), outlined with the pen.
void circle(Canvas& c, int x, int y, int r, Rgb fill, Rgb outline, int outlineWidth = 1) {
    c.setPen(outline, outlineWidth);
    c.setBrush(fill);
    c.ellipse({x - r, y - r}, {x + r, y + r});
}

// Uses as few decimals as the value needs, up to three: 20 stays whole, 0.5 gets one and 0.25 two.
// Shorter texts are padded on the left to eight characters; longer ones are left as they are.
std::string stepLabel(double value) {
    std::string text;
    if (std::fabs(value - std::round(value)) < 1e-9)
        text = std::to_string(static_cast<long long>(std::llround(value)));
    else
        text = fixed(value, value * 10 == std::round(value * 10)
                                ? 1
                                : (value * 100 == std::round(value * 100) ? 2 : 3));
    if (text.size() < 8) text.insert(0, 8 - text.size(), ' ');
    return text;
}

// The point {0, 0} marks a frame as not drawn, so points of an earlier graph must be wiped before
// a new one is stored.
void clearGraphPoints(MeasurementState& state) {
    for (FrameRecord& f : state.frames) f.graphX = f.graphY = 0;
}

Font graphFont(int size, bool bold = false) {
    Font f;
    f.name = "Arial";
    f.size = size;
    f.bold = bold;
    return f;
}

Font graphFont(const GraphSettings& s, bool bold = false) {
    return graphFont(s.fontSize, bold);
}

} // namespace

// Finds the first series value that reaches x and goes three places back, which is exactly a tenth
// of it. For x = 730 that value is 1000 and the step 100; for x = 30 it is 50 and the step 5. An
// axis therefore gets between 4 and 10 steps.
double tickStep(double x) {
    // 1-2-5 series: value k is (1, 2, 5)[k mod 3] * 10^(k div 3); k = 0 is 1.
    auto series = [](int k) {
        // Integer division rounds towards zero, so negative k needs its own form to round down: k
        // = -1 gives decade -1 and place 2, which is 0.5, and k = -4 gives decade -2 and place 2,
        // which is 0.05.
        const int decade = k >= 0 ? k / 3 : -((-k + 2) / 3);
        const int within = k - 3 * decade;
        static constexpr double mantissa[] = {1, 2, 5};
        return mantissa[within] * std::pow(10.0, decade);
    };
    // Written as a negation so that NaN is caught along with zero and negative values; the callers
    // divide by the result.
    if (!(x > 0) || !std::isfinite(x)) return 1;
    int k = 0;
    while (series(k) < x) ++k;
    while (k > -300 && series(k - 1) >= x) --k;
    return series(k - 3);
}

// Keeps the number of labels moderate: 400 visible frames give d = 80 and a label every 50 frames,
// so about eight. The result is at least 5, so it can be used as a divisor.
int frameLabelInterval(int d) {
    if (d < 10) return 5;
    if (d < 20) return 10;
    if (d < 50) return 20;
    if (d < 100) return 50;
    if (d < 200) return 100;
    if (d < 500) return 200;
    if (d < 1000) return 500;
    if (d < 5000) return 1000;
    if (d < 10000) return 5000;
    return 10000;
}

// Leaves the bold title font selected on the canvas, so a caller has to set its own font before
// measuring or writing anything else. The sample text has both a tall letter and a descender, and
// the 4 extra pixels leave 2 above and 2 below the title.
int titleBandHeight(Canvas& c, int fontSize) {
    c.setFont(graphFont(fontSize, true));
    return c.textExtent("Ag").y + 4;
}

namespace {

// Room left free around a text box and between it and the plot's edges.
constexpr int boxPadding = 4;

// One measured setting of the results text at a given font size, kept so that the drawing uses the
// same size and line pitch the box was fitted with.
struct ResultsBlock {
    Point size; // the box, padding included
    int pitch = 0;
    int fontSize = 0;
};

// Measures each line in the weight it will be drawn in, since bold text is wider, and gives all
// lines the height of the tallest.
ResultsBlock measureResults(Canvas& c, const GraphSettings& s, int fontSize) {
    ResultsBlock block;
    block.fontSize = fontSize;
    int width = 0;
    int lineHeight = 0;
    for (std::size_t i = 0; i < s.resultsText.size(); ++i) {
        c.setFont(graphFont(fontSize, int(i) < s.resultsEventLines));
        const Point extent = c.textExtent(s.resultsText[i]);
        width = std::max(width, extent.x);
        lineHeight = std::max(lineHeight, extent.y);
    }
    block.pitch = lineHeight + 1;
    block.size = {width + 2 * boxPadding, int(s.resultsText.size()) * block.pitch + 2 * boxPadding - 1};
    return block;
}

// The box is in picture coordinates, so this takes the whole canvas and not the shifted plot
// canvas.
void drawResults(Canvas& c, const GraphSettings& s, const ResultsBlock& block, const Box& box) {
    c.setPen(Rgb{128, 128, 128}, 1);
    c.setBrush(Rgb{255, 255, 236});
    c.rectangle(box.topLeft, box.bottomRight);
    for (std::size_t i = 0; i < s.resultsText.size(); ++i) {
        c.setFont(graphFont(block.fontSize, int(i) < s.resultsEventLines));
        c.text({box.topLeft.x + boxPadding, box.topLeft.y + boxPadding + int(i) * block.pitch}, s.resultsText[i]);
    }
}

// The plot's geometry for the plot canvas it is drawn on, kept in the graph range as the click
// and the fitted model read it.
struct PlotGeometry {
    int shownFirst = 0;
    int shownLast = -1;
    int visible = 0;
    int baseY = 0;
    double axisMax = 0; // the value the value axis reaches
    // Points into the measurement state, so a later layout also changes what xOf and yOf of an
    // earlier geometry return. Finish with one geometry before making the next.
    const GraphRange* g = nullptr;
    int xOf(int f) const { return toInt(nearest((f - g->shownCentre) * g->xScale)) + g->xCentre; }
    int yOf(double v) const { return baseY - toInt(nearest(v / g->yScale)); }
};

} // namespace

// Resets what the last drawing left, reads the value range, places the results box, lays out the
// plot and then paints background, axes, title, curves, overlay and results in that order. The
// graph range must already hold the first, last and centre frame of the run, as they are read here
// and not set.
void drawLightCurve(Canvas& c, MeasurementState& state, GraphState& graph, const GraphSettings& s,
                    bool withRun, const PlotOverlay& overlay) {
    state.graphContent = GraphContent::LightCurve;
    graph.points.assign(state.frames.size(), Point{});
    graph.titleBox = Box{};
    graph.resultsBox = Box{};
    graph.plotOrigin = Point{};
    graph.windowShown = false;
    const int W = c.width();
    const int H = c.height();
    // Without a video there is no run to draw, whatever the caller asks.
    if (state.frames.empty()) withRun = false;
    if (!withRun) {
        clearGraphPoints(state);
        // In the Measured mode the canvas keeps its present picture; in other modes it is blanked.
        if (state.measureMode != MeasureMode::Measured) {
            c.setBrush(Rgb{240, 240, 240});
            c.fillRect({0, 0}, {W, H});
        }
        graph.graphDrawn = false;
        return;
    }
    graph.graphDrawn = true;
    GraphRange& g = state.graphRange;
    const RunRange& run = state.runRange;
    g.frameCount = run.runCount();
    g.halfCount = run.runCount() / 2;

    const int n = state.definedObjectCount();
    const int frameTotal = static_cast<int>(state.frames.size());
    // Limits the stored span to frames that exist, as frameRecord is called with these numbers
    // below.
    const int first = std::clamp(g.firstFrame, 0, std::max(frameTotal - 1, 0));
    const int last = std::clamp(g.lastFrame, 0, std::max(frameTotal - 1, 0));
    double maxValue = 0;
    double minValue = 99999999999.0;
    for (int f = first; f <= last && frameTotal > 0; ++f)
        for (int k = 1; k <= n; ++k) {
            const double v = state.frameRecord(f).object(k).netSignal;
            maxValue = std::max(maxValue, v);
            minValue = std::min(minValue, v);
        }
    // Taken over the run's whole span and not just the shown frames, so the vertical scale stays
    // put while the user scrolls or zooms. With no defined objects the result is negative, and the
    // layout then falls back to a scale of 1.
    const double range = maxValue - minValue;
    // Objects count from 1 and their flags from 0; an object past the end of the list counts as
    // not plotted.
    auto isPlotted = [&](int m) { return std::size_t(m - 1) < s.plotted.size() && s.plotted[std::size_t(m - 1)]; };
    auto valueOf = [&](const FrameRecord& r, int m) { return s.psf ? r.object(m).psfFlux : r.object(m).netSignal; };

    // A frame window shows its frames across the whole width, its values up to the largest.
    std::optional<GraphSettings::FrameWindow> window;
    // Cuts the requested window to the run: 90 .. 130 in a run ending at 120 becomes 90 .. 120. A
    // window wholly outside the run is dropped and the normal view is drawn.
    if (s.window) {
        GraphSettings::FrameWindow w{std::max(s.window->first, first), std::min(s.window->last, last)};
        if (w.first <= w.last) window = w;
    }
    // The records keep the points of the run's graph; a frame window is a passing look.
    if (!window) clearGraphPoints(state);
    double windowMax = 0;
    if (window)
        for (int f = window->first; f <= window->last; ++f)
            for (int m = 1; m <= n; ++m)
                if (isPlotted(m) && state.frameRecord(f).measured)
                    windowMax = std::max(windowMax, valueOf(state.frameRecord(f), m));

    // Computes the geometry for a plot of the given size and writes it into the shared graph
    // range. It has to run again whenever the results text takes space from the plot, because both
    // scales depend on that size.
    const auto layout = [&](int plotW, int plotH) {
        PlotGeometry p;
        p.g = &g;
        g.leftMargin = 70;
        g.rightMargin = 30;
        g.topMargin = 10;
        g.bottomMargin = 30 + s.extraBottomMargin;
        g.plotWidth = plotW - 100;
        g.plotHeight = plotH - 10 - g.bottomMargin;
        g.xCentre = 70 + toInt(nearest(g.plotWidth / 2.0));
        p.baseY = plotH - g.bottomMargin;
        if (window) {
            const int count = window->last - window->first + 1;
            // Example: frames 100 .. 109 on a plot 700 wide have centre 104 and 70 pixels each.
            // The centre moves from 420 to 385, which puts frame 100 at 105 and frame 109 at 735,
            // both 35 pixels inside the plot's ends.
            g.shownCentre = window->first + (count - 1) / 2;
            g.xScale = std::max(g.plotWidth, 1) / double(count);
            // The middle of the plot falls between two frames when the count is even.
            if (count % 2 == 0) g.xCentre -= toInt(nearest(g.xScale / 2));
            // The scale is in value units per pixel. A gain of 10 brings the largest value just to
            // the top of the plot, and a gain of 20 halves the scale and so doubles the height of
            // the curve.
            g.yScale = windowMax / g.plotHeight / s.gain * 10;
            p.axisMax = windowMax;
            p.visible = count;
            p.shownFirst = window->first;
            p.shownLast = window->last;
        } else {
            g.shownCentre = g.centreFrame + graph.shownOffset;
            g.yScale = range / g.plotHeight / s.gain * 10;
            g.xScale = s.zoom / 10.0;
            p.axisMax = maxValue;
            // One less than fits, so that the frames on both sides of the centre stay within the
            // plot: 700 pixels at 10 per frame give 69, thus 34 to each side and 69 in all, where
            // 70 would give 35 to each side and 71.
            p.visible = g.xScale > 0 ? toInt(nearest(g.plotWidth / g.xScale)) - 1 : 0;
            const int half = p.visible / 2;
            p.shownFirst = std::max(g.shownCentre - half, first);
            p.shownLast = std::min(g.shownCentre + half, last);
        }
        // A flat or empty curve has no range; any positive scale draws it on the axis.
        if (!(g.yScale > 0) || !std::isfinite(g.yScale)) g.yScale = 1;
        return p;
    };

    // The band comes off the height before any layout, so the plot's own coordinates start below
    // the title.
    const int band = titleBandHeight(c, s.fontSize);
    int plotH = H - band;
    int plotW = W;

    // Value labels, as wide as the widest of them: the results text keeps to their right.
    c.setFont(graphFont(s));
    // The sample value fills all eight characters of a padded label.
    const int labelRight = 8 + c.textExtent(stepLabel(888888.8)).x;

    ResultsBlock results;
    if (!s.resultsText.empty()) {
        // First choice: a corner of the plot that no point comes near, the emptiest of them, the
        // type set a little smaller where that finds one.
        const PlotGeometry p = layout(plotW, plotH);
        // Collects the points of every plotted object, not just the first, so the box will not
        // cover any curve's points.
        std::vector<Point> drawn;
        for (int m = 1; m <= n; ++m) {
            if (!isPlotted(m)) continue;
            for (int f = p.shownFirst; f <= p.shownLast; ++f)
                if (state.frameRecord(f).measured) drawn.push_back({p.xOf(f), p.yOf(valueOf(state.frameRecord(f), m))});
        }
        const int left = labelRight + boxPadding;
        const int right = plotW - boxPadding;
        const int top = boxPadding;
        const int bottom = p.baseY - boxPadding;
        // Stops at the first size for which some corner is free. With a font of 11 the sizes 11
        // down to 7 are tried; a font already smaller than 7 is tried once, as it is.
        for (int size = s.fontSize; size >= std::min(s.fontSize, 7) && graph.resultsBox.empty(); --size) {
            results = measureResults(c, s, size);
            // Equal clearances go to the earlier corner, so with no points at all the box stands
            // at the top right if it fits there.
            const Point corners[] = {{right - results.size.x, top},
                                     {right - results.size.x, bottom - results.size.y},
                                     {left, top},
                                     {left, bottom - results.size.y}};
            double bestClearance = 0;
            for (Point corner : corners) {
                const Box box{corner, {corner.x + results.size.x, corner.y + results.size.y}};
                if (box.topLeft.x < left || box.bottomRight.x > right || box.topLeft.y < top ||
                    box.bottomRight.y > bottom)
                    continue;
                double clearance = 1e9;
                for (Point q : drawn) {
                    // Distance from the point to the box along each axis, 0 where the point lies
                    // within the box's extent. With the right edge at 200, a point at x = 230 is
                    // 30 away; a point inside the box has clearance 0 and rules the corner out.
                    const double dx = std::max({box.topLeft.x - q.x, 0, q.x - box.bottomRight.x});
                    const double dy = std::max({box.topLeft.y - q.y, 0, q.y - box.bottomRight.y});
                    clearance = std::min(clearance, std::hypot(dx, dy));
                }
                // A point's circle reaches 5 pixels from its centre.
                if (clearance > 6 && clearance > bestClearance) {
                    bestClearance = clearance;
                    // The search runs in plot coordinates while the stored box is in picture
                    // coordinates, so the band is added here.
                    graph.resultsBox = {{box.topLeft.x, box.topLeft.y + band},
                                        {box.bottomRight.x, box.bottomRight.y + band}};
                }
            }
        }
        if (graph.resultsBox.empty()) {
            // Else a band of its own, beside the plot or below it, whichever lets the type stay the
            // larger: beside, it takes at most half the width; below, at most half the height.
            int besideSize = s.fontSize;
            ResultsBlock beside = measureResults(c, s, besideSize);
            // Shrinks the type until the block fits or the size reaches 5, where it stops even if
            // the text is still too large.
            while ((beside.size.x > W / 2 || beside.size.y > plotH - 2 * boxPadding) && besideSize > 5)
                beside = measureResults(c, s, --besideSize);
            int belowSize = s.fontSize;
            ResultsBlock below = measureResults(c, s, belowSize);
            while ((below.size.x > W - 2 * boxPadding || below.size.y > plotH / 2) && belowSize > 5)
                below = measureResults(c, s, --belowSize);
            // On equal sizes the band beside the plot is preferred, which keeps the plot's full
            // height.
            if (belowSize > besideSize) {
                results = below;
                plotH = std::max(plotH - results.size.y - 2 * boxPadding, 0);
                graph.resultsBox = {{boxPadding, band + plotH + boxPadding},
                                    {boxPadding + results.size.x, band + plotH + boxPadding + results.size.y}};
            } else {
                results = beside;
                plotW = std::max(W - results.size.x - 2 * boxPadding, 0);
                graph.resultsBox = {{plotW + boxPadding, band + boxPadding},
                                    {plotW + boxPadding + results.size.x, band + boxPadding + results.size.y}};
            }
        }
    }

    // The final layout, made after the results band has been taken off. The graph range keeps
    // these values for the overlay and for later clicks, so no other layout may follow.
    const PlotGeometry p = layout(plotW, plotH);
    graph.windowShown = window.has_value();
    graph.plotOrigin = {0, band};
    // Axes, curves and overlay go through this canvas in the plot's own coordinates; the title and
    // the results box go straight to the picture.
    OffsetCanvas plot(c, graph.plotOrigin, plotW, plotH);
    const int baseY = p.baseY;

    c.setBrush(whiteColour);
    c.fillRect({0, 0}, {W, H});
    plot.setPen(black);
    plot.line({70, 10}, {70, baseY});
    plot.line({70, baseY}, {plotW - 30, baseY});

    plot.setFont(graphFont(s));
    const double step = tickStep(p.axisMax);
    // An axis reaching 730 has step 100 and 7.3 steps, rounded to 7, so its top label is 700.
    const auto ticks = nearest(p.axisMax / step);
    for (std::int64_t i = 0; i <= ticks && i <= 1000; ++i) {
        const int y = baseY - toInt(nearest(step * double(i) / g.yScale));
        // A step rounded up past the top would put its label in the title's band.
        if (y < 8) break;
        plot.line({62, y}, {70, y});
        plot.text({8, y - 8}, stepLabel(step * double(i)));
    }

    const int interval = frameLabelInterval(p.visible / 5);
    for (int f = p.shownFirst; f <= p.shownLast; ++f) {
        if (f % interval != 0) continue;
        const int x = p.xOf(f);
        plot.line({x, baseY}, {x, baseY + 8});
        plot.text({x - 10, baseY + 10}, std::to_string(f));
    }

    const GraphTitle& t = s.title;
    // All four event texts are needed for a title; the observer is optional. Without a title its
    // box stays empty.
    if (!t.dateTime.empty() && !t.asteroidNumber.empty() && !t.asteroidName.empty() && !t.starName.empty()) {
        std::string title =
            t.dateTime + ", (" + t.asteroidNumber + ")" + t.asteroidName + " occults " + t.starName;
        if (!t.observer.empty()) title += " observed by " + t.observer;
        // A long title on a narrow graph is set smaller (down to 5 points) rather than run off its edge.
        Font font = graphFont(s, true);
        c.setFont(font);
        const int room = W - 16 - 2;
        for (int width = c.textExtent(title).x; width > room && font.size > 5; width = c.textExtent(title).x) {
            // Scales the font by the ratio of room to width: size 11 with 900 pixels of text in a
            // room of 782 gives 9. The upper limit of one less than the current size makes every
            // pass shrink the type, so the loop ends even when rounding would leave the size
            // unchanged.
            font.size = std::clamp(int(font.size * double(room) / width), 5, font.size - 1);
            c.setFont(font);
        }
        c.text({16, 2}, title);
        const Point extent = c.textExtent(title);
        graph.titleBox = {{16, 2}, {16 + extent.x, 2 + extent.y}};
    }

    int firstMeasured = -1;
    int lastMeasured = -1;
    // Runs backwards so that object 1 is painted last and lies on top. The order also decides
    // graph.points, where each object overwrites the one before, so the lowest-numbered plotted
    // object's positions remain.
    for (int m = n; m >= 1; --m) {
        if (!isPlotted(m)) continue;
        const Rgb colour = objectColour(m);
        std::vector<Point> points;
        for (int f = p.shownFirst; f <= p.shownLast; ++f) {
            const FrameRecord& r = state.frameRecord(f);
            // Frames that were not measured add no point, so the line runs straight across such a
            // gap.
            if (!r.measured) continue;
            points.push_back({p.xOf(f), p.yOf(valueOf(r, m))});
            if (m == 1) {
                if (firstMeasured < 0) firstMeasured = f;
                lastMeasured = f;
            }
        }
        plot.setPen(colour, 1);
        if (points.size() >= 2) plot.polyline(points);

        // A close look at a few frames says nothing about the run's noise.
        if (m == 1 && firstMeasured >= 0 && !window) {
            // Signal to noise is the mean of object 1's netSignal divided by its sample standard
            // deviation: values 8, 10 and 12 have mean 10 and deviation 2, giving 5. It covers
            // just the shown frames, so scrolling or zooming changes it.
            double sum = 0;
            int count = 0;
            for (int f = firstMeasured; f <= lastMeasured; ++f, ++count)
                sum += state.frameRecord(f).object(1).netSignal;
            const double mean = sum / std::max(count, 1);
            double squares = 0;
            for (int f = firstMeasured; f <= lastMeasured; ++f) {
                const double d = state.frameRecord(f).object(1).netSignal - mean;
                squares += d * d;
            }
            // Counting at least 2 keeps the divisor at 1 when a single frame was measured.
            const double sd = std::sqrt(squares / (std::max(count, 2) - 1));
            graph.snRatio = mean / sd;
        }

        // Counts through the points collected above, so this loop must skip exactly the frames
        // that one skipped, or the circles would land on the wrong frames.
        std::size_t k = 0;
        for (int f = p.shownFirst; f <= p.shownLast; ++f) {
            FrameRecord& r = state.frameRecord(f);
            if (!r.measured) continue;
            const Point at = points[k++];
            if (!window) {
                r.graphX = at.x;
                r.graphY = at.y;
            }
            graph.points[std::size_t(f)] = {at.x + graph.plotOrigin.x, at.y + graph.plotOrigin.y};
            // The event frame's mark comes before all range colours. Among the ranges, pre wins
            // over post, and with the fit range shown a frame inside it gets a white centre with
            // the outline telling which part it belongs to.
            if (f == state.runRange.eventFrame) {
                circle(plot, at.x, at.y, 4, red, red);
            } else if (!s.rangesShown) {
                circle(plot, at.x, at.y, 3, colour, colour);
            } else if (s.fitRangeShown) {
                if (r.inFitRange) {
                    const Rgb outline = r.inPreRange    ? Rgb{68, 204, 68}
                                        : r.inPostRange ? Rgb{204, 136, 68}
                                                        : Rgb{0, 0, 255};
                    circle(plot, at.x, at.y, 4, whiteColour, outline, 2);
                } else if (r.inPreRange) {
                    circle(plot, at.x, at.y, 4, Rgb{136, 204, 136}, Rgb{68, 204, 68});
                } else if (r.inPostRange) {
                    circle(plot, at.x, at.y, 4, Rgb{204, 136, 68}, Rgb{204, 136, 68}, 2);
                } else {
                    circle(plot, at.x, at.y, 3, colour, colour);
                }
            } else if (r.inPreRange) {
                circle(plot, at.x, at.y, 4, Rgb{0, 128, 0}, Rgb{0, 128, 0});
            } else if (r.inPostRange) {
                circle(plot, at.x, at.y, 4, Rgb{204, 136, 68}, Rgb{204, 136, 68});
            } else {
                circle(plot, at.x, at.y, 3, colour, colour);
            }
        }
    }
    // Stays as it was when a window is shown or object 1 gave no measured point. The count
    // includes both ends and any gaps between them: 100 .. 149 is 50.
    if (firstMeasured >= 0 && !window)
        graph.reportSpan = {firstMeasured, lastMeasured, lastMeasured - firstMeasured + 1};
    // The overlay lies over the curves, and the results box is painted last so that nothing
    // crosses its text.
    if (overlay) overlay(plot);
    if (!s.resultsText.empty()) drawResults(c, s, results, graph.resultsBox);
}

// Has a fixed vertical scale and a zero line in mid-plot, and ignores the gain and the plotted
// objects. Its points are stored in the frame records alone, in picture coordinates.
int drawTimeStampGraph(Canvas& c, MeasurementState& state, GraphState& graph, const GraphSettings& s,
                       int positionBar) {
    (void)graph;
    state.graphContent = GraphContent::TimeStampResiduals;
    clearGraphPoints(state);
    const int W = c.width();
    const int H = c.height();
    const int frameCount = static_cast<int>(state.frames.size());
    GraphRange& g = state.graphRange;
    g.firstFrame = 0;
    g.lastFrame = frameCount - 1;
    g.centreFrame = toInt(nearest((g.firstFrame + g.lastFrame) / 2.0));
    g.shownCentre = g.centreFrame + positionBar;
    const int halfRange = frameCount / 2;

    g.leftMargin = 40;
    g.rightMargin = 30;
    g.topMargin = 10;
    g.bottomMargin = 30;
    g.plotWidth = W - 70;
    g.plotHeight = H - 40;
    g.xCentre = 40 + toInt(nearest(g.plotWidth / 2.0));
    // Ten milliseconds fill the plot's height: at 400 pixels one pixel is 0.025 ms, and a residual
    // of 3 ms stands 120 pixels above the zero line.
    g.yScale = 10.0 / g.plotHeight;
    g.xScale = s.zoom / 10.0;
    const int visible = g.xScale > 0 ? toInt(nearest(g.plotWidth / g.xScale)) : 0;
    const int half = visible / 2;
    g.zeroY = H - 30 - toInt(nearest(g.plotHeight / 2.0));

    c.setBrush(whiteColour);
    c.fillRect({0, 0}, {W, H});
    c.setPen(black);
    c.line({40, 10}, {40, 10 + g.plotHeight});
    c.setFont(graphFont(s));
    for (int r = -5; r <= 5; ++r) {
        const int y = g.zeroY - toInt(nearest(r / g.yScale));
        c.setPen(r == 0 ? black : Rgb{255, 0, 255});
        c.line({40, y}, {W - 30, y});
        // Negative labels start further left to make room for the minus sign.
        const int labelX = r <= -10 ? 40 - 32 : r < 0 ? 40 - 24 : r <= 9 ? 40 - 14 : 40 - 22;
        c.text({labelX, y - 8}, std::to_string(r));
    }
    const int shownFirst = std::max(g.shownCentre - half, 0);
    const int shownLast = std::min(g.shownCentre + half, frameCount - 1);
    for (int f = shownFirst; f <= shownLast; ++f) {
        FrameRecord& r = state.frameRecord(f);
        // A stamp that was left out has no residual worth showing (nor a safe one to compute).
        if (r.dropFlag || r.stampFault != StampUsable || r.sequenceNumber < 0) continue;
        // Stamp times count 10,000 to the millisecond, so a difference of 25,000 is a residual of
        // 2.5 ms.
        const double residual = double(r.stampTime - r.sequenceTime) / 10000.0;
        const int x = toInt(nearest((f - g.shownCentre) * g.xScale)) + g.xCentre;
        const int y = g.zeroY - toInt(nearest(residual / g.yScale));
        circle(c, x, y, 2, Rgb{0, 0, 170}, Rgb{0, 0, 170});
        r.graphX = x;
        r.graphY = y;
    }
    return halfRange;
}

// Any frame number may be passed; one outside the stored points gives {0, 0}, just like a frame
// that was not drawn.
Point graphPoint(const GraphState& graph, std::int32_t f) {
    if (f < 0 || std::size_t(f) >= graph.points.size()) return {};
    return graph.points[std::size_t(f)];
}

// Estimates the frame from the column, then compares distances for the ten frames on either side
// of it. If the column lies more than ten frames beyond either end, nothing is compared and that
// outside number is returned, so the caller has to check the range.
int frameAtPoint(const MeasurementState& state, const GraphState& graph, int x, int y,
                 std::vector<std::string>* memo) {
    const GraphRange& g = state.graphRange;
    const bool lightCurve = state.graphContent == GraphContent::LightCurve;
    // The light curve's plot stands below its title; its points are where the graph keeps them.
    const Point origin = lightCurve ? graph.plotOrigin : Point{};
    const auto pointOf = [&](int f) -> Point {
        if (lightCurve) return graphPoint(graph, f);
        const FrameRecord& r = state.frameRecord(f);
        return {r.graphX, r.graphY};
    };
    int f0 = -1;
    if (g.xScale <= 0) {
        if (memo) memo->push_back(" Zero Div Error ");
    } else {
        // Inverts xOf: with xCentre 420, 10 pixels per frame and centre frame 500, a click at x =
        // 463 is 4.3 frames to the right and gives 504.
        f0 = toInt(nearest((x - origin.x - g.xCentre) / g.xScale)) + g.shownCentre;
    }
    const int count = static_cast<int>(state.frames.size());
    double best = 999999999999.0;
    int chosen = f0;
    for (int f = std::max(f0 - 10, 0); f <= std::min(f0 + 10, count - 1); ++f) {
        const Point at = pointOf(f);
        const double dx = at.x - x;
        const double dy = at.y - y;
        // The squared distance orders the points just as the distance would. On a tie the lower
        // frame number stays chosen.
        const double d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            chosen = f;
        }
    }
    return chosen;
}

} // namespace orv

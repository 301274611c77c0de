/*
 * Lays the fit over a plot whose scales and margins come from the graph range in the state. Two
 * local mappings turn frames and values into pixels, and everything drawn goes through them, so it
 * lines up as long as that range still describes the canvas. Levels are drawn first, then the
 * curve, then the event line, so later parts cover earlier ones.
 */
#include "display/FittedCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Numeric.h"

namespace orv {

namespace {

// Non-finite values become 0 before rounding; the limit of a million keeps far-off results in int
// range with room for the offsets added afterwards.
int toInt(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(nearest(v), std::int64_t(-1'000'000), std::int64_t(1'000'000)));
}

} // namespace

void drawFittedCurve(Canvas& c, const MeasurementState& state, const FitOutcome& outcome,
                     const DiffractionModel& model, std::int32_t e, double E, bool monochrome,
                     const LevelStatistics& levels, const RangeEnds& ends) {
    const GraphRange& g = state.graphRange;
    const std::int32_t frameCount = static_cast<std::int32_t>(state.frames.size());
    // Both yScale and E are divisors below; !(E > 0) also turns away NaN.
    if (!outcome.fitted || g.xScale <= 0 || g.yScale <= 0 || !(E > 0) || frameCount == 0) return;
    if (e < 0 || e >= frameCount || ends.fitFirst < 0 || ends.fitLast >= frameCount) return;
    const int bottom = c.height() - g.bottomMargin;
    // Frame positions may be fractional: the model's time and the event time fall between frames.
    const auto xAt = [&](double frame) { return g.xCentre + toInt((frame - g.shownCentre) * g.xScale); };
    // Rows grow downwards, so values are subtracted from the bottom. With yScale 4, a value of 200
    // lies 50 pixels above it.
    const auto yAt = [&](double value) { return bottom - toInt(value / g.yScale); };
    const int plotLeft = 70;
    const int plotRight = c.width() - 30;
    const auto inside = [&](int x) { return x >= plotLeft && x <= plotRight; };

    // The levels the model was scaled between, over the frames they were averaged on.
    const auto level = [&](std::int32_t from, std::int32_t to, double value, Rgb colour) {
        if (from < 0 || to < from) return;
        // Half a frame is added at each end, so even a single-frame range gets a visible line, one
        // frame wide.
        const int x0 = std::max(xAt(from - 0.5), plotLeft);
        const int x1 = std::min(xAt(to + 0.5), plotRight);
        if (x1 <= x0) return;
        c.setPen(colour, 1);
        c.line({x0, yAt(value)}, {x1, yAt(value)});
    };
    level(levels.preFirst, levels.preLast, levels.preMean, Rgb{0, 160, 0});
    level(levels.postFirst, levels.postLast, levels.postMean, Rgb{204, 120, 40});

    std::vector<Point> points;
    if (monochrome) {
        // The pattern at every whole millisecond of the fit range.
        const double from = (ends.fitFirst - e) * E;
        const double to = (ends.fitLast - e) * E;
        // Here t is in milliseconds from the event frame. With E = 33.3 and a range starting 3
        // frames earlier, from is -99.9 and t starts at -100.
        for (double t = std::floor(from); t <= to; t += 1) {
            double sum = 0;
            for (std::size_t k = 0; k < model.weights().size(); ++k)
                sum += model.weights()[k] * model.patternAt(t, 400.0 + 5.0 * double(k));
            const int x = xAt(e + t / E);
            if (inside(x)) points.push_back({x, yAt((levels.preMean - levels.postMean) * sum)});
        }
    } else {
        const std::vector<double> values = fittedValues(outcome, model, e, ends, E);
        for (std::size_t k = 0; k < values.size(); ++k) {
            const int x = xAt(ends.fitFirst + double(k));
            // Points outside the plot are dropped, not clipped, so the curve ends at the last
            // point inside.
            if (inside(x)) points.push_back({x, yAt(values[k])});
        }
    }
    if (points.size() >= 2) {
        c.setPen(Rgb{255, 0, 0}, 2);
        c.polyline(points);
    }

    // The event time: where the fit put the edge, relative to the event frame's reference time.
    const double offsetFrames = double(outcome.eventTime - outcome.referenceTime) / double(ticksPerMillisecond) / E;
    // An event 10 ms after the reference time at E = 40 gives 0.25, a quarter frame right of the
    // event frame.
    const int x = xAt(e + offsetFrames);
    if (inside(x)) {
        c.setPen(Rgb{200, 0, 0}, 1);
        c.line({x, 10}, {x, bottom});
    }
}

} // namespace orv

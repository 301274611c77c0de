#include "display/FittedCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Numeric.h"

namespace orv {

namespace {

// A frame's time for the graph: its corrected end, else its regular time, else its stamp.
double frameTimeMs(const FrameRecord& f) {
    const TickTime t = f.exposureEndTime >= 1 ? f.exposureEndTime : f.sequenceTime >= 1 ? f.sequenceTime : f.stampTime;
    return double(t) / double(ticksPerMillisecond);
}

int toInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -1'000'000, 1'000'000));
}

} // namespace

void drawFittedCurve(Canvas& c, const MeasurementState& state, const FitOutcome& outcome,
                     const DiffractionModel& model, std::int32_t e, double E, bool monochrome,
                     const LevelStatistics& levels) {
    const GraphRange& g = state.graphRange;
    const std::int32_t frameCount = static_cast<std::int32_t>(state.frames.size());
    if (!outcome.fitted || g.xScale <= 0 || g.yScale <= 0 || !(E > 0) || frameCount == 0) return;
    const auto frame = [&](std::int32_t i) -> const FrameRecord& {
        return state.frames[std::size_t(std::clamp(i, 0, frameCount - 1))];
    };
    const double centre = frameTimeMs(frame(g.shownCentre));
    const double before = centre - frameTimeMs(frame(g.firstFrame));
    const double after = frameTimeMs(frame(g.lastFrame)) - centre;
    const std::int64_t V = trunc(g.plotWidth / g.xScale * E * 0.5);
    const int bottom = c.height() - g.bottomMargin;
    const bool d = outcome.kind == EventKind::D;
    const std::int64_t eventOffset = std::int64_t(e) - g.shownCentre;

    std::vector<Point> points;
    for (std::int64_t W = -V; W <= V; ++W) {
        if (double(W) < -before || double(W) > after) continue;
        double value = 0;
        if (monochrome) {
            double sum = 0;
            const double t = double(W) - double(eventOffset) * E;
            for (std::size_t k = 0; k < model.weights().size(); ++k)
                sum += model.weights()[k] * model.patternAt(t, 400.0 + 5.0 * double(k));
            value = (levels.preMean - levels.postMean) * sum;
        } else {
            const std::int64_t step = d ? 10 * W + outcome.bestShift : outcome.bestShift - 10 * W;
            if (step < -DiffractionModel::modelHalfSpan)
                value = outcome.hi; // before the event's reach: the unocculted side (a D) or occulted (an R)
            else if (step > DiffractionModel::modelHalfSpan)
                value = outcome.lo;
            else
                value = (outcome.hi - outcome.lo) * model.modelAt(step) + outcome.lo;
        }
        const int x = g.xCentre + toInt(nearest(double(W) * g.xScale / E)) + toInt(nearest(double(eventOffset) * g.xScale));
        const int y = bottom - toInt(nearest(value / g.yScale));
        points.push_back({x, y});
    }
    if (points.size() < 2) return;
    c.setPen(Rgb{255, 0, 0}, 2);
    c.polyline(points);
}

} // namespace orv

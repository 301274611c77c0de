#include "ledtime/RampFit.h"

#include <algorithm>
#include <cmath>

#include "base/Numeric.h"

namespace orv {

double correctionForOnset(TickTime onset) {
    const std::int64_t f = ((onset % ticksPerSecond) + ticksPerSecond) % ticksPerSecond;
    if (f < ticksPerSecond / 2) return -double(f) / double(ticksPerMillisecond);
    return double(ticksPerSecond - f) / double(ticksPerMillisecond);
}

RampFit fitRamp(const MeasurementState& state, std::int32_t a, std::int32_t b, std::int32_t selected,
                const LedTimingModel& model) {
    RampFit fit;
    const std::int32_t frameCount = static_cast<std::int32_t>(state.frames.size());
    if (!model.valid || model.wholeFrames <= 0 || selected < 0 || selected >= frameCount) return fit;
    const FrameRecord& s = state.frameRecord(selected);
    const std::int32_t from = std::max(a, 0);
    const std::int32_t to = std::min(b, frameCount - 1);

    LineSums sums;
    for (std::int32_t i = from; i <= to; ++i) {
        const FrameRecord& f = state.frameRecord(i);
        if (!f.ledSelected) continue;
        // Whole seconds from the selected flash (C++ division truncates toward zero).
        const std::int32_t x = (f.sequenceNumber - s.sequenceNumber) / model.wholeFrames;
        sums.add(double(x), f.ledLevel);
    }
    if (sums.count() < 2) return fit;
    fit.fitted = true;
    fit.points = static_cast<std::int32_t>(sums.count());
    fit.ramp = sums.fit();
    const double slope = fit.ramp.slope;
    const double intercept = fit.ramp.intercept;

    LedCorrectionLine& line = fit.line;
    line.frameIndex = selected;
    line.sequenceNumber = s.sequenceNumber;
    if (slope == 0) {
        line.errorMs = model.residualMs;
        return fit;
    }
    // The spread of the points along the time axis: each level read back as seconds, minus the
    // seconds it was taken at; in ms through the drift per second, so it carries the drift's sign.
    double squares = 0, sx = 0, sxx = 0;
    for (std::int32_t i = from; i <= to; ++i) {
        const FrameRecord& f = state.frameRecord(i);
        if (!f.ledSelected) continue;
        const std::int32_t x = (f.sequenceNumber - s.sequenceNumber) / model.wholeFrames;
        const double e = (f.ledLevel - intercept) / slope - double(x);
        squares += e * e;
        sx += double(x);
        sxx += double(x) * double(x);
    }
    line.errorMs = std::sqrt(squares / double(fit.points - 1)) * model.residualMs;
    // The seconds where the ramp reaches zero, and their standard error as an inverse prediction
    // from the line: sqrt(s^2 (1/n + (x0 - mean)^2 / Sxx)), s the points' scatter along the seconds.
    const double n = double(fit.points);
    const double mean = sx / n;
    const double spread = sxx - n * mean * mean;
    if (fit.points > 2 && spread > 0) {
        const double x0 = -intercept / slope;
        const double se =
            std::sqrt(squares / (n - 2) * (1 / n + (x0 - mean) * (x0 - mean) / spread)) * std::abs(model.residualMs);
        if (std::isfinite(se)) line.offsetSeMs = se;
    }
    line.offsetMs = model.residualMs * intercept / slope;
    const TickTime onset = addTicks(s.sequenceTime, nearest(line.offsetMs * double(ticksPerMillisecond)));
    line.correctionMs = correctionForOnset(onset);
    return fit;
}

} // namespace orv

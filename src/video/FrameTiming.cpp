#include "video/FrameTiming.h"

#include "base/Numeric.h"
#include "state/TimeParts.h"

namespace orv {

FitRanges resetFitRanges(double intervalMs) {
    const double v = intervalMs == 0.0 ? 0.1 : intervalMs;
    const auto f5 = static_cast<std::int32_t>(trunc(5000.0 / v));
    const auto f25 = static_cast<std::int32_t>(trunc(2500.0 / v));
    if (f5 <= 20) return {-f5, -f25, f5, f25};
    if (f5 <= 100) return {-f5, -20, f5, 20};
    return {-100, -20, 100, 20};
}

Result<OpenInterval> measureOpenInterval(FrameSource& source) {
    auto a = source.readFrameStamp(0);
    if (!a) return a.error();
    auto b = source.readFrameStamp(source.frameCount - 1);
    if (!b) return b.error();
    OpenInterval result;
    if (source.frameCount > 1)
        result.intervalMs = double(*b - *a) / double(source.frameCount - 1) / double(ticksPerMillisecond);
    result.frameRate = result.intervalMs > 0 ? 1000.0 / result.intervalMs : 1.0;
    return result;
}

void storeStampValue(FrameRecord& record, TickTime s, bool stampsMarkEnd) {
    const TimeParts parts = makeTimeParts(s);
    record.stampTime = s;
    record.stampParts = parts;
    if (stampsMarkEnd) {
        record.stampCopyTime = s;
        record.copyParts = parts;
    } else {
        record.exposureStartTime = s;
        record.startParts = parts;
    }
}

Status storeFrameStamp(FrameSource& source, FrameRecord& record, std::int32_t n, bool stampsMarkEnd) {
    auto s = source.readFrameStamp(n);
    if (!s) return s.error();
    storeStampValue(record, *s, stampsMarkEnd);
    return {};
}

Status storeAllFrameStamps(const FrameSource& source, FrameArray& frames, bool stampsMarkEnd) {
    auto stamps = source.readAllStamps();
    if (!stamps) return stamps.error();
    const std::size_t n = std::min(stamps->size(), frames.size());
    for (std::size_t i = 0; i < n; ++i) storeStampValue(frames[i], (*stamps)[i], stampsMarkEnd);
    return {};
}

namespace {

// The drop test of the free-running and following phases: an interval is suspicious when it is
// at least twice the mean or at most a quarter of it, and a drop when the average with its
// neighbouring interval is still out of bounds. A long last interval has no neighbour to
// excuse it.
bool dropTest(const FrameArray& f, std::size_t i, double mean) {
    const std::size_t last = f.size() - 1;
    const double x = double(f[i].stampInterval);
    if (x < 2.0 * mean) {
        if (x > 0.25 * mean) return false;
        const double m = (double(f[i].stampInterval) + double(f[i - 1].stampInterval)) / 2.0;
        return m > 2.0 * mean || m < 0.25 * mean;
    }
    if (i < last) {
        const double m = (x + double(f[i + 1].stampTime - f[i].stampTime)) / 2.0;
        return m > 2.0 * mean || m < 0.25 * mean;
    }
    return true;
}

} // namespace

std::vector<std::string> frameDropAnalysis(FrameArray& f) {
    std::vector<std::string> memo;
    const std::size_t count = f.size();
    if (count <= 1) return memo;
    const TickTime t0 = f[0].stampTime;
    f[0].sequenceNumber = 0;
    f[0].dropFlag = 0;
    f[0].stampInterval = 0;

    // Free run: the mean interval grows with every frame until the first drop.
    double mean = 1.0;
    double previousMean = 1.0;
    std::size_t firstDrop = 0;
    std::size_t i = 1;
    for (; i < count && firstDrop == 0; ++i) {
        mean = double(f[i].stampTime - t0) / double(i);
        f[i].stampInterval = f[i].stampTime - f[i - 1].stampTime;
        const bool drop = dropTest(f, i, mean);
        f[i].dropFlag = drop ? 1 : 0;
        if (drop) {
            firstDrop = i;
            mean = previousMean; // the gap must not stretch the interval
            f[i].sequenceNumber = -1;
        } else {
            f[i].sequenceNumber = static_cast<std::int32_t>(i);
        }
        previousMean = mean;
    }

    // After a drop the interval stays fixed: find the next frame that is in step again, number it
    // by its time, then count on until the next drop.
    while (i < count) {
        bool inStep = false;
        while (!inStep && i < count) {
            f[i].stampInterval = f[i].stampTime - f[i - 1].stampTime;
            const double x = double(f[i].stampInterval);
            const bool drop = x > 1.5 * mean || x < 0.5 * mean;
            f[i].dropFlag = drop ? 1 : 0;
            if (drop) {
                f[i].sequenceNumber = -1;
            } else {
                f[i].sequenceNumber = static_cast<std::int32_t>(nearest(double(f[i].stampTime - t0) / mean));
                inStep = true;
            }
            ++i;
        }
        bool newDrop = false;
        while (i < count && !newDrop) {
            f[i].stampInterval = f[i].stampTime - f[i - 1].stampTime;
            newDrop = dropTest(f, i, mean);
            f[i].dropFlag = newDrop ? 1 : 0;
            f[i].sequenceNumber = newDrop ? -1 : f[i - 1].sequenceNumber + 1;
            ++i;
        }
    }

    memo.push_back(firstDrop == 0 ? "There is not any frame drop"
                                  : "At No." + std::to_string(firstDrop) + " Frame drop is found!");
    return memo;
}

StampRegression timeStampRegression(FrameArray& f) {
    StampRegression r;
    if (f.empty()) return r;
    const TickTime t0 = f[0].stampTime;
    double n = 0, sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (const FrameRecord& rec : f) {
        if (rec.dropFlag) continue;
        const std::int64_t x = rec.sequenceNumber;
        const std::int64_t y = rec.stampTime - t0;
        n += 1;
        sx += double(x);
        sy += double(y);
        sxy += double(x * y);
        sxx += double(x * x);
    }
    if (n == 0) return r;
    const double d = n * sxx - sx * sx;
    const double slopeNumerator = n * sxy - sx * sy;
    const double interceptNumerator = sxx * sy - sxy * sx;
    r.done = true;
    r.slope = d != 0 ? slopeNumerator / d : slopeNumerator;
    r.intercept = d != 0 ? interceptNumerator / d : interceptNumerator;
    r.fittedIntervalMs = r.slope / double(ticksPerMillisecond);
    // The line is evaluated relative to t0: a present-day tick count is beyond a double's exact
    // integers (steps of 128 ticks), the offset from t0 is not.
    for (FrameRecord& rec : f)
        rec.sequenceTime =
            rec.dropFlag ? 0 : t0 + nearest(double(rec.sequenceNumber) * r.slope + r.intercept);
    return r;
}

} // namespace orv

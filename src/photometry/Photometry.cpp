#include "photometry/Photometry.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/Numeric.h"
#include "photometry/Tracking.h"

namespace orv {

namespace {

// A pixel the point-spread fits use: its sample and its squared distance from the centre.
struct FitPixel {
    double sample;
    int distanceSquared;
};

// Point-spread values g(r, w) for the few distinct distances of the fit disk, computed once per
// width instead of once per pixel; the value for a distance is the same either way.
class ShapeCache {
public:
    ShapeCache(const std::vector<FitPixel>& pixels) {
        present_.fill(false);
        for (const FitPixel& p : pixels) {
            if (!present_[std::size_t(p.distanceSquared)]) {
                present_[std::size_t(p.distanceSquared)] = true;
                distinct_.push_back(p.distanceSquared);
            }
        }
    }
    void setWidth(double w) {
        for (int r2 : distinct_) values_[std::size_t(r2)] = psfShape(std::sqrt(double(r2)), w);
    }
    double operator()(int r2) const { return values_[std::size_t(r2)]; }

private:
    static constexpr std::size_t tableSize = 2 * maskHalf * maskHalf + 1;
    std::array<bool, tableSize> present_{};
    std::array<double, tableSize> values_{};
    std::vector<int> distinct_;
};

// Squared residuals of the width model g(r, w) * height + base over the fit pixels.
double widthScore(const std::vector<FitPixel>& pixels, const ShapeCache& g, double height, double base) {
    double sum = 0;
    for (const FitPixel& p : pixels) {
        const double d = p.sample - (g(p.distanceSquared) * height + base);
        sum += d * d;
    }
    return sum;
}

struct WidthSearch {
    double best;
    double bestScore;
};

// Tries the widths `widths(i)` for i = first..last; a width wins only with a strictly smaller
// score than the best so far.
template <class Widths>
WidthSearch searchWidths(const std::vector<FitPixel>& pixels, ShapeCache& g, double height, double base,
                         WidthSearch s, int first, int last, Widths widths) {
    for (int i = first; i <= last; ++i) {
        const double w = widths(i);
        g.setWidth(w);
        const double score = widthScore(pixels, g, height, base);
        if (score < s.bestScore) s = {w, score};
    }
    return s;
}

double amplitudeScore(const std::vector<FitPixel>& pixels, const std::vector<double>& shapeHeight, double a,
                      double base) {
    double sum = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const double d = pixels[i].sample - (shapeHeight[i] * a + base);
        sum += d * d;
    }
    return sum;
}

} // namespace

StartStatistics measureStart(const MeasurementState& state, int k, int x0, int y0) {
    const MeasureObject& o = state.object(k);
    const FrameSource& src = state.source;
    const bool deep = src.bitDepth == 16;
    StartStatistics start;
    double sum = 0;
    int count = 0;
    double peak = 0;
    for (int dy = -maskHalf; dy <= maskHalf; ++dy) {
        const int y = y0 + dy;
        if (y < 0 || y >= src.height) continue;
        for (int dx = -maskHalf; dx <= maskHalf; ++dx) {
            const int x = x0 + dx;
            if (x < 0 || x >= src.width) continue;
            const std::uint16_t v = src.sampleAt(x, y);
            if (deep ? v == 65535 : v > 250) start.saturated = true;
            if (o.peakSearchMask.at(dx, dy) && v > peak) {
                peak = v;
                start.peakDx = dx;
                start.peakDy = dy;
            }
            if (o.backgroundMask.at(dx, dy)) {
                sum += v;
                ++count;
            }
        }
    }
    start.backgroundSum = sum;
    start.startPeak = peak;
    start.backgroundMean = count ? sum / count : sum / 100;
    start.startHeight = peak - start.backgroundMean;
    return start;
}

void measureObject(MeasurementState& state, int k, const MeasureContext& context) {
    const int current = state.currentObject();
    // A frame that could not be loaded has no samples: it stays unmeasured.
    if (current == 0 || !state.videoLoaded || !state.source.hasFramePixels()) return;
    ObjectFrameResult scratch{};
    const auto [x0, y0] = startPosition(state, k, context);
    MeasureObject& o = state.object(k);
    const FrameSource& src = state.source;
    const bool deep = src.bitDepth == 16;
    const int width = src.width;
    const int height = src.height;
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height; };

    const StartStatistics start = measureStart(state, k, x0, y0);
    o.backgroundSum = start.backgroundSum;

    trackObject(state, k, x0, y0, start, context);
    scratch.x = o.x;
    scratch.y = o.y;
    scratch.xd = o.xd;
    scratch.yd = o.yd;
    const int cx = o.x;
    const int cy = o.y;

    // Optional 3 x 3 binomial smoothing of the box; samples outside the image count as 0.
    thread_local std::vector<double> smoothed;
    const bool smoothing = context.options.smoothing;
    if (smoothing) {
        smoothed.assign(maskCells, 0.0);
        static constexpr int kernel[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
        for (int dx = -maskHalf; dx <= maskHalf; ++dx)
            for (int dy = -maskHalf; dy <= maskHalf; ++dy) {
                double s = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i) {
                        const int x = cx + dx + i;
                        const int y = cy + dy + j;
                        if (inside(x, y)) s += kernel[j + 1][i + 1] * double(src.sampleAt(x, y));
                    }
                smoothed[std::size_t(maskIndex(dx, dy))] = s / 16.0;
            }
    }

    // Photometry around the tracked position.
    double peak = 0;
    double apertureSum = 0;
    int apertureCount = 0;
    double backgroundSum = 0;
    int backgroundCount = 0;
    for (int dy = -maskHalf; dy <= maskHalf; ++dy) {
        const int y = cy + dy;
        if (y < 0 || y >= height) continue;
        for (int dx = -maskHalf; dx <= maskHalf; ++dx) {
            const int x = cx + dx;
            if (x < 0 || x >= width) continue;
            const double v =
                smoothing ? smoothed[std::size_t(maskIndex(dx, dy))] : double(src.sampleAt(x, y));
            if (v > peak) peak = v;
            if (o.apertureMask.at(dx, dy)) {
                apertureSum += v;
                ++apertureCount;
            }
            if (o.backgroundMask.at(dx, dy)) {
                backgroundSum += v;
                ++backgroundCount;
            }
        }
    }
    const double backgroundMean = backgroundCount ? backgroundSum / backgroundCount : backgroundSum / 100;
    const double netSignal = apertureSum - apertureCount * backgroundMean;
    o.apertureSum = apertureSum;
    o.backgroundSum = backgroundSum;
    o.netSignal = netSignal;
    scratch.apertureCount = apertureCount;
    scratch.backgroundCount = backgroundCount;
    scratch.netSignal = netSignal;
    scratch.apertureSum = apertureSum;
    scratch.backgroundSum = backgroundSum;
    scratch.backgroundMean = backgroundMean;
    if (state.firstMeasurement[std::size_t(current)]) o.referenceNetSignal = netSignal;
    const double starHeight = peak - backgroundMean;

    // Fit pixels: inside the fit disk and the image, and not clipped.
    thread_local std::vector<FitPixel> fit;
    fit.clear();
    for (int dy = -maskHalf; dy <= maskHalf; ++dy) {
        const int y = cy + dy;
        if (y < 0 || y >= height) continue;
        for (int dx = -maskHalf; dx <= maskHalf; ++dx) {
            const int x = cx + dx;
            if (x < 0 || x >= width || !o.fitDiskMask.at(dx, dy)) continue;
            const std::uint16_t v = src.sampleAt(x, y);
            if (deep ? v == 65535 : v >= 255) continue;
            fit.push_back({double(v), dx * dx + dy * dy});
        }
    }
    ShapeCache g(fit);

    // Width: a coarse search in tenths of a pixel, then hundredths around the best.
    if (state.widthSearchOn) {
        const bool first = state.firstMeasurement[std::size_t(current)];
        const double r = state.referencePsfWidth;
        int lo = 10, hi = 60;
        if (!first) {
            lo = static_cast<int>(trunc(10 * 0.9 * r));
            hi = static_cast<int>(start.saturated ? trunc(10 * 1.2 * r) : trunc(10 * 2 * r));
        }
        // A clipped star's height is unknown: the model takes a fixed height above the clip level.
        const double coarseHeight = start.saturated ? 300.0 : starHeight;
        const double fineHeight = start.saturated ? 255.0 : starHeight;
        const double base = start.saturated ? 0.0 : backgroundMean;
        const WidthSearch coarse = searchWidths(fit, g, coarseHeight, base, {double(lo) / 10.0, 1e16}, lo, hi,
                                                [](int tenth) { return double(tenth) / 10.0; });
        const WidthSearch fine = searchWidths(fit, g, fineHeight, base, coarse, -10, 10,
                                              [&](int j) { return coarse.best + double(j) / 100.0; });
        state.psfWidth = fine.best;
        state.lastPsfWidth = state.psfWidth;
        if (first) {
            state.referencePsfWidth = state.psfWidth;
            state.firstMeasurement[std::size_t(current)] = false;
        }
    } else {
        state.psfWidth = state.lastPsfWidth;
    }
    scratch.psfWidth = state.psfWidth;

    // Amplitude of the model at the fitted width.
    g.setWidth(state.psfWidth);
    thread_local std::vector<double> shapeHeight;
    shapeHeight.resize(fit.size());
    for (std::size_t i = 0; i < fit.size(); ++i) shapeHeight[i] = g(fit[i].distanceSquared) * starHeight;
    const int coarseFirst = start.saturated ? saturatedCoarseAmplitudeFirst : -5;
    const int coarseLast = start.saturated ? saturatedCoarseAmplitudeLast : 10;
    double coarseBest = double(coarseFirst) / 10.0;
    double bestScore = 1e16;
    for (int j = coarseFirst; j <= coarseLast; ++j) {
        const double a = double(j) / 10.0;
        const double score = amplitudeScore(fit, shapeHeight, a, backgroundMean);
        if (score < bestScore) {
            bestScore = score;
            coarseBest = a;
        }
    }
    double factor = coarseBest;
    bestScore = 1e16;
    for (int j = -10; j <= 10; ++j) {
        const double a = coarseBest + double(j) / 100.0;
        const double score = amplitudeScore(fit, shapeHeight, a, backgroundMean);
        if (score < bestScore) {
            bestScore = score;
            factor = a;
        }
    }
    scratch.amplitudeFactor = factor;
    scratch.psfAmplitude = factor * starHeight;
    scratch.psfFlux = scratch.psfAmplitude * std::numbers::pi * state.psfWidth * state.psfWidth;

    scratch.apertureRadius = o.apertureRadius;
    scratch.innerRadius = o.innerRadius;
    scratch.outerRadius = o.outerRadius;
    scratch.limbSin100 = o.limbSin100;
    scratch.limbCos100 = o.limbCos100;
    scratch.limbAngle = o.limbAngle;
    scratch.limbHalfWidth = o.limbHalfWidth;
    scratch.innerRadiusShown = o.innerRadiusShown;
    scratch.backgroundShape = static_cast<std::int32_t>(o.backgroundShape);

    if (state.measureMode != MeasureMode::Measured) {
        FrameRecord& record = state.frameRecord(context.frame);
        record.object(k) = scratch;
        record.measured = 1;
    }
}

} // namespace orv

#include "photometry/Photometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "base/Numeric.h"
#include "photometry/Tracking.h"

namespace orv {

namespace {

// A pixel the point-spread fits use: its sample, its squared distance from the centre, and which
// of the fit's distinct distances that is.
struct FitPixel {
    double sample;
    int distanceSquared;
    int distanceIndex;
};

// A width the search tries: a whole number of tenths of a pixel, plus hundredths in the fine search.
struct WidthStep {
    int tenths;
    int hundredths;
    double width() const { return double(tenths) / 10.0 + double(hundredths) / 100.0; }
};

constexpr int maxSearchTenths = 255;
constexpr int maxSearchDistanceSquared = 128; // the radius-10 fit disk reaches 109

// g(sqrt(r2), w) for r2 = 0..maxSearchDistanceSquared at a width the search tries. The same few
// widths come back frame after frame and one exp per distance and width was much of a
// measurement's cost, so each width's values are computed once (per thread) and kept; they are
// the same calls, so the same values. Null for a width outside the kept range.
const double* searchShapes(WidthStep step) {
    if (step.tenths < 0 || step.tenths > maxSearchTenths || step.hundredths < -10 || step.hundredths > 10)
        return nullptr;
    using Row = std::array<double, maxSearchDistanceSquared + 1>;
    thread_local std::vector<std::unique_ptr<Row>> rows(std::size_t(maxSearchTenths + 1) * 21);
    std::unique_ptr<Row>& row = rows[std::size_t(step.tenths) * 21 + std::size_t(step.hundredths + 10)];
    if (!row) {
        row = std::make_unique<Row>();
        const double w = step.width();
        for (std::size_t r2 = 0; r2 < row->size(); ++r2) (*row)[r2] = psfShape(std::sqrt(double(r2)), w);
    }
    return row->data();
}

double searchShape(WidthStep step, int r2) {
    if (const double* shapes = searchShapes(step); shapes && r2 >= 0 && r2 <= maxSearchDistanceSquared)
        return shapes[r2];
    return psfShape(std::sqrt(double(r2)), step.width());
}

// Up to eight candidates scored side by side. Each lane does the arithmetic of a loop over one
// candidate, pixel after pixel in the same order, so every score is what that loop gives; the
// lanes only hide the latency of the additions. The language mode keeps multiplications and
// additions apart (no fused multiply-add), so every clone gives the same sums.
constexpr int laneCount = 8;
typedef double Lanes __attribute__((vector_size(laneCount * sizeof(double))));

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ORV_LANE_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define ORV_LANE_CLONES
#endif

// Sums of (sample - (shape[lane] * height + base))^2, shape[lane] being the lane's point-spread
// value at the pixel's distance (`shapes` holds laneCount values per distinct distance).
ORV_LANE_CLONES
void widthScores(const FitPixel* pixels, std::size_t count, const double* shapes, double height, double base,
                 double* scores) {
    Lanes sum{};
    Lanes h, b;
    for (int l = 0; l < laneCount; ++l) {
        h[l] = height;
        b[l] = base;
    }
    for (std::size_t i = 0; i < count; ++i) {
        Lanes g, v;
        __builtin_memcpy(&g, shapes + std::size_t(pixels[i].distanceIndex) * laneCount, sizeof g);
        for (int l = 0; l < laneCount; ++l) v[l] = pixels[i].sample;
        const Lanes d = v - (g * h + b);
        sum += d * d;
    }
    __builtin_memcpy(scores, &sum, sizeof sum);
}

// Sums of (sample - (shapeHeight * factor[lane] + base))^2 over the fit pixels.
ORV_LANE_CLONES
void amplitudeScores(const FitPixel* pixels, const double* shapeHeight, std::size_t count, const double* factors,
                     double base, double* scores) {
    Lanes sum{};
    Lanes a, b;
    __builtin_memcpy(&a, factors, sizeof a);
    for (int l = 0; l < laneCount; ++l) b[l] = base;
    for (std::size_t i = 0; i < count; ++i) {
        Lanes v, sh;
        for (int l = 0; l < laneCount; ++l) {
            v[l] = pixels[i].sample;
            sh[l] = shapeHeight[i];
        }
        const Lanes d = v - (sh * a + b);
        sum += d * d;
    }
    __builtin_memcpy(scores, &sum, sizeof sum);
}

#undef ORV_LANE_CLONES

struct WidthSearch {
    WidthStep best;
    double bestScore;
};

// Tries the widths of `steps` in order; a width wins only with a strictly smaller score than the
// best so far. `distances` are the fit's distinct squared distances.
WidthSearch searchWidths(const std::vector<FitPixel>& pixels, const std::vector<int>& distances, double height,
                         double base, WidthSearch s, const std::vector<WidthStep>& steps) {
    thread_local std::vector<double> shapes;
    shapes.resize(distances.size() * laneCount);
    for (std::size_t first = 0; first < steps.size(); first += laneCount) {
        const std::size_t lanes = std::min<std::size_t>(laneCount, steps.size() - first);
        for (std::size_t l = 0; l < laneCount; ++l) {
            const WidthStep step = steps[first + std::min(l, lanes - 1)];
            const double* kept = searchShapes(step);
            for (std::size_t d = 0; d < distances.size(); ++d)
                shapes[d * laneCount + l] = kept && distances[d] <= maxSearchDistanceSquared
                                                ? kept[distances[d]]
                                                : psfShape(std::sqrt(double(distances[d])), step.width());
        }
        double scores[laneCount];
        widthScores(pixels.data(), pixels.size(), shapes.data(), height, base, scores);
        for (std::size_t l = 0; l < lanes; ++l)
            if (scores[l] < s.bestScore) s = {steps[first + l], scores[l]};
    }
    return s;
}

// The amplitude factor of `factors` with the smallest score, starting from `best` and 10^16; a
// factor wins only with a strictly smaller score.
double searchAmplitude(const std::vector<FitPixel>& pixels, const std::vector<double>& shapeHeight,
                       const std::vector<double>& factors, double base, double best) {
    double bestScore = 1e16;
    for (std::size_t first = 0; first < factors.size(); first += laneCount) {
        const std::size_t lanes = std::min<std::size_t>(laneCount, factors.size() - first);
        double lane[laneCount];
        for (std::size_t l = 0; l < laneCount; ++l) lane[l] = factors[first + std::min(l, lanes - 1)];
        double scores[laneCount];
        amplitudeScores(pixels.data(), shapeHeight.data(), pixels.size(), lane, base, scores);
        for (std::size_t l = 0; l < lanes; ++l)
            if (scores[l] < bestScore) {
                bestScore = scores[l];
                best = lane[l];
            }
    }
    return best;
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

    StartStatistics start;
    FrameMemo::Start* kept =
        context.memo && k >= 1 && k <= objectCount ? &context.memo->starts[std::size_t(k)] : nullptr;
    if (kept && kept->valid && kept->x0 == x0 && kept->y0 == y0) {
        start = kept->statistics;
    } else {
        start = measureStart(state, k, x0, y0);
        if (kept) *kept = {true, x0, y0, start};
    }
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

    // Photometry around the tracked position; on the way, the pixels the point-spread fits use
    // (inside the fit disk and the image, and not clipped) and their distinct distances.
    double peak = 0;
    double apertureSum = 0;
    int apertureCount = 0;
    double backgroundSum = 0;
    int backgroundCount = 0;
    thread_local std::vector<FitPixel> fit;
    thread_local std::vector<int> distances;
    std::array<int, 2 * maskHalf * maskHalf + 1> distanceIndex;
    distanceIndex.fill(-1);
    fit.clear();
    distances.clear();
    // Unsmoothed samples are whole numbers, so every partial sum of them is exact in a double and
    // summing them as integers gives the same sums to the bit, without each addition waiting on
    // the last.
    std::int64_t apertureWhole = 0, backgroundWhole = 0, brightest = 0;
    const auto add = [&](int dx, int dy, auto v, auto& top, auto& aperture, auto& background) {
        if (v > top) top = v;
        if (o.apertureMask.at(dx, dy)) {
            aperture += v;
            ++apertureCount;
        }
        if (o.backgroundMask.at(dx, dy)) {
            background += v;
            ++backgroundCount;
        }
    };
    for (int dy = -maskHalf; dy <= maskHalf; ++dy) {
        const int y = cy + dy;
        if (y < 0 || y >= height) continue;
        for (int dx = -maskHalf; dx <= maskHalf; ++dx) {
            const int x = cx + dx;
            if (x < 0 || x >= width) continue;
            const std::uint16_t sample = src.sampleAt(x, y);
            if (smoothing)
                add(dx, dy, smoothed[std::size_t(maskIndex(dx, dy))], peak, apertureSum, backgroundSum);
            else
                add(dx, dy, std::int64_t(sample), brightest, apertureWhole, backgroundWhole);
            if (!o.fitDiskMask.at(dx, dy) || (deep ? sample == 65535 : sample >= 255)) continue;
            const int r2 = dx * dx + dy * dy;
            int& index = distanceIndex[std::size_t(r2)];
            if (index < 0) {
                index = static_cast<int>(distances.size());
                distances.push_back(r2);
            }
            fit.push_back({double(sample), r2, index});
        }
    }
    if (!smoothing) {
        peak = double(brightest);
        apertureSum = double(apertureWhole);
        backgroundSum = double(backgroundWhole);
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

    // Width: a coarse search in tenths of a pixel, then hundredths around the best.
    std::optional<WidthStep> fitted;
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
        thread_local std::vector<WidthStep> steps;
        steps.clear();
        for (int tenth = lo; tenth <= hi; ++tenth) steps.push_back({tenth, 0});
        const WidthSearch coarse = searchWidths(fit, distances, coarseHeight, base, {{lo, 0}, 1e16}, steps);
        steps.clear();
        for (int j = -10; j <= 10; ++j) steps.push_back({coarse.best.tenths, j});
        const WidthSearch fine = searchWidths(fit, distances, fineHeight, base, coarse, steps);
        fitted = fine.best;
        state.psfWidth = fine.best.width();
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
    thread_local std::vector<double> shapeHeight;
    shapeHeight.resize(fit.size());
    for (std::size_t i = 0; i < fit.size(); ++i) {
        const double g = fitted ? searchShape(*fitted, fit[i].distanceSquared)
                                : psfShape(std::sqrt(double(fit[i].distanceSquared)), state.psfWidth);
        shapeHeight[i] = g * starHeight;
    }
    const int coarseFirst = start.saturated ? saturatedCoarseAmplitudeFirst : -5;
    const int coarseLast = start.saturated ? saturatedCoarseAmplitudeLast : 10;
    thread_local std::vector<double> factors;
    factors.clear();
    for (int j = coarseFirst; j <= coarseLast; ++j) factors.push_back(double(j) / 10.0);
    const double coarseBest = searchAmplitude(fit, shapeHeight, factors, backgroundMean, factors.front());
    factors.clear();
    for (int j = -10; j <= 10; ++j) factors.push_back(coarseBest + double(j) / 100.0);
    const double factor = searchAmplitude(fit, shapeHeight, factors, backgroundMean, coarseBest);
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

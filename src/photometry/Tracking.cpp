#include "photometry/Tracking.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Numeric.h"

namespace orv {

std::pair<int, int> startPosition(MeasurementState& state, int k, const MeasureContext& context) {
    MeasureObject& o = state.object(k);
    if (state.initialisePositions) {
        o.anchorX = o.x;
        o.anchorY = o.y;
        if (context.log) context.log->push_back("Processing for " + std::to_string(k));
        return {o.x, o.y};
    }
    const int n = state.definedObjectCount();
    if (n < 2 || !context.options.linked) {
        if (o.trackingMode == TrackingMode::Drift) return {o.x, o.y};
        return {o.anchorX, o.anchorY};
    }
    if (k == 2) return {o.x, o.y};
    if (o.trackingMode == TrackingMode::Off) return {o.anchorX, o.anchorY};
    const MeasureObject& base = state.object(2);
    return {base.x + o.offsetFromBaseX, base.y + o.offsetFromBaseY};
}

namespace {

// Eight doubles, one per candidate offset; GCC maps these onto one AVX-512 register, two AVX or
// four SSE2 registers, always with the same arithmetic in each lane.
typedef double Lanes __attribute__((vector_size(64)));
constexpr int lanesPerBlock = 16; // two Lanes side by side

// Unaligned loads; a macro because functions returning wide vectors have no fixed ABI without
// the instruction set that holds them.
#define ORV_LOAD_LANES(target, source) __builtin_memcpy(&(target), (source), sizeof(Lanes))

// Sums of squared template residuals for 16 (Wide) or 8 neighbouring candidate offsets of one
// row, each over its whole 51 x 51 box. Each candidate's sum adds its pixels in row order, exactly
// as a plain per-candidate loop would; the sums only run side by side. `Weighted` handles boxes
// with pixels outside the image or too bright, which count for nothing (and are not counted). The
// language mode keeps multiplications and additions apart (no fused multiply-add), so every
// clone, and a candidate in either width of block, gives the same sums.
template <bool Weighted, bool Wide>
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void accumulateBlock(const double* window, const double* weight, std::size_t stride, const double* templatePeak,
                     double backgroundMean, double* sums, double* counts) {
    Lanes s0{}, s1{}, n0{}, n1{};
    const Lanes m = {backgroundMean, backgroundMean, backgroundMean, backgroundMean,
                     backgroundMean, backgroundMean, backgroundMean, backgroundMean};
    for (int dy = 0; dy < maskSide; ++dy) {
        const double* wRow = window + std::size_t(dy) * stride;
        const double* gRow = weight + std::size_t(dy) * stride;
        for (int dx = 0; dx < maskSide; ++dx) {
            // Template tables are indexed with dx varying slowest.
            const double t = templatePeak[dx * maskSide + dy];
            const Lanes tp = {t, t, t, t, t, t, t, t};
            const double* w = wRow + dx;
            Lanes w0;
            ORV_LOAD_LANES(w0, w);
            const Lanes d0 = (w0 - tp) - m;
            if constexpr (Weighted) {
                const double* g = gRow + dx;
                Lanes g0;
                ORV_LOAD_LANES(g0, g);
                s0 += g0 * (d0 * d0);
                n0 += g0;
            } else {
                s0 += d0 * d0;
            }
            if constexpr (Wide) {
                Lanes w1;
                ORV_LOAD_LANES(w1, w + 8);
                const Lanes d1 = (w1 - tp) - m;
                if constexpr (Weighted) {
                    const double* g = gRow + dx;
                    Lanes g1;
                    ORV_LOAD_LANES(g1, g + 8);
                    s1 += g1 * (d1 * d1);
                    n1 += g1;
                } else {
                    s1 += d1 * d1;
                }
            }
        }
    }
    __builtin_memcpy(sums, &s0, sizeof s0);
    if constexpr (Wide) __builtin_memcpy(sums + 8, &s1, sizeof s1);
    if constexpr (Weighted) {
        __builtin_memcpy(counts, &n0, sizeof n0);
        if constexpr (Wide) __builtin_memcpy(counts + 8, &n1, sizeof n1);
    }
}

#undef ORV_LOAD_LANES

} // namespace

std::pair<int, int> templateSearch(const MeasurementState& state, int k, int x0, int y0,
                                   double backgroundMean) {
    const MeasureObject& o = state.object(k);
    // An object that was never placed has no point-spread template to look for.
    if (o.psfIndex < 1 || o.psfIndex > PsfTemplateSet::widthCount) return {0, 0};
    const int t = std::clamp(o.trackingRadius, 0, maskHalf);
    const FrameSource& src = state.source;
    const bool deep = src.bitDepth == 16;

    // Samples of every box any candidate covers, with a weight of 0 for pixels outside the image
    // and for samples too bright to trust (the template would not fit a flattened top). Rows are
    // padded so that the last block of candidates can read 16 lanes.
    const int candidates = 2 * t + 1;
    const int blocks = (candidates + lanesPerBlock - 1) / lanesPerBlock;
    const int side = maskSide + 2 * t;
    const std::size_t stride = std::size_t(maskSide - 1 + blocks * lanesPerBlock);
    // A block may read up to seven lanes past its row's end; the last row's reach into padding.
    const std::size_t cells = std::size_t(side) * stride + lanesPerBlock;
    thread_local std::vector<double> window, weight, templatePeak, sums, counts;
    window.assign(cells, 0.0);
    weight.assign(cells, 0.0);
    const int left = x0 - t - maskHalf;
    const int top = y0 - t - maskHalf;
    bool allUsable = true;
    for (int row = 0; row < side; ++row) {
        const int y = top + row;
        for (int col = 0; col < side; ++col) {
            const int x = left + col;
            if (y < 0 || y >= src.height || x < 0 || x >= src.width) {
                allUsable = false;
                continue;
            }
            const std::uint16_t v = src.sampleAt(x, y);
            const bool excluded = deep ? v == 65535 : v > 235;
            const std::size_t i = std::size_t(row) * stride + std::size_t(col);
            window[i] = v;
            weight[i] = excluded ? 0.0 : 1.0;
            allUsable = allUsable && !excluded;
        }
    }
    const auto& shape = state.psfTemplates.templateFor(o.psfIndex);
    templatePeak.resize(maskCells);
    for (std::size_t i = 0; i < templatePeak.size(); ++i) templatePeak[i] = shape[i] * o.referencePeak;

    sums.assign(std::size_t((blocks + 1) * lanesPerBlock), 0.0);
    counts.assign(std::size_t((blocks + 1) * lanesPerBlock), double(maskCells));
    double best = 1e18;
    std::pair<int, int> bestOffset{0, 0};
    for (int sy = -t; sy <= t; ++sy) {
        // Only the candidates of this row inside the tracking disk are summed, in blocks of 16
        // and a last one of 8 where that covers them.
        int from = t + 1, to = -t - 1;
        for (int sx = -t; sx <= t; ++sx)
            if (o.trackingDiskMask.at(sx, sy)) {
                from = std::min(from, sx);
                to = std::max(to, sx);
            }
        if (from > to) continue;
        const std::size_t rowStart = std::size_t(sy + t) * stride + std::size_t(from + t);
        for (int done = 0; done <= to - from;) {
            const std::size_t at = rowStart + std::size_t(done);
            double* blockSums = sums.data() + done;
            double* blockCounts = counts.data() + done;
            const bool wide = to - from + 1 - done > lanesPerBlock / 2;
            if (allUsable && wide)
                accumulateBlock<false, true>(window.data() + at, weight.data() + at, stride, templatePeak.data(),
                                             backgroundMean, blockSums, blockCounts);
            else if (allUsable)
                accumulateBlock<false, false>(window.data() + at, weight.data() + at, stride, templatePeak.data(),
                                              backgroundMean, blockSums, blockCounts);
            else if (wide)
                accumulateBlock<true, true>(window.data() + at, weight.data() + at, stride, templatePeak.data(),
                                            backgroundMean, blockSums, blockCounts);
            else
                accumulateBlock<true, false>(window.data() + at, weight.data() + at, stride, templatePeak.data(),
                                             backgroundMean, blockSums, blockCounts);
            done += wide ? lanesPerBlock : lanesPerBlock / 2;
        }
        for (int sx = from; sx <= to; ++sx) {
            if (!o.trackingDiskMask.at(sx, sy)) continue;
            const std::size_t c = std::size_t(sx - from);
            const double score = counts[c] == 0 ? 1e18 : std::sqrt(sums[c]) / counts[c];
            if (score < best) {
                best = score;
                bestOffset = {sx, sy};
            }
        }
    }
    return bestOffset;
}

namespace {

// The template search, or its result from earlier on the same frame when everything it depends on
// (the pixels, the start, the start background and the object's template) is unchanged.
std::pair<int, int> rememberedSearch(const MeasurementState& state, int k, int x0, int y0, double backgroundMean,
                                     FrameMemo* memo) {
    if (!memo || k < 1 || k > objectCount) return templateSearch(state, k, x0, y0, backgroundMean);
    const MeasureObject& o = state.object(k);
    FrameMemo::Search& e = memo->searches[std::size_t(k)];
    if (e.valid && e.x0 == x0 && e.y0 == y0 && e.backgroundMean == backgroundMean &&
        e.referencePeak == o.referencePeak && e.psfIndex == o.psfIndex && e.trackingRadius == o.trackingRadius)
        return e.offset;
    e = {true, x0, y0, backgroundMean, o.referencePeak, o.psfIndex, o.trackingRadius,
         templateSearch(state, k, x0, y0, backgroundMean)};
    return e.offset;
}

} // namespace

void trackObject(MeasurementState& state, int k, int x0, int y0, const StartStatistics& start,
                 const MeasureContext& context) {
    MeasureObject& o = state.object(k);
    int x = x0;
    int y = y0;
    if (state.measureMode == MeasureMode::Measured) {
        // Replaying a finished run: the stored position is both start and result. A run loaded
        // from a file may hold any position; no measurement ends further than a box's width off
        // the frame, and keeping to that keeps every sum over the box within range.
        const ObjectFrameResult& stored = state.frameRecord(context.frame).object(k);
        const FrameSource& src = state.source;
        x0 = x = std::clamp(stored.x, -maskSide, src.width + maskSide);
        y0 = y = std::clamp(stored.y, -maskSide, src.height + maskSide);
    } else {
        std::pair<int, int> step{0, 0};
        if (o.referencePeak * 0.5 <= start.startHeight)
            step = rememberedSearch(state, k, x0, y0, start.backgroundMean, context.memo);
        const auto [bsx, bsy] = step;
        const int n = state.definedObjectCount();
        const int squared = bsx * bsx + bsy * bsy;
        const auto d = nearest(std::sqrt(double(squared)));
        if (context.options.linked && n >= 2 && k != 2) {
            if (squared < o.tolerance * o.tolerance) {
                x = x0 + bsx;
                y = y0 + bsy;
            }
        } else if (o.trackingMode == TrackingMode::Drift) {
            if (d <= o.trackingRadius) {
                x = x0 + bsx;
                y = y0 + bsy;
            }
        } else if (o.trackingMode == TrackingMode::Off) {
            x = o.anchorX;
            y = o.anchorY;
        } else if (d <= context.controls.trackingRadius) {
            x = o.anchorX + bsx;
            y = o.anchorY + bsy;
        }
        if (state.noStarYet) {
            x = 100;
            y = 100;
        }
    }
    if (!context.options.trackToImage && (!context.options.linked || state.definedObjectCount() == 2)) {
        x = x0 + start.peakDx;
        y = y0 + start.peakDy;
    }
    if (o.trackingMode == TrackingMode::Off) {
        x = o.anchorX;
        y = o.anchorY;
    }
    o.x = x;
    o.y = y;
    o.xd = x;
    o.yd = y;
}

} // namespace orv

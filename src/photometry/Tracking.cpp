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
// row, or of that row and the next (Rows = 2: the next row's sums follow at sums + 16), each over
// its whole 51 x 51 box. Each candidate's sum adds its pixels in row order, exactly as a plain
// per-candidate loop would; the sums only run side by side, and two rows at once keep the
// additions of one from waiting on the last. `Weighted` handles boxes with pixels outside the
// image or too bright, which count for nothing (and are not counted). The language mode keeps
// multiplications and additions apart (no fused multiply-add), so every clone, and a candidate in
// any kind of block, gives the same sums.
template <bool Weighted, bool Wide, int Rows>
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void accumulateBlock(const double* window, const double* weight, std::size_t stride, const double* templatePeak,
                     double backgroundMean, double* sums, double* counts) {
    static_assert(Rows == 1 || Rows == 2);
    constexpr int halves = Wide ? 2 : 1;
    Lanes s[Rows][halves] = {};
    Lanes n[Rows][halves] = {};
    const Lanes m = {backgroundMean, backgroundMean, backgroundMean, backgroundMean,
                     backgroundMean, backgroundMean, backgroundMean, backgroundMean};
    for (int dy = 0; dy < maskSide; ++dy) {
        const double* wRow = window + std::size_t(dy) * stride;
        const double* gRow = weight + std::size_t(dy) * stride;
        for (int dx = 0; dx < maskSide; ++dx) {
            // Template tables are indexed with dx varying slowest.
            const double t = templatePeak[dx * maskSide + dy];
            const Lanes tp = {t, t, t, t, t, t, t, t};
            for (int r = 0; r < Rows; ++r) {
                for (int h = 0; h < halves; ++h) {
                    const std::size_t at = std::size_t(r) * stride + std::size_t(dx + 8 * h);
                    Lanes w;
                    ORV_LOAD_LANES(w, wRow + at);
                    const Lanes d = (w - tp) - m;
                    if constexpr (Weighted) {
                        Lanes g;
                        ORV_LOAD_LANES(g, gRow + at);
                        s[r][h] += g * (d * d);
                        n[r][h] += g;
                    } else {
                        s[r][h] += d * d;
                    }
                }
            }
        }
    }
    for (int r = 0; r < Rows; ++r)
        for (int h = 0; h < halves; ++h) {
            __builtin_memcpy(sums + lanesPerBlock * r + 8 * h, &s[r][h], sizeof(Lanes));
            if constexpr (Weighted) __builtin_memcpy(counts + lanesPerBlock * r + 8 * h, &n[r][h], sizeof(Lanes));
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

    // Per row of candidates, the first and last inside the tracking disk (from > to: none).
    thread_local std::vector<std::pair<int, int>> spans;
    spans.assign(std::size_t(candidates), {t + 1, -t - 1});
    for (int sy = -t; sy <= t; ++sy)
        for (int sx = -t; sx <= t; ++sx)
            if (o.trackingDiskMask.at(sx, sy)) {
                auto& [from, to] = spans[std::size_t(sy + t)];
                from = std::min(from, sx);
                to = std::max(to, sx);
            }

    // Two rows of sums for every block across the widest row, and room for a block's overreach.
    const std::size_t rowSums = std::size_t((blocks + 1) * lanesPerBlock);
    sums.assign(2 * rowSums, 0.0);
    counts.assign(2 * rowSums, double(maskCells));
    double best = 1e18;
    std::pair<int, int> bestOffset{0, 0};
    for (int sy = -t; sy <= t;) {
        // This row and the next together where both have candidates, over the columns either
        // needs, in blocks of 16 and a last one of 8 where that covers them.
        const auto [fromA, toA] = spans[std::size_t(sy + t)];
        if (fromA > toA) {
            ++sy;
            continue;
        }
        int rows = 1, from = fromA, to = toA;
        if (sy < t && spans[std::size_t(sy + t + 1)].first <= spans[std::size_t(sy + t + 1)].second) {
            rows = 2;
            from = std::min(from, spans[std::size_t(sy + t + 1)].first);
            to = std::max(to, spans[std::size_t(sy + t + 1)].second);
        }
        const std::size_t rowStart = std::size_t(sy + t) * stride + std::size_t(from + t);
        for (int done = 0; done <= to - from;) {
            const std::size_t at = rowStart + std::size_t(done);
            const bool wide = to - from + 1 - done > lanesPerBlock / 2;
            const auto run = [&](auto block) {
                // Block sums for the rows are kept lanesPerBlock apart, then moved to their row's place.
                double blockSums[2 * lanesPerBlock], blockCounts[2 * lanesPerBlock];
                block(window.data() + at, weight.data() + at, stride, templatePeak.data(), backgroundMean, blockSums,
                      blockCounts);
                const int lanes = wide ? lanesPerBlock : lanesPerBlock / 2;
                for (int r = 0; r < rows; ++r)
                    for (int l = 0; l < lanes; ++l) {
                        sums[std::size_t(r) * rowSums + std::size_t(done + l)] = blockSums[r * lanesPerBlock + l];
                        if (!allUsable)
                            counts[std::size_t(r) * rowSums + std::size_t(done + l)] = blockCounts[r * lanesPerBlock + l];
                    }
            };
            if (allUsable)
                wide ? (rows == 2 ? run(accumulateBlock<false, true, 2>) : run(accumulateBlock<false, true, 1>))
                     : (rows == 2 ? run(accumulateBlock<false, false, 2>) : run(accumulateBlock<false, false, 1>));
            else
                wide ? (rows == 2 ? run(accumulateBlock<true, true, 2>) : run(accumulateBlock<true, true, 1>))
                     : (rows == 2 ? run(accumulateBlock<true, false, 2>) : run(accumulateBlock<true, false, 1>));
            done += wide ? lanesPerBlock : lanesPerBlock / 2;
        }
        for (int r = 0; r < rows; ++r, ++sy) {
            for (int sx = from; sx <= to; ++sx) {
                if (!o.trackingDiskMask.at(sx, sy)) continue;
                const std::size_t c = std::size_t(r) * rowSums + std::size_t(sx - from);
                const double score = counts[c] == 0 ? 1e18 : std::sqrt(sums[c]) / counts[c];
                if (score < best) {
                    best = score;
                    bestOffset = {sx, sy};
                }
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

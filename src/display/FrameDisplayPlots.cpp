// The small pictures beside the frame: histogram, star profile and run strip.

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "base/Numeric.h"
#include "display/FrameDisplay.h"

namespace orv {

namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb white{255, 255, 255};
constexpr Rgb panelFill{240, 240, 240};
constexpr Rgb panelEdge{128, 128, 128};

// Screen coordinate of a computed value; far-off values are held where a 32-bit int still draws
// them off the picture.
int px(double v) {
    return static_cast<int>(std::clamp<std::int64_t>(nearest(v), INT_MIN / 2, INT_MAX / 2));
}

int pxTrunc(double v) {
    return static_cast<int>(std::clamp<std::int64_t>(trunc(v), INT_MIN / 2, INT_MAX / 2));
}

// nearest(sample / 64) with halves to even, limited to the last bin.
int deepBin(std::uint16_t sample) {
    int q = sample >> 6;
    const int r = sample & 63;
    if (r > 32 || (r == 32 && (q & 1))) ++q;
    return std::min(q, 1023);
}

// Counts every pixel except the top-left 184 x 16, where capture programs print their text.
template <typename BinOf, std::size_t N>
void countBins(const FrameSource& source, BinOf binOf, std::array<std::int64_t, N>& bins) {
    const bool deep = source.bitDepth == 16;
    const int width = source.width;
    for (int y = 0; y < source.height; ++y) {
        const int first = y < 16 ? std::min(184, width) : 0;
        const std::uint8_t* p = source.pixelBuffer.data() +
                                (std::size_t(y) * std::size_t(width) + std::size_t(first)) * (deep ? 2 : 1);
        if (deep) {
            for (int x = first; x < width; ++x, p += 2)
                ++bins[std::size_t(binOf(std::uint16_t(p[0] | (p[1] << 8))))];
        } else {
            for (int x = first; x < width; ++x, ++p) ++bins[std::size_t(binOf(*p))];
        }
    }
}

// The point-spread model; a zero width would give 0 / 0 at the centre, so it takes its limit.
double model(double r, double w) {
    if (w == 0) return r == 0 ? 1.0 : 0.0;
    return psfShape(r, w);
}

Rgb profileColour(int k) {
    switch (k) {
    case 1:
        return {0, 0, 255};
    case 2:
        return {238, 170, 0};
    case 3:
        return {255, 0, 255};
    case 4:
        return {0, 128, 0};
    default:
        return {128, 128, 128};
    }
}

} // namespace

void drawHistogram(Canvas& canvas, const FrameSource& source) {
    const int W = canvas.width();
    const int H = canvas.height();
    const bool deep = source.bitDepth == 16;
    const bool counted = source.hasFramePixels();

    if (!deep) {
        std::array<std::int64_t, 251> bins{};
        if (counted)
            countBins(
                source, [](std::uint16_t s) { return std::min<int>(s, 250); }, bins);
        const std::int64_t c = *std::max_element(bins.begin(), bins.end());
        canvas.setPen({0, 255, 255});
        canvas.setBrush(black);
        canvas.rectangle({0, 0}, {W - 2, H - 2});
        if (c == 0) return;
        canvas.setPen(white);
        for (int b = 0; b <= 250; ++b) {
            const int x = px(double(b) * (W - 6) / 250.0) + 1;
            const double count = double(std::min(bins[std::size_t(b)], c));
            const int top = pxTrunc(H - 3 - count * (H - 6) / double(c));
            // An empty bin's line has no length and would draw nothing.
            if (top != H - 3) canvas.line({x, H - 3}, {x, top});
        }
        return;
    }

    // Bin 1024 stays empty; it only closes the row of bars.
    std::array<std::int64_t, 1025> bins{};
    if (counted) countBins(source, deepBin, bins);
    // The extreme bins (black clipping, saturation) would flatten everything else.
    const std::int64_t c = *std::max_element(bins.begin() + 5, bins.begin() + 1020);
    canvas.setBrush(black);
    canvas.fillRect({0, 0}, {W, H});
    if (c == 0) return;
    canvas.setPen(white);
    for (int b = 0; b <= 1024; ++b) {
        const int x = px(double(b) * (W - 5) / 1024.0) + 1;
        const double count = double(std::min(bins[std::size_t(b)], c));
        const int top = pxTrunc(H - 2 - count * (H - 5) / double(c));
        if (top != H - 2) canvas.line({x, H - 2}, {x, top});
    }
}

void drawProfile(Canvas& canvas, const MeasurementState& state, int k, int frame) {
    const int W = canvas.width();
    const int H = canvas.height();
    const int base = H - 16;

    canvas.setPen(panelEdge);
    canvas.setBrush(panelFill);
    canvas.rectangle({0, 0}, {W, H});
    canvas.setPen(black);
    canvas.line({8, base}, {W - 8, base});
    canvas.line({8, base}, {8, H - 144});
    canvas.setPen({0, 255, 0});
    canvas.line({8, H - 144}, {W - 8, H - 144});
    canvas.setPen(black);
    for (int i = -1; i <= 9; ++i) canvas.line({16 * i + 24, base}, {16 * i + 24, H - 8});

    if (k < 1 || k > objectCount || frame < 0 || std::size_t(frame) >= state.frames.size()) return;
    const FrameSource& source = state.source;
    const ObjectFrameResult& result = state.frameRecord(frame).object(k);
    const double unit = source.bitDepth == 16 ? 1.0 / 256.0 : 1.0;

    // One dot per fit pixel: its distance from the centre at 16 screen pixels per image pixel
    // against half its brightness.
    const Rgb colour = profileColour(k);
    canvas.setPen(colour);
    canvas.setBrush(colour);
    // A stored position (a loaded file may hold any) whose box misses the frame has no pixels.
    const bool nearFrame = result.x >= -maskHalf && result.y >= -maskHalf && result.x <= source.width + maskHalf &&
                           result.y <= source.height + maskHalf;
    if (source.hasFramePixels() && nearFrame) {
        const ObjectMask& fitDisk = state.object(k).fitDiskMask;
        for (int dy = -maskHalf; dy <= maskHalf; ++dy) {
            const int y = result.y + dy;
            if (y < 0 || y >= source.height) continue;
            for (int dx = -maskHalf; dx <= maskHalf; ++dx) {
                const int x = result.x + dx;
                if (x < 0 || x >= source.width || !fitDisk.at(dx, dy)) continue;
                const double h = double(source.sampleAt(x, y)) * unit;
                const int cx = px(16.0 * std::sqrt(double(dx * dx + dy * dy)) + 8.0);
                const int cy = px(base - h / 2.0);
                canvas.ellipse({cx - 3, cy - 3}, {cx + 4, cy + 4});
            }
        }
    }

    // The fitted model over the same scale.
    const double A = result.psfAmplitude * unit;
    const double B = result.backgroundMean * unit;
    const double w = state.psfWidth;
    std::vector<Point> curve;
    curve.reserve(std::size_t(std::max(0, W)) + 1);
    curve.push_back({8, px(base - model(0.0, w) * A / 2.0 - B / 2.0)});
    for (int j = 0; j < W; ++j)
        curve.push_back({j + 9, px(base - model((j + 1) / 16.0, w) * A / 2.0 - B / 2.0)});
    canvas.setPen({255, 0, 0});
    canvas.polyline(curve);

    // The width bar, as long as the "FWHM" (2w) at the same scale.
    canvas.setBrush(Rgb{255, 0, 255});
    canvas.fillRect({8, H - 6}, {px(2.0 * w * 16.0) + 8, H - 1});
}

void drawRunStrip(Canvas& canvas, const MeasurementState& state, int frame) {
    RunStripColumn column;
    drawRunStrip(canvas, state, frame, column);
}

void drawRunStrip(Canvas& canvas, const MeasurementState& state, int frame, RunStripColumn& column) {
    if (state.stopRequest != 0) return;
    const int frameCount = state.source.frameCount;
    const MeasureObject& target = state.object(1);
    if (frameCount <= 0 || target.referenceNetSignal == 0) return;
    const double s = target.netSignal / target.referenceNetSignal;
    if (!std::isfinite(s)) return;
    const int W = canvas.width();
    const int H = canvas.height();
    const int x = px(double(frame) * W / frameCount);
    // Rows beyond -1 and H would not show; holding the end there keeps the visible line the same.
    const int end = std::clamp(px(H + 2 - (H - 4) * 0.8 * s), -1, std::max(H, -1));
    const int top = std::min(2, end);
    const int bottom = std::max(2, end);
    if (x == column.x && top >= column.top && bottom <= column.bottom) return;
    if (x == column.x) {
        column.top = std::min(column.top, top);
        column.bottom = std::max(column.bottom, bottom);
    } else {
        column = {x, top, bottom};
    }
    canvas.setPen({64, 64, 160});
    canvas.line({x, 2}, {x, end});
}

void clearRunStrip(Canvas& canvas) {
    canvas.setPen(panelEdge);
    canvas.setBrush(panelFill);
    canvas.rectangle({0, 0}, {canvas.width(), canvas.height()});
}

} // namespace orv

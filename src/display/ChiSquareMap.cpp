#include "display/ChiSquareMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/Numeric.h"
#include "eventfit/EventResults.h"

namespace orv {

namespace {

constexpr Rgb white{255, 255, 255};
constexpr Rgb black{0, 0, 0};

constexpr int leftMargin = 60;
constexpr int topMargin = 20;

// nearest(offset) as a pixel offset; nothing when it lies so far off that no canvas could show
// it (a huge zoom or misfit must not overflow the coordinates).
std::optional<int> pixelOffset(double offset) {
    if (!std::isfinite(offset) || std::fabs(offset) > 1e8) return std::nullopt;
    return int(nearest(offset));
}

// The misfit of shift n; NaN when the outcome holds no trial for it.
double chi2(const FitOutcome& outcome, std::int32_t n) {
    const auto index = std::size_t(std::int64_t(n) + maxShift);
    if (n < -maxShift || index >= outcome.chi2ByShift.size()) return std::nan("");
    return outcome.chi2ByShift[index];
}

} // namespace

std::vector<std::string> chi2Listing(const FitOutcome& outcome) {
    std::vector<std::string> lines;
    lines.reserve(1001);
    for (std::int32_t n = -500; n <= 500; ++n) {
        std::string line = std::to_string(n);
        line += ' ';
        line += fixedSignificant(chi2(outcome, n), 3, 10);
        lines.push_back(std::move(line));
    }
    return lines;
}

void drawChiSquareMap(Canvas& canvas, const FitOutcome& outcome, EventKind kind, int fitStart, int fitEnd,
                      double frameIntervalMs, int yZoom, int xZoom) {
    const int w = canvas.width();
    const int h = canvas.height();
    const int pw = w - 80;
    const int ph = h - 70;
    const int axisY = topMargin + ph; // h - 50
    const int half = int(nearest(pw * 0.5));
    const int centreX = leftMargin + half;
    const double pxPerShift = half / 10000.0;
    const double pxPerChi2 = double(yZoom) * ph / 100000.0;
    const double e = frameIntervalMs;

    canvas.setBrush(white);
    canvas.setPen(white);
    canvas.rectangle({0, 0}, {w, h});
    canvas.setPen(black, 1);

    canvas.polyline({{leftMargin, topMargin}, {leftMargin, axisY}, {w - 20, axisY}});
    canvas.line({centreX, axisY}, {centreX, axisY + 16});
    canvas.text({centreX - 20, h - 24}, "Frame");

    // A tick per frame either side of the event frame.
    for (int k = -100; k <= 100; ++k) {
        const auto dx = pixelOffset(double(xZoom) * k * e * 10.0 * pxPerShift / 10.0);
        if (!dx) continue;
        const int x = *dx + centreX;
        if (x >= leftMargin && x <= leftMargin + pw) canvas.line({x, axisY}, {x, axisY + 8});
    }

    // A tick every 100 of chi-square, labelled every 500.
    for (int k = 1; k <= 100; ++k) {
        const auto dy = pixelOffset(k * pxPerChi2 * 100.0);
        if (!dy) continue;
        const int y = axisY - *dy;
        if (y < topMargin) continue;
        canvas.line({leftMargin, y}, {leftMargin - 10, y});
        if (k % 5 == 0) {
            std::string label;
            if (k * 100 < 1000) label = "  ";
            label += std::to_string(k * 100);
            canvas.text({10, y - 10}, label);
        }
    }

    // The shifts the fit range reaches: a D event's time falls as the shift grows, so its curve
    // is mirrored and walked from the largest shift down to keep time running left to right.
    const bool d = kind == EventKind::D;
    const auto reach = [e](int frames) {
        return std::int32_t(nearest(std::min(std::fabs(frames * e * 20.0), double(maxShift))));
    };
    const std::int32_t lo = -reach(d ? fitEnd : fitStart);
    const std::int32_t hi = reach(d ? fitStart : fitEnd);
    std::vector<Point> curve;
    for (std::int32_t i = lo; i <= hi; ++i) {
        const std::int32_t n = d ? lo + hi - i : i;
        const auto dx = pixelOffset(double(xZoom) * n * pxPerShift / 10.0);
        const auto dy = pixelOffset(pxPerChi2 * chi2(outcome, n));
        if (!dx || !dy) continue;
        const int x = d ? centreX - *dx : centreX + *dx;
        const int y = axisY - *dy;
        if (x >= leftMargin && x <= w - 20 && y >= topMargin) curve.push_back({x, y});
    }
    if (curve.size() >= 2) canvas.polyline(curve);
}

} // namespace orv

#include "display/LightCurveGraph.h"

#include <algorithm>
#include <cmath>

#include "base/Numeric.h"

namespace orv {

namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb whiteColour{255, 255, 255};
constexpr Rgb red{255, 0, 0};

int toInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -1'000'000'000, 1'000'000'000));
}

// Filled circle of radius r around (x, y), outlined with the pen.
void circle(Canvas& c, int x, int y, int r, Rgb fill, Rgb outline, int outlineWidth = 1) {
    c.setPen(outline, outlineWidth);
    c.setBrush(fill);
    c.ellipse({x - r, y - r}, {x + r, y + r});
}

std::string stepLabel(double value) {
    std::string text;
    if (std::fabs(value - std::round(value)) < 1e-9)
        text = std::to_string(static_cast<long long>(std::llround(value)));
    else
        text = fixed(value, value * 10 == std::round(value * 10)
                                ? 1
                                : (value * 100 == std::round(value * 100) ? 2 : 3));
    if (text.size() < 8) text.insert(0, 8 - text.size(), ' ');
    return text;
}

void clearGraphPoints(MeasurementState& state) {
    for (FrameRecord& f : state.frames) f.graphX = f.graphY = 0;
}

Font graphFont(const GraphSettings& s, bool bold = false) {
    Font f;
    f.name = "Arial";
    f.size = s.fontSize;
    f.bold = bold;
    return f;
}

} // namespace

double tickStep(double x) {
    // 1-2-5 series: value k is (1, 2, 5)[k mod 3] * 10^(k div 3); k = 0 is 1.
    auto series = [](int k) {
        const int decade = k >= 0 ? k / 3 : -((-k + 2) / 3);
        const int within = k - 3 * decade;
        static constexpr double mantissa[] = {1, 2, 5};
        return mantissa[within] * std::pow(10.0, decade);
    };
    if (!(x > 0) || !std::isfinite(x)) return 1;
    int k = 0;
    while (series(k) < x) ++k;
    while (k > -300 && series(k - 1) >= x) --k;
    return series(k - 3);
}

int frameLabelInterval(int d) {
    if (d < 10) return 5;
    if (d < 20) return 10;
    if (d < 50) return 20;
    if (d < 100) return 50;
    if (d < 200) return 100;
    if (d < 500) return 200;
    if (d < 1000) return 500;
    if (d < 5000) return 1000;
    if (d < 10000) return 5000;
    return 10000;
}

void drawLightCurve(Canvas& c, MeasurementState& state, GraphState& graph, const GraphSettings& s,
                    bool withRun) {
    state.graphContent = GraphContent::LightCurve;
    clearGraphPoints(state);
    const int W = c.width();
    const int H = c.height();
    // Without a video there is no run to draw, whatever the caller asks.
    if (state.frames.empty()) withRun = false;
    if (!withRun) {
        if (state.measureMode != MeasureMode::Measured) {
            c.setBrush(Rgb{240, 240, 240});
            c.fillRect({0, 0}, {W, H});
        }
        graph.graphDrawn = false;
        return;
    }
    graph.graphDrawn = true;
    GraphRange& g = state.graphRange;
    const RunRange& run = state.runRange;
    g.shownCentre = g.centreFrame + graph.shownOffset;
    g.frameCount = run.runCount();
    g.halfCount = run.runCount() / 2;

    const int n = state.definedObjectCount();
    const int frameTotal = static_cast<int>(state.frames.size());
    const int first = std::clamp(g.firstFrame, 0, std::max(frameTotal - 1, 0));
    const int last = std::clamp(g.lastFrame, 0, std::max(frameTotal - 1, 0));
    double maxValue = 0;
    double minValue = 99999999999.0;
    for (int f = first; f <= last && frameTotal > 0; ++f)
        for (int k = 1; k <= n; ++k) {
            const double v = state.frameRecord(f).object(k).netSignal;
            maxValue = std::max(maxValue, v);
            minValue = std::min(minValue, v);
        }
    const double range = maxValue - minValue;

    g.leftMargin = 70;
    g.rightMargin = 30;
    g.topMargin = 10;
    g.bottomMargin = 30 + s.extraBottomMargin;
    g.plotWidth = W - 100;
    g.plotHeight = H - 10 - g.bottomMargin;
    g.xCentre = 70 + toInt(nearest(g.plotWidth / 2.0));
    g.yScale = range / g.plotHeight / s.gain * 10;
    // A flat or empty curve has no range; any positive scale draws it on the axis.
    if (!(g.yScale > 0) || !std::isfinite(g.yScale)) g.yScale = 1;
    g.xScale = s.zoom / 10.0;
    const int visible = g.xScale > 0 ? toInt(nearest(g.plotWidth / g.xScale)) - 1 : 0;
    const int half = visible / 2;
    const int shownFirst = std::max(g.shownCentre - half, first);
    const int shownLast = std::min(g.shownCentre + half, last);
    const int baseY = H - g.bottomMargin;
    auto xOf = [&](int f) { return toInt(nearest((f - g.shownCentre) * g.xScale)) + g.xCentre; };
    auto yOf = [&](double v) { return baseY - toInt(nearest(v / g.yScale)); };

    c.setBrush(whiteColour);
    c.fillRect({0, 0}, {W, H});
    c.setPen(black);
    c.line({70, 10}, {70, baseY});
    c.line({70, baseY}, {W - 30, baseY});

    c.setFont(graphFont(s));
    const double step = tickStep(maxValue);
    const auto ticks = nearest(maxValue / step);
    for (std::int64_t i = 0; i <= ticks && i <= 1000; ++i) {
        const int y = baseY - toInt(nearest(step * double(i) / g.yScale));
        c.line({62, y}, {70, y});
        c.text({8, y - 8}, stepLabel(step * double(i)));
    }

    const int interval = frameLabelInterval(visible / 5);
    for (int f = shownFirst; f <= shownLast; ++f) {
        if (f % interval != 0) continue;
        const int x = xOf(f);
        c.line({x, baseY}, {x, baseY + 8});
        c.text({x - 10, baseY + 10}, std::to_string(f));
    }

    const GraphTitle& t = s.title;
    if (!t.dateTime.empty() && !t.asteroidNumber.empty() && !t.asteroidName.empty() && !t.starName.empty()) {
        std::string title =
            t.dateTime + ", (" + t.asteroidNumber + ")" + t.asteroidName + " occults " + t.starName;
        if (!t.observer.empty()) title += " observed by " + t.observer;
        // A long title on a narrow graph is set smaller (down to 5 points) rather than run off its edge.
        Font font = graphFont(s, true);
        c.setFont(font);
        const int room = W - 16 - 2;
        for (int width = c.textExtent(title).x; width > room && font.size > 5; width = c.textExtent(title).x) {
            font.size = std::clamp(int(font.size * double(room) / width), 5, font.size - 1);
            c.setFont(font);
        }
        c.text({16, 2}, title);
    }

    int firstMeasured = -1;
    int lastMeasured = -1;
    for (int m = n; m >= 1; --m) {
        if (std::size_t(m - 1) >= s.plotted.size() || !s.plotted[std::size_t(m - 1)]) continue;
        const Rgb colour = objectColour(m);
        auto valueOf = [&](const FrameRecord& r) {
            return s.psf ? r.object(m).psfFlux : r.object(m).netSignal;
        };
        std::vector<Point> points;
        for (int f = shownFirst; f <= shownLast; ++f) {
            const FrameRecord& r = state.frameRecord(f);
            if (!r.measured) continue;
            points.push_back({xOf(f), yOf(valueOf(r))});
            if (m == 1) {
                if (firstMeasured < 0) firstMeasured = f;
                lastMeasured = f;
            }
        }
        c.setPen(colour, 1);
        if (points.size() >= 2) c.polyline(points);

        if (m == 1 && firstMeasured >= 0) {
            double sum = 0;
            int count = 0;
            for (int f = firstMeasured; f <= lastMeasured; ++f, ++count)
                sum += state.frameRecord(f).object(1).netSignal;
            const double mean = sum / std::max(count, 1);
            double squares = 0;
            for (int f = firstMeasured; f <= lastMeasured; ++f) {
                const double d = state.frameRecord(f).object(1).netSignal - mean;
                squares += d * d;
            }
            const double sd = std::sqrt(squares / (std::max(count, 2) - 1));
            graph.snRatio = mean / sd;
        }

        std::size_t p = 0;
        for (int f = shownFirst; f <= shownLast; ++f) {
            FrameRecord& r = state.frameRecord(f);
            if (!r.measured) continue;
            const Point at = points[p++];
            r.graphX = at.x;
            r.graphY = at.y;
            if (f == state.runRange.eventFrame) {
                circle(c, at.x, at.y, 4, red, red);
            } else if (!s.rangesShown) {
                circle(c, at.x, at.y, 3, colour, colour);
            } else if (s.fitRangeShown) {
                if (r.inFitRange) {
                    const Rgb outline = r.inPreRange    ? Rgb{68, 204, 68}
                                        : r.inPostRange ? Rgb{204, 136, 68}
                                                        : Rgb{0, 0, 255};
                    circle(c, at.x, at.y, 4, whiteColour, outline, 2);
                } else if (r.inPreRange) {
                    circle(c, at.x, at.y, 4, Rgb{136, 204, 136}, Rgb{68, 204, 68});
                } else if (r.inPostRange) {
                    circle(c, at.x, at.y, 4, Rgb{204, 136, 68}, Rgb{204, 136, 68}, 2);
                } else {
                    circle(c, at.x, at.y, 3, colour, colour);
                }
            } else if (r.inPreRange) {
                circle(c, at.x, at.y, 4, Rgb{0, 128, 0}, Rgb{0, 128, 0});
            } else if (r.inPostRange) {
                circle(c, at.x, at.y, 4, Rgb{204, 136, 68}, Rgb{204, 136, 68});
            } else {
                circle(c, at.x, at.y, 3, colour, colour);
            }
        }
    }
    if (firstMeasured >= 0)
        graph.reportSpan = {firstMeasured, lastMeasured, lastMeasured - firstMeasured + 1};
    // The fitted diffraction model is drawn over the curve here once an event has been fitted.
}

int drawTimeStampGraph(Canvas& c, MeasurementState& state, GraphState& graph, const GraphSettings& s,
                       int positionBar) {
    (void)graph;
    state.graphContent = GraphContent::TimeStampResiduals;
    clearGraphPoints(state);
    const int W = c.width();
    const int H = c.height();
    const int frameCount = static_cast<int>(state.frames.size());
    GraphRange& g = state.graphRange;
    g.firstFrame = 0;
    g.lastFrame = frameCount - 1;
    g.centreFrame = toInt(nearest((g.firstFrame + g.lastFrame) / 2.0));
    g.shownCentre = g.centreFrame + positionBar;
    const int halfRange = frameCount / 2;

    g.leftMargin = 40;
    g.rightMargin = 30;
    g.topMargin = 10;
    g.bottomMargin = 30;
    g.plotWidth = W - 70;
    g.plotHeight = H - 40;
    g.xCentre = 40 + toInt(nearest(g.plotWidth / 2.0));
    g.yScale = 10.0 / g.plotHeight;
    g.xScale = s.zoom / 10.0;
    const int visible = g.xScale > 0 ? toInt(nearest(g.plotWidth / g.xScale)) : 0;
    const int half = visible / 2;
    g.zeroY = H - 30 - toInt(nearest(g.plotHeight / 2.0));

    c.setBrush(whiteColour);
    c.fillRect({0, 0}, {W, H});
    c.setPen(black);
    c.line({40, 10}, {40, 10 + g.plotHeight});
    c.setFont(graphFont(s));
    for (int r = -5; r <= 5; ++r) {
        const int y = g.zeroY - toInt(nearest(r / g.yScale));
        c.setPen(r == 0 ? black : Rgb{255, 0, 255});
        c.line({40, y}, {W - 30, y});
        const int labelX = r <= -10 ? 40 - 32 : r < 0 ? 40 - 24 : r <= 9 ? 40 - 14 : 40 - 22;
        c.text({labelX, y - 8}, std::to_string(r));
    }
    const int shownFirst = std::max(g.shownCentre - half, 0);
    const int shownLast = std::min(g.shownCentre + half, frameCount - 1);
    for (int f = shownFirst; f <= shownLast; ++f) {
        FrameRecord& r = state.frameRecord(f);
        // A stamp that was left out has no residual worth showing (nor a safe one to compute).
        if (r.dropFlag || r.stampFault != StampUsable || r.sequenceNumber < 0) continue;
        const double residual = double(r.stampTime - r.sequenceTime) / 10000.0;
        const int x = toInt(nearest((f - g.shownCentre) * g.xScale)) + g.xCentre;
        const int y = g.zeroY - toInt(nearest(residual / g.yScale));
        circle(c, x, y, 2, Rgb{0, 0, 170}, Rgb{0, 0, 170});
        r.graphX = x;
        r.graphY = y;
    }
    return halfRange;
}

int frameAtPoint(const MeasurementState& state, int x, int y, std::vector<std::string>* memo) {
    const GraphRange& g = state.graphRange;
    int f0 = -1;
    if (g.xScale <= 0) {
        if (memo) memo->push_back(" Zero Div Error ");
    } else {
        f0 = toInt(nearest((x - g.xCentre) / g.xScale)) + g.shownCentre;
    }
    const int count = static_cast<int>(state.frames.size());
    double best = 999999999999.0;
    int chosen = f0;
    for (int f = std::max(f0 - 10, 0); f <= std::min(f0 + 10, count - 1); ++f) {
        const FrameRecord& r = state.frameRecord(f);
        const double dx = r.graphX - x;
        const double dy = r.graphY - y;
        const double d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            chosen = f;
        }
    }
    return chosen;
}

} // namespace orv

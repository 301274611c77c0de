#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/ChiSquareMap.h"
#include "display/RecordingCanvas.h"

namespace orv {
namespace {

// A 562 x 366 map: plot 482 x 296, axes meet at (60, 316), event frame at x = 301; at yZoom 100 a
// chi-square of 100 is 29.6 px.
constexpr int axisY = 316;
constexpr int centreX = 301;

FitOutcome flatChi2(double value) {
    FitOutcome out;
    std::fill(out.chi2ByShift.begin(), out.chi2ByShift.end(), value);
    return out;
}

std::vector<const DrawOp*> opsOf(const RecordingCanvas& c, DrawOp::Kind kind) {
    std::vector<const DrawOp*> out;
    for (const DrawOp& op : c.ops())
        if (op.kind == kind) out.push_back(&op);
    return out;
}

const std::vector<Point>& curveOf(const RecordingCanvas& c) {
    const auto polylines = opsOf(c, DrawOp::Kind::Polyline);
    EXPECT_EQ(polylines.size(), 2u); // the axes, then the curve
    return polylines.back()->points;
}

TEST(ChiSquareMap, ListingCoversFiftyMillisecondsEitherSide) {
    FitOutcome out = flatChi2(0);
    out.chi2ByShift[maxShift - 500] = 1.5;
    out.chi2ByShift[maxShift] = 12345678901.0;
    out.chi2ByShift[maxShift + 500] = 1234567.8912;
    const auto lines = chi2Listing(out);
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines[0], "-500 1.500");
    EXPECT_EQ(lines[1], "-499 0.000");
    EXPECT_EQ(lines[500], "0 1.23456789E+10");
    EXPECT_EQ(lines[1000], "500 1234567.891");
}

TEST(ChiSquareMap, FrameAxesAndTicks) {
    RecordingCanvas c(562, 366);
    drawChiSquareMap(c, flatChi2(500), EventKind::R, -20, 20, 33.3667, 100, 10);

    // White background first, then black lines.
    ASSERT_GE(c.ops().size(), 4u);
    EXPECT_EQ(c.ops()[0].kind, DrawOp::Kind::Brush);
    EXPECT_EQ(c.ops()[0].colour, (Rgb{255, 255, 255}));
    EXPECT_EQ(c.ops()[1].colour, (Rgb{255, 255, 255}));
    EXPECT_EQ(c.ops()[2].kind, DrawOp::Kind::Rectangle);
    EXPECT_EQ(c.ops()[2].points, (std::vector<Point>{{0, 0}, {562, 366}}));
    EXPECT_EQ(c.ops()[3].kind, DrawOp::Kind::Pen);
    EXPECT_EQ(c.ops()[3].colour, (Rgb{0, 0, 0}));

    EXPECT_EQ(opsOf(c, DrawOp::Kind::Polyline).front()->points,
              (std::vector<Point>{{60, 20}, {60, axisY}, {542, axisY}}));

    std::vector<int> frameTicks;
    std::vector<int> chi2Ticks;
    bool centreTick = false;
    for (const DrawOp* op : opsOf(c, DrawOp::Kind::Line)) {
        const Point a = op->points[0], b = op->points[1];
        if (a == Point{centreX, axisY} && b == Point{centreX, axisY + 16})
            centreTick = true;
        else if (a.y == axisY && b == Point{a.x, axisY + 8})
            frameTicks.push_back(a.x);
        else if (a.x == 60 && b == Point{50, a.y})
            chi2Ticks.push_back(a.y);
        else
            ADD_FAILURE() << "unexpected line from " << a.x << "," << a.y;
    }
    EXPECT_TRUE(centreTick);

    // A frame of 33.3667 ms is about 8 px; ticks reach both ends of the plot and no further.
    ASSERT_EQ(frameTicks.size(), 61u);
    EXPECT_EQ(frameTicks.front(), 60);
    EXPECT_EQ(frameTicks.back(), 542);
    EXPECT_NE(std::find(frameTicks.begin(), frameTicks.end(), centreX), frameTicks.end());
    for (std::size_t i = 1; i < frameTicks.size(); ++i) {
        EXPECT_GE(frameTicks[i] - frameTicks[i - 1], 8);
        EXPECT_LE(frameTicks[i] - frameTicks[i - 1], 9);
    }

    // Chi-square ticks every 100 up to the top (1000 at yZoom 100), labels every 500.
    EXPECT_EQ(chi2Ticks.size(), 10u);
    EXPECT_EQ(chi2Ticks.back(), 20);
    std::vector<std::pair<std::string, Point>> texts;
    for (const DrawOp* op : opsOf(c, DrawOp::Kind::Text)) texts.emplace_back(op->text, op->points[0]);
    EXPECT_EQ(texts, (std::vector<std::pair<std::string, Point>>{
                         {"Frame", {281, 342}}, {"  500", {10, 158}}, {"1000", {10, 10}}}));

    // A chi-square of 500 stands 148 px above the axis.
    const auto& curve = curveOf(c);
    ASSERT_FALSE(curve.empty());
    for (const Point& p : curve) EXPECT_EQ(p.y, axisY - 148);
}

TEST(ChiSquareMap, CurveCoversTheFitRangeWithTimeRunningRight) {
    // Shifts -600 .. 600 hold 500, a marker of 250 at shift 400 and one value far over the top.
    FitOutcome out = flatChi2(500);
    out.chi2ByShift[maxShift + 400] = 250;
    out.chi2ByShift[maxShift + 100] = 1e6;
    const int markerY = axisY - 74;

    struct Case {
        EventKind kind;
        int firstX, lastX, markerX;
        bool markerFirst;
    };
    // Fit range -2 .. 3 frames of 10 ms: R reaches shifts -400 .. 600, D (mirrored) -600 .. 400.
    const Case cases[] = {
        {EventKind::R, centreX - 10, centreX + 14, centreX + 10, false},
        {EventKind::D, centreX - 10, centreX + 14, centreX - 10, true},
    };
    for (const Case& k : cases) {
        RecordingCanvas c(562, 366);
        drawChiSquareMap(c, out, k.kind, -2, 3, 10.0, 100, 10);
        const auto& curve = curveOf(c);
        ASSERT_EQ(curve.size(), 1000u) << "1001 shifts, the one over the top left out";
        EXPECT_EQ(curve.front().x, k.firstX);
        EXPECT_EQ(curve.back().x, k.lastX);
        EXPECT_TRUE(std::is_sorted(curve.begin(), curve.end(),
                                   [](const Point& a, const Point& b) { return a.x < b.x; }));
        const auto marker =
            std::find_if(curve.begin(), curve.end(), [&](const Point& p) { return p.y != axisY - 148; });
        ASSERT_NE(marker, curve.end());
        EXPECT_EQ(*marker, (Point{k.markerX, markerY}));
        EXPECT_EQ(marker == curve.begin(), k.markerFirst);
        EXPECT_EQ(std::count_if(curve.begin(), curve.end(), [](const Point& p) { return p.y < 20; }), 0);
    }
}

TEST(ChiSquareMap, PointsBeyondThePlotAreLeftOut) {
    // Zoomed far in: a fit range past the ±1 s of trials is cut to it, and only the shifts that
    // land inside the plot are drawn.
    RecordingCanvas c(562, 366);
    drawChiSquareMap(c, flatChi2(100), EventKind::D, -30, 30, 33.3667, 100, 1000);
    const auto& curve = curveOf(c);
    ASSERT_GT(curve.size(), 100u);
    EXPECT_LT(curve.size(), 300u);
    for (const Point& p : curve) {
        EXPECT_GE(p.x, 60);
        EXPECT_LE(p.x, 542);
    }

    // A canvas too small for a plot draws without failing.
    RecordingCanvas tiny(10, 10);
    drawChiSquareMap(tiny, flatChi2(100), EventKind::R, -20, 20, 33.3667, 100, 10);
    EXPECT_TRUE(opsOf(tiny, DrawOp::Kind::Polyline).size() >= 1u);
}

} // namespace
} // namespace orv

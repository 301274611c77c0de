#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

#include "display/RecordingCanvas.h"
#include "display/ThreeDView.h"

namespace orv {
namespace {

// A loaded frame whose sample at (x, y) is value(x, y).
FrameSource frameOf(int width, int height, int depth, const std::function<int(int, int)>& value) {
    FrameSource f;
    f.width = width;
    f.height = height;
    f.bitDepth = depth;
    f.frameCount = 1;
    f.pixelBuffer.resize(std::size_t(width) * std::size_t(height) * (depth == 16 ? 2 : 1));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t k = std::size_t(y) * std::size_t(width) + std::size_t(x);
            const int v = value(x, y);
            if (depth == 16) {
                f.pixelBuffer[2 * k] = static_cast<std::uint8_t>(v & 0xFF);
                f.pixelBuffer[2 * k + 1] = static_cast<std::uint8_t>(v >> 8);
            } else {
                f.pixelBuffer[k] = static_cast<std::uint8_t>(v);
            }
        }
    return f;
}

FrameSource flatFrame(int value = 0) {
    return frameOf(80, 80, 8, [value](int, int) { return value; });
}

ThreeDSettings scaleOne() {
    ThreeDSettings s;
    s.heightScale = 10; // patch values equal pixel values
    return s;
}

constexpr int g = ThreeDTables::gridHalf;

// ---- patch ----

TEST(ThreeDPatch, ReadsPixelsAroundTheCentreAndMarksOutsidePixels) {
    // 40 x 30 frame, sample = x + 3y (all below 256); centre (12, 2).
    const FrameSource f = frameOf(40, 30, 8, [](int x, int y) { return x + 3 * y; });
    ThreeDTables t;
    t.readPatch(f, 12, 2, 20);
    struct Case {
        int dx, dy;
        double raw;
    } cases[] = {
        {0, 0, 12 + 6},    {27, 0, 39 + 6}, // last column
        {-12, 0, 0 + 6},   {-13, 0, -1},    // first column, then left of the image
        {0, -2, 12},       {0, -3, -1},     // first row, then above the image
        {0, 27, 12 + 87},  {-27, -27, -1},  // last row; a corner outside
        {27, 27, 39 + 87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
        EXPECT_EQ(t.rawPatch(c.dx, c.dy), c.raw);
        EXPECT_EQ(t.patch(c.dx, c.dy), c.raw * 2); // heightScale 20; -1 becomes -2
    }
    // One column further right, the last patch column leaves the image.
    t.readPatch(f, 13, 2, 20);
    EXPECT_EQ(t.rawPatch(26, 0), 39 + 6);
    EXPECT_EQ(t.rawPatch(27, 0), -1);
}

TEST(ThreeDPatch, SixteenBitSamplesCountInUnitsOf256) {
    const FrameSource f = frameOf(60, 60, 16, [](int x, int) { return x == 30 ? 65535 : x == 31 ? 384 : 0; });
    ThreeDTables t;
    t.readPatch(f, 30, 30, 10);
    EXPECT_EQ(t.rawPatch(0, 0), 65535.0 / 256.0);
    EXPECT_EQ(t.rawPatch(1, 5), 1.5);
    EXPECT_EQ(t.rawPatch(2, 0), 0.0);
}

TEST(ThreeDPatch, CentresFarOutsideOrAFrameNotHeldReadNothing) {
    const FrameSource f = flatFrame(200);
    FrameSource cut = f;
    cut.pixelBuffer.resize(cut.pixelBuffer.size() - 1); // a frame that was never loaded whole
    const struct {
        const FrameSource* frame;
        std::int32_t x, y;
    } cases[] = {{&f, INT_MIN, INT_MIN}, {&f, INT_MAX, INT_MAX}, {&f, INT_MIN, 40},
                 {&f, 40, INT_MAX},      {&f, -28, 40},          {&cut, 40, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "centre " << c.x << ", " << c.y);
        ThreeDTables t;
        ThreeDSettings s;
        s.processing = ThreeDProcessing::Five;
        t.compute(*c.frame, c.x, c.y, s);
        for (int dx = -27; dx <= 27; ++dx)
            for (int dy = -27; dy <= 27; ++dy) ASSERT_EQ(t.rawPatch(dx, dy), -1);
        // No pixel takes part anywhere: the whole surface lies at the zero level.
        for (int dx = -g; dx <= g; ++dx)
            for (int dy = -g; dy <= g; ++dy) ASSERT_EQ(t.filtered(dx, dy), 0);
    }
}

// ---- noise reduction ----

// Neighbourhood values for a grid point at the centre of an 80 x 80 frame (centre (40, 40)).
FrameSource centredFrame(const std::function<int(int, int)>& value) {
    return frameOf(80, 80, 8, [&](int x, int y) { return value(x - 40, y - 40); });
}

TEST(ThreeDNoise, MedianOfTheTwentyOneValuesIsTheEleventhLargest) {
    // The 21 points hold 1..21 in a scrambled order; the corners of the 5 x 5 square and
    // everything further out are 200. The 11th largest is 11; counting the corners would give 13.
    const FrameSource f = centredFrame([](int i, int j) {
        if (std::abs(i) > 2 || std::abs(j) > 2 || (std::abs(i) == 2 && std::abs(j) == 2)) return 200;
        const int m = (i + 2) * 5 + (j + 2);            // 0..24 over the square
        const int n = m - (m > 0) - (m > 4) - (m > 20); // 0..20 without the corners
        return n * 8 % 21 + 1;
    });
    ThreeDTables t;
    ThreeDSettings s = scaleOne();
    s.processing = ThreeDProcessing::Five;
    s.filter = ThreeDFilter::Median;
    t.compute(f, 40, 40, s);
    EXPECT_EQ(t.filtered(0, 0), 11);
    s.processing = ThreeDProcessing::Three;
    t.compute(f, 40, 40, s);
    EXPECT_EQ(t.filtered(0, 0), 10); // 5th of 20 18 16 12 10 8 7 5 3
}

TEST(ThreeDNoise, OnlyPixelsInsideTheImageTakePart) {
    // Grid point (0, 0) sits on the image's top-left pixel, so its 3 x 3 neighbourhood holds
    // the four pixels (0, 0), (1, 0), (0, 1), (1, 1): a..d below, every other pixel 100.
    struct Case {
        int a, b, c, d;
        ThreeDProcessing processing;
        ThreeDFilter filter;
        double expected;
    } cases[] = {
        {1, 2, 3, 4, ThreeDProcessing::Three, ThreeDFilter::MovingAverage, 2}, // 2.5 goes to even
        {2, 3, 4, 5, ThreeDProcessing::Three, ThreeDFilter::MovingAverage, 4}, // 3.5 goes to even
        {1, 1, 1, 2, ThreeDProcessing::Three, ThreeDFilter::MovingAverage, 1}, // 1.25
        {1, 2, 3, 4, ThreeDProcessing::Three, ThreeDFilter::Median, 3},        // 2nd of 4, descending
        {9, 1, 5, 7, ThreeDProcessing::Three, ThreeDFilter::Median, 7},
        {1, 2, 3, 4, ThreeDProcessing::Off, ThreeDFilter::Median, 1}, // the pixel itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << c.b << c.c << c.d << " expected " << c.expected);
        const FrameSource f = frameOf(40, 40, 8, [&](int x, int y) {
            if (x > 1 || y > 1) return 100;
            return x == 0 ? (y == 0 ? c.a : c.c) : (y == 0 ? c.b : c.d);
        });
        ThreeDTables t;
        ThreeDSettings s = scaleOne();
        s.processing = c.processing;
        s.filter = c.filter;
        t.compute(f, 0, 0, s);
        EXPECT_EQ(t.filtered(0, 0), c.expected);
    }
}

TEST(ThreeDNoise, WorksOnTheScaledValues) {
    // One bright pixel of 255 on black, heightScale 20: the patch holds 510 there.
    const FrameSource f = centredFrame([](int i, int j) { return i == 0 && j == 0 ? 255 : 0; });
    struct Case {
        ThreeDProcessing processing;
        ThreeDFilter filter;
        double expected;
    } cases[] = {
        {ThreeDProcessing::Off, ThreeDFilter::MovingAverage, 510},
        {ThreeDProcessing::Three, ThreeDFilter::MovingAverage, 57}, // 56.67
        {ThreeDProcessing::Five, ThreeDFilter::MovingAverage, 24},  // 24.29
        {ThreeDProcessing::Five, ThreeDFilter::Median, 0},
    };
    for (const Case& c : cases) {
        ThreeDTables t;
        ThreeDSettings s;
        s.processing = c.processing;
        s.filter = c.filter;
        t.compute(f, 40, 40, s);
        EXPECT_EQ(t.filtered(0, 0), c.expected);
    }
    // OFF keeps fractions: a 16-bit sample of 320 is 1.25.
    const FrameSource deep = frameOf(60, 60, 16, [](int, int) { return 320; });
    ThreeDTables t;
    t.compute(deep, 30, 30, scaleOne());
    EXPECT_EQ(t.filtered(3, -4), 1.25);
}

// ---- vertices and screen points ----

TEST(ThreeDGeometry, BothAnglesZeroGiveASideView) {
    // Heights vary over the whole grid, yet each column dx lands on one screen column.
    const FrameSource f = centredFrame([](int i, int j) { return (i * 7 + j * 13 + 400) % 256; });
    ThreeDTables t;
    t.compute(f, 40, 40, ThreeDSettings{});
    for (int dx = -g; dx <= g; ++dx)
        for (int dy = -g; dy <= g; ++dy) {
            ASSERT_EQ(t.screen(dx, dy).x, 125 + 5 * dx);
            ASSERT_EQ(t.screen(dx, dy).y, 280 + int(t.vertex(dx, dy).y));
        }
}

TEST(ThreeDGeometry, A255PixelAtHeightScale20Stands170PixelsHigh) {
    const FrameSource f = centredFrame([](int i, int j) { return i == 3 && j == -2 ? 255 : 0; });
    ThreeDTables t;
    t.compute(f, 40, 40, ThreeDSettings{});
    EXPECT_EQ(t.vertex(3, -2).x, 15);
    EXPECT_EQ(t.vertex(3, -2).y, -170);
    EXPECT_EQ(t.vertex(3, -2).z, -10);
    EXPECT_EQ(t.screen(3, -2), (Point{140, 110}));
    EXPECT_EQ(t.screen(4, -2), (Point{145, 280})); // zero level
}

TEST(ThreeDGeometry, TurnsByYawThenTilt) {
    // A flat black frame: every vertex lies at height 0.
    const FrameSource f = flatFrame();
    struct Case {
        double tilt, yaw;
        int dx, dy;
        Point expected;
    } cases[] = {
        {0, 30, 10, 0, {125 + 43, 280}}, // x' = cos 30 * 50
        {0, 30, 0, 10, {125 + 25, 280}}, // x' = sin 30 * 50
        {0, -30, 0, 10, {125 - 25, 280}},
        {30, 0, 0, 10, {125, 280 - 25}}, // far rows rise as the view tilts down onto the grid
        {30, 0, 0, -10, {125, 280 + 25}},
        {30, 90, 10, 0, {125, 280 + 25}}, // a quarter turn brings +dx to the near side
        {-60, 0, 0, 20, {125, 280 + 87}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "tilt " << c.tilt << " yaw " << c.yaw << " dx " << c.dx << " dy " << c.dy);
        ThreeDTables t;
        ThreeDSettings s;
        s.tiltDeg = c.tilt;
        s.yawDeg = c.yaw;
        t.compute(f, 40, 40, s);
        EXPECT_EQ(t.screen(c.dx, c.dy), c.expected);
    }
}

TEST(ThreeDGeometry, AnglesAreConvertedWithThreePointOneFour) {
    // Seen from straight above, a height of 8500 units still shows: cos(90 * 3.14 / 180) is
    // 0.000796, so the top stands 6.77 pixels up (with pi it would vanish).
    const FrameSource f = centredFrame([](int i, int j) { return i == 0 && j == 0 ? 255 : 0; });
    ThreeDTables t;
    ThreeDSettings s;
    s.heightScale = 1000; // 25500 units, 8500 pixels high
    s.tiltDeg = 90;
    t.compute(f, 40, 40, s);
    EXPECT_EQ(t.vertex(0, 0).y, -8500);
    EXPECT_EQ(t.screen(0, 0), (Point{125, 273}));
}

TEST(ThreeDGeometry, ExtremeSettingsStayOnDrawableCoordinates) {
    const FrameSource f = centredFrame([](int i, int j) { return i == 0 && j == 0 ? 255 : 0; });
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ThreeDSettings cases[] = {
        {0, 0, 1e307, ThreeDProcessing::Five, ThreeDFilter::Median, true}, // values overflow to infinity
        {0, 0, -1e307, ThreeDProcessing::Three, ThreeDFilter::MovingAverage, true},
        {30, 0, 1e307, ThreeDProcessing::Off, ThreeDFilter::MovingAverage, true},
        {nan, nan, nan, ThreeDProcessing::Five, ThreeDFilter::Median, true},
        {inf, -inf, inf, ThreeDProcessing::Three, ThreeDFilter::Median, true},
    };
    for (const ThreeDSettings& s : cases) {
        ThreeDTables t;
        t.compute(f, 40, 40, s);
        for (int dx = -g; dx <= g; ++dx)
            for (int dy = -g; dy <= g; ++dy) {
                const Point p = t.screen(dx, dy);
                ASSERT_TRUE(p.x >= INT_MIN / 2 && p.x <= INT_MAX / 2 && p.y >= INT_MIN / 2 &&
                            p.y <= INT_MAX / 2);
            }
        RecordingCanvas c(262, 414);
        drawThreeDSurface(c, t, s, ObjectMask{}, ObjectMask{}, Rgb{});
    }
    // An infinite scale counts as 0: the surface is flat.
    ThreeDTables t;
    ThreeDSettings s;
    s.heightScale = inf;
    t.compute(f, 40, 40, s);
    EXPECT_EQ(t.screen(0, 0), (Point{125, 280}));
}

// ---- drawing ----

std::vector<const DrawOp*> opsOf(const RecordingCanvas& c, DrawOp::Kind kind) {
    std::vector<const DrawOp*> out;
    for (const DrawOp& op : c.ops())
        if (op.kind == kind) out.push_back(&op);
    return out;
}

// A frame whose heights differ from point to point, seen at an angle, so that the screen points
// of neighbouring grid points differ.
struct TiltedView {
    FrameSource frame = centredFrame([](int i, int j) { return (i * 7 + j * 13 + 400) % 256; });
    ThreeDTables tables;
    ThreeDSettings settings;
    RecordingCanvas canvas{262, 414};

    void draw(double yaw, const ObjectMask& aperture = {}, const ObjectMask& background = {}) {
        settings.tiltDeg = 60;
        settings.yawDeg = yaw;
        tables.compute(frame, 40, 40, settings);
        canvas.clear();
        drawThreeDSurface(canvas, tables, settings, aperture, background, objectColour(3));
    }
    std::vector<Point> cellOf(int dx, int dy, int adx, int ady, int bdx, int bdy, int cdx, int cdy) const {
        return {tables.screen(dx, dy), tables.screen(dx + adx, dy + ady), tables.screen(dx + bdx, dy + bdy),
                tables.screen(dx + cdx, dy + cdy)};
    }
};

TEST(ThreeDDrawing, BackgroundIsWhiteThenThePenIsBlack) {
    RecordingCanvas c(262, 414);
    ThreeDTables t;
    MeasureObject object;
    object.x = 40;
    object.y = 40;
    // No frame held (and no object): only the background.
    EXPECT_FALSE(drawThreeDStar(c, t, FrameSource{}, object, 1, ThreeDSettings{}));
    EXPECT_FALSE(drawThreeDStar(c, t, flatFrame(), object, 0, ThreeDSettings{}));
    const std::vector<DrawOp>& ops = c.ops();
    ASSERT_EQ(ops.size(), 8u);
    for (std::size_t start : {0u, 4u}) {
        EXPECT_EQ(ops[start].kind, DrawOp::Kind::Pen);
        EXPECT_EQ(ops[start].colour, (Rgb{255, 255, 255}));
        EXPECT_EQ(ops[start + 1].kind, DrawOp::Kind::Brush);
        EXPECT_EQ(ops[start + 1].colour, (Rgb{255, 255, 255}));
        EXPECT_EQ(ops[start + 2].kind, DrawOp::Kind::Rectangle);
        EXPECT_EQ(ops[start + 2].points, (std::vector<Point>{{0, 0}, {337, 413}}));
        EXPECT_EQ(ops[start + 3].kind, DrawOp::Kind::Pen);
        EXPECT_EQ(ops[start + 3].colour, (Rgb{0, 0, 0}));
        EXPECT_EQ(ops[start + 3].penWidth, 1);
    }
    c.clear();
    EXPECT_TRUE(drawThreeDStar(c, t, flatFrame(), object, 1, ThreeDSettings{}));
    EXPECT_EQ(opsOf(c, DrawOp::Kind::Polygon).size(), 2500u);
}

TEST(ThreeDDrawing, CellsAreWalkedFromTheFarSideForEachYawRange) {
    struct Case {
        double yaw;
        // The first, second and last walk points, and the offsets of the first cell's corners.
        int first[2], second[2], last[2];
        int corners[6];
    } cases[] = {
        {-60, {-25, 25}, {-25, 24}, {24, -24}, {0, -1, 1, -1, 1, 0}},
        {-45.01, {-25, 25}, {-25, 24}, {24, -24}, {0, -1, 1, -1, 1, 0}},
        {-45, {-25, -25}, {-24, -25}, {24, 24}, {1, 0, 1, 1, 0, 1}},
        {0, {-25, -25}, {-24, -25}, {24, 24}, {1, 0, 1, 1, 0, 1}},
        {44.9, {-25, -25}, {-24, -25}, {24, 24}, {1, 0, 1, 1, 0, 1}},
        {45, {25, -25}, {25, -24}, {-24, 24}, {0, 1, -1, 1, -1, 0}},
        {119, {25, -25}, {25, -24}, {-24, 24}, {0, 1, -1, 1, -1, 0}},
    };
    TiltedView v;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw);
        v.draw(c.yaw);
        const auto cells = opsOf(v.canvas, DrawOp::Kind::Polygon);
        ASSERT_EQ(cells.size(), 2500u);
        const int* k = c.corners;
        EXPECT_EQ(cells.front()->points,
                  v.cellOf(c.first[0], c.first[1], k[0], k[1], k[2], k[3], k[4], k[5]));
        EXPECT_EQ(cells[1]->points, v.cellOf(c.second[0], c.second[1], k[0], k[1], k[2], k[3], k[4], k[5]));
        EXPECT_EQ(cells.back()->points, v.cellOf(c.last[0], c.last[1], k[0], k[1], k[2], k[3], k[4], k[5]));
        // Filled white, outlined with the black pen of width 1.
        EXPECT_EQ(v.canvas.ops().front().kind, DrawOp::Kind::Brush);
        EXPECT_EQ(v.canvas.ops().front().colour, (Rgb{255, 255, 255}));
        EXPECT_EQ(opsOf(v.canvas, DrawOp::Kind::Pen).size(), 0u);
    }
}

struct Segment {
    Rgb colour;
    int width;
    Point from, to;
    bool operator==(const Segment&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Segment& s) {
    return os << "rgb(" << int(s.colour.r) << "," << int(s.colour.g) << "," << int(s.colour.b) << ") w"
              << s.width << " (" << s.from.x << "," << s.from.y << ")-(" << s.to.x << "," << s.to.y << ")";
}

// The lines drawn, with the pen they were drawn with. Checks on the way that every cell is
// outlined with the black pen of width 1.
std::vector<Segment> segmentsOf(const RecordingCanvas& c) {
    std::vector<Segment> out;
    Rgb pen{0, 0, 0};
    int width = 1;
    for (const DrawOp& op : c.ops()) {
        if (op.kind == DrawOp::Kind::Pen) {
            pen = op.colour;
            width = op.penWidth;
        } else if (op.kind == DrawOp::Kind::Line) {
            out.push_back({pen, width, op.points[0], op.points[1]});
        } else if (op.kind == DrawOp::Kind::Polygon) {
            EXPECT_EQ(pen, (Rgb{0, 0, 0}));
            EXPECT_EQ(width, 1);
        }
    }
    return out;
}

ObjectMask maskOf(std::initializer_list<std::pair<int, int>> cells) {
    ObjectMask m;
    for (auto [dx, dy] : cells) m.at(dx, dy) = 1;
    return m;
}

TEST(ThreeDDrawing, OutlinesJoinEdgePointsInTheWalkOrder) {
    // A 3 x 3 aperture (its centre is no edge point) and a background strip on the grid's right
    // border, whose column 25 has no edge points.
    ObjectMask aperture;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) aperture.at(dx, dy) = 1;
    const ObjectMask background = maskOf({{24, -1}, {24, 0}, {24, 1}, {25, -1}, {25, 0}, {25, 1}});
    TiltedView v;
    v.draw(0, aperture, background);
    const Rgb red{255, 0, 0};
    const Rgb own = objectColour(3);
    auto s = [&](Rgb colour, int ax, int ay, int bx, int by) {
        return Segment{colour, 2, v.tables.screen(ax, ay), v.tables.screen(bx, by)};
    };
    // clang-format off
    const std::vector<Segment> expected = {
        // row dy = -1
        s(red, -1, -1, 0, -1), s(red, -1, -1, -1, 0),
        s(red, 0, -1, 1, -1), s(red, 0, -1, 1, 0), s(red, 0, -1, -1, 0),
        s(red, 1, -1, 1, 0),
        s(own, 24, -1, 24, 0),
        // row dy = 0 (its centre is no edge point)
        s(red, -1, 0, 0, 1), s(red, -1, 0, -1, 1),
        s(red, 1, 0, 1, 1), s(red, 1, 0, 0, 1),
        s(own, 24, 0, 24, 1),
        // row dy = 1
        s(red, -1, 1, 0, 1),
        s(red, 0, 1, 1, 1),
    };
    // clang-format on
    EXPECT_EQ(segmentsOf(v.canvas), expected);

    // Hidden: the same surface, no lines.
    v.settings.showApertures = false;
    v.canvas.clear();
    drawThreeDSurface(v.canvas, v.tables, v.settings, aperture, background, own);
    EXPECT_TRUE(opsOf(v.canvas, DrawOp::Kind::Line).empty());
    EXPECT_EQ(opsOf(v.canvas, DrawOp::Kind::Polygon).size(), 2500u);
}

TEST(ThreeDDrawing, OutlineNeighboursFollowTheYawRange) {
    // A 2 x 2 block: every point is an edge point; which lines appear, and in which order,
    // depends on the walk and its neighbour list. A lone background point draws nothing.
    const ObjectMask block = maskOf({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    const ObjectMask lone = maskOf({{-10, 5}});
    using Line = std::array<int, 4>;
    const struct Case {
        double yaw;
        std::vector<Line> lines;
    } cases[] = {
        {-60, {{0, 1, 0, 0}, {0, 1, 1, 0}, {0, 1, 1, 1}, {0, 0, 1, 0}, {0, 0, 1, 1}, {1, 1, 1, 0}}},
        {0, {{0, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}, {1, 0, 1, 1}, {1, 0, 0, 1}, {0, 1, 1, 1}}},
        {60, {{1, 0, 1, 1}, {1, 0, 0, 1}, {1, 0, 0, 0}, {1, 1, 0, 1}, {1, 1, 0, 0}, {0, 0, 0, 1}}},
    };
    TiltedView v;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw);
        v.draw(c.yaw, block, lone);
        std::vector<Segment> expected;
        for (const Line& l : c.lines)
            expected.push_back({{255, 0, 0}, 2, v.tables.screen(l[0], l[1]), v.tables.screen(l[2], l[3])});
        EXPECT_EQ(segmentsOf(v.canvas), expected);
    }
}

TEST(ThreeDDrawing, EdgePointsNeedAnOutsideSideNeighbourAndLieOffTheBorder) {
    ObjectMask m;
    for (int dx = -25; dx <= 25; ++dx)
        for (int dy = -25; dy <= 25; ++dy) m.at(dx, dy) = 1;
    m.at(3, 3) = 0;
    EXPECT_TRUE(isMaskEdgePoint(m, 2, 3));
    EXPECT_TRUE(isMaskEdgePoint(m, 3, 4));
    EXPECT_FALSE(isMaskEdgePoint(m, 2, 2));  // only a diagonal neighbour is outside
    EXPECT_FALSE(isMaskEdgePoint(m, 3, 3));  // outside the mask itself
    EXPECT_FALSE(isMaskEdgePoint(m, 24, 0)); // every side neighbour inside
    for (auto [dx, dy] : {std::pair{25, 0}, {-25, 0}, {0, 25}, {0, -25}, {26, 0}, {INT_MIN, INT_MAX}})
        EXPECT_FALSE(isMaskEdgePoint(m, dx, dy));
}

} // namespace
} // namespace orv

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "display/FrameDisplay.h"
#include "display/RecordingCanvas.h"
#include "photometry/SyntheticFrames.h"

namespace orv {
namespace {

using test::Samples;

constexpr Rgb white{255, 255, 255};

struct Seg {
    Point from, to;
    bool operator==(const Seg&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seg& s) {
    return os << "(" << s.from.x << "," << s.from.y << ")-(" << s.to.x << "," << s.to.y << ")";
}

// The shapes of one kind drawn while the pen was `pen`, as their two defining points.
std::vector<Seg> drawn(const RecordingCanvas& canvas, DrawOp::Kind kind, Rgb pen) {
    std::vector<Seg> out;
    Rgb current{0, 0, 0};
    for (const DrawOp& op : canvas.ops()) {
        if (op.kind == DrawOp::Kind::Pen) current = op.colour;
        if (op.kind == kind && current == pen) out.push_back({op.points.at(0), op.points.at(1)});
    }
    return out;
}

// The same whatever the pen.
std::vector<Seg> shapes(const RecordingCanvas& canvas, DrawOp::Kind kind) {
    std::vector<Seg> out;
    for (const DrawOp& op : canvas.ops())
        if (op.kind == kind) out.push_back({op.points.at(0), op.points.at(1)});
    return out;
}

std::vector<Seg> lines(const RecordingCanvas& canvas, Rgb pen) {
    return drawn(canvas, DrawOp::Kind::Line, pen);
}

// The brush in force when the n-th shape of `kind` was drawn.
std::optional<Rgb> brushAt(const RecordingCanvas& canvas, DrawOp::Kind kind, int n = 0) {
    std::optional<Rgb> brush;
    for (const DrawOp& op : canvas.ops()) {
        if (op.kind == DrawOp::Kind::Brush)
            brush = op.hasBrush ? std::optional<Rgb>(op.colour) : std::nullopt;
        if (op.kind == kind && n-- == 0) return brush;
    }
    ADD_FAILURE() << "shape not drawn";
    return std::nullopt;
}

// A 200 x 20 frame: the top-left 184 x 16 (capture text) holds `corner`; the other 1056 pixels
// take their values from `counted` in turn and then `rest`.
FrameSource histogramFrame(int depth, std::uint16_t corner,
                           const std::vector<std::pair<int, std::uint16_t>>& counted, std::uint16_t rest) {
    Samples s(200 * 20, rest);
    std::vector<std::uint16_t> values;
    for (const auto& [n, v] : counted) values.insert(values.end(), std::size_t(n), v);
    std::size_t next = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x) {
            std::uint16_t& p = s[std::size_t(y * 200 + x)];
            if (x < 184 && y < 16)
                p = corner;
            else if (next < values.size())
                p = values[next++];
        }
    MeasurementState state;
    test::loadFrameIntoState(state, 200, 20, depth, s);
    return state.source;
}

TEST(Histogram, EightBitBarsLeaveOutTheCaptureTextCorner) {
    // 1056 counted pixels: 6 at 7 (the first at (184, 0), just right of the corner), 50 above 250,
    // and 1000 at 0. Counting one row or column of the corner, or one too few, changes c and
    // moves the top of bin 250 to 97.
    const FrameSource source =
        histogramFrame(8, 128, {{6, 7}, {10, 251}, {10, 252}, {10, 253}, {10, 254}, {10, 255}}, 0);
    RecordingCanvas canvas(256, 106); // x = b + 1; bars from H - 3 = 103, c = 1000 -> 100 px
    drawHistogram(canvas, source);

    EXPECT_EQ(drawn(canvas, DrawOp::Kind::Rectangle, {0, 255, 255}),
              (std::vector<Seg>{{{0, 0}, {254, 104}}}));
    EXPECT_EQ(brushAt(canvas, DrawOp::Kind::Rectangle), (Rgb{0, 0, 0}));
    // No bar at 128, which would be the tallest if the corner were counted.
    EXPECT_EQ(lines(canvas, white), (std::vector<Seg>{{{1, 103}, {1, 3}},   // 1000 = c
                                                      {{8, 103}, {8, 102}}, // 6: 0.6 px, at least one row
                                                      {{251, 103}, {251, 98}}})); // 251..255 share bin 250
}

TEST(Histogram, EightBitBarPositionsScaleToTheWidth) {
    // W - 6 = 125: bin b at nearest(b / 2) + 1, halves to even.
    const FrameSource source = histogramFrame(8, 0, {{1, 1}, {1, 3}, {1, 5}, {1, 250}}, 9);
    RecordingCanvas canvas(131, 50);
    drawHistogram(canvas, source);
    std::vector<int> xs;
    for (const Seg& s : lines(canvas, white)) xs.push_back(s.from.x);
    EXPECT_EQ(xs, (std::vector<int>{1, 3, 3, 5, 126})); // bins 1, 3, 5, 9, 250
}

TEST(Histogram, SixteenBitBinsAndTheScaleFromTheMiddleBins) {
    // Bins: 0 (900 pixels, 32 = 0.5 rounds to 0), 2 (96 = 1.5 and 160 = 2.5 both round to 2),
    // 100 (50 pixels: the largest of bins 5..1019) and 1023 (65535 -> 1024 -> 1023). The corner
    // is at 60000 (bin 938) and is not counted.
    const FrameSource source =
        histogramFrame(16, 60000, {{3, 96}, {3, 160}, {50, 6400}, {99, 65535}, {1, 65503}, {10, 32}}, 0);
    RecordingCanvas canvas(1029, 105); // x = b + 1; bars from H - 2 = 103, c = 50 -> 100 px
    drawHistogram(canvas, source);

    EXPECT_EQ(shapes(canvas, DrawOp::Kind::FillRect), (std::vector<Seg>{{{0, 0}, {1029, 105}}}));
    EXPECT_EQ(brushAt(canvas, DrawOp::Kind::FillRect), (Rgb{0, 0, 0}));
    EXPECT_TRUE(drawn(canvas, DrawOp::Kind::Rectangle, {0, 255, 255}).empty());
    // Bins 0 and 1023 hold more than c and are cut at full height.
    EXPECT_EQ(
        lines(canvas, white),
        (std::vector<Seg>{
            {{1, 103}, {1, 3}}, {{3, 103}, {3, 91}}, {{101, 103}, {101, 3}}, {{1024, 103}, {1024, 3}}}));
}

TEST(Histogram, NoBarsWithoutCounts) {
    // 8-bit: a frame that lies wholly inside the corner counts nothing. 16-bit: all counted samples
    // fall into bin 0, so bins 5..1019 are empty and c = 0.
    MeasurementState small;
    test::loadFrameIntoState(small, 100, 10, 8, Samples(1000, 77));
    const FrameSource inCorner = small.source;
    const FrameSource dark = histogramFrame(16, 30000, {}, 0);
    for (const FrameSource* source : {&inCorner, &dark}) {
        RecordingCanvas canvas(300, 80);
        drawHistogram(canvas, *source);
        EXPECT_TRUE(shapes(canvas, DrawOp::Kind::Line).empty()) << source->bitDepth;
    }
}

class Profile : public ::testing::Test {
protected:
    MeasurementState state;
    RecordingCanvas canvas{200, 160}; // base = 144

    // A 40 x 40 frame with object `k` stored at (20, 20) on frame 1 and fit pixels (0, 0), (3, 4)
    // and (-1, 0). The object's current position is elsewhere and must not be used.
    void setUpFrame(int k, int depth, double unit) {
        Samples s(40 * 40, 0);
        s[20 * 40 + 20] = std::uint16_t(200 * unit);
        s[24 * 40 + 23] = std::uint16_t(100 * unit);
        s[20 * 40 + 19] = std::uint16_t(51 * unit);
        test::loadFrameIntoState(state, 40, 40, depth, s, 2);
        MeasureObject& o = state.object(k);
        state.setDefined(true, k);
        state.selectObject(k);
        o.x = 5;
        o.y = 5;
        o.fitDiskMask.at(0, 0) = 1;
        o.fitDiskMask.at(3, 4) = 1;
        o.fitDiskMask.at(-1, 0) = 1;
        state.frameRecord(1).object(k).x = 20;
        state.frameRecord(1).object(k).y = 20;
    }
};

TEST_F(Profile, FrameAxesAndTicks) {
    drawProfile(canvas, state, 0, 0);
    EXPECT_EQ(drawn(canvas, DrawOp::Kind::Rectangle, {128, 128, 128}),
              (std::vector<Seg>{{{0, 0}, {200, 160}}}));
    EXPECT_EQ(brushAt(canvas, DrawOp::Kind::Rectangle), (Rgb{240, 240, 240}));
    std::vector<Seg> black{{{8, 144}, {192, 144}}, {{8, 144}, {8, 16}}};
    for (int i = -1; i <= 9; ++i) black.push_back({{16 * i + 24, 144}, {16 * i + 24, 152}});
    EXPECT_EQ(lines(canvas, {0, 0, 0}), black);
    EXPECT_EQ(lines(canvas, {0, 255, 0}), (std::vector<Seg>{{{8, 16}, {192, 16}}}));
    // Without a current object there is nothing more to draw.
    EXPECT_TRUE(drawn(canvas, DrawOp::Kind::Ellipse, {0, 0, 255}).empty());
}

TEST_F(Profile, PointsAtDistanceAndHalfHeight) {
    // 16-bit samples are divided by 256 first, so both depths give the same picture.
    for (int depth : {8, 16}) {
        setUpFrame(1, depth, depth == 16 ? 256.0 : 1.0);
        canvas.clear();
        drawProfile(canvas, state, 1, 1);
        // (0, 0): x 8, y 144 - 100. (3, 4): distance 5 -> x 88, y 144 - 50. (-1, 0): x 24,
        // y 144 - 25.5 = 118.5 -> 118 (to even). Each a 7 x 7 circle.
        EXPECT_EQ(drawn(canvas, DrawOp::Kind::Ellipse, {0, 0, 255}),
                  (std::vector<Seg>{{{21, 115}, {28, 122}}, {{5, 41}, {12, 48}}, {{85, 91}, {92, 98}}}))
            << depth;
        EXPECT_EQ(brushAt(canvas, DrawOp::Kind::Ellipse), (Rgb{0, 0, 255})) << depth;
    }
}

TEST_F(Profile, PointColourByObject) {
    const Rgb colours[] = {{0, 0, 255}, {238, 170, 0},   {255, 0, 255},
                           {0, 128, 0}, {128, 128, 128}, {128, 128, 128}};
    for (int k = 1; k <= 6; ++k) {
        setUpFrame(k, 8, 1.0);
        canvas.clear();
        drawProfile(canvas, state, k, 1);
        EXPECT_EQ(drawn(canvas, DrawOp::Kind::Ellipse, colours[k - 1]).size(), 3u) << k;
        EXPECT_EQ(brushAt(canvas, DrawOp::Kind::Ellipse), colours[k - 1]) << k;
    }
}

TEST_F(Profile, PixelsOutsideTheFrameAreNotPlotted) {
    setUpFrame(1, 8, 1.0);
    state.frameRecord(1).object(1).x = 0;
    state.frameRecord(1).object(1).y = 39;
    state.object(1).fitDiskMask.at(0, 1) = 1; // below the bottom row
    drawProfile(canvas, state, 1, 1);
    // Only (0, 0) lies inside: (3, 4) and (0, 1) are below the frame, (-1, 0) left of it.
    EXPECT_EQ(drawn(canvas, DrawOp::Kind::Ellipse, {0, 0, 255}).size(), 1u);
}

TEST_F(Profile, ModelCurveAndWidthBar) {
    struct CurveCase {
        int depth;
        double unit;
        double width;
        int atTwo;    // y at r = 2 (x = 40)
        int barRight; // nearest(32 w) + 8
    };
    // A = 100, B = 40 (times 256 at 16 bits): y = nearest(144 - 50 g(r, w) - 20).
    const CurveCase cases[] = {
        {8, 1.0, 2.0, 111, 72}, // g(2, 2) = exp(-1.177^2) = 0.2503 -> 111.49
        {16, 256.0, 2.0, 111, 72},
        {8, 1.0, 1.53, 119, 57}, // 48.96 -> 49; g(2, 1.53) = 0.0937 -> 119.31
    };
    for (const CurveCase& c : cases) {
        setUpFrame(1, c.depth, c.unit);
        state.frameRecord(1).object(1).psfAmplitude = 100 * c.unit;
        state.frameRecord(1).object(1).backgroundMean = 40 * c.unit;
        state.frameRecord(1).object(1).psfWidth = 7; // the width of the last fit is the one shown
        state.psfWidth = c.width;
        canvas.clear();
        drawProfile(canvas, state, 1, 1);

        SCOPED_TRACE(testing::Message() << c.depth << "-bit, w " << c.width);
        std::vector<Point> curve;
        Rgb pen;
        for (const DrawOp& op : canvas.ops()) {
            if (op.kind == DrawOp::Kind::Pen) pen = op.colour;
            if (op.kind == DrawOp::Kind::Polyline && pen == Rgb{255, 0, 0}) curve = op.points;
        }
        ASSERT_EQ(curve.size(), 201u);
        EXPECT_EQ(curve[0], (Point{8, 74}));
        EXPECT_EQ(curve[32], (Point{40, c.atTwo}));
        EXPECT_EQ(curve[200], (Point{208, 124})); // far out only the background is left
        for (std::size_t i = 1; i < curve.size(); ++i) ASSERT_EQ(curve[i].x, int(i) + 8);

        const auto bars = shapes(canvas, DrawOp::Kind::FillRect);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0], (Seg{{8, 154}, {c.barRight, 159}}));
        EXPECT_EQ(brushAt(canvas, DrawOp::Kind::FillRect), (Rgb{255, 0, 255}));
    }
}

class RunStrip : public ::testing::Test {
protected:
    MeasurementState state;

    void SetUp() override {
        state.source.frameCount = 500;
        state.stopRequest = 0;
        state.object(1).referenceNetSignal = 2000;
        state.object(1).netSignal = 2000;
    }
};

TEST_F(RunStrip, BarHeightFollowsObjectOneSignal) {
    struct StripCase {
        int w, h, frames, frame;
        double netSignal;
        Seg line;
    };
    const StripCase cases[] = {
        // Signal equal to the reference: down to nearest(0.2 H + 5.2).
        {200, 50, 500, 250, 2000, {{100, 2}, {100, 15}}}, {200, 40, 500, 250, 2000, {{100, 2}, {100, 13}}},
        {200, 33, 500, 250, 2000, {{100, 2}, {100, 12}}}, // 11.8
        {200, 50, 500, 250, 1000, {{100, 2}, {100, 34}}}, // 52 - 18.4
        {200, 50, 500, 250, 0, {{100, 2}, {100, 50}}},    // 52, held at the bottom edge
        {100, 50, 8, 1, 2000, {{12, 2}, {12, 15}}},       // x 12.5 -> 12
        {100, 50, 8, 3, 2000, {{38, 2}, {38, 15}}},       // x 37.5 -> 38
    };
    for (const StripCase& c : cases) {
        state.source.frameCount = c.frames;
        state.object(1).netSignal = c.netSignal;
        RecordingCanvas canvas(c.w, c.h);
        drawRunStrip(canvas, state, c.frame);
        EXPECT_EQ(lines(canvas, {64, 64, 160}), std::vector<Seg>{c.line})
            << c.w << "x" << c.h << " frame " << c.frame << "/" << c.frames << " signal " << c.netSignal;
    }
}

TEST_F(RunStrip, NothingWhileStoppedOrWithoutReference) {
    RecordingCanvas canvas(200, 50);
    state.stopRequest = 1;
    drawRunStrip(canvas, state, 10);
    state.stopRequest = 0;
    state.object(1).referenceNetSignal = 0;
    drawRunStrip(canvas, state, 10);
    EXPECT_TRUE(canvas.ops().empty());
}

TEST_F(RunStrip, FarOffSignalsStayJustOffTheStrip) {
    RecordingCanvas canvas(200, 50);
    state.object(1).netSignal = 1e30;
    drawRunStrip(canvas, state, 10);
    state.object(1).netSignal = -1e30;
    drawRunStrip(canvas, state, 10);
    EXPECT_EQ(lines(canvas, {64, 64, 160}), (std::vector<Seg>{{{4, 2}, {4, -1}}, {{4, 2}, {4, 50}}}));
}

// A long run puts many frames on each column; bars inside what the column shows already are left
// out, and every column still covers exactly the rows that drawing every bar covers.
TEST_F(RunStrip, BarsAColumnAlreadyShowsAreLeftOut) {
    using Cover = std::map<int, std::pair<int, int>>; // column -> top and bottom row covered
    auto cover = [](const RecordingCanvas& canvas) {
        Cover c;
        for (const Seg& s : lines(canvas, {64, 64, 160})) {
            const int top = std::min(s.from.y, s.to.y), bottom = std::max(s.from.y, s.to.y);
            auto [at, fresh] = c.try_emplace(s.from.x, top, bottom);
            if (!fresh) at->second = {std::min(at->second.first, top), std::max(at->second.second, bottom)};
        }
        return c;
    };
    RecordingCanvas every(20, 50), kept(20, 50);
    RunStripColumn column;
    for (int frame = 0; frame < 500; ++frame) {
        // A noisy signal that now and then runs far above and below the reference.
        state.object(1).netSignal = 2000 + 900 * std::sin(frame * 1.7) + (frame % 97 == 5 ? -5000 : 0);
        drawRunStrip(every, state, frame);
        drawRunStrip(kept, state, frame, column);
    }
    EXPECT_EQ(cover(kept), cover(every));
    EXPECT_LT(lines(kept, {64, 64, 160}).size(), lines(every, {64, 64, 160}).size() / 4);

    // A new column starts afresh, even if the strip showed it before.
    column = RunStripColumn{};
    state.object(1).netSignal = 2000;
    drawRunStrip(kept, state, 0, column);
    EXPECT_EQ(lines(kept, {64, 64, 160}).back(), (Seg{{0, 2}, {0, 15}}));
}

TEST_F(RunStrip, ClearFillsAndOutlines) {
    RecordingCanvas canvas(300, 40);
    clearRunStrip(canvas);
    EXPECT_EQ(drawn(canvas, DrawOp::Kind::Rectangle, {128, 128, 128}),
              (std::vector<Seg>{{{0, 0}, {300, 40}}}));
    EXPECT_EQ(brushAt(canvas, DrawOp::Kind::Rectangle), (Rgb{240, 240, 240}));
}

} // namespace
} // namespace orv

/*
 * Draws the spectral chart into a RecordingCanvas and compares the fixed parts (frame, labels,
 * legend, ticks) and the four curves with expected pixels. drawn() pairs every shape with the pen
 * and font in force, and the tests pick shapes out of that list by text, by position or by kind.
 * In the plot, the value 0 lies at y 350 and 1 at y 50, and the wavelengths 400 to 800 run from x
 * 40 to 360.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/RecordingCanvas.h"
#include "display/SpectralChart.h"

namespace orv {
namespace {

// What was drawn, with the pen and font in force.
struct Drawn {
    DrawOp::Kind kind;
    std::vector<Point> points;
    Rgb pen;
    int penWidth;
    std::string text;
    Font font;
};

// Brush calls are skipped outright, so a fill colour cannot be checked through this list.
std::vector<Drawn> drawn(const RecordingCanvas& c) {
    std::vector<Drawn> out;
    Rgb pen{};
    int width = 1;
    Font font;
    for (const DrawOp& op : c.ops()) {
        if (op.kind == DrawOp::Kind::Pen) {
            pen = op.colour;
            width = op.penWidth;
        } else if (op.kind == DrawOp::Kind::Font) {
            font = op.font;
        } else if (op.kind != DrawOp::Kind::Brush) {
            out.push_back({op.kind, op.points, pen, width, op.text, font});
        }
    }
    return out;
}

// Finds the first match by text alone, so it suits labels that occur once. The pointer is valid as
// long as d is left unchanged.
const Drawn* textAt(const std::vector<Drawn>& d, const std::string& text) {
    for (const Drawn& s : d)
        if (s.kind == DrawOp::Kind::Text && s.text == text) return &s;
    return nullptr;
}

TEST(SpectralChartTest, FrameLabelsAndLegendStandWhereTheChartPutsThem) {
    RecordingCanvas c(spectralChartWidth, spectralChartHeight);
    drawSpectralChart(c, SpectralChartData{});
    const auto d = drawn(c);
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d[0].kind, DrawOp::Kind::Rectangle);
    EXPECT_EQ(d[0].points, (std::vector<Point>{{0, 0}, {393, 457}}));
    EXPECT_EQ(d[0].pen, (Rgb{255, 255, 255}));

    // Value labels start 4 pixels above their tick: "100" at 50 - 4 = 46, then 30 pixels lower for
    // each step of ten. The wavelength labels start 8 pixels left of theirs, so "400" stands at 40
    // - 8 = 32.
    const struct {
        const char* text;
        Point at;
        bool bold;
        int size;
    } texts[] = {
        {"Spectral intensity", {120, 20}, true, 17},
        {"100", {12, 46}, false, 9},
        {"90", {20, 76}, false, 9},
        {"10", {20, 316}, false, 9},
        {"0", {28, 346}, false, 9},
        {"400", {32, 354}, false, 9},
        {"800", {352, 354}, false, 9},
        {"nm", {372, 354}, false, 9},
        {"Wave length", {160, 366}, true, 16},
        {"Total effect (=SxCxA)", {76, 440}, false, 9},
        {"Star's spectral intensity (S)", {76, 392}, false, 9},
    };
    for (const auto& t : texts) {
        const Drawn* s = textAt(d, t.text);
        ASSERT_NE(s, nullptr) << t.text;
        EXPECT_EQ(s->points[0], t.at) << t.text;
        EXPECT_EQ(s->font.bold, t.bold) << t.text;
        EXPECT_EQ(s->font.size, t.size) << t.text;
    }

    // Legend samples are 30 pixels long and 16 apart, with their captions starting 8 pixels
    // higher: the line at 448 belongs to the text at 440.
    const struct {
        int y;
        Rgb colour;
    } legend[] = {{400, {255, 0, 255}}, {416, {0, 0, 255}}, {432, {0, 128, 0}}, {448, {255, 0, 0}}};
    for (const auto& l : legend) {
        const auto line = std::find_if(d.begin(), d.end(), [&](const Drawn& s) {
            return s.kind == DrawOp::Kind::Line && s.points == std::vector<Point>{{40, l.y}, {70, l.y}};
        });
        ASSERT_NE(line, d.end()) << l.y;
        EXPECT_EQ(line->pen, l.colour) << l.y;
    }
    // Eleven ticks on each side of the value axis, five on the wavelength axis.
    const auto lines =
        std::count_if(d.begin(), d.end(), [](const Drawn& s) { return s.kind == DrawOp::Kind::Line; });
    // Besides the ticks, one of the fours is the legend's samples. A line added to the chart
    // anywhere changes this total.
    EXPECT_EQ(lines, 4 + 22 + 5 + 4);
}

TEST(SpectralChartTest, CurvesAreDrawnInOrderWithTheProductLast) {
    SpectralChartData data;
    for (int k = 0; k < spectralSteps; ++k) {
        const auto i = static_cast<std::size_t>(k);
        data.star[i] = 1.0;
        data.camera[i] = 0.5;
        data.air[i] = 0.8;
    }
    data.star[80] = 0.0; // before a weight build the star curve lies on the axis
    RecordingCanvas c(spectralChartWidth, spectralChartHeight);
    drawSpectralChart(c, data);
    std::vector<Drawn> curves;
    for (const Drawn& s : drawn(c))
        if (s.kind == DrawOp::Kind::Polyline) curves.push_back(s);
    // Must be an ASSERT: the loop below uses the curve's index in expected, which has four
    // entries.
    ASSERT_EQ(curves.size(), 4u);
    // A value v lies at y 350 - 300 * v: camera 0.5 at 200, air 0.8 at 110, star 1.0 at 50. Their
    // product 0.4 gives 230, and its curve is the wider one, drawn over the others.
    const struct {
        Rgb colour;
        int width;
        int y;
    } expected[] = {
        {{0, 0, 255}, 2, 200}, {{0, 128, 0}, 2, 110}, {{255, 0, 255}, 2, 50}, {{255, 0, 0}, 3, 230}};
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const Drawn& curve = curves[i];
        ASSERT_EQ(curve.points.size(), 81u);
        EXPECT_EQ(curve.pen, expected[i].colour) << i;
        EXPECT_EQ(curve.penWidth, expected[i].width) << i;
        EXPECT_EQ(curve.points.front(), (Point{40, expected[i].y})) << i;
        // The 81 points span 320 pixels, so each step is 4 pixels, or 5 nm.
        EXPECT_EQ(curve.points[1].x, 44) << i;
    }
    // The star value of 0 at step 80 pulls the last point of both the star curve and the product
    // down to the axis.
    EXPECT_EQ(curves[2].points.back(), (Point{360, 350}));
    EXPECT_EQ(curves[3].points.back(), (Point{360, 350}));
}

} // namespace
} // namespace orv

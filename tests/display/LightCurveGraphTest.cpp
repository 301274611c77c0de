/*
 * Checks the light curve and time stamp graphs against pixel positions worked out by hand, along
 * with the tick steps and the export file names. GraphRun holds the measurement state, settings
 * and canvas. Its draw() turns the recorded canvas calls into a list of shapes, which hasText and
 * ellipseAt then search. Drawing also writes results back into the state, namely the scales in
 * graphRange and graphX and graphY in the frame records, so the tests read those after a draw.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "display/ExportNames.h"
#include "display/LightCurveGraph.h"
#include "display/RecordingCanvas.h"

namespace orv {
namespace {

// A drawn shape with the pen and brush in force when it was drawn.
struct Drawn {
    // Never Pen, Brush or Font: shapes() folds those calls into the fields below.
    DrawOp::Kind kind;
    std::vector<Point> points;
    Rgb pen;
    int penWidth;
    Rgb brush;
    std::string text;
    Font font;
};

// Walks the calls in order and keeps the latest pen, brush and font, copying them into every other
// call it meets. A brush call passes on its colour alone, so a cleared brush cannot be told from a
// set one here.
std::vector<Drawn> shapes(const RecordingCanvas& c) {
    std::vector<Drawn> out;
    Rgb pen{}, brush{};
    int width = 1;
    Font font;
    for (const DrawOp& op : c.ops()) {
        switch (op.kind) {
        case DrawOp::Kind::Pen:
            pen = op.colour;
            width = op.penWidth;
            break;
        case DrawOp::Kind::Brush:
            brush = op.colour;
            break;
        case DrawOp::Kind::Font:
            font = op.font;
            break;
        default:
            out.push_back({op.kind, op.points, pen, width, brush, op.text, font});
        }
    }
    return out;
}

// Text and position must both match exactly, so padding blanks in an axis label count. The
// position is the text's first point, its top left corner.
bool hasText(const std::vector<Drawn>& d, const std::string& text, Point at) {
    return std::any_of(d.begin(), d.end(), [&](const Drawn& s) {
        return s.kind == DrawOp::Kind::Text && s.text == text && s.points[0] == at;
    });
}

// The result points into d, so it dangles once d is assigned a new drawing; look the marker up
// again after each draw. Markers are found by their corner, which is the data point less the
// radius: 4 for the event and range markers, 3 for a plain one.
const Drawn* ellipseAt(const std::vector<Drawn>& d, Point topLeft) {
    for (const Drawn& s : d)
        if (s.kind == DrawOp::Kind::Ellipse && s.points[0] == topLeft) return &s;
    return nullptr;
}

// A 201-frame run of object 1 rising 10 per frame from frame 1 (frame 0 left unmeasured), on a
// 600 x 200 plot below the title's band at zoom 10: plot 500 x 160, centre column 320, 12.5 values
// per pixel.
struct GraphRun {
    MeasurementState state;
    GraphState graph;
    GraphSettings settings;
    RecordingCanvas canvas{600, 200};
    // Has to stay declared after canvas, because members are initialised in declaration order and
    // this initialiser uses the canvas.
    int band = titleBandHeight(canvas, GraphSettings{}.fontSize);

    // A point of the plot as it stands in the picture, below the title's band.
    Point at(Point p) const { return {p.x, p.y + band}; }

    // The canvas grows by the band so that the plot itself keeps its 200 rows. The net signal
    // peaks at 2000 in frame 200, which over 160 pixels gives the 12.5 values per pixel; psfFlux
    // is half the net signal throughout.
    GraphRun() {
        canvas.resize(600, 200 + band);
        state.allocateFrames(201);
        state.setDefined(true, 1);
        for (int f = 1; f <= 200; ++f) {
            state.frameRecord(f).measured = 1;
            state.frameRecord(f).object(1).netSignal = 10.0 * f;
            state.frameRecord(f).object(1).psfFlux = 5.0 * f;
        }
        state.runRange = RunRange{100, 0, 100, 200};
        state.graphRange.firstFrame = 0;
        state.graphRange.lastFrame = 200;
        state.graphRange.centreFrame = 100;
        state.measureMode = MeasureMode::Measured;
        settings.zoom = 10;
    }
    // Without the clear, shapes of an earlier draw would stay in the recording and could satisfy a
    // later lookup.
    std::vector<Drawn> draw() {
        canvas.clear();
        drawLightCurve(canvas, state, graph, settings, true);
        return shapes(canvas);
    }
};

TEST(LightCurveGraphTest, TickStepsFollowTheSeriesAndStayPositive) {
    // Each expected step is the smallest of 1, 2 or 5 times a power of ten that is not below a
    // tenth of the value: 150 gives 15, so 20; 0.3 gives 0.03, so 0.05. Zero has no such step and
    // expects 1.
    const std::pair<double, double> cases[] = {
        {150, 20}, {1000, 100}, {12, 2},    {10, 1}, {2000, 200}, {10'000'000, 1'000'000},
        {5, 0.5},  {0.3, 0.05}, {3e8, 5e7}, {0, 1}};
    for (auto [x, step] : cases) EXPECT_DOUBLE_EQ(tickStep(x), step) << x;
    // The expected interval is the largest of 5, 10, 50, 100, 500 and so on that does not exceed
    // the count, so 99 still gives 50 and 4999 gives 1000.
    const std::pair<int, int> intervals[] = {{8, 5},     {9, 5},       {10, 10},      {99, 50},
                                             {120, 100}, {4999, 1000}, {20000, 10000}};
    for (auto [d, b] : intervals) EXPECT_EQ(frameLabelInterval(d), b) << d;
}

TEST(LightCurveGraphTest, GeometryAxesAndTicksOfASmallRun) {
    GraphRun run;
    const auto d = run.draw();
    const GraphRange& g = run.state.graphRange;
    EXPECT_EQ(g.plotWidth, 500);
    EXPECT_EQ(g.plotHeight, 160);
    EXPECT_EQ(g.xCentre, 320);
    EXPECT_DOUBLE_EQ(g.xScale, 1.0);
    EXPECT_DOUBLE_EQ(g.yScale, 12.5);
    EXPECT_EQ(g.shownCentre, 100);
    EXPECT_EQ(g.frameCount, 201);
    EXPECT_TRUE(run.graph.graphDrawn);
    // Value axis: steps of 200 up to 2000, every 16 pixels from the base line at 170.
    EXPECT_TRUE(hasText(d, "       0", run.at({8, 162})));
    // 1000 / 12.5 is 80 pixels above the base line; the further 8 lift the text so that it is
    // centred on its tick.
    EXPECT_TRUE(hasText(d, "    1000", run.at({8, 170 - 80 - 8})));
    EXPECT_TRUE(hasText(d, "    2000", run.at({8, 170 - 160 - 8})));
    // Frame axis: 499 visible frames, a label every 50.
    for (int f : {0, 50, 100, 150, 200}) EXPECT_TRUE(hasText(d, std::to_string(f), run.at({220 + f - 10, 180}))) << f;
    EXPECT_FALSE(hasText(d, "25", run.at({235, 180})));
    // Points are recorded where they were drawn; frame 0 was not measured.
    EXPECT_EQ(run.state.frameRecord(150).graphX, 370);
    // Frame 150 has the value 1500, and 1500 / 12.5 = 120. The recorded graphY leaves out the
    // title's band, whereas the shapes on the canvas include it, hence run.at() in the lookups.
    EXPECT_EQ(run.state.frameRecord(150).graphY, 170 - 120);
    // A position of 0 marks a frame that was not drawn.
    EXPECT_EQ(run.state.frameRecord(0).graphX, 0);
    EXPECT_EQ(run.graph.reportSpan.first, 1);
    EXPECT_EQ(run.graph.reportSpan.last, 200);
    EXPECT_EQ(run.graph.reportSpan.count, 200);
}

TEST(LightCurveGraphTest, MarkersShowTheEventFrameAndTheRanges) {
    GraphRun run;
    auto d = run.draw();
    // Frame 100 lies on the centre column at 1000 / 12.5 = 80 pixels up, so at y 90.
    const Drawn* event = ellipseAt(d, run.at({320 - 4, 90 - 4}));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->brush, (Rgb{255, 0, 0}));
    const Drawn* plain = ellipseAt(d, run.at({370 - 3, 50 - 3}));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->brush, objectColour(1));

    run.settings.rangesShown = true;
    // Frame 150 is put in two ranges at once to show that the fit marker, white with a coloured
    // outline, wins over the post range.
    run.state.frameRecord(150).inFitRange = 1;
    run.state.frameRecord(150).inPostRange = 1;
    run.state.frameRecord(60).inPreRange = 1;
    d = run.draw();
    const Drawn* fit = ellipseAt(d, run.at({370 - 4, 50 - 4}));
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(fit->brush, (Rgb{255, 255, 255}));
    EXPECT_EQ(fit->pen, (Rgb{204, 136, 68}));
    EXPECT_EQ(fit->penWidth, 2);
    const Drawn* pre = ellipseAt(d, run.at({280 - 4, 170 - 48 - 4}));
    ASSERT_NE(pre, nullptr);
    EXPECT_EQ(pre->brush, (Rgb{136, 204, 136}));

    // Turning the fit range off also changes the fill of the pre range marker, from light to dark
    // green.
    run.settings.fitRangeShown = false;
    d = run.draw();
    const Drawn* preOnly = ellipseAt(d, run.at({280 - 4, 170 - 48 - 4}));
    ASSERT_NE(preOnly, nullptr);
    EXPECT_EQ(preOnly->brush, (Rgb{0, 128, 0}));
}

// A scale taken from psfFlux itself, peaking at 1000, would be 6.25 and would put frame 150 back
// at 120 pixels, hiding the difference between the curves. At the net signal's scale it stands 750
// / 12.5 = 60 pixels up.
TEST(LightCurveGraphTest, PsfCurvesKeepTheScaleOfTheNetSignal) {
    GraphRun run;
    run.settings.psf = true;
    run.draw();
    EXPECT_DOUBLE_EQ(run.state.graphRange.yScale, 12.5);
    EXPECT_EQ(run.state.frameRecord(150).graphY, 170 - 60); // psfFlux 750 at the netSignal scale
}

TEST(LightCurveGraphTest, TitleNamesTheEventOnlyWhenItIsComplete) {
    GraphRun run;
    run.settings.title = {"2024-03-05 12:35", "1234", "Some Name", "TYC 1-2-3", "A. Observer"};
    auto d = run.draw();
    ASSERT_TRUE(
        hasText(d, "2024-03-05 12:35, (1234)Some Name occults TYC 1-2-3 observed by A. Observer", {16, 2}));
    // Too long for the graph at the chosen size, it is set smaller and ends inside the graph.
    for (const Drawn& s : d)
        if (s.text.find("occults") != std::string::npos) {
            RecordingCanvas measure;
            // Measuring on a fresh canvas works because the extent follows from the font set on
            // it; 16 is the title's left edge.
            measure.setFont(s.font);
            EXPECT_LT(s.font.size, run.settings.fontSize);
            EXPECT_LE(16 + measure.textExtent(s.text).x, run.canvas.width());
        }
    run.settings.title.starName.clear();
    d = run.draw();
    EXPECT_FALSE(std::any_of(d.begin(), d.end(),
                             [](const Drawn& s) { return s.text.find("occults") != std::string::npos; }));
}

TEST(LightCurveGraphTest, ZoomAndPositionChooseTheShownFrames) {
    GraphRun run;
    // The 49 frames are 24 on either side of the shown centre 100 + 50, so 126 to 174, and frame
    // 174 lands at 320 + 24 * 10 = 560.
    run.settings.zoom = 100; // 10 pixels per frame: 49 frames shown
    run.graph.shownOffset = 50;
    run.draw();
    EXPECT_EQ(run.state.graphRange.shownCentre, 150);
    EXPECT_EQ(run.state.frameRecord(150).graphX, 320);
    EXPECT_EQ(run.state.frameRecord(174).graphX, 560);
    EXPECT_EQ(run.state.frameRecord(175).graphX, 0); // outside the shown frames
    EXPECT_EQ(run.state.frameRecord(125).graphX, 0);
}

// The records are filled as in the other tests, yet in Idle mode the picture is a single grey fill
// and graphDrawn stays false.
TEST(LightCurveGraphTest, ClearingWithoutARun) {
    GraphRun run;
    run.state.measureMode = MeasureMode::Idle;
    drawLightCurve(run.canvas, run.state, run.graph, run.settings, false);
    const auto d = shapes(run.canvas);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, DrawOp::Kind::FillRect);
    EXPECT_EQ(d[0].brush, (Rgb{240, 240, 240}));
    EXPECT_FALSE(run.graph.graphDrawn);
}

TEST(TimeStampGraphTest, ResidualsAroundTheCentreWithoutDroppedFrames) {
    MeasurementState state;
    state.allocateFrames(101);
    for (int f = 0; f <= 100; ++f) {
        // Times count 10,000 units to the millisecond, so frames are 40 ms apart and 20,000 is the
        // 2 ms. The centre frame 50 is even and has no offset, which puts it on the zero line.
        state.frameRecord(f).stampTime =
            1'000'000 + f * 400'000 + (f % 2 ? 20'000 : 0); // +2 ms on odd frames
        state.frameRecord(f).sequenceTime = 1'000'000 + f * 400'000;
    }
    state.frameRecord(52).dropFlag = 1;
    RecordingCanvas canvas(600, 240);
    GraphState graph;
    GraphSettings settings;
    settings.zoom = 100;
    const int half = drawTimeStampGraph(canvas, state, graph, settings, 0);
    EXPECT_EQ(half, 50);
    const GraphRange& g = state.graphRange;
    EXPECT_EQ(g.centreFrame, 50);
    EXPECT_EQ(g.xCentre, 40 + 265);
    EXPECT_EQ(g.zeroY, 240 - 30 - 100);
    EXPECT_EQ(state.graphContent, GraphContent::TimeStampResiduals);
    // 2 ms is 40 pixels up at 10 ms over 200 pixels.
    EXPECT_EQ(state.frameRecord(51).graphY, 110 - 40);
    EXPECT_EQ(state.frameRecord(50).graphY, 110);
    EXPECT_EQ(state.frameRecord(51).graphX, 305 + 10);
    EXPECT_EQ(state.frameRecord(52).graphX, 0); // dropped: not drawn
    const auto d = shapes(canvas);
    EXPECT_TRUE(hasText(d, "-5", {16, 110 + 100 - 8}));
    EXPECT_TRUE(hasText(d, "5", {26, 110 - 100 - 8}));

    // A click picks the nearest drawn point, never the dropped frame.
    EXPECT_EQ(frameAtPoint(state, graph, 316, 71, nullptr), 51);
    // The dropped frame 52 would have stood at x 325, right beside the click. Of the drawn points,
    // frame 54 at (345, 110) is 19 pixels away and frame 50 at (305, 110) is 21, while 51 and 53
    // lie 40 pixels higher.
    EXPECT_EQ(frameAtPoint(state, graph, 326, 110, nullptr), 54);
}

TEST(ExportNamesTest, NamesFromTheIdentification) {
    ExportNameParts parts{"2024|12|05", "1234", "Some Name", "First Last", "D 12:34"};
    // Blanks become "-" in the object's name but "_" in the observer's, the date loses its
    // separators, and of the result cell just the leading "D" is used.
    EXPECT_EQ(frameFileName(parts), "20241205_1234_Some-Name_D_First_Last-Image.png");
    EXPECT_EQ(graphFileName(parts, true), "20241205_1234_Some-Name_D_First_Last.png");
    EXPECT_EQ(graphFileName(parts, false), "20241205_1234_Some-Name_First_Last.png");
    parts.resultCell.clear();
    // An empty result keeps its separator in the frame's name, hence the double underscore;
    // graphFileName with false drops the field and its separator together.
    EXPECT_EQ(frameFileName(parts), "20241205_1234_Some-Name__First_Last-Image.png");
    // What was typed may hold characters a file name cannot: a "/" would even name a folder.
    parts.observer = "Ann Lee/Smith|<2>";
    // Replacement is one for one: "|<" becomes two underscores and ">" one.
    EXPECT_EQ(graphFileName(parts, false), "20241205_1234_Some-Name_Ann_Lee_Smith__2_.png");
}

} // namespace
} // namespace orv

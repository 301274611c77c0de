#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "display/LightCurveGraph.h"
#include "support/GraphClicks.h"
#include "support/TestSupport.h"
#include "simulation/RecordingSimulator.h"
#include "ui/OrvantaWindows.h"

namespace orv {
namespace {

using ui::TForm1;

// A run over the whole video from its first frame, stopped at the last as a person presses Stop.
void runWholeVideo(TForm1& f, ui::ScriptedUiPort& port) {
    const int last = f.state().source.frameCount - 1;
    port.onProcessEvents = [&] {
        if (f.ScrollBar1.position == last && f.state().stopRequest == 0) f.SpeedButton2Click();
    };
    f.ScrollBar1.position = 0;
    f.ScrollBar1Change();
    f.SpeedButton4Click();
    port.onProcessEvents = nullptr;
}

// A simulated disappearance and reappearance timed through the window: the run, a click on the
// event frame, the fit, and the results list.
TEST(MainFormFitTest, TheFitTimesASimulatedEventWithinItsErrorAndTheListKeepsTimeOrder) {
    test::TempDir programFolder, videos;
    RecordingSpec spec = defaultRecordingSpec();
    spec.width = 160;
    spec.height = 120;
    spec.frameCount = 300;
    spec.frameRate = 25;
    spec.clockOffsetSeconds = 0;
    spec.stampJitterMs = 0;
    spec.led.enabled = false;
    spec.stars = {{60.3, 50.2, 150, 2.2}};
    spec.event.distanceKm = 1.5e8;
    spec.event.velocityKmPerSecond = 5;
    ASSERT_TRUE(writeSimulatedRecording(videos / "occ.ser", spec));
    auto plan = planRecording(spec);
    ASSERT_TRUE(plan);

    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows(port, programFolder.path());
    TForm1& f = windows.form1;
    f.openVideo(videos / "occ.ser");
    ASSERT_TRUE(f.state().videoLoaded);
    f.Image1MouseDown(TForm1::MouseButton::Left, 60, 50);
    // The stamps give the frame times; reading them sets the exposure middles the fit refers to.
    f.Button1Click();
    runWholeVideo(f, port);
    ASSERT_EQ(f.state().measureMode, MeasureMode::Measured);
    const double intervalMs = 40.0;
    f.Edit7.text = "40.0000";

    struct Expected {
        TickTime truth;
        char kind;
    };
    const Expected events[] = {{plan->disappearance, 'D'}, {plan->reappearance, 'R'}};
    std::vector<int> eventFrames;
    for (const Expected& event : events) {
        // The frame whose exposure holds the event.
        int e = 0;
        for (const SimulatedFrame& frame : plan->frames)
            if (frame.exposureStart <= event.truth) e = &frame - plan->frames.data();
        eventFrames.push_back(e);
        test::clickGraphFrame(f, e);
        ASSERT_EQ(f.state().runRange.eventFrame, e);
        f.Button18Click();
        ASSERT_TRUE(f.fitOutcome().fitted) << event.kind;
        EXPECT_EQ(f.Edit58.text, std::string(1, event.kind));
        const double errorMs = double(f.fitOutcome().eventTime - event.truth) / 1e4;
        EXPECT_LT(std::fabs(errorMs), std::max(3 * f.fitOutcome().errorMs, 0.25 * intervalMs))
            << event.kind << ": fitted minus true, ms; the fit's error is " << f.fitOutcome().errorMs;
        ASSERT_EQ(f.StringGrid4.cells.size(), 2u);
        EXPECT_EQ(f.StringGrid4.cells[0][0], std::string(1, event.kind));
        EXPECT_EQ(f.StringGrid4.cells[0][8], std::to_string(f.fitOutcome().eventTime));
        EXPECT_EQ(f.StringGrid4.cells[0][7], "100");
        f.Button20Click();
    }
    // Added as D then R, listed in time order and numbered.
    ASSERT_EQ(f.StringGrid3.cells.size(), 3u);
    EXPECT_EQ(f.StringGrid3.cells[0][0], "D/R");
    EXPECT_EQ(f.StringGrid3.cells[1][0], "D1");
    EXPECT_EQ(f.StringGrid3.cells[2][0], "R1");

    // Choosing the D row shows its event close up (the R fit is the one on the graph); choosing
    // the R row shows that fit again, its model drawn.
    const auto closeUpOf = [&](int row) {
        f.StringGrid3.row = row;
        f.StringGrid3Click();
        EXPECT_TRUE(f.CheckBoxEventView.checked);
        EXPECT_TRUE(f.graphState().windowShown);
    };
    closeUpOf(1);
    EXPECT_NE(f.graphPointOf(eventFrames[0]), (Point{0, 0}));
    EXPECT_EQ(f.graphPointOf(eventFrames[1]), (Point{0, 0}));
    closeUpOf(2);
    EXPECT_EQ(f.graphPointOf(eventFrames[0]), (Point{0, 0}));
    EXPECT_NE(f.graphPointOf(eventFrames[1]), (Point{0, 0}));

    // A miss on the current event frame, added, sorts between them and keeps "M".
    test::clickGraphFrame(f, 150);
    f.Button21Click();
    EXPECT_EQ(f.StringGrid4.cells[0][0], "M");
    f.Button20Click();
    ASSERT_EQ(f.StringGrid3.cells.size(), 4u);
    EXPECT_EQ(f.StringGrid3.cells[2][0], "M");
    EXPECT_EQ(f.StringGrid3.row, 2);
    f.Button22Click();
    EXPECT_EQ(f.StringGrid3.cells.size(), 3u);

    // The chi-square listing: 1001 lines, the best shift's line among them.
    const std::size_t before = f.Memo4.lines.size();
    f.Button19Click();
    EXPECT_EQ(f.Memo4.lines.size(), before + 1001);
    // ... and the map window shows the last fit.
    EXPECT_TRUE(windows.kai.visible);
    EXPECT_FALSE(windows.kai.Image1.canvas.ops().empty());
    EXPECT_EQ(windows.kai.source.outcome, &f.fitOutcome());

    // "Re-analyzing" asks first; "No" keeps everything.
    port.answers = {ui::MessageAnswer::No};
    f.Button36Click();
    EXPECT_EQ(f.StringGrid3.cells.size(), 3u);
    EXPECT_EQ(f.state().measureMode, MeasureMode::Measured);
    f.Button36Click(); // answered Yes
    ASSERT_EQ(f.StringGrid3.cells.size(), 1u);
    EXPECT_EQ(f.StringGrid3.cells[0][0], "D/R");
    EXPECT_EQ(f.state().measureMode, MeasureMode::Idle);
    EXPECT_EQ(f.PageControl1.activePageIndex, TForm1::MeasureTab);
    EXPECT_FALSE(f.PageControl1.pages[TForm1::ReportTab].enabled);
    EXPECT_EQ(f.state().frameRecord(100).object(1).netSignal, 0.0);
}

TEST(MainFormFitTest, ModelControlsFollowTheirBoxes) {
    test::TempDir programFolder;
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows(port, programFolder.path());
    TForm1& f = windows.form1;
    f.Edit47.text = "abc";
    f.Edit47Commit();
    EXPECT_EQ(f.Edit47.text, "0");
    EXPECT_EQ(f.ScrollBar8.position, 0);
    f.Edit47.text = "2500";
    f.Edit47Commit();
    EXPECT_EQ(f.Edit47.text, "2000");
    EXPECT_EQ(f.ScrollBar8.position, 2000);
    f.Edit46.text = "x";
    f.Edit46Exit();
    EXPECT_EQ(f.Edit46.text, "50");
    EXPECT_EQ(f.ScrollBar9.position, 50);
    f.Edit46.text = "x";
    f.Edit46Enter();
    EXPECT_EQ(f.Edit46.text, "0");
    EXPECT_EQ(f.ScrollBar9.position, 100);
    f.Edit18.text = "33.36";
    f.Edit18Enter();
    EXPECT_EQ(f.ScrollBar6.position, 334);
    EXPECT_EQ(f.Edit18.text, "33");
    f.UpDown18.position = 7;
    f.UpDown18Click();
    EXPECT_EQ(f.Edit45.text, "0.7");

    // Held with the mouse, the outer end of the range before the event moves by 1 five times,
    // then by 3; single clicks always move by 1.
    f.UpDown12.position = -30;
    f.UpDown12MouseDown();
    std::vector<int> positions;
    for (int i = 0; i < 8; ++i) {
        --f.UpDown12.position;
        f.UpDown12Click();
        positions.push_back(f.UpDown12.position);
    }
    f.UpDown12MouseUp();
    EXPECT_EQ(positions, (std::vector<int>{-31, -32, -33, -34, -35, -38, -41, -44}));
    --f.UpDown12.position;
    f.UpDown12Click();
    EXPECT_EQ(f.UpDown12.position, -45);
}

// The automatic searches try the settings in their fixed order: coarse steps, then finer ones
// around the best, and leave the best setting on the page.
TEST(MainFormFitTest, AutomaticSearchesTryTheirSettingsInOrder) {
    test::TempDir programFolder, videos;
    RecordingSpec spec = defaultRecordingSpec();
    spec.width = 120;
    spec.height = 90;
    spec.frameCount = 160;
    spec.frameRate = 25;
    spec.led.enabled = false;
    spec.clockOffsetSeconds = 0;
    spec.stampJitterMs = 0;
    spec.stars = {{50.3, 40.2, 150, 2.2}};
    ASSERT_TRUE(writeSimulatedRecording(videos / "a.ser", spec));
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows(port, programFolder.path());
    TForm1& f = windows.form1;
    f.openVideo(videos / "a.ser");
    f.Image1MouseDown(TForm1::MouseButton::Left, 50, 40);
    f.Button1Click();
    runWholeVideo(f, port);
    test::clickGraphFrame(f, 60);

    const auto settings = [&] {
        std::vector<double> s;
        for (const auto& [setting, score] : f.autoFitTrials()) s.push_back(setting);
        return s;
    };
    // Contact angle: 0, 5, ..., 85 degrees, then the best +-5 in whole degrees within 0 .. 89.
    f.RadioGroup4.itemIndex = 1;
    f.Button18Click();
    std::vector<double> tried = settings();
    ASSERT_GE(tried.size(), 18u);
    for (int d = 0; d <= 17; ++d) EXPECT_EQ(tried[std::size_t(d)], 5.0 * d);
    const std::vector<double> fine(tried.begin() + 18, tried.end());
    ASSERT_FALSE(fine.empty());
    for (std::size_t i = 1; i < fine.size(); ++i) EXPECT_EQ(fine[i], fine[i - 1] + 1);
    EXPECT_GE(fine.front(), 0);
    EXPECT_LE(fine.back(), 89);
    // The best trial of the fine phase is the angle left on the page.
    const auto& trials = f.autoFitTrials();
    auto best = std::min_element(trials.begin() + 18, trials.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(f.ScrollBar6.position, int(best->first * 10));
    EXPECT_TRUE(f.fitOutcome().fitted);

    // Time difference: 0, 100, ..., 1000 ms, then +-50 in tens, then +-5 in ones.
    f.ScrollBar6.position = 0;
    f.ScrollBar6Change();
    f.RadioGroup4.itemIndex = 3;
    f.Button18Click();
    tried = settings();
    ASSERT_GE(tried.size(), 11u + 6u + 6u);
    for (int k = 0; k <= 10; ++k) EXPECT_EQ(tried[std::size_t(k)], 100.0 * k);
    EXPECT_EQ(std::fmod(tried[11], 10.0), 0.0);
    EXPECT_EQ(tried[tried.size() - 1] - tried[tried.size() - 2], 1.0);

    // Step height with a time difference: 15, 25, ..., 95 and 100 %, then +-5 around the best.
    f.Edit47.text = "300";
    f.Edit47Commit();
    f.RadioGroup4.itemIndex = 2;
    f.Button18Click();
    tried = settings();
    ASSERT_GE(tried.size(), 10u);
    const double coarse[] = {15, 25, 35, 45, 55, 65, 75, 85, 95, 100};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(tried[std::size_t(k)], coarse[k]);
    // Without a time difference the step-height search is a single fit.
    f.Edit47.text = "0";
    f.Edit47Commit();
    f.Button18Click();
    EXPECT_TRUE(f.autoFitTrials().empty());
}


// The run measures the frame it starts on: an event a few frames into the run takes its bright
// level from measured frames only, not from a frame left at zero.
TEST(MainFormFitTest, AnEventNearTheRunsStartTakesItsLevelsFromMeasuredFrames) {
    test::TempDir programFolder, videos;
    RecordingSpec spec = defaultRecordingSpec();
    spec.width = 160;
    spec.height = 120;
    spec.frameCount = 200;
    spec.frameRate = 25;
    spec.clockOffsetSeconds = 0;
    spec.stampJitterMs = 0;
    spec.led.enabled = false;
    spec.stars = {{60.3, 50.2, 150, 2.2}};
    spec.event.disappearance = spec.utcStart + 10'130'000; // in the exposure of frame 25
    spec.event.reappearance = spec.utcStart + 60'000'000;
    ASSERT_TRUE(writeSimulatedRecording(videos / "early.ser", spec));

    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows(port, programFolder.path());
    TForm1& f = windows.form1;
    f.openVideo(videos / "early.ser");
    ASSERT_TRUE(f.state().videoLoaded);
    f.Image1MouseDown(TForm1::MouseButton::Left, 60, 50);
    f.Button1Click();
    runWholeVideo(f, port);
    ASSERT_EQ(f.state().measureMode, MeasureMode::Measured);
    const FrameRecord& first = f.state().frameRecord(0);
    ASSERT_TRUE(first.measured);
    EXPECT_NEAR(first.object(1).netSignal, f.state().frameRecord(1).object(1).netSignal,
                0.2 * f.state().frameRecord(1).object(1).netSignal);

    // The bright side's range, 30 to 11 frames before the event, begins with the run's first frame.
    test::clickGraphFrame(f, 25);
    ASSERT_EQ(f.state().runRange.eventFrame, 25);
    f.Button18Click();
    ASSERT_TRUE(f.fitOutcome().fitted);
    // The bright level is the star's, about that of the frames before the event.
    double bright = 0;
    for (int i = 1; i <= 14; ++i) bright += f.state().frameRecord(i).object(1).netSignal / 14;
    EXPECT_NEAR(f.fitOutcome().hi, bright, 0.1 * bright);
    const double errorMs = double(f.fitOutcome().eventTime - *spec.event.disappearance) / 1e4;
    EXPECT_LT(std::fabs(errorMs), std::max(3 * f.fitOutcome().errorMs, 10.0));
}


// What a drawing put where: each point's circle and each text's box in the font it was set in.
struct GraphBoxes {
    std::vector<Box> points;
    std::vector<std::pair<std::string, Box>> texts;
    std::vector<std::vector<Point>> fittedCurves; // red polylines two pixels wide
};

GraphBoxes boxesOf(const RecordingCanvas& c) {
    GraphBoxes out;
    Font font;
    Rgb pen{};
    int penWidth = 1;
    for (const DrawOp& op : c.ops()) {
        switch (op.kind) {
        case DrawOp::Kind::Font:
            font = op.font;
            break;
        case DrawOp::Kind::Pen:
            pen = op.colour;
            penWidth = op.penWidth;
            break;
        case DrawOp::Kind::Ellipse:
            out.points.push_back({op.points[0], op.points[1]});
            break;
        case DrawOp::Kind::Text: {
            RecordingCanvas measure;
            measure.setFont(font);
            const Point extent = measure.textExtent(op.text);
            out.texts.push_back({op.text, {op.points[0], {op.points[0].x + extent.x, op.points[0].y + extent.y}}});
            break;
        }
        case DrawOp::Kind::Polyline:
            if (pen == Rgb{255, 0, 0} && penWidth == 2) out.fittedCurves.push_back(op.points);
            break;
        default:
            break;
        }
    }
    return out;
}

// The axes carry bare numbers; the title names the occultation; every other text is the results'.
bool isAxisLabel(const std::string& text) {
    return text.find_first_not_of(" 0123456789.-") == std::string::npos;
}

// The fitted event seen close up: its frames across the whole graph, the model through the fit
// range at the frames' own places, and the results text and the title clear of every point, of
// every axis label and of each other, at the graph's smallest and largest sizes and over the whole
// run as well.
TEST(MainFormFitTest, TheFitIsSeenCloseUpWithItsResultsClearOfTheCurve) {
    test::TempDir programFolder, videos;
    RecordingSpec spec = defaultRecordingSpec();
    spec.width = 120;
    spec.height = 90;
    spec.frameCount = 160;
    spec.frameRate = 25;
    spec.led.enabled = false;
    spec.stars = {{50.3, 40.2, 150, 2.2}, {90.2, 60.4, 260, 2.2}};
    ASSERT_TRUE(writeSimulatedRecording(videos / "occ.ser", spec));
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows(port, programFolder.path());
    TForm1& f = windows.form1;
    f.openVideo(videos / "occ.ser");
    ASSERT_TRUE(f.state().videoLoaded);
    f.Image1MouseDown(TForm1::MouseButton::Left, 50, 40);
    f.Image1MouseDown(TForm1::MouseButton::Right, 90, 60);
    f.AddStar1Click();
    // The title as an identification leaves it.
    ReportFields& named = windows.identifire.reportFields;
    named.eventDateText = "2024 Mar 5";
    named.eventHourText = " 12.6";
    named.asteroidNumberText = "99942";
    named.asteroidNameText = "Demotrix";
    named.starNameText = "TYC 1234-00567-1";
    named.observerText = "Ann Lee";
    runWholeVideo(f, port);
    ASSERT_EQ(f.state().measureMode, MeasureMode::Measured);
    const Point click = f.graphPointOf(80);
    ASSERT_NE(click, (Point{0, 0}));
    f.Image4MouseUp(click.x, click.y);
    ASSERT_EQ(f.state().runRange.eventFrame, 80);
    f.Button18Click();
    ASSERT_TRUE(f.fitOutcome().fitted);
    f.CheckBox8.checked = true;
    f.CheckBox8Click();
    ASSERT_TRUE(f.CheckBoxEventView.checked);

    const RangeEnds& ends = f.rangeEnds();
    ASSERT_GE(ends.fitFirst, 0);
    for (const auto& [width, height] : {std::pair{360, 140}, std::pair{1900, 700}}) {
        for (const bool closeUp : {true, false}) {
            f.CheckBoxEventView.checked = closeUp;
            f.CheckBoxEventViewClick();
            f.ScrollBar1.position = 10;
            f.Image4Resize(width, height);
            const std::string where = std::to_string(width) + "x" + std::to_string(height) + (closeUp ? " close" : " run");
            ASSERT_EQ(f.Image4.canvas.width(), width);
            const GraphBoxes drawn = boxesOf(f.Image4.canvas);

            // The model through the fit range: a vertex at each frame of it, where its point stands.
            ASSERT_EQ(drawn.fittedCurves.size(), 1u) << where;
            if (closeUp) {
                const std::vector<Point>& curve = drawn.fittedCurves[0];
                ASSERT_EQ(int(curve.size()), ends.fitLast - ends.fitFirst + 1) << where;
                for (int k = 0; k < int(curve.size()); ++k)
                    EXPECT_EQ(curve[std::size_t(k)].x, f.graphPointOf(ends.fitFirst + k).x) << where << " " << k;
                // The close-up fills the plot: the fit range alone takes more than half its width.
                const int plotWidth = f.state().graphRange.plotWidth;
                EXPECT_GT(curve.back().x - curve.front().x, plotWidth / 2) << where;
            }

            std::vector<Box> results;
            std::vector<Box> labels;
            Box title;
            for (const auto& [text, box] : drawn.texts) {
                EXPECT_GE(box.topLeft.x, 0) << where << " " << text;
                EXPECT_GE(box.topLeft.y, 0) << where << " " << text;
                EXPECT_LE(box.bottomRight.x, width) << where << " " << text;
                EXPECT_LE(box.bottomRight.y, height) << where << " " << text;
                if (text.find(" occults ") != std::string::npos)
                    title = box;
                else if (isAxisLabel(text))
                    labels.push_back(box);
                else
                    results.push_back(box);
            }
            ASSERT_FALSE(title.empty()) << where;
            ASSERT_GE(results.size(), 4u) << where;
            ASSERT_FALSE(drawn.points.empty()) << where;
            std::vector<Box> clear = results;
            clear.push_back(title);
            for (const Box& text : clear) {
                for (const Box& point : drawn.points) EXPECT_FALSE(text.overlaps(point)) << where;
                for (const Box& label : labels) EXPECT_FALSE(text.overlaps(label)) << where;
            }
            for (const Box& line : results) EXPECT_FALSE(line.overlaps(title)) << where;
            EXPECT_EQ(f.ScrollBar1.position, 10) << where; // a new size moves no video
        }
    }
}

} // namespace
} // namespace orv

#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <functional>

#include "photometry/SyntheticFrames.h"
#include "support/GraphClicks.h"
#include "support/TestSupport.h"
#include "ui/OrvantaWindows.h"

namespace orv {
namespace {

using test::TempDir;
using ui::TForm1;

constexpr TickTime t0 = 638452388962500000; // 2024-03-05 12:34:56.25

struct Window {
    TempDir programFolder;
    TempDir videos;
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows{port, programFolder.path()};
    TForm1& form = windows.form1;

    // A field with a target and a base star, stamped every 40 ms from t0.
    void open(int frames = 80, const std::string& settings = "[Cam]\r\nSharpCapVersion=4.1.11757.0\r\n") {
        std::vector<test::Samples> all;
        for (int n = 0; n < frames; ++n) {
            auto s = test::renderFrame(200, 150, 8, 20, {{80, 70, 120, 2.3}, {140, 50, 180, 2.3}});
            const auto stamp = static_cast<std::uint64_t>(t0 + n * 400'000);
            for (int b = 0; b < 8; ++b) s[std::size_t(b)] = static_cast<std::uint8_t>(stamp >> (8 * b));
            all.push_back(s);
        }
        test::writeSerFrames(videos / "v.ser", 200, 150, 8, all);
        if (!settings.empty()) test::writeBytes(videos / "v.CameraSettings.txt", settings);
        form.openVideo(videos / "v.ser");
    }
    void moveTo(int frame) {
        form.ScrollBar1.position = frame;
        form.ScrollBar1Change();
    }
};

void moveTo(TForm1& form, int frame) {
    form.ScrollBar1.position = frame;
    form.ScrollBar1Change();
}

TEST(MainFormWindowTest, StartUpStateAndControlsBeforeAVideo) {
    Window w;
    EXPECT_EQ(w.form.PageControl1.activePageIndex, TForm1::PreliminaryTab);
    EXPECT_FALSE(w.form.ScrollBar1.enabled);
    EXPECT_FALSE(w.form.UpDown1.enabled);
    EXPECT_FALSE(w.form.Button13.enabled);
    EXPECT_FALSE(w.form.PageControl1.pages[TForm1::DiffractionTab].enabled);
    EXPECT_TRUE(w.form.CheckBox1.checked);
    EXPECT_EQ(std::count(w.form.CheckListBox1.checked.begin(), w.form.CheckListBox1.checked.end(), true), 9);
    EXPECT_EQ(w.form.state().stopRequest, 1);
    EXPECT_TRUE(w.form.state().isDefined(1));
    EXPECT_EQ(w.windows.waitInfo.caption, "WaitInfo");
    EXPECT_EQ(w.windows.fileInfo.caption, "FileInfo");
    EXPECT_FALSE(w.windows.fileInfo.visible);
    // Nothing to step to yet.
    w.form.SpeedButton9Click();
    w.form.SpeedButton4Click();
    EXPECT_EQ(w.form.PageControl1.activePageIndex, TForm1::PreliminaryTab);
    EXPECT_EQ(w.form.state().measureMode, MeasureMode::Idle);
}

TEST(MainFormWindowTest, OpeningEnablesTheControlsAndShowsTheFirstFrame) {
    Window w;
    w.open();
    const TForm1& f = w.form;
    EXPECT_TRUE(f.ScrollBar1.enabled);
    EXPECT_TRUE(f.UpDown1.enabled && f.TrackBar1.enabled && f.Button14.enabled);
    EXPECT_FALSE(f.Panel13.visible);
    EXPECT_EQ(f.Image1.bitmap.width, 200);
    EXPECT_EQ(f.Image1.shownWidth, 200);
    EXPECT_EQ(f.Edit3.text, "2024.03.05");
    EXPECT_EQ(f.Edit4.text, "12");
    EXPECT_EQ(f.Edit5.text, "34");
    EXPECT_EQ(f.Edit6.text, "56.2500");
    EXPECT_EQ(f.Edit13.text, "0");
    EXPECT_EQ(f.Edit7.text, "40.0000");
    EXPECT_EQ(f.Memo3.lines.back(), "Width=200");
    EXPECT_EQ(f.ScrollBar2.position, 186);
    EXPECT_TRUE(f.state().noStarYet);
    EXPECT_FALSE(f.Image2.canvas.ops().empty()); // the strip was cleared to its blank state
}

TEST(MainFormWindowTest, FrameTimeFieldsFollowTheStampPosition) {
    Window w;
    w.open(80, "[Cam]\r\nSharpCapVersion=4.0.9000.0\r\n"); // stamps mark the exposure end
    w.moveTo(3);
    EXPECT_EQ(w.form.Edit3.text, "2024.03.05");
    EXPECT_EQ(w.form.Edit6.text, "");
    EXPECT_EQ(w.form.Edit15.text, "56.3700");
    EXPECT_EQ(w.form.Edit14.text, "");
    EXPECT_EQ(w.form.state().frameRecord(3).stampCopyTime, t0 + 3 * 400'000);

    // A dropped frame keeps the date, hour and minute shown before.
    w.form.state().frameRecord(5).dropFlag = 1;
    w.moveTo(5);
    EXPECT_EQ(w.form.Edit6.text, "Frm Drop");
    EXPECT_EQ(w.form.Edit5.text, "34");
}

TEST(MainFormWindowTest, OneSecondStepsMoveByTheFrameRate) {
    Window w;
    w.open(80); // 25 frames per second
    w.form.Button14Click();
    EXPECT_EQ(w.form.ScrollBar1.position, 25);
    w.form.Button14Click();
    w.form.Button14Click();
    EXPECT_EQ(w.form.ScrollBar1.position, 75);
    w.form.Button14Click(); // 100 is past the end
    EXPECT_EQ(w.form.ScrollBar1.position, 75);
    w.form.UpDown11Click(-1);
    EXPECT_EQ(w.form.ScrollBar1.position, 50);
    EXPECT_EQ(w.form.UpDown11.position, 0);
    EXPECT_EQ(w.form.Edit13.text, "50");
}

TEST(MainFormWindowTest, BrightnessSlidersKeepTheirDistance) {
    Window w;
    w.open(4);
    w.form.TrackBar2.position = 950;
    w.form.TrackBar2Change();
    w.form.TrackBar1.position = 900;
    w.form.TrackBar1Change();
    EXPECT_EQ(w.form.TrackBar1.position, 850);
    EXPECT_EQ(w.form.Memo3.lines.back(), "TR1=850");
    w.form.TrackBar2.position = 900;
    w.form.TrackBar2Change();
    EXPECT_EQ(w.form.TrackBar2.position, 950);
    EXPECT_EQ(w.form.Memo3.lines.back(), "TR2=950");
    w.form.UpDown5.position = 15;
    w.form.UpDown5Click();
    EXPECT_EQ(w.form.Edit43.text, "1.5");
    w.form.ScrollBar7.position = 15;
    w.form.ScrollBar7Change();
    EXPECT_EQ(w.form.Image1.shownWidth, 300);
    EXPECT_EQ(w.form.Image1.shownHeight, 225);
}

TEST(MainFormWindowTest, ObjectsThroughClicksTheMenuAndTheList) {
    Window w;
    w.open(10);
    TForm1& f = w.form;
    f.Image1MouseDown(TForm1::MouseButton::Left, 81, 69);
    EXPECT_EQ(f.state().object(1).x, 80);
    EXPECT_TRUE(f.state().stepFlags.preliminaryDone);
    EXPECT_EQ(f.Panel16.colour, (ui::Colour{0, 255, 255}));

    // The new object gets fresh radii; the list shows it in its colour.
    f.UpDown3.position = 15;
    f.UpDown3Click();
    f.Image1MouseDown(TForm1::MouseButton::Right, 139, 51);
    f.AddStar1Click();
    EXPECT_TRUE(f.state().isDefined(2));
    EXPECT_EQ(f.state().currentObject(), 2);
    EXPECT_EQ(f.ComboBox1.itemIndex, 1);
    EXPECT_EQ(f.ComboBox1.colour, (ui::Colour{255, 255, 136}));
    EXPECT_EQ(f.UpDown3.position, 20);
    EXPECT_EQ(f.Edit10.text, "20");
    EXPECT_EQ(f.state().object(1).outerRadius, 15);

    // Choosing object 1 again loads its settings; an item beyond the defined ones is clamped.
    f.ComboBox1.itemIndex = 0;
    f.ComboBox1Change();
    EXPECT_EQ(f.UpDown3.position, 15);
    EXPECT_EQ(f.UpDown2.max, 14);
    EXPECT_EQ(f.ComboBox1.colour, (ui::Colour{136, 255, 255}));
    f.ComboBox1.itemIndex = 6;
    f.ComboBox1Change();
    EXPECT_EQ(f.ComboBox1.itemIndex, 1);
    EXPECT_EQ(f.state().currentObject(), 2);

    // Radius bounds follow each change.
    f.UpDown2.position = 8;
    f.UpDown2Click();
    EXPECT_EQ(f.UpDown1.max, 7);
    EXPECT_EQ(f.UpDown3.min, 9);
    EXPECT_EQ(f.state().object(2).innerRadius, 8);

    // Delete: only the last object, and never the only one.
    f.DeleteStar1Click();
    EXPECT_FALSE(f.state().isDefined(2));
    EXPECT_EQ(f.state().currentObject(), 1);
    EXPECT_EQ(f.ComboBox1.itemIndex, 0);
    f.DeleteStar1Click();
    EXPECT_TRUE(f.state().isDefined(1));
}

TEST(MainFormWindowTest, TabRulesAndStepButtons) {
    Window w;
    w.open(10);
    TForm1& f = w.form;
    f.SpeedButton9Click();
    EXPECT_EQ(f.PageControl1.activePageIndex, TForm1::LEDTab);
    EXPECT_TRUE(std::all_of(f.CheckListBox1.checked.begin(), f.CheckListBox1.checked.end(),
                            [](bool b) { return b; }));
    f.Button16Click();
    EXPECT_EQ(f.PageControl1.activePageIndex, TForm1::MeasureTab);
    f.Button23Click(); // nothing identified yet
    EXPECT_EQ(f.PageControl1.activePageIndex, TForm1::MeasureTab);
    f.PageControl1Change(TForm1::DiffractionTab);
    EXPECT_FALSE(f.PageControl1.pages[TForm1::DiffractionTab].enabled);

    // After the correction is applied, visiting the LED tab changes nothing.
    f.state().stepFlags.ledDone = true;
    f.state().measureMode = MeasureMode::Measured;
    f.PageControl1Change(TForm1::LEDTab);
    EXPECT_EQ(f.state().measureMode, MeasureMode::Measured);

    f.state().stepFlags.ledPartial = true;
    f.state().stepFlags.ledDone = false;
    f.stepFlagsChanged();
    EXPECT_EQ(f.Panel17.colour, (ui::Colour{255, 255, 0}));
}

TEST(MainFormWindowTest, FileInformationShowsBothColumns) {
    Window w;
    w.form.SpeedButton3Click();
    EXPECT_FALSE(w.windows.fileInfo.visible); // no video yet
    w.open(4);
    w.form.SpeedButton3Click();
    EXPECT_TRUE(w.windows.fileInfo.visible);
    EXPECT_EQ(w.windows.fileInfo.Memo1.lines.size(), 13u);
    EXPECT_EQ(w.windows.fileInfo.Memo2.lines.size(), 26u);
    EXPECT_EQ(w.windows.fileInfo.Memo2.lines[0], "Cam");
    EXPECT_EQ(w.windows.fileInfo.Memo1.lines[4], "Image width: 200");
}

} // namespace
} // namespace orv

namespace orv {
namespace {

TEST(MainFormWindowTest, FolderButtonsRememberAndForgetTheWorkingFolders) {
    Window w;
    TForm1& f = w.form;
    w.port.fileAnswers = {w.videos / "night 1", w.videos / "predictions"};
    f.Button27Click();
    f.Button29Click();
    EXPECT_EQ(f.Edit49.text, (w.videos / "night 1").string());
    EXPECT_EQ(f.Edit50.text, (w.videos / "predictions").string());
    EXPECT_EQ(f.configDir().videoFolder, (w.videos / "night 1").string());
    const std::string file = test::readBytes(f.config()->path());
    EXPECT_NE(file.find("  [Video     ] " + (w.videos / "night 1").string() + "\r\n"), std::string::npos);
    EXPECT_EQ(f.Memo8.lines, f.config()->lines());

    // A dialog closed without a choice changes nothing.
    f.Button31Click();
    EXPECT_EQ(f.Edit51.text, "");

    // Clearing forgets the folder in the file; the session keeps using it.
    f.Button28Click();
    EXPECT_EQ(f.Edit49.text, "");
    EXPECT_EQ(f.configDir().videoFolder, (w.videos / "night 1").string());
    EXPECT_NE(test::readBytes(f.config()->path()).find("  [Video     ] \r\n"), std::string::npos);

    // The next start reads what was kept.
    ui::ScriptedUiPort port;
    ui::OrvantaWindows again{port, w.programFolder.path()};
    EXPECT_EQ(again.form1.Edit49.text, "");
    EXPECT_EQ(again.form1.Edit50.text, (w.videos / "predictions").string());
    EXPECT_TRUE(port.messages.empty());
}

// A run shows its frame and lets events run only when the port says so. Every frame is measured
// and stored all the same, byte for byte as by a run that shows each frame, and the frame the run
// ends on is shown.
TEST(MainFormRunTest, ARunShownNowAndThenStoresWhatAFrameByFrameRunStores) {
    struct Run {
        std::vector<std::array<std::uint8_t, frameRecordBytes>> records;
        int eventsLet = 0;
        std::string frameShown;
        std::size_t stripOps = 0;
        std::vector<int> pointsShown; // the graph's points each time the window caught up
        int halfwayRightmost = -1;    // the rightmost point when frame 30 was shown
    };
    // Stars that drift (so that tracking moves them) and a target that fades and comes back.
    std::vector<test::Samples> frames;
    for (int n = 0; n < 60; ++n) {
        const double target = n >= 25 && n < 35 ? 15 : 120;
        auto s = test::renderFrame(200, 150, 8, 20 + n % 3,
                                   {{80 + 0.35 * n, 70 - 0.2 * n, target, 2.3}, {140 + 0.35 * n, 50, 230, 2.0},
                                    {40 + 0.35 * n, 110, 90, 2.6}});
        const auto stamp = static_cast<std::uint64_t>(t0 + n * 400'000);
        for (int b = 0; b < 8; ++b) s[std::size_t(b)] = static_cast<std::uint8_t>(stamp >> (8 * b));
        frames.push_back(s);
    }
    auto run = [&frames](std::function<bool()> rule) {
        Window w;
        test::writeSerFrames(w.videos / "v.ser", 200, 150, 8, frames);
        w.form.openVideo(w.videos / "v.ser");
        TForm1& f = w.form;
        f.Image1MouseDown(TForm1::MouseButton::Left, 80, 70);
        f.Image1MouseDown(TForm1::MouseButton::Right, 140, 50);
        f.AddStar1Click();
        f.Image1MouseDown(TForm1::MouseButton::Right, 40, 110);
        f.AddStar1Click();
        moveTo(f, 2);
        Run r;
        w.port.progressRule = std::move(rule);
        w.port.onProcessEvents = [&r, &f] {
            ++r.eventsLet;
            int points = 0;
            int rightmost = 0;
            for (const DrawOp& op : f.Image4.canvas.ops())
                if (op.kind == DrawOp::Kind::Ellipse) {
                    ++points;
                    rightmost = std::max(rightmost, op.points[1].x);
                }
            r.pointsShown.push_back(points);
            if (f.ScrollBar1.position == 30) r.halfwayRightmost = rightmost;
        };
        // No Stop: the run ends by itself at the last frame, and says so.
        f.SpeedButton4Click();
        EXPECT_EQ(f.ScrollBar1.position, 59);
        EXPECT_EQ(f.state().measureMode, MeasureMode::Measured);
        EXPECT_EQ(f.state().runRange.runEnd, 59);
        EXPECT_TRUE(f.Panel43.visible);
        EXPECT_NE(f.Panel43.caption.find("last frame"), std::string::npos);
        for (int n = 0; n < 60; ++n) {
            r.records.emplace_back();
            encodeFrameRecord(f.state().frameRecord(n), r.records.back());
        }
        r.frameShown = f.Edit13.text;
        r.stripOps = f.Image2.canvas.ops().size();
        return r;
    };
    const Run everyFrame = run(nullptr);
    int asked = 0;
    const Run now = run([&asked] { return ++asked % 7 == 0; });
    const Run never = run([] { return false; });

    EXPECT_EQ(everyFrame.eventsLet, 57);
    // The graph grew with the run: the frames measured so far, at the whole run's scale (frame 30
    // about half way across), three objects' points for each.
    ASSERT_EQ(everyFrame.pointsShown.size(), 57u);
    EXPECT_EQ(everyFrame.pointsShown.front(), 3 * 2); // frames 2 and 3
    EXPECT_TRUE(std::is_sorted(everyFrame.pointsShown.begin(), everyFrame.pointsShown.end()));
    EXPECT_EQ(everyFrame.pointsShown.back(), 3 * 58);
    const int width = 600;
    EXPECT_GT(everyFrame.halfwayRightmost, width * 2 / 5);
    EXPECT_LT(everyFrame.halfwayRightmost, width * 3 / 5);
    EXPECT_EQ(now.eventsLet, 8);
    EXPECT_EQ(never.eventsLet, 0);
    for (const Run* r : {&now, &never}) {
        EXPECT_EQ(r->frameShown, "59");
        EXPECT_EQ(r->stripOps, everyFrame.stripOps); // no bar is lost
        for (int n = 0; n < 60; ++n)
            ASSERT_EQ(r->records[std::size_t(n)], everyFrame.records[std::size_t(n)]) << "frame " << n;
    }
    // The run measured something worth comparing: the target fades and every object moves.
    const auto result = [&](int n, int k) { return decodeFrameRecord(everyFrame.records[std::size_t(n)]).object(k); };
    EXPECT_LT(result(30, 1).netSignal, 0.3 * result(10, 1).netSignal);
    for (int k = 1; k <= 3; ++k) EXPECT_GT(result(59, k).x - result(3, k).x, 10) << "object " << k;
}

TEST(MainFormGraphTest, AClickOnTheGraphChoosesTheEventFrameAndItsRanges) {
    Window w;
    w.open(120);
    TForm1& f = w.form;
    f.Image1MouseDown(TForm1::MouseButton::Left, 80, 70);
    moveTo(f, 10);
    w.port.onProcessEvents = [&] {
        if (f.ScrollBar1.position == 110) f.SpeedButton2Click();
    };
    f.SpeedButton4Click();
    ASSERT_EQ(f.state().measureMode, MeasureMode::Measured);
    ASSERT_TRUE(f.graphState().graphDrawn);
    EXPECT_EQ(f.state().runRange.eventFrame, 60);
    EXPECT_EQ(f.ScrollBar3.position, 10);

    // Frame 105 lies 5 frames before the end: the range after the event shrinks to fit the run.
    ASSERT_NE(f.state().frameRecord(105).graphX, 0);
    test::clickGraphFrame(f, 105);
    const MeasurementState& s = f.state();
    EXPECT_EQ(s.runRange.eventFrame, 105);
    EXPECT_EQ(f.UpDown15.position, 4);
    EXPECT_EQ(f.UpDown15.max, 4);
    EXPECT_EQ(f.UpDown14.position, 4);
    EXPECT_EQ(f.UpDown12.min, -95);
    EXPECT_EQ(s.frameRecord(105).inFitRange, 1);
    EXPECT_EQ(s.frameRecord(104).inFitRange, 0);
    EXPECT_EQ(s.frameRecord(109).inPostRange, 1);
    EXPECT_EQ(s.frameRecord(110).inPostRange, 0);
    EXPECT_EQ(s.frameRecord(105 - 30).inPreRange, 1);
    EXPECT_EQ(s.frameRecord(105 - 11).inPreRange, 1);
    EXPECT_EQ(s.frameRecord(105 - 10).inPreRange, 0);
    EXPECT_EQ(s.frameRecord(105 - 20).inFitWindow, 1);
    EXPECT_TRUE(f.Panel23.enabled);
    // "Centerring": the graph and the video follow the event frame, now and on later redraws.
    EXPECT_EQ(s.graphRange.centreFrame, 105);
    EXPECT_EQ(f.ScrollBar1.position, 105);
    f.ScrollBar1.position = 20;
    f.UpDown9Click();
    EXPECT_EQ(f.ScrollBar1.position, 105);
}

TEST(MainFormGraphTest, CheckTimeStampDrawsTheResiduals) {
    Window w;
    w.open(40);
    w.form.Button2Click();
    EXPECT_EQ(w.form.state().graphContent, GraphContent::TimeStampResiduals);
    EXPECT_EQ(w.form.ScrollBar4.max, 20);
    EXPECT_EQ(w.form.ScrollBar4.min, -20);
    EXPECT_FALSE(w.form.Image4.canvas.ops().empty());
}

TEST(MainFormGraphTest, PicturesGoToTheClipboardAndToFiles) {
    Window w;
    w.open(10);
    TForm1& f = w.form;
    // The frame, with the regions hidden for the copy and shown again afterwards.
    f.CheckBox12.checked = true;
    f.Button5Click();
    EXPECT_FALSE(f.CheckBox12.checked);
    ASSERT_EQ(w.port.pictures.size(), 1u);
    EXPECT_EQ(w.port.pictures[0].destination, "clipboard");
    EXPECT_EQ(w.port.pictures[0].width, 200);
    w.port.fileAnswers = {w.videos / "frame.png"};
    f.Button37Click();
    ASSERT_EQ(w.port.pictures.size(), 2u);
    EXPECT_EQ(w.port.pictures[1].destination, (w.videos / "frame.png").string());

    // The graph only once the work is far enough, and only from the measuring and fitting tabs.
    f.Button26Click();
    EXPECT_EQ(w.port.pictures.size(), 2u);
    f.state().stepFlags.ledPartial = f.state().stepFlags.identifyDone = true;
    f.state().measureMode = MeasureMode::Measured;
    f.PageControl1.activePageIndex = TForm1::ReportTab;
    f.Button26Click();
    EXPECT_EQ(w.port.pictures.size(), 2u);
    f.PageControl1.activePageIndex = TForm1::MeasureTab;
    w.port.fileAnswers = {w.videos / "graph.png"};
    f.Button26Click();
    ASSERT_EQ(w.port.pictures.size(), 3u);
    EXPECT_EQ(w.port.pictures[2].width, f.Image4.canvas.width());
    f.Button24Click();
    EXPECT_EQ(w.port.pictures.back().destination, "clipboard");
}

} // namespace
} // namespace orv

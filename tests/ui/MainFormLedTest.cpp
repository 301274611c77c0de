/*
 * Plays the LED time correction through the main form's handlers, with a scripted port in place of
 * real dialogs. The first test keeps the order the window depends on: read the LED, click a flash
 * on the graph, widen the fit range, fit a line, apply it. Along the way the shared measurement
 * state goes from LedRead to Corrected. The second test covers applying without a line, and the
 * zone and area controls. Both first write a simulated recording to a temporary folder.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "simulation/RecordingSimulator.h"
#include "ui/OrvantaWindows.h"

namespace orv {
namespace {

using ui::TForm1;

// The LED tab as a person uses it on a simulated recording with a GPS LED and a clock 42.7 ms off.
TEST(MainFormLedTest, ReadPickAFlashWidenFitAndApply) {
    test::TempDir programFolder, videos;
    RecordingSpec spec = defaultRecordingSpec();
    spec.width = 160;
    spec.height = 120;
    spec.frameCount = 300;
    spec.stars = {{60.3, 50.2, 120, 2.2}, {110.6, 80.1, 180, 2.4}};
    ASSERT_TRUE(writeSimulatedRecording(videos / "led.ser", spec));

    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows(port, programFolder.path());
    TForm1& f = windows.form1;
    f.openVideo(videos / "led.ser");
    ASSERT_TRUE(f.state().videoLoaded);
    f.Image1MouseDown(TForm1::MouseButton::Left, 60, 50);

    f.Button1Click();
    // A reference, so every later check through s sees what the latest handler left behind.
    MeasurementState& s = f.state();
    EXPECT_EQ(s.timeState, TimeState::LedRead);
    EXPECT_TRUE(f.CheckBox11.checked);
    EXPECT_TRUE(f.Button6.enabled);
    EXPECT_TRUE(f.UpDown6.visible);
    // The range controls show after the reading but stay locked until a flash is picked, because
    // the range is counted from that frame.
    EXPECT_FALSE(f.UpDown6.enabled);
    EXPECT_EQ(s.graphContent, GraphContent::LedBrightness);
    EXPECT_EQ(f.Panel17.colour, (ui::Colour{255, 255, 0}));
    EXPECT_FALSE(windows.waitInfo.visible);
    EXPECT_EQ(windows.waitInfo.Edit1.text, "Reading All LED brightness now");
    // Has to be a copy: s.frames is live, and comparing it with itself would hide a second
    // reading.
    const std::vector<FrameRecord> before(s.frames.begin(), s.frames.end());
    f.Button1Click(); // locked: nothing happens
    EXPECT_EQ(s.frames[10].ledBrightness, before[10].ledBrightness);

    // Click a flash edge near the middle on the graph, then take every flash of the recording.
    int flash = -1;
    // Takes the first flash in frames 120 to 199 of 300, which leaves frames on both sides for
    // widening. A graphX of 0 counts as not drawn, so such a frame cannot be clicked.
    for (int i = 120; i < 200 && flash < 0; ++i)
        if (s.frameRecord(i).ledFlash && s.frameRecord(i).graphX != 0) flash = i;
    int flagged = 0, drawn = 0;
    for (const auto& r : s.frames) {
        flagged += r.ledFlash;
        drawn += r.graphX != 0;
    }
    ASSERT_GE(flash, 0) << flagged << " flagged, " << drawn << " drawn, memo " << f.Memo3.lines.back()
                        << " interval " << s.fittedIntervalMs;
    f.Image4MouseUp(s.frameRecord(flash).graphX, s.frameRecord(flash).graphY);
    EXPECT_EQ(s.runRange.eventFrame, flash);
    EXPECT_TRUE(f.UpDown6.enabled);
    EXPECT_EQ(f.ScrollBar1.position, flash); // the video follows the selection
    f.UpDown6.position = f.UpDown6.min;
    f.UpDown6Click();
    f.UpDown7.position = f.UpDown7.max;
    f.UpDown7Click();
    // If both limits were 0, going to min and max would have widened nothing and the fit below
    // would prove little.
    EXPECT_LT(f.UpDown6.min, 0);
    EXPECT_GT(f.UpDown7.max, 0);

    f.Button6Click();
    ASSERT_EQ(f.correctionLines().count(), 1);
    EXPECT_EQ(f.StringGrid2.cells[0][0], "Feame num.");
    EXPECT_EQ(f.StringGrid2.cells[1][0], std::to_string(flash));

    // One line: the window asks first; Cancel changes nothing, OK applies.
    port.answers = {ui::MessageAnswer::Cancel};
    f.Button7Click();
    EXPECT_EQ(s.timeState, TimeState::LedRead);
    port.answers = {ui::MessageAnswer::Ok};
    f.Button7Click();
    // rfind with start 0 finds the text only at the very beginning, so this is a "starts with"
    // check.
    EXPECT_EQ(port.messages.back().text.rfind("Setting multiple lines", 0), 0u);
    EXPECT_EQ(s.timeState, TimeState::Corrected);
    EXPECT_TRUE(s.stepFlags.ledDone);
    EXPECT_EQ(f.Panel17.colour, (ui::Colour{0, 255, 255}));
    EXPECT_EQ(f.Edit3.colour, (ui::Colour{170, 255, 255}));
    EXPECT_EQ(f.PageControl1.activePageIndex, TForm1::MeasureTab); // "Auto next"
    // The corrected start of a frame is the end of the one before.
    EXPECT_EQ(s.frameRecord(101).exposureStartTime, s.frameRecord(100).exposureEndTime);
}

TEST(MainFormLedTest, ApplyingWithoutLinesOnlyWarnsAndTheZoneButtonsOrderTheirEnds) {
    test::TempDir programFolder, videos;
    RecordingSpec spec = defaultRecordingSpec();
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = 40;
    spec.stars = {{30, 20, 100, 2}};
    ASSERT_TRUE(writeSimulatedRecording(videos / "v.ser", spec));
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows(port, programFolder.path());
    TForm1& f = windows.form1;
    f.openVideo(videos / "v.ser");
    // Opening the video may have left messages; clearing them lets the count of 1 belong to
    // Button7 alone.
    port.messages.clear();
    f.Button7Click();
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].text, "Set one or more time correction lines.");
    EXPECT_EQ(f.state().timeState, TimeState::StampsOnly);

    // The later frame is set first on purpose: 30, then 20, must still show as 20 and 30.
    f.ScrollBar1.position = 30;
    f.Button40Click();
    f.ScrollBar1.position = 20;
    f.Button41Click();
    EXPECT_EQ(f.Edit61.text, "20");
    EXPECT_EQ(f.Edit62.text, "30");
    f.Button42Click();
    EXPECT_EQ(f.Edit61.text, "");

    f.ScrollBar2.position = 40;
    f.ScrollBar2Change();
    EXPECT_EQ(f.state().ledArea.x, 40);
}

} // namespace
} // namespace orv

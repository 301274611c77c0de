#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "simulation/RecordingSimulator.h"
#include "eventfit/ErrorSimulation.h"
#include "eventfit/EventResults.h"
#include "support/GraphClicks.h"
#include "support/TestSupport.h"
#include "ui/OrvantaWindows.h"

namespace orv {
namespace {

using ui::TForm1;

struct Timed {
    test::TempDir programFolder, videos;
    ui::ScriptedUiPort port;
    std::unique_ptr<ui::OrvantaWindows> windows;
    TForm1* f = nullptr;
    int eventFrame = 0;
};

// A run of a simulated recording measured in the window, the event frame clicked on the graph.
void measure(Timed& t, bool event, double starDiameterMas = 0) {
    RecordingSpec spec = defaultRecordingSpec();
    spec.width = 160;
    spec.height = 120;
    spec.frameCount = 300;
    spec.frameRate = 25;
    spec.clockOffsetSeconds = 0;
    spec.stampJitterMs = 0;
    spec.led.enabled = false;
    spec.stars = {{60.3, 50.2, 150, 2.2}};
    spec.event.enabled = event;
    spec.event.distanceKm = 1.5e8;
    spec.event.velocityKmPerSecond = 5;
    spec.event.starDiameterMas = starDiameterMas;
    ASSERT_TRUE(writeSimulatedRecording(t.videos / "occ.ser", spec));
    auto plan = planRecording(spec);
    ASSERT_TRUE(plan);
    t.windows = std::make_unique<ui::OrvantaWindows>(t.port, t.programFolder.path());
    TForm1& f = *(t.f = &t.windows->form1);
    f.errorDraws.draws = 300;
    f.openVideo(t.videos / "occ.ser");
    f.Image1MouseDown(TForm1::MouseButton::Left, 60, 50);
    f.Button1Click();
    t.port.onProcessEvents = [&] {
        if (f.ScrollBar1.position == 299 && f.state().stopRequest == 0) f.SpeedButton2Click();
    };
    f.SpeedButton4Click();
    t.port.onProcessEvents = nullptr;
    ASSERT_EQ(f.state().measureMode, MeasureMode::Measured);
    f.Edit7.text = "40.0000";
    // The frame whose exposure holds the disappearance (or would have).
    for (const SimulatedFrame& frame : plan->frames)
        if (frame.exposureStart <= plan->disappearance) t.eventFrame = int(&frame - plan->frames.data());
    test::clickGraphFrame(f, t.eventFrame);
    ASSERT_EQ(f.state().runRange.eventFrame, t.eventFrame);
}

TEST(MainFormErrorBarsTest, AFitComesWithSimulatedBarsWhichTheListCarriesWhenAsked) {
    Timed t;
    measure(t, true);
    TForm1& f = *t.f;
    f.Button18Click();
    ASSERT_TRUE(f.fitOutcome().fitted);
    const SimulatedErrors& bars = f.simulatedErrors();
    ASSERT_TRUE(bars.done);
    EXPECT_EQ(bars.draws, 300);
    EXPECT_GT(bars.intervals[0].halfWidthMs(), 0);
    EXPECT_LT(bars.intervals[0].halfWidthMs(), 40) << "within a frame for a clear event";
    EXPECT_LT(f.falseAlarm().probability, 0.01);
    EXPECT_FALSE(f.Panel41.visible);
    EXPECT_FALSE(f.Panel42.visible) << f.modelFit().probability;
    EXPECT_EQ(f.ProgressBar1.position, 100);
    const std::string ruleError = f.StringGrid4.cells[0][4];

    // The same fit again, the list now asked to carry the simulated error.
    f.RadioGroup6.itemIndex = 1;
    f.Button18Click();
    // The cell is in seconds: compare with both errors where they differ in the shown digits.
    const std::string simulated = f.StringGrid4.cells[0][4];
    EXPECT_EQ(simulated, fixedSignificant(bars.intervals[0].halfWidthMs() / 1000, 3, 6));
    EXPECT_EQ(ruleError, fixedSignificant(f.fitOutcome().errorMs / 1000, 3, 6));

    // The results text on the graph says both.
    const auto lines = f.errorTextLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Simulated 1\u03C3 +", 0), 0u);
    EXPECT_EQ(lines[1].rfind("False alarm p=", 0), 0u);
    EXPECT_EQ(lines[2].rfind("Model fit \u03C7\u00B2=", 0), 0u);
}

// A star of 1.2 mas (crossed in 0.18 s, four and a half frames) where the model has a point: the tab
// warns that the model does not fit the edge and names the diameter the edge suggests, the bars
// widen for it, and the automatic search over the diameter finds it.
TEST(MainFormErrorBarsTest, AnEdgeSmootherThanThePointStarWarnsWidensTheBarsAndTheSearchFindsTheDiameter) {
    Timed t;
    measure(t, true, 1.2);
    TForm1& f = *t.f;
    f.Button18Click();
    ASSERT_TRUE(f.modelFit().done);
    EXPECT_TRUE(f.modelFit().fails()) << f.modelFit().probability;
    EXPECT_TRUE(f.Panel42.visible);
    EXPECT_NE(f.Panel42.caption.find("The model does not fit the edge"), std::string::npos);
    EXPECT_NEAR(f.edgeSmoothing().bestMas, 1.2, 0.3);
    EXPECT_GT(f.simulatedErrors().largestDiameterMas, 0.8);
    EXPECT_EQ(f.simulatedErrors().colours, int(unknownColourSpread.size())) << "any colour where the model fails";

    f.RadioGroup4.itemIndex = 4;
    f.Button18Click();
    EXPECT_NEAR(f.UpDown18.position / 10.0, 1.2, 0.3);
    EXPECT_EQ(f.autoFitTrials().size(), 21u);
    EXPECT_FALSE(f.modelFit().fails()) << "the disk found fits: " << f.modelFit().probability;
    EXPECT_FALSE(f.Panel42.visible);
}

TEST(MainFormErrorBarsTest, ADipOfNoiseWarnsAndAMissGivesTheSmallestDropSeen) {
    Timed t;
    measure(t, false);
    TForm1& f = *t.f;
    f.Button18Click();
    ASSERT_TRUE(f.falseAlarm().done);
    // Here the recording holds no event: the dip at the clicked frame is noise, and the tab says so.
    EXPECT_GT(f.falseAlarm().probability, 0.01);
    EXPECT_TRUE(f.Panel41.visible);
    EXPECT_NE(f.Panel41.caption.find("this may not be an event"), std::string::npos);
    f.Button21Click();
    EXPECT_GT(f.missDrop(), 0);
    EXPECT_EQ(f.errorTextLines().back().rfind("Smallest drop seen at 3\u03C3: ", 0), 0u);
}

// The draws run beside the window, which lets its events run between them: the progress bar moves
// through the model test, the bars and the false alarm, and a fit or a miss pressed meanwhile is
// not taken (the running fit ends as it would have), whatever the number of threads.
TEST(MainFormErrorBarsTest, TheWindowFollowsTheDrawsAndTakesNoSecondFitMeanwhile) {
    Timed t;
    measure(t, true);
    TForm1& f = *t.f;
    f.errorDraws.threads = 1;
    f.Button18Click();
    ASSERT_TRUE(f.simulatedErrors().done);
    const SimulatedErrors alone = f.simulatedErrors();
    const double alarmAlone = f.falseAlarm().probability;
    const double modelAlone = f.modelFit().probability;

    f.errorDraws.threads = 3;
    std::vector<int> positions;
    int pressed = 0;
    t.port.onProcessEvents = [&] {
        positions.push_back(f.ProgressBar1.position);
        EXPECT_TRUE(f.fitInProgress());
        if (f.ProgressBar1.position > 50 && pressed < 2) {
            ++pressed;
            f.Button18Click();
            f.Button21Click();
        }
    };
    f.Button18Click();
    t.port.onProcessEvents = nullptr;
    EXPECT_EQ(pressed, 2);
    EXPECT_FALSE(f.fitInProgress());
    EXPECT_EQ(f.missDrop(), 0) << "the miss was not taken";
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // Which positions are seen depends on how the threads are scheduled (the calling thread alone
    // reports, when its own share allows); the bars' long stretch is always passed through.
    EXPECT_TRUE(std::any_of(positions.begin(), positions.end(), [](int p) { return p >= 25 && p <= 90; }));
    EXPECT_EQ(f.simulatedErrors().errorsMs, alone.errorsMs);
    EXPECT_EQ(f.falseAlarm().probability, alarmAlone);
    EXPECT_EQ(f.modelFit().probability, modelAlone);
    EXPECT_EQ(f.ProgressBar1.position, 100);
}

// Closing the window while the draws run stops them: the fit ends without the figures it did not
// finish, and the next fit draws them all again.
TEST(MainFormErrorBarsTest, ClosingTheWindowStopsTheDraws) {
    Timed t;
    measure(t, true);
    TForm1& f = *t.f;
    bool closed = false;
    t.port.onProcessEvents = [&] {
        if (!closed && f.ProgressBar1.position >= 30) {
            closed = true;
            f.FormClose();
        }
    };
    f.Button18Click();
    t.port.onProcessEvents = nullptr;
    ASSERT_TRUE(closed);
    EXPECT_TRUE(f.fitOutcome().fitted);
    EXPECT_TRUE(f.modelFit().done) << "finished before the window closed";
    EXPECT_FALSE(f.simulatedErrors().done);
    EXPECT_FALSE(f.falseAlarm().done);
    EXPECT_FALSE(f.fitInProgress());
    f.Button18Click();
    EXPECT_TRUE(f.simulatedErrors().done);
    EXPECT_TRUE(f.falseAlarm().done);
}

// The configuration names the draws' threads; without a usable number they take every core.
TEST(MainFormErrorBarsTest, TheConfigurationSetsTheDrawsThreads) {
    for (const auto& [line, threads] : std::vector<std::pair<std::string, int>>{
             {"  [DrawThreads] 3", 3}, {"  [DrawThreads] 0", 0}, {"  [DrawThreads] many", 0}, {"", 0}}) {
        test::TempDir folder;
        std::vector<std::string> lines = defaultConfigLines();
        if (!line.empty()) lines.push_back(line);
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        test::writeBytes(folder / "OrvConfig.txt", text);
        ui::ScriptedUiPort port;
        ui::OrvantaWindows windows(port, folder.path());
        EXPECT_EQ(windows.form1.errorDraws.threads, threads) << line;
    }
}

} // namespace
} // namespace orv

#include <gtest/gtest.h>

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

} // namespace
} // namespace orv

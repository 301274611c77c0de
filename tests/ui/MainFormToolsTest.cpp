#include <gtest/gtest.h>

#include "eventfit/EventFit.h"
#include "eventfit/EventResults.h"
#include "support/TestSupport.h"
#include "simulation/RecordingSimulator.h"
#include "ui/OrvantaWindows.h"

namespace orv {
namespace {

using ui::TForm1;

struct Program {
    test::TempDir programFolder;
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows{port, programFolder.path()};
    TForm1& f = windows.form1;
};

TEST(MainFormToolsTest, ViewSnScalesTheLightCurvesSnByTheShareOfLightLost) {
    test::TempDir videos;
    std::vector<std::int64_t> stamps = test::stampsEvery(4, 333667);
    test::writeStampedSer(videos / "v.ser", 16, 12, 8, stamps);
    Program p;
    p.f.Button38Click();
    EXPECT_EQ(p.f.Edit48.text, "") << "nothing while no video is open";
    p.f.openVideo(videos / "v.ser");
    p.f.graphState().snRatio = 25;
    struct Case {
        const char* drop;
        const char* shown;
    };
    // 1 - 0.4^1 = 0.6; an empty box takes the S/N as it is; a text that is no number counts as 20.
    for (const Case& c : {Case{"1.0", "15.00"}, Case{"", "25.00"}, Case{"lots", "25.00"}, Case{"0", "0.00"}}) {
        p.f.Edit59.text = c.drop;
        p.f.Button38Click();
        EXPECT_EQ(p.f.Edit48.text, c.shown) << c.drop;
    }
}

TEST(MainFormToolsTest, TheErrorTableAndTheByteOrderLine) {
    Program p;
    p.f.Memo3.lines = {"earlier"};
    p.f.Button8Click();
    ASSERT_EQ(p.f.Memo3.lines.size(), 102u) << "added below what was there";
    // At most seven significant digits: 1000 keeps three decimals.
    EXPECT_EQ(p.f.Memo3.lines[1].substr(0, 26), "N/S= 0.00  S/N= 1000.000  ");
    // Lines 51 and 52 (x = 0.50 and 0.51) fall on either side of the error polynomial's switch.
    EXPECT_EQ(p.f.Memo3.lines[51],
              "N/S= 0.50  S/N= 2.0000  Error= " + fixedSignificant(errorPolynomial(0.5), 2, 5) +
                  "  3-sigma= " + fixedSignificant(3 * errorPolynomial(0.5), 2, 5));
    EXPECT_EQ(p.f.Memo3.lines[52].substr(0, 22), "N/S= 0.51  S/N= 1.9608");
    p.f.Button8Click();
    EXPECT_EQ(p.f.Memo3.lines.size(), 203u);
    p.f.Button9Click();
    EXPECT_EQ(p.f.Memo3.lines.back(), "B2[0]= 0 B2[1]= 128");
}

// "Correction for thin cloud absorption" opens a further window each time a run's results are on
// the graph; its Apply and Restore work on the run and write the memo lines.
TEST(MainFormToolsTest, EachClickOpensAnAbsorptionWindowWhoseApplyAndRestoreWork) {
    test::TempDir videos;
    RecordingSpec spec = defaultRecordingSpec();
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = 30;
    spec.led.enabled = false;
    spec.stars = {{16, 24, 150, 1.5}, {40, 30, 200, 1.5}};
    ASSERT_TRUE(writeSimulatedRecording(videos / "occ.ser", spec, {true, {}}));
    Program p;
    TForm1& f = p.f;
    f.openVideo(videos / "occ.ser");
    f.Button3Click();
    EXPECT_TRUE(f.absorptionWindows().empty()) << "no run yet";
    f.Image1MouseDown(TForm1::MouseButton::Left, 16, 24);
    f.Image1MouseDown(TForm1::MouseButton::Right, 40, 30);
    f.AddStar1Click();
    p.port.onProcessEvents = [&] {
        if (f.ScrollBar1.position == 29 && f.state().stopRequest == 0) f.SpeedButton2Click();
    };
    f.SpeedButton4Click();
    p.port.onProcessEvents = nullptr;
    ASSERT_EQ(f.state().measureMode, MeasureMode::Measured);
    f.Button3Click();
    f.Button3Click();
    ASSERT_EQ(f.absorptionWindows().size(), 2u);
    ui::TAbsorption& w = *f.absorptionWindows()[0];
    EXPECT_EQ(w.caption, "Absorption");
    w.UpDown1.position = 5;
    w.UpDown1Click();
    EXPECT_EQ(w.Edit1.text, "5");

    // Restore before any Apply keeps the results and says why.
    const double measured = f.state().frameRecord(10).object(1).netSignal;
    w.Button2Click();
    EXPECT_EQ(p.port.messages.back().kind, ui::MessageKind::Warning);
    EXPECT_EQ(f.state().frameRecord(10).object(1).netSignal, measured);

    f.Memo5.lines.clear();
    w.Button1Click();
    ASSERT_EQ(f.Memo5.lines.size(), 2u);
    EXPECT_EQ(f.Memo5.lines[0], "SelectedFrameNum=" + std::to_string(f.state().runRange.eventFrame));
    EXPECT_EQ(f.Memo5.lines[1].rfind("12IntensityCHK=", 0), 0u);
    w.Button2Click();
    EXPECT_EQ(f.state().frameRecord(10).object(1).netSignal, measured);
    w.Button3Click();
    EXPECT_FALSE(w.visible);
}

} // namespace
} // namespace orv

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/TestSupport.h"
#include "ui/Identifire1.h"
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

// A Tangra export of 120 frames at 25 fps with an eight-frame event; Tangra gives no date.
std::string tangraCurve() {
    std::string text = "Tangra v3.7.5\nC:\\Videos\\event.aav\nObject 1: Occulted Star\n"
                       "FrameNo,Time (UT),Signal (1), Background (1)\n";
    for (int i = 0; i < 120; ++i) {
        const int ms = 40 * i;
        const double light = (i >= 60 && i < 68) ? 120.0 : 1000.0 + (i % 3) * 7.0;
        text += std::to_string(i) + ",[21:15:" + std::to_string(10 + ms / 1000) + "." +
                std::string(ms % 1000 < 100 ? (ms % 1000 < 10 ? "00" : "0") : "") + std::to_string(ms % 1000) + "]," +
                std::to_string(light + 250.0) + ",250.0\n";
    }
    return text;
}

// "Open light curve..." asks for the file, wants the date the file does not give, and then shows
// the light curve as a finished run whose fit opens once the event's geometry is applied. What
// needs a video is refused in words.
TEST(MainFormLightCurveTest, OpenLightCurveMakesTheRunAndTheFitFollowsTheGeometry) {
    Program p;
    TForm1& f = p.f;
    const auto file = p.programFolder / "event.csv";
    test::writeBytes(file, tangraCurve());

    p.port.fileAnswers = {file};
    f.Button44Click();
    ASSERT_EQ(p.port.messages.size(), 1u);
    EXPECT_NE(p.port.messages[0].text.find("gives no date"), std::string::npos) << p.port.messages[0].text;
    EXPECT_FALSE(f.state().videoLoaded); // nothing changed

    f.Edit63.text = "2025-07-01";
    f.ComboBox12.itemIndex = 2; // the middle of each exposure
    f.Edit65.text = "-8.5";
    p.port.fileAnswers = {file};
    f.Button44Click();
    ASSERT_EQ(p.port.messages.size(), 1u) << p.port.messages.back().text;
    const MeasurementState& s = f.state();
    ASSERT_TRUE(f.lightCurve());
    EXPECT_EQ(s.source.videoKind, VideoKind::LightCurve);
    EXPECT_EQ(s.frames.size(), 120u);
    EXPECT_EQ(s.measureMode, MeasureMode::Measured);
    EXPECT_EQ(f.Edit7.text, "40.0000");
    // 21:15:10.000 marks the middle, 8.5 ms taken off.
    const CalendarTime mid = ticksToParts(s.frameRecord(0).exposureMidTime);
    EXPECT_EQ(mid.day, 1);
    EXPECT_EQ(mid.hour, 21);
    EXPECT_EQ(s.frameRecord(0).exposureMidTime % ticksPerDay,
              ((21LL * 60 + 15) * 60 + 9) * 10'000'000 + 9915 * 1000);
    EXPECT_DOUBLE_EQ(s.frameRecord(61).object(1).netSignal, 120.0);
    EXPECT_FALSE(s.source.hasFramePixels());
    EXPECT_NE(f.lightCurve()->remark().find("Tangra"), std::string::npos);

    // The LED reading, a run and the 3D view need a video: they say so and change nothing.
    const std::size_t before = p.port.messages.size();
    f.Button1Click();
    f.SpeedButton4Click();
    ASSERT_EQ(p.port.messages.size(), before + 2);
    EXPECT_NE(p.port.messages.back().text.find("without a video"), std::string::npos);
    EXPECT_EQ(s.measureMode, MeasureMode::Measured);
    EXPECT_EQ(s.frames.size(), 120u);

    // The geometry typed into the identification window and applied opens the fit.
    ui::TIdentifire& id = p.windows.identifire;
    EXPECT_TRUE(id.visible);
    EXPECT_FALSE(f.PageControl1.pages[TForm1::DiffractionTab].enabled);
    id.Edit17.text = "2.1e8";
    id.Edit18.text = "6500";
    id.Button4Click();
    EXPECT_TRUE(id.identificationApplied);
    EXPECT_TRUE(f.PageControl1.pages[TForm1::DiffractionTab].enabled);

    // The eight-frame event clicked at its disappearance: the dark range stays between its edges;
    // at its reappearance the other way round, the bright range back as it stood.
    const auto click = [&](int frame) {
        const Point at = f.graphPointOf(frame);
        f.Image4MouseUp(at.x, at.y);
        ASSERT_EQ(f.state().runRange.eventFrame, frame);
    };
    click(60);
    EXPECT_EQ(f.UpDown14.position, 1);
    EXPECT_EQ(f.UpDown15.position, 7);
    EXPECT_EQ(f.UpDown12.position, -30);
    click(68);
    EXPECT_EQ(f.UpDown12.position, -7);
    EXPECT_EQ(f.UpDown13.position, -1);
    EXPECT_EQ(f.UpDown14.position, 11);
    EXPECT_EQ(f.UpDown15.position, 30);
    f.Button18Click();
    ASSERT_TRUE(f.fitOutcome().fitted);
    EXPECT_EQ(f.eventKind(), EventKind::R);

    // A faulty file leaves the light curve as it was.
    const auto broken = p.programFolder / "broken.csv";
    test::writeBytes(broken, "Tangra v3.7.5\nFrameNo,Time (UT),Signal (1), Background (1)\n0,[21:15:10.000],1,0\n"
                             "1,[21:15:10.040],x,0\n");
    p.port.fileAnswers = {broken};
    f.Button44Click();
    EXPECT_NE(p.port.messages.back().text.find("line 4"), std::string::npos) << p.port.messages.back().text;
    EXPECT_EQ(f.state().frames.size(), 120u);
    EXPECT_EQ(f.lightCurve()->fileName, "event.csv");
}

} // namespace
} // namespace orv

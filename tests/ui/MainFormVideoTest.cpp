#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "ui/MainForm.h"

namespace orv {
namespace {

using test::TempDir;
constexpr TickTime t0 = 638452388962500000;

struct FormFixture {
    TempDir programFolder;
    TempDir videos;
    ui::ScriptedUiPort port;
    ui::TForm1 form{port, programFolder.path()};
};

TEST(MainFormVideoTest, CommandLineOpensTheVideoWithTheNamedSettings) {
    FormFixture f;
    test::writeStampedSer(f.videos / "v.ser", 32, 16, 8, test::stampsEvery(50, 333'667));
    test::writeBytes(f.videos / "my.txt", "[QHY174M]\nSharpCapVersion=4.1.11757.0\n");
    const std::string video = (f.videos / "v.ser").string();
    const std::string settings = (f.videos / "my.txt").string();

    auto opening = f.form.handleCommandLine({video, settings});
    ASSERT_TRUE(opening);
    EXPECT_EQ(opening->outcome, VideoOpenOutcome::Opened);
    EXPECT_TRUE(f.port.messages.empty());
    EXPECT_EQ(f.form.Memo4.lines, (std::vector<std::string>{video + "]", settings + "]"}));
    EXPECT_TRUE(f.form.state().videoLoaded);
    EXPECT_EQ(f.form.StringGrid1.cells[0][0], video);
    EXPECT_EQ(f.form.ScrollBar1.max, 49);
    EXPECT_TRUE(f.form.ScrollBar1.enabled);
    EXPECT_EQ(f.form.Edit7.text, "33.3667");
    EXPECT_EQ(f.form.Memo3.lines.back(), "Width=32");
    EXPECT_EQ(f.form.UpDown16.min, -100);
    EXPECT_EQ(f.form.UpDown17.position, 20);
    EXPECT_FALSE(f.form.state().cameraSettings.stampsMarkEnd);
}

TEST(MainFormVideoTest, MissingSettingsShowTheNoticeAndTheOpeningGoesOn) {
    FormFixture f;
    test::writeStampedSer(f.videos / "v.ser", 32, 16, 8, test::stampsEvery(5, 400'000));
    EXPECT_FALSE(f.form.handleCommandLine({}));
    f.form.openVideo(f.videos / "v.ser");
    ASSERT_EQ(f.port.messages.size(), 1u);
    EXPECT_EQ(f.port.messages[0].text, "Camera setting file is not found");
    EXPECT_EQ(f.port.messages[0].kind, ui::MessageKind::Information);
    EXPECT_TRUE(f.form.state().videoLoaded);
}

TEST(MainFormVideoTest, AFailedOpeningIsReportedAndKeepsTheWindowAsItWas) {
    FormFixture f;
    test::writeStampedSer(f.videos / "v.ser", 32, 16, 8, test::stampsEvery(5, 400'000));
    test::writeBytes(f.videos / "v.CameraSettings.txt", "[Cam]\n");
    f.form.openVideo(f.videos / "v.ser");
    ASSERT_TRUE(f.port.messages.empty());

    f.form.openVideo(f.videos / "set_00001.fits");
    ASSERT_EQ(f.port.messages.size(), 1u);
    EXPECT_EQ(f.port.messages[0].text, "Opening FITS image sets is not supported yet.");
    EXPECT_EQ(f.form.StringGrid1.cells[0][0], (f.videos / "v.ser").string());
    EXPECT_EQ(f.form.ScrollBar1.max, 4);
}

TEST(MainFormVideoTest, StampAnalysisFillsTheMemoAndTheIntervalField) {
    FormFixture f;
    auto stamps = test::stampsEvery(200, 400'000);
    stamps.erase(stamps.begin() + 100, stamps.begin() + 103); // three frames lost after frame 99
    test::writeStampedSer(f.videos / "v.ser", 32, 16, 8, stamps);
    test::writeBytes(f.videos / "v.CameraSettings.txt", "[Cam]\n");
    f.form.openVideo(f.videos / "v.ser");
    MeasurementState& state = f.form.state();
    ASSERT_TRUE(storeAllFrameStamps(state.source, state.frames, false));
    f.form.analyseFrameStamps();
    EXPECT_EQ(f.form.Memo3.lines,
              (std::vector<std::string>{"At No.100 Frame drop is found!", "3 exposures are missing in all"}));
    EXPECT_EQ(f.form.Edit7.text, "40.0000");
    EXPECT_DOUBLE_EQ(state.fittedIntervalMs, 40.0);
    EXPECT_EQ(state.frames[101].sequenceNumber, 104);
}

} // namespace
} // namespace orv

/*
 * Runs the main window's video handling without a display. Each test makes a FormFixture, writes a
 * small SER, FITS or broken AVI file into its temporary folder and calls the form's handlers
 * directly, as a user's actions would. The results are read back from the control fields, the
 * measurement state and the messages that the scripted port collects. Setting a control's position
 * and running its handler are two steps here, so the order of calls in a test is the order of the
 * user's actions.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/TestSupport.h"
#include "ui/MainForm.h"
#include "video/FitsWriter.h"

namespace orv {
namespace {

using test::TempDir;
// Ticks are 100 ns long, so 10'000 of them make a millisecond and the steps of 400'000 used below
// are 40 ms.
constexpr TickTime t0 = 638452388962500000;

// The order of the members matters: the form is built from the port and the program folder, so
// both must be declared before it, and they are then destroyed after it.
struct FormFixture {
    TempDir programFolder;
    TempDir videos;
    ui::ScriptedUiPort port;
    ui::TForm1 form{port, programFolder.path()};
};

TEST(MainFormVideoTest, CommandLineOpensTheVideoWithTheNamedSettings) {
    FormFixture f;
    // The spacing of 333'667 ticks is 33.3667 ms, which Edit7 must show below with four decimals.
    // Fifty frames make 49 the scroll bar's last position.
    test::writeStampedSer(f.videos / "v.ser", 32, 16, 8, test::stampsEvery(50, 333'667));
    test::writeBytes(f.videos / "my.txt", "[QHY174M]\nSharpCapVersion=4.1.11757.0\n");
    const std::string video = (f.videos / "v.ser").string();
    const std::string settings = (f.videos / "my.txt").string();

    auto opening = f.form.handleCommandLine({video, settings});
    ASSERT_TRUE(opening);
    EXPECT_EQ(opening->outcome, VideoOpenOutcome::Opened);
    EXPECT_TRUE(f.port.messages.empty());
    // The memo lists the arguments in the order given, each closed by a bracket.
    EXPECT_EQ(f.form.Memo4.lines, (std::vector<std::string>{video + "]", settings + "]"}));
    EXPECT_TRUE(f.form.state().videoLoaded);
    EXPECT_EQ(f.form.StringGrid1.cells[0][0], video);
    EXPECT_EQ(f.form.ScrollBar1.max, 49);
    EXPECT_TRUE(f.form.ScrollBar1.enabled);
    EXPECT_EQ(f.form.Edit7.text, "33.3667");
    EXPECT_EQ(f.form.Memo3.lines.back(), "Width=32");
    EXPECT_EQ(f.form.UpDown16.min, -100);
    EXPECT_EQ(f.form.UpDown17.position, 20);
    // The SharpCap version in my.txt settles this, which shows that the named settings file was
    // read: 4.1.11757.0 gives stamps that do not mark the exposure end.
    EXPECT_FALSE(f.form.state().cameraSettings.stampsMarkEnd);
}

TEST(MainFormVideoTest, MissingSettingsShowTheNoticeAndTheOpeningGoesOn) {
    FormFixture f;
    test::writeStampedSer(f.videos / "v.ser", 32, 16, 8, test::stampsEvery(5, 400'000));
    // An empty argument list yields no opening result and no message, so the single message
    // counted below comes from openVideo.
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
    // A settings file named after the video keeps the first opening silent, so the one message
    // counted later belongs to the failed opening.
    test::writeBytes(f.videos / "v.CameraSettings.txt", "[Cam]\n");
    f.form.openVideo(f.videos / "v.ser");
    ASSERT_TRUE(f.port.messages.empty());

    // These 16 bytes start like an AVI file but end before any stream, so the file is found and
    // then refused for its content.
    test::writeBytes(f.videos / "clip.avi", "RIFF....AVI LIST");
    f.form.openVideo(f.videos / "clip.avi");
    ASSERT_EQ(f.port.messages.size(), 1u);
    EXPECT_NE(f.port.messages[0].text.find("Incorrect formated file or unknown compressor."), std::string::npos)
        << f.port.messages[0].text;
    EXPECT_EQ(f.port.messages[0].kind, ui::MessageKind::Error);
    // Path and scroll range still belong to the first video, whose five frames end at position 4.
    EXPECT_EQ(f.form.StringGrid1.cells[0][0], (f.videos / "v.ser").string());
    EXPECT_EQ(f.form.ScrollBar1.max, 4);
}

TEST(MainFormVideoTest, StampAnalysisFillsTheMemoAndTheIntervalField) {
    FormFixture f;
    // Erasing entries 100 to 102 leaves 197 stamps, and frame 100 now carries the stamp that was
    // number 103. The step from frame 99 to frame 100 is therefore 160 ms instead of 40, which
    // means three missing exposures.
    auto stamps = test::stampsEvery(200, 400'000);
    stamps.erase(stamps.begin() + 100, stamps.begin() + 103); // three frames lost after frame 99
    test::writeStampedSer(f.videos / "v.ser", 32, 16, 8, stamps);
    test::writeBytes(f.videos / "v.CameraSettings.txt", "[Cam]\n");
    f.form.openVideo(f.videos / "v.ser");
    MeasurementState& state = f.form.state();
    // The stamps are put into the frame records first, since the analysis is called without
    // arguments and works on the form's own state.
    ASSERT_TRUE(storeAllFrameStamps(state.source, state.frames, false));
    f.form.analyseFrameStamps();
    EXPECT_EQ(f.form.Memo3.lines,
              (std::vector<std::string>{"At No.100 Frame drop is found!", "3 exposures are missing in all"}));
    EXPECT_EQ(f.form.Edit7.text, "40.0000");
    // The gap must not stretch the interval. A plain mean would give 199 x 40 ms over 196 steps,
    // about 40.6 ms.
    EXPECT_DOUBLE_EQ(state.fittedIntervalMs, 40.0);
    // Sequence numbers count the lost exposures too: frame 101 comes after the gap of three, so it
    // is number 104.
    EXPECT_EQ(state.frames[101].sequenceNumber, 104);
}

// A FITS set: members 1 .. count except `missing`, 8 x 6 pixels, exposures 33.3333 ms long
// every 40 ms from t0.
void writeFitsSet(const std::filesystem::path& folder, int count, int missing = 0) {
    for (int n = 0; n < count; ++n) {
        // `missing` counts from 1 while n counts from 0, so the default of 0 leaves no member out.
        // With missing = 3 the member for n = 2, set_00003.fits, is skipped.
        if (n + 1 == missing) continue;
        FitsMemberHeader h;
        h.width = 8;
        h.height = 6;
        h.bitDepth = 16;
        h.start = t0 + n * 400'000;
        // Half of the 333'333 ticks of exposure, rounded up to a whole tick.
        h.mid = h.start + 166'667;
        h.end = h.start + 333'333;
        h.instrument = "QHY174M-GPS";
        // 8 x 6 pixels of two bytes make the 96 bytes, all holding the member's n. A failed ASSERT
        // leaves this helper but not the test that called it.
        ASSERT_TRUE(writeFitsMember(folder / fitsMemberFileName("set_", n, ".fits"), h,
                                    std::vector<std::uint8_t>(96, std::uint8_t(n))));
    }
}

TEST(MainFormVideoTest, AFitsFrameShowsItsHeaderTimesAndHeader) {
    FormFixture f;
    writeFitsSet(f.videos.path(), 5);
    // Naming a member from the middle still opens the whole set from its first member, hence five
    // frames and a last position of 4.
    auto opening = f.form.handleCommandLine({(f.videos / "set_00003.fits").string()});
    ASSERT_TRUE(opening);
    ASSERT_EQ(opening->outcome, VideoOpenOutcome::Opened) << opening->message;
    EXPECT_EQ(f.form.ScrollBar1.max, 4);
    f.form.ScrollBar1.position = 2;
    f.form.ScrollBar1Change();
    // Start 12:34:56.33, middle .3466667, end .3633333.
    EXPECT_EQ(f.form.Edit3.text, "2024.03.05");
    EXPECT_EQ(f.form.Edit4.text, "12");
    EXPECT_EQ(f.form.Edit5.text, "34");
    EXPECT_EQ(f.form.Edit6.text, "56.3300");
    EXPECT_EQ(f.form.Edit14.text, "56.3467");
    EXPECT_EQ(f.form.Edit15.text, "56.3633");
    // This is the exposure length from the header's start and end, not the 40 ms between frames.
    EXPECT_EQ(f.form.Edit7.text, "33.3333");
    const FrameRecord& r = f.form.state().frames[2];
    EXPECT_EQ(r.exposureStartTime, t0 + 800'000);
    EXPECT_EQ(r.exposureEndTime, t0 + 800'000 + 333'333);
    // The "Files" tab shows the command line, then the header of the member shown.
    const auto& memo = f.form.Memo4.lines;
    ASSERT_GT(memo.size(), 3u);
    EXPECT_EQ(memo[0], (f.videos / "set_00003.fits").string() + "]");
    EXPECT_EQ(memo[1].substr(0, 30), "SIMPLE  =                    T");
    EXPECT_EQ(memo.back(), "36");
    // The opening has already shown frame 0 with its header. Finding a single SIMPLE card after
    // the move to frame 2 proves that the old header is replaced and not added to.
    EXPECT_EQ(std::count_if(memo.begin(), memo.end(), [](const std::string& l) { return l.starts_with("SIMPLE"); }),
              1);
}

TEST(MainFormVideoTest, AFitsSetWithAGapOpensAfterTheNotice) {
    FormFixture f;
    writeFitsSet(f.videos.path(), 4, 3);
    f.form.openVideo(f.videos / "set_00001.fits");
    ASSERT_FALSE(f.port.messages.empty());
    EXPECT_EQ(f.port.messages[0].text, "This FITS data set is missing some member files.");
    EXPECT_EQ(f.port.messages[0].kind, ui::MessageKind::Information);
    EXPECT_TRUE(f.form.state().videoLoaded);
    // Three files remain, so the last position is 2. Frame n stands for member number n + 1, which
    // makes frame 2 the absent member.
    EXPECT_EQ(f.form.ScrollBar1.max, 2);
    // The third frame's member is the missing one: showing it says so and keeps the window.
    const std::size_t before = f.port.messages.size();
    f.form.ScrollBar1.position = 2;
    f.form.ScrollBar1Change();
    ASSERT_EQ(f.port.messages.size(), before + 1);
    EXPECT_NE(f.port.messages.back().text.find("set_00003.fits"), std::string::npos) << f.port.messages.back().text;
}

// The text of the last message of `kind`, or nothing.
std::string lastMessage(const ui::ScriptedUiPort& port, ui::MessageKind kind) {
    // Searching backwards by kind keeps a later message of another kind from hiding the one a
    // check is after. With no match the result is empty, so the checks on its text fail cleanly.
    for (auto it = port.messages.rbegin(); it != port.messages.rend(); ++it)
        if (it->kind == kind) return it->text;
    return {};
}

TEST(MainFormVideoTest, AFrameThatCannotBeLoadedIsNeitherClickedNorMeasured) {
    FormFixture f;
    ui::TForm1& form = f.form;
    writeFitsSet(f.videos.path(), 4);
    // The first and third members are cut short: 40 of the 96 bytes of their images.
    for (const char* cut : {"set_00001.fits", "set_00003.fits"}) std::filesystem::resize_file(f.videos / cut, 2880 + 40);

    // Opening shows frame 0 and places the target on it: it says why it cannot, and goes on.
    auto opening = form.handleCommandLine({(f.videos / "set_00002.fits").string()});
    ASSERT_TRUE(opening);
    ASSERT_EQ(opening->outcome, VideoOpenOutcome::Opened) << opening->message;
    const std::string loadError = lastMessage(f.port, ui::MessageKind::Error);
    EXPECT_NE(loadError.find("set_00001.fits\" is cut short"), std::string::npos) << loadError;
    EXPECT_FALSE(form.state().source.hasFramePixels());
    EXPECT_EQ(form.Edit13.text, "0");
    const auto& pixels = form.Image1.bitmap.pixels;
    // Nothing of the damaged frame may be drawn. The check holds for a black bitmap and also for
    // one without pixels.
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v == 0; }));

    // A click (and "Add star") there is refused with the reason; nothing is placed.
    const MeasureObject before = form.state().object(1);
    form.Image1MouseDown(ui::TForm1::MouseButton::Left, 3, 2);
    const std::string refused = lastMessage(f.port, ui::MessageKind::Warning);
    EXPECT_TRUE(refused.starts_with("Frame 0 could not be loaded, so no star can be placed on it.")) << refused;
    EXPECT_NE(refused.find("cut short"), std::string::npos) << refused;
    EXPECT_EQ(form.state().object(1).x, before.x);
    EXPECT_EQ(form.state().object(1).referencePeak, before.referencePeak);
    EXPECT_FALSE(form.state().stepFlags.preliminaryDone);
    // AddStar1Click takes no position of its own; as with the popup menu, the right click before
    // it supplies the place.
    form.Image1MouseDown(ui::TForm1::MouseButton::Right, 3, 2);
    form.AddStar1Click();
    EXPECT_FALSE(form.state().isDefined(2));
    EXPECT_TRUE(lastMessage(f.port, ui::MessageKind::Warning).starts_with("Frame 0 could not be loaded, so no star can be added"));

    // On frame 1 the click places the target. A run from there leaves frame 2 unmeasured, goes on
    // to the end, and says so once when it is stopped.
    form.ScrollBar1.position = 1;
    // Frame 1 comes from set_00002.fits, which was left whole, so the same click that was refused
    // before is accepted here.
    form.ScrollBar1Change();
    form.Image1MouseDown(ui::TForm1::MouseButton::Left, 3, 2);
    EXPECT_TRUE(form.state().stepFlags.preliminaryDone);
    const std::size_t shown = f.port.messages.size();
    // The run calls this hook from inside SpeedButton4Click, which makes it the place to press
    // Stop. The test on stopRequest keeps Stop from being pressed again once it has been asked
    // for.
    f.port.onProcessEvents = [&form] {
        if (form.ScrollBar1.position == form.ScrollBar1.max && form.state().stopRequest == 0) form.SpeedButton2Click();
    };
    form.SpeedButton4Click();
    // Without this, later handlers that let events run could press Stop as well.
    f.port.onProcessEvents = nullptr;
    const MeasurementState& state = form.state();
    EXPECT_EQ(state.measureMode, MeasureMode::Measured);
    // The frame that could not be loaded does not shorten the run: it still ends at frame 3, the
    // last one.
    EXPECT_EQ(state.runRange.runEnd, 3);
    EXPECT_FALSE(state.frames[2].measured);
    EXPECT_TRUE(state.frames[3].measured);
    EXPECT_EQ(form.unloadedRunFrames(), std::vector<int>{2});
    ASSERT_EQ(f.port.messages.size(), shown + 1);
    EXPECT_EQ(f.port.messages.back().kind, ui::MessageKind::Warning);
    EXPECT_TRUE(f.port.messages.back().text.starts_with("1 frame could not be loaded and is left unmeasured: 2.\n"))
        << f.port.messages.back().text;
    EXPECT_NE(f.port.messages.back().text.find("set_00003.fits"), std::string::npos);

    // The LED reading needs every frame: it stops at the first it cannot load and says which.
    form.SpeedButton6Click();
    // Frame 0 is the other shortened member, so the reading fails on it and the time state stays
    // at the stamps.
    form.Button1Click();
    EXPECT_TRUE(lastMessage(f.port, ui::MessageKind::Error)
                    .starts_with("The LED cannot be read: frame 0 could not be loaded."))
        << lastMessage(f.port, ui::MessageKind::Error);
    EXPECT_EQ(form.state().timeState, TimeState::StampsOnly);
}

TEST(MainFormVideoTest, FitsTestShowsTheDepthSizeAndPicture) {
    FormFixture f;
    FitsMemberHeader h;
    h.width = 3;
    h.height = 2;
    h.bitDepth = 16;
    // Samples 0, 100, 40000, 46811, 46812, 65535 (low byte first).
    const std::vector<std::uint8_t> frame = {0, 0, 100, 0, 0x40, 0x9c, 0xdb, 0xb6, 0xdc, 0xb6, 0xff, 0xff};
    ASSERT_TRUE(writeFitsMember(f.videos / "look.fits", h, frame));
    // The answer must be waiting before the click, because the handler asks for its file while it
    // runs.
    f.port.fileAnswers.push_back(f.videos / "look.fits");
    f.form.Button4Click();
    // Stops the test before size() - 2 could wrap around on a memo with fewer than two lines.
    ASSERT_GE(f.form.Memo2.lines.size(), 2u);
    EXPECT_EQ(f.form.Memo2.lines[f.form.Memo2.lines.size() - 2], "PixelDepthPerPlane=16");
    EXPECT_EQ(f.form.Memo2.lines.back(), "Width=3Height=2");
    const RgbImage& picture = f.form.Image1.bitmap;
    ASSERT_EQ(picture.width, 3);
    ASSERT_EQ(picture.height, 2);
    // The upper byte of 1.4 x the sample, held at 65535: 0, 0 (140), 218 (56000), 255 (65535.4
    // rounds to 65535), 255 (65536.8 held), 255.
    const int expected[] = {0, 0, 218, 255, 255, 255};
    // Samples run along the rows from the top: k = 4 is column 1 of row 1. For the third sample,
    // 40000 x 1.4 = 56000, and 56000 / 256 = 218.75 is cut to 218.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(picture.at(k % 3, k / 3).r, expected[k]) << k;
    EXPECT_TRUE(f.port.messages.empty());
}

} // namespace
} // namespace orv

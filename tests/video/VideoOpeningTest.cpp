/*
 * Tests which reader a path selects, what openVideo puts into MeasurementState, and what it leaves
 * alone when it cannot go on. The tests that open videos write small files into a temporary
 * directory, call openVideo and compare the returned VideoOpening and the state. Where one state
 * goes through several openings their order matters, since data from an earlier one is meant to
 * persist.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "video/VideoOpening.h"

namespace orv {
namespace {

using test::TempDir;
// 2024-03-05 12:34:56.25 in 100 ns ticks from year 1.
constexpr TickTime t0 = 638452388962500000;

// Case matters: ser and fits count in all lower or all upper case, while .Ser and .fit fall to
// AVI. The extension is taken from the file name, so a directory called v.ser has no effect.
TEST(VideoOpeningTest, ReaderIsChosenByTheSpellingOfTheExtension) {
    const std::pair<const char*, VideoKind> cases[] = {
        {"/v/clip.ser", VideoKind::SER},      {"/v/clip.SER", VideoKind::SER},
        {"/v/clip.Ser", VideoKind::AVI},      {"/v/clip.fits", VideoKind::FITS},
        {"/v/a_00001.FITS", VideoKind::FITS}, {"/v/clip.fit", VideoKind::AVI},
        {"/v/clip.avi", VideoKind::AVI},      {"/v.ser/clip", VideoKind::AVI},
        {"/v/clip.x.ser", VideoKind::SER},
    };
    for (auto [path, kind] : cases) EXPECT_EQ(videoKindFromPath(path), kind) << path;
}

TEST(VideoOpeningTest, OpeningResetsTheStateForTheNewVideo) {
    TempDir dir;
    test::writeStampedSer(dir / "v.ser", 64, 48, 8, test::stampsEvery(10, 400'000));
    test::writeBytes(dir / "v.CameraSettings.txt", "[ASI290MM]\r\nSharpCapVersion=4.0.9000.0\r\n");

    MeasurementState state;
    // Leftovers of an earlier video, so the checks below can tell a reset from an untouched
    // default.
    state.object(3).defined = true;
    state.object(1).x = 7;
    state.runRange.runEnd = 9;
    VideoOpening opening = openVideo(state, dir / "v.ser", {"Generic", "ZWO ASI174", "ZWO ASI290MM"});
    ASSERT_EQ(opening.outcome, VideoOpenOutcome::Opened) << opening.message;
    EXPECT_FALSE(opening.settingsFileMissing);
    // The bracketed name ASI290MM matches the entry ZWO ASI290MM at zero-based index 2.
    EXPECT_EQ(opening.cameraListSelection, 2);
    EXPECT_EQ(opening.diagnostics, std::vector<std::string>{"Width=64"});
    EXPECT_EQ(opening.fitRanges, (FitRanges{-100, -20, 100, 20}));

    EXPECT_TRUE(state.videoLoaded);
    EXPECT_EQ(state.frames.size(), 10u);
    EXPECT_EQ(state.frames[9].frameIndex, 9);
    EXPECT_EQ(state.runRange.runEnd, 0);
    EXPECT_EQ(state.currentObject(), 1);
    EXPECT_EQ(state.definedObjectCount(), 1);
    EXPECT_FALSE(state.isDefined(3));
    // Start positions are not fitted to the frame: 100 lies beyond the width of 64.
    EXPECT_EQ(state.object(1).x, 100);
    EXPECT_EQ(state.object(2).anchorY, 110);
    EXPECT_TRUE(state.initialisePositions);
    EXPECT_TRUE(state.noStarYet);
    EXPECT_EQ(state.ledArea.x, 52);
    EXPECT_EQ(state.ledArea.y, 20);
    EXPECT_TRUE(state.ledArea.shown);
    // 400'000 ticks at 10'000 per millisecond are 40 ms, hence 25 frames per second.
    EXPECT_DOUBLE_EQ(state.openIntervalMs, 40.0);
    EXPECT_DOUBLE_EQ(state.openFrameRate, 25.0);
    EXPECT_TRUE(state.cameraSettings.stampsMarkEnd);
    EXPECT_EQ(state.cameraSettings.cameraModel, "ASI290MM");
}

TEST(VideoOpeningTest, ASettingsFileNamedOnceServesOneOpening) {
    TempDir dir;
    test::writeStampedSer(dir / "a.ser", 16, 8, 8, test::stampsEvery(3, 400'000));
    test::writeBytes(dir / "elsewhere.txt", "[Cam]\nSharpCapVersion=4.0.1.0\n");
    MeasurementState state;
    // Takes the place of the file beside the video, and the opening clears it; otherwise it would
    // also apply to the next video.
    state.settingsPathOverride = dir / "elsewhere.txt";
    VideoOpening first = openVideo(state, dir / "a.ser", {});
    EXPECT_FALSE(first.settingsFileMissing);
    EXPECT_TRUE(state.cameraSettings.stampsMarkEnd);
    EXPECT_TRUE(state.settingsPathOverride.empty());

    // The next opening looks beside the video again, finds nothing, and keeps what it had.
    VideoOpening second = openVideo(state, dir / "a.ser", {});
    EXPECT_TRUE(second.settingsFileMissing);
    EXPECT_EQ(second.outcome, VideoOpenOutcome::Opened);
    EXPECT_TRUE(state.cameraSettings.stampsMarkEnd);
    EXPECT_EQ(state.cameraSettings.cameraModel, "Cam");
}

TEST(VideoOpeningTest, AnOpeningThatCannotGoOnLeavesThePreviousVideoAsItWas) {
    TempDir dir;
    test::writeStampedSer(dir / "good.ser", 16, 8, 8, test::stampsEvery(4, 400'000));
    test::writeStampedSer(dir / "deep.ser", 16, 8, 8, test::stampsEvery(2, 400'000));
    {
        // Same file with a 12-bit depth in its header.
        std::string bytes = test::readBytes(dir / "deep.ser");
        // Byte 34 is the low byte of the little-endian pixel depth in the SER header, so the depth
        // goes from 8 to 12.
        bytes[34] = 12;
        test::writeBytes(dir / "deep.ser", bytes);
    }
    test::writeBytes(dir / "short.ser", "SER?");

    test::writeBytes(dir / "garbage.avi", std::string(5000, 'x'));
    MeasurementState state;
    ASSERT_EQ(openVideo(state, dir / "good.ser", {}).outcome, VideoOpenOutcome::Opened);
    // Marks set after the good opening; rebuilding the objects or frames would wipe them.
    state.object(1).x = 33;
    state.frames[2].ledLevel = 5;

    struct Case {
        const char* name;
        VideoOpenOutcome outcome;
        const char* messagePart;
    };
    // absent.ser, both set files and clip.avi are never written. short.ser has four bytes, fewer
    // than the 178 of a SER header.
    const Case cases[] = {
        {"deep.ser", VideoOpenOutcome::Stopped, "12 bits"},
        {"short.ser", VideoOpenOutcome::Failed, "178"},
        {"absent.ser", VideoOpenOutcome::Failed, "absent.ser"},
        {"set_00001.fits", VideoOpenOutcome::Stopped, "No FITS member"},
        {"set-00001.fits", VideoOpenOutcome::Stopped, "not named as a member"},
        {"clip.avi", VideoOpenOutcome::Failed, "Incorrect formated file or unknown compressor."},
        {"garbage.avi", VideoOpenOutcome::Failed, "garbage.avi"},
    };
    for (const Case& c : cases) {
        VideoOpening opening = openVideo(state, dir / c.name, {});
        EXPECT_EQ(opening.outcome, c.outcome) << c.name;
        EXPECT_NE(opening.message.find(c.messagePart), std::string::npos)
            << c.name << ": " << opening.message;
        EXPECT_EQ(state.source.videoPath, dir / "good.ser");
        EXPECT_EQ(state.source.frameCount, 4);
        EXPECT_EQ(state.frames.size(), 4u);
        EXPECT_EQ(state.frames[2].ledLevel, 5);
        EXPECT_EQ(state.object(1).x, 33);
    }
    // Reading the last of the four frames shows that good.ser is still usable, not just named in
    // the state.
    EXPECT_TRUE(state.source.loadFramePixels(3));
}

TEST(VideoOpeningTest, AOneFrameVideoOpensWithoutAnInterval) {
    TempDir dir;
    test::writeStampedSer(dir / "one.ser", 16, 8, 16, {t0});
    MeasurementState state;
    VideoOpening opening = openVideo(state, dir / "one.ser", {});
    ASSERT_EQ(opening.outcome, VideoOpenOutcome::Opened);
    // A single stamp has no neighbour to measure from, so the interval is 0 and the rate falls
    // back to 1.
    EXPECT_EQ(state.openIntervalMs, 0.0);
    EXPECT_EQ(state.openFrameRate, 1.0);
    EXPECT_EQ(opening.fitRanges, (FitRanges{-100, -20, 100, 20}));
}

} // namespace
} // namespace orv

/*
 * Small SER videos are written to a temporary directory, opened and read for the LED, and the
 * brightness, stamps and frame times are compared with values computed independently. The
 * lower-level tests take a frame source straight to the area sweep; the others open a video into a
 * measurement state and let the reading fill its frames. That reading needs an opened video and
 * the setting for which end of the exposure is stamped. On success it rewrites the frame times and
 * empties the store of correction lines, while on failure both stay as they were.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/Numeric.h"
#include "ledtime/LedReading.h"
#include "state/TimeParts.h"
#include "support/TestSupport.h"
#include "video/SerWriter.h"
#include "video/VideoOpening.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// A SER video whose samples are a fixed pattern that differs from frame to frame, each frame
// stamped in its first eight bytes.
void writePatternSer(const fs::path& path, int width, int height, int depth, int frames) {
    SerHeader h;
    h.fileId = "LUCAM-RECORDER";
    h.imageWidth = width;
    h.imageHeight = height;
    h.pixelDepthPerPlane = depth;
    h.frameCount = frames;
    SerWriter writer(path, h);
    ASSERT_TRUE(writer.open());
    std::vector<std::uint8_t> frame(writer.frameBytes());
    for (int n = 0; n < frames; ++n) {
        // The factor 131 alone would repeat the pattern every 256 bytes. The i >> 7 term shifts it
        // every 128 bytes and the frame number shifts whole frames, so reading the wrong row or
        // frame is likely to change the mean.
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<std::uint8_t>((i * 131 + std::size_t(n) * 71 + (i >> 7) * 17) & 0xFF);
        // The stamp goes in after the pattern, which would otherwise overwrite it.
        putFrameStamp(frame, 638452388962500000 + n * 333667);
        ASSERT_TRUE(writer.appendFrame(frame));
    }
    ASSERT_TRUE(writer.finish());
}

// The mean of the area as the frame display would take it: sample by sample from a loaded frame.
double meanFromLoadedFrame(const FrameSource& source, const LedArea& area) {
    double sum = 0;
    int count = 0;
    // A half size of 8 reaches 7 pixels to each side of the centre, so the area is 15 wide. Pixels
    // outside the image are left out of both sum and count, and an area with none inside gives 0.
    for (int y = area.y - (area.halfHeight - 1); y <= area.y + (area.halfHeight - 1); ++y)
        for (int x = area.x - (area.halfWidth - 1); x <= area.x + (area.halfWidth - 1); ++x) {
            if (x < 0 || y < 0 || x >= source.width || y >= source.height) continue;
            // Samples of 16 bits are brought to the 8-bit scale. Dividing by 256 is exact in
            // floating point, which lets the tests compare means for equality.
            sum += source.bitDepth == 16 ? source.sampleAt(x, y) / 256.0 : source.sampleAt(x, y);
            ++count;
        }
    return count ? sum / count : 0;
}

TEST(LedReadingTest, TheSweepGivesWhatLoadingEveryFrameInTurnGives) {
    struct Case {
        const char* what;
        int depth;
        LedArea area;
        // Taking off 40 * 30 - 40 * 16 = 560 bytes leaves the last 8-bit frame its rows 0 to 15,
        // while the area covers rows 8 to 22. The last case leaves five bytes, fewer than the
        // eight of a stamp.
        std::uint64_t cutBytes; // taken off the end of the file
        int loadedFirst;        // the frame loaded before the sweep, -1 for none
    };
    // 40 x 30 frames: the LED rows lie far from the stamp at row 15 (two reads a frame) or close
    // to it at row 0 (one read); the cut ends the last frame inside the LED rows.
    const std::vector<Case> cases = {
        {"8 bits, area inside", 8, {28, 15, 8, 8, true}, 0, -1},
        {"16 bits, area inside", 16, {28, 15, 8, 8, true}, 0, -1},
        {"8 bits, area over the corner", 8, {1, 0, 8, 8, true}, 0, -1},
        {"16 bits, single pixel", 16, {39, 29, 1, 1, true}, 0, -1},
        {"8 bits, area outside the image", 8, {-30, 15, 8, 8, true}, 0, -1},
        {"8 bits, last frame cut in the LED rows", 8, {28, 15, 8, 8, true}, 40 * 30 - 40 * 16, 2},
        {"16 bits, last frame cut before its LED rows",
         16,
         {20, 25, 8, 4, true},
         2 * 40 * 30 - 2 * 40 * 10,
         1},
        {"8 bits, area at the stamp, last frame cut in it", 8, {3, 0, 4, 2, true}, 40 * 30 - 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path video = dir / "pattern.ser";
        writePatternSer(video, 40, 30, c.depth, 6);
        // The cut must come before the file is opened, so that the source meets the short last
        // frame from the start.
        if (c.cutBytes) fs::resize_file(video, fs::file_size(video) - c.cutBytes);
        auto opened = FrameSource::openSer(video);
        ASSERT_TRUE(opened) << opened.message();
        FrameSource source = *opened;
        if (c.loadedFirst >= 0) {
            ASSERT_TRUE(source.loadFramePixels(c.loadedFirst));
        }
        // The copy is taken after the optional first load, so that the sweep and the
        // frame-by-frame loading begin with the same frame in memory.
        FrameSource reference = source;

        std::vector<std::int32_t> told;
        auto samples = readLedSamples(source, c.area, [&](std::int32_t at, std::int32_t last) {
            // The last index is 5 for the cut files too: an incomplete last frame still counts and
            // is still reported.
            EXPECT_EQ(last, 5);
            told.push_back(at);
        });
        ASSERT_TRUE(samples) << samples.message();
        EXPECT_EQ(told, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
        for (int n = 0; n < source.frameCount; ++n) {
            // Frames are loaded in ascending order, as the sweep goes through them, because the
            // result for a cut frame may depend on what was loaded before it.
            ASSERT_TRUE(reference.loadFramePixels(n));
            EXPECT_EQ((*samples)[std::size_t(n)].brightness, meanFromLoadedFrame(reference, c.area)) << n;
            EXPECT_EQ((*samples)[std::size_t(n)].stamp, reference.stampOfLoadedFrame()) << n;
            EXPECT_EQ(ledAreaMean(reference, c.area), meanFromLoadedFrame(reference, c.area)) << n;
        }
    }
}

TEST(LedReadingTest, TheAreaCoversTheOddSquareAroundItsCentreInsideTheImage) {
    struct Case {
        LedArea area;
        std::int64_t pixels;
    };
    // Each side spans 2 x half - 1 pixels, then is clipped. At the corner (639, 479) with halves 3
    // and 2, columns 637 to 639 and rows 478 to 479 remain: 3 x 2. An area wholly outside, or with
    // a half size of 0, must count 0 and not a negative number.
    const std::vector<Case> cases = {
        {{628, 236, 8, 8, true}, 225}, // the area a 640 x 480 video opens with
        {{100, 100, 1, 1, true}, 1},   {{0, 0, 8, 8, true}, 64},    {{639, 479, 3, 2, true}, 3 * 2},
        {{-8, 100, 8, 8, true}, 0},    {{100, 100, 0, 8, true}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ledAreaBounds(c.area, 640, 480).pixelCount(), c.pixels) << c.area.x;
}

TEST(LedReadingTest, ASaturated16BitAreaReadsJustBelow256) {
    test::TempDir dir;
    SerHeader h;
    h.fileId = "LUCAM-RECORDER";
    h.imageWidth = 32;
    h.imageHeight = 32;
    h.pixelDepthPerPlane = 16;
    h.frameCount = 1;
    SerWriter writer(dir / "white.ser", h);
    ASSERT_TRUE(writer.open());
    ASSERT_TRUE(writer.appendFrame(std::vector<std::uint8_t>(writer.frameBytes(), 0xFF)));
    ASSERT_TRUE(writer.finish());
    auto source = FrameSource::openSer(dir / "white.ser");
    ASSERT_TRUE(source);
    auto samples = readLedSamples(*source, {20, 12, 8, 8, true});
    ASSERT_TRUE(samples);
    // Each sample is 65535, and 65535 / 256 = 255.99609375 exactly, so the brightness stays below
    // 256 even at full scale.
    EXPECT_EQ((*samples)[0].brightness, 255.99609375);
}

// Six frames stamped 33.3667 ms apart (odd tick counts, so halves must round to even).
std::vector<TickTime> regularStamps(int count) {
    std::vector<TickTime> stamps;
    for (int i = 0; i < count; ++i) stamps.push_back(638452388962500000 + i * 333667);
    return stamps;
}

// Members are destroyed in reverse order, so the state goes before the directory that holds its
// video.
struct OpenedVideo {
    test::TempDir dir;
    MeasurementState state;
};

void openStamped(OpenedVideo& v, const std::vector<TickTime>& stamps, bool stampsMarkEnd) {
    test::writeStampedSer(v.dir / "v.ser", 16, 12, 8, stamps);
    ASSERT_EQ(openVideo(v.state, v.dir / "v.ser", {}).outcome, VideoOpenOutcome::Opened);
    // This is set last, so nothing the opening does to the state can replace the caller's choice.
    v.state.cameraSettings.stampsMarkEnd = stampsMarkEnd;
}

TEST(LedReadingTest, EveryStampBecomesAnExposureEndWhicheverEndTheCaptureProgramStamps) {
    const std::vector<TickTime> stamps = regularStamps(6);
    const TickTime step = 333667;
    for (bool markEnd : {false, true}) {
        SCOPED_TRACE(markEnd ? "stamps at the end" : "stamps at the start");
        OpenedVideo v;
        openStamped(v, stamps, markEnd);
        CorrectionLineStore lines;
        // A line from an earlier correction is put in to show that a successful reading removes
        // it, as the frame times it was made for are rewritten.
        ASSERT_EQ(lines.add({3, 3, 0, 1.0, 0.1}), CorrectionLineStore::AddOutcome::Added);
        const LedReading reading = readLedBrightness(v.state, lines);
        ASSERT_TRUE(reading.done) << reading.status.message();
        EXPECT_EQ(lines.count(), 0);

        const MeasurementState& s = v.state;
        ASSERT_DOUBLE_EQ(s.openIntervalMs, 33.3667);
        for (std::size_t i = 0; i < stamps.size(); ++i) {
            // A start stamp is the end of the frame before; the last frame ends an interval on.
            const TickTime end =
                markEnd ? stamps[i] : (i + 1 < stamps.size() ? stamps[i + 1] : stamps[i] + step);
            EXPECT_EQ(s.frames[i].stampTime, end) << i;
            EXPECT_EQ(s.frames[i].stampCopyTime, end) << i;
            EXPECT_EQ(s.frames[i].stampParts.seconds, makeTimeParts(end).seconds) << i;
            EXPECT_EQ(s.frames[i].copyParts.minute, makeTimeParts(end).minute) << i;
            // The stamps are regular, so the fitted times are the stamps themselves.
            EXPECT_EQ(s.frames[i].sequenceTime, end) << i;
            EXPECT_EQ(s.frames[i].sequenceNumber, int(i));
        }
        EXPECT_DOUBLE_EQ(*reading.rawIntervalMs, 33.3667);
        EXPECT_NEAR(s.fittedIntervalMs, 33.3667, 1e-9);
        EXPECT_EQ(reading.diagnostics, (std::vector<std::string>{"There is not any frame drop"}));

        // Provisional times: each frame starts where the one before ends, its middle half way
        // (333667 / 2 rounds to the even 166834); the first reaches back by the opening interval.
        for (std::size_t i = 1; i < stamps.size(); ++i) {
            // Frames are taken to follow each other without a gap, so the start comes from the
            // fitted end of the frame before and not from the raw stamp.
            EXPECT_EQ(s.frames[i].exposureStartTime, s.frames[i - 1].sequenceTime);
            EXPECT_EQ(s.frames[i].exposureMidTime, s.frames[i - 1].sequenceTime + 166834);
            EXPECT_EQ(s.frames[i].startParts.seconds, makeTimeParts(s.frames[i].exposureStartTime).seconds);
        }
        EXPECT_EQ(s.frames[0].exposureStartTime, s.frames[0].sequenceTime - step);
        // The expected value repeats the floating-point product, since that need not land exactly
        // on the half tick 166833.5.
        EXPECT_EQ(s.frames[0].exposureMidTime, s.frames[0].sequenceTime - nearest(33.3667 * 0.5 * 10000));
        EXPECT_EQ(s.frames[0].midParts.seconds, makeTimeParts(s.frames[0].exposureMidTime).seconds);

        EXPECT_EQ(s.timeState, TimeState::LedRead);
        EXPECT_EQ(s.ledGraphState, 1);
        // Reading the brightness completes only part of the LED step; the done flag has to stay
        // off until a correction follows.
        EXPECT_TRUE(s.stepFlags.ledPartial);
        EXPECT_FALSE(s.stepFlags.ledDone);
    }
}

TEST(LedReadingTest, EndStampsGiveEachFrameTheStampBeforeAsItsStart) {
    FrameArray frames(3);
    const std::vector<TickTime> stamps = regularStamps(3);
    for (std::size_t i = 0; i < 3; ++i) storeStampValue(frames[i], stamps[i], true);
    // The 7 matches no stamp, so finding it again afterwards proves that the rebuild did not write
    // the first frame's start.
    frames[0].exposureStartTime = 7;
    rebuildEndStamps(frames, true, 33.3667);
    EXPECT_EQ(frames[1].exposureStartTime, stamps[0]);
    EXPECT_EQ(frames[2].exposureStartTime, stamps[1]);
    EXPECT_EQ(frames[2].startParts.seconds, makeTimeParts(stamps[1]).seconds);
    // The first frame's start is unknown: its parts show its own stamp, its time is not touched.
    EXPECT_EQ(frames[0].exposureStartTime, 7);
    EXPECT_EQ(frames[0].startParts.seconds, makeTimeParts(stamps[0]).seconds);
}

TEST(LedReadingTest, ASingleFrameHasNoRawInterval) {
    OpenedVideo v;
    openStamped(v, regularStamps(1), false);
    CorrectionLineStore lines;
    const LedReading reading = readLedBrightness(v.state, lines);
    ASSERT_TRUE(reading.done);
    // An interval needs two stamps, so the optional stays empty. The frame keeps its own stamp
    // even though the setting says stamps mark the start, as there is neither a next stamp nor a
    // measured interval to move it by.
    EXPECT_FALSE(reading.rawIntervalMs);
    EXPECT_EQ(v.state.frames[0].stampTime, regularStamps(1)[0]);
}

TEST(LedReadingTest, NothingChangesWithoutAVideoOrWhenTheFileCannotBeRead) {
    OpenedVideo v;
    openStamped(v, regularStamps(4), false);
    CorrectionLineStore lines;
    ASSERT_EQ(lines.add({1, 1, 0, 2.0, 0.1}), CorrectionLineStore::AddOutcome::Added);

    MeasurementState empty;
    EXPECT_FALSE(readLedBrightness(empty, lines).done);

    // The video is removed after opening, so the state looks ready and the failure appears only
    // once the reading goes to the file.
    fs::remove(v.dir / "v.ser");
    const LedReading reading = readLedBrightness(v.state, lines);
    EXPECT_FALSE(reading.done);
    EXPECT_FALSE(reading.status.ok());
    // The old line, the zero stamp time and the unchanged time state show that nothing is stored
    // or cleared before the file has been read.
    EXPECT_EQ(lines.count(), 1);
    EXPECT_EQ(v.state.frames[1].stampTime, 0);
    EXPECT_EQ(v.state.timeState, TimeState::StampsOnly);
    EXPECT_FALSE(v.state.stepFlags.ledPartial);
}

} // namespace
} // namespace orv

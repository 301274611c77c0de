/*
 * Checks the text light curve built from frame records: comment lines, one column line, then a row
 * per usable frame. Each test makes evenly spaced synthetic frames, spoils chosen fields, builds
 * the curve and looks up lines relative to the column line. Because frames can be left out, a
 * row's position is not its frame number, and the expected indexes depend on which frames were
 * spoiled. Times are counts of 100 ns ticks, so 10,000,000 make a second. A result with nothing to
 * write carries a message instead of lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "reports/TimingLightCurve.h"
#include "video/TickTime.h"

namespace orv {
namespace {

using Lines = std::vector<std::string>;

constexpr std::int64_t frameTicks = 333'667; // 29.97 fps
const TickTime start = partsToTicks(2024, 3, 5, 12, 34, 50.0);

// `count` frames one interval apart, each measured for objects 1 and 2 with its own values,
// numbered in an unbroken capture sequence and timed from `first`.
std::vector<FrameRecord> measuredFrames(int count, TickTime first = start) {
    // Signals identify both object and frame: frame 1 gives 1001.25 for object 1 and 2001.25 for
    // object 2. The quarter is exact in binary, so the text can be compared literally. The stamp
    // lies half an interval before the exposure middle, which lets a test tell which of the two
    // times was written.
    std::vector<FrameRecord> frames(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        FrameRecord& f = frames[static_cast<std::size_t>(i)];
        f.frameIndex = f.sequenceNumber = i;
        f.exposureMidTime = first + i * frameTicks;
        f.stampTime = f.exposureMidTime - frameTicks / 2;
        f.measured = 1;
        for (int k = 1; k <= 2; ++k) {
            f.object(k).apertureCount = 29;
            f.object(k).netSignal = 1000.0 * k + i + 0.25;
        }
    }
    return frames;
}

TimingLightCurveInputs inputsFor(const std::vector<FrameRecord>& frames, TimingTimeBase base) {
    TimingLightCurveInputs in;
    in.frames = frames;
    // The run end is inclusive, so 10 frames give an end of 9.
    in.run = RunRange{0, 0, 0, static_cast<std::int32_t>(frames.size()) - 1};
    in.timeBase = base;
    return in;
}

// Returns the number of lines when there is no column line, so the result has to be checked before
// it is used as an index.
std::size_t headerIndex(const Lines& lines) {
    return static_cast<std::size_t>(
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("FrameNum"); }) -
        lines.begin());
}

bool hasLine(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> fields(const std::string& line) {
    // Starting with one empty field keeps empty values visible: "1,,2" gives three fields and a
    // trailing comma gives an empty last one.
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ',')
            out.emplace_back();
        else
            out.back().push_back(c);
    }
    return out;
}

TEST(TimingTimeTextTest, RoundsToATenthOfAMillisecondAndCarriesIntoMinutesAndMidnight) {
    struct Case {
        TickTime t;
        const char* text;
    };
    // A tenth of a millisecond is 1000 ticks, so 499 left over rounds down and 500 rounds up. In
    // the third case 59.99996 s becomes 60.0000 and has to carry into the minute; the last one
    // carries through to midnight, where the text shows no change of date.
    const Case cases[] = {
        {partsToTicks(2024, 3, 5, 7, 8, 9.0) + 1234 * 1000 + 499, "[07:08:09.1234]"},
        {partsToTicks(2024, 3, 5, 7, 8, 9.0) + 1234 * 1000 + 500, "[07:08:09.1235]"},
        {partsToTicks(2024, 3, 5, 12, 34, 59.0) + 9'999'600, "[12:35:00.0000]"},
        {partsToTicks(2024, 3, 5, 23, 59, 59.0) + 9'999'500, "[00:00:00.0000]"},
    };
    for (const Case& c : cases) EXPECT_EQ(timingTimeText(c.t), c.text) << c.t;
}

// The readers take a frame's fields in order and cannot tell a missing value from a frame of
// their own, so a frame without a target measurement or a time is not written at all, and an
// object measured on only some frames gets no column.
TEST(TimingLightCurveTest, FramesWithoutAMeasurementOrATimeAreLeftOutAndListed) {
    std::vector<FrameRecord> frames = measuredFrames(10);
    // The run's first frame as a run leaves it: cleared, with some fitted values kept.
    frames[0].measured = 0;
    // A leftover fitted amplitude must not make the frame count as measured.
    frames[0].object(1) = ObjectFrameResult{};
    frames[0].object(1).psfAmplitude = 55;
    // Zero means no time. The frame's own stamp is still set, but it is not used in place of the
    // corrected time.
    frames[5].exposureMidTime = 0;
    // Object 3 is measured on three of the eight written frames, so it gets no column and is named
    // in a comment line as object C.
    for (int i : {2, 3, 4}) {
        frames[static_cast<std::size_t>(i)].object(3).apertureCount = 29;
        frames[static_cast<std::size_t>(i)].object(3).netSignal = 7;
    }
    // These two values test number formatting: the first needs 17 significant digits to read back
    // exactly, and the second would often be printed with an exponent.
    frames[7].object(1).netSignal = 0.1 + 0.2;
    frames[8].object(2).netSignal = -1e-7;

    const TimingLightCurve curve = buildTimingLightCurve(inputsFor(frames, TimingTimeBase::LedCorrected));
    ASSERT_TRUE(curve.message.empty()) << curve.message;
    EXPECT_EQ(curve.writtenFrames, (std::vector<std::int32_t>{1, 2, 3, 4, 6, 7, 8, 9}));
    EXPECT_EQ(curve.objects, (std::vector<int>{1, 2}));
    const Lines& lines = curve.lines;
    const std::size_t h = headerIndex(lines);
    ASSERT_LT(h, lines.size());
    EXPECT_EQ(lines[h], "FrameNum,timeInfo,signal-target,signal-base");
    EXPECT_TRUE(hasLine(lines, "# Left out, the target not measured: frames 0"));
    EXPECT_TRUE(hasLine(lines, "# Left out, no time: frames 5"));
    EXPECT_TRUE(hasLine(lines, "# Left out, measured on only some of the frames: object C"));
    EXPECT_TRUE(hasLine(lines, "# Missing exposures: none"));
    // Nothing may follow the rows. Frames 0 and 5 are left out, yet no exposure is reported
    // missing, since their sequence numbers are unbroken.
    ASSERT_EQ(lines.size(), h + 1 + curve.writtenFrames.size());
    for (std::size_t r = h + 1; r < lines.size(); ++r) {
        const auto parts = fields(lines[r]);
        ASSERT_EQ(parts.size(), 4u) << lines[r];
        for (const auto& p : parts) EXPECT_FALSE(p.empty()) << lines[r];
    }
    // Values read back exactly, in plain decimals.
    EXPECT_EQ(lines[h + 1], "1,[12:34:50.0334],1001.25,2001.25");
    // With frames 0 and 5 gone, the sixth row is frame 7 and the seventh is frame 8.
    EXPECT_EQ(fields(lines[h + 6])[2], "0.30000000000000004");
    EXPECT_EQ(fields(lines[h + 7])[3], "-0.0000001");
}

TEST(TimingLightCurveTest, MissingExposuresAreListedAndTheFramesAfterThemKeepTheirOwnTimes) {
    std::vector<FrameRecord> frames = measuredFrames(10);
    // One exposure lost before frame 5 and three before frame 8; frame 6's place is unknown.
    for (std::size_t i = 5; i < 10; ++i) {
        // Frames 5 to 7 get sequence numbers 6 to 8, and frames 8 and 9 get 12 and 13. The step
        // from 4 to 6 hides one exposure and the step from 8 to 12 hides three.
        frames[i].sequenceNumber = static_cast<std::int32_t>(i) + (i < 8 ? 1 : 4);
        frames[i].exposureMidTime = start + frames[i].sequenceNumber * frameTicks;
    }
    // Set after the loop, which derives the time from the sequence number. Frames 5 and 7 hold 6
    // and 8, so the unknown place between them must not be counted as a loss.
    frames[6].sequenceNumber = -1;
    const TimingLightCurve curve = buildTimingLightCurve(inputsFor(frames, TimingTimeBase::LedCorrected));
    EXPECT_TRUE(hasLine(curve.lines, "# Missing exposures: 1 between frames 4 and 5, 3 between frames 7 and 8 (4 in "
                                     "all); the frames after them keep their numbers and their own times"));
    const std::size_t h = headerIndex(curve.lines);
    // Every frame is written here, so the sixth row is frame 5. Its time is six intervals after
    // the start, 12:34:50.2002, not five.
    EXPECT_EQ(fields(curve.lines[h + 6])[0], "5");
    EXPECT_EQ(fields(curve.lines[h + 6])[1], timingTimeText(start + 6 * frameTicks));
    EXPECT_EQ(fields(curve.lines[h + 9])[0], "8");
    EXPECT_EQ(fields(curve.lines[h + 9])[1], timingTimeText(start + 12 * frameTicks));
}

// What the comment lines say of the times, and that text typed by the observer cannot break a
// comment line or turn it into the column line the readers look for.
TEST(TimingLightCurveTest, CommentLinesTellTheTimeBaseAndStayComments) {
    // Starting 0.1 s before midnight, frame 2 is at 23:59:59.9667 and frame 3, 0.1001 s after the
    // start, falls on the next day. Rows show only the time of day, so a comment line has to give
    // the new date.
    std::vector<FrameRecord> frames = measuredFrames(6, partsToTicks(2024, 3, 5, 23, 59, 59.9));
    TimingLightCurveInputs in = inputsFor(frames, TimingTimeBase::LedCorrected);
    in.correctionLines = 3;
    in.timeBaseMs = 1.25;
    in.timeBaseFrame = 2;
    in.fields.observerText = "Ann Lee\r\nFrameNum,1,2";
    in.fields.asteroidNumberText = "99942";
    in.fields.asteroidNameText = "Demotrix";
    in.fields.eventDateText = "2024 Mar 5";
    TimingLightCurve curve = buildTimingLightCurve(in);
    const Lines& lines = curve.lines;
    EXPECT_TRUE(lines[0].starts_with("# Orvanta "));
    // The carriage return and the line feed each become a space, and the column name is split so
    // that a search for it cannot stop here.
    EXPECT_TRUE(hasLine(lines, "# Observer: Ann Lee  Frame Num,1,2"));
    EXPECT_TRUE(hasLine(lines, "# Event: asteroid (99942) Demotrix, 2024 Mar 5"));
    EXPECT_TRUE(hasLine(lines, "# Time base: UTC, LED-corrected (the frame times corrected from the GPS LED flashes, 3 "
                               "correction lines); timeBaseMs 1.250 (the correction's own standard error, ms, at "
                               "frame 2)"));
    EXPECT_TRUE(hasLine(lines, "# The times pass midnight UTC: from frame 3 on the date is 2024-03-06"));
    const std::size_t h = headerIndex(lines);
    for (std::size_t i = 0; i < h; ++i) {
        EXPECT_TRUE(lines[i].starts_with("# ")) << lines[i];
        EXPECT_EQ(lines[i].find("FrameNum"), std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos) << lines[i];
    }

    // Uncorrected: the stamps as recorded, and which end of the exposure they mark.
    in.timeBase = TimingTimeBase::Stamps;
    // Only the time base and the stamp meaning change; the frames stay the same. The first row
    // must now show the stamp, about 16.7 ms before the exposure middle used until here.
    in.stampsMarkEnd = true;
    curve = buildTimingLightCurve(in);
    EXPECT_TRUE(hasLine(curve.lines, "# Times: each frame's own stamp, which marks the end of its exposure, "
                                     "[hh:mm:ss.ssss] to 0.1 ms; date of the first frame 2024-03-05"));
    EXPECT_TRUE(hasLine(curve.lines, "# Time base: the video's own time stamps; no LED correction was made, so the "
                                     "times are the stamps' as recorded and may be off UTC by the capture clock's "
                                     "error"));
    EXPECT_EQ(fields(curve.lines[headerIndex(curve.lines) + 1])[1], timingTimeText(frames[0].stampTime));
}

TEST(TimingLightCurveTest, NothingIsWrittenWithoutAMeasuredAndTimedTarget) {
    std::vector<FrameRecord> frames = measuredFrames(4);
    TimingLightCurveInputs in = inputsFor(frames, TimingTimeBase::LedCorrected);
    in.run = RunRange{};
    // An end of -1 makes the run empty although the frames themselves are measured.
    in.run.runEnd = -1;
    EXPECT_EQ(buildTimingLightCurve(in).message, "There is not any measured data");

    for (FrameRecord& f : frames) f.measured = 0;
    EXPECT_EQ(buildTimingLightCurve(inputsFor(frames, TimingTimeBase::LedCorrected)).message,
              "There is not any measured data");

    // Fresh frames are needed because the loop above cleared the measured flags. With measurements
    // present but no times, the message differs from the one for unmeasured frames.
    frames = measuredFrames(4);
    for (FrameRecord& f : frames) f.exposureMidTime = 0;
    const TimingLightCurve untimed = buildTimingLightCurve(inputsFor(frames, TimingTimeBase::LedCorrected));
    EXPECT_EQ(untimed.message, "No measured frame of the run has a time.");
    EXPECT_TRUE(untimed.lines.empty());
}

} // namespace
} // namespace orv

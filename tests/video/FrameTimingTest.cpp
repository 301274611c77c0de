/*
 * Checks how frame stamps are turned into a capture sequence: where exposures are missing, which
 * stamps cannot be used, and what line fits the rest. Helpers build synthetic stamps with known
 * gaps and store them in frame records. frameDropAnalysis then numbers and flags the records, and
 * timeStampRegression fits a line through them and writes a time for frames that have a place. The
 * order matters, because the fit relies on the sequence numbers that the analysis leaves in the
 * same array. The remaining tests cover fit ranges and storing stamps from a video.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "base/Numeric.h"
#include "support/TestSupport.h"
#include "video/FrameTiming.h"
#include "video/SerWriter.h"

namespace orv {
namespace {

// A present-day start whose tick count a double cannot hold exactly.
constexpr TickTime t0 = 638452388962500001;
// A tick is 100 ns, so this is 10'000; intervals below are written as multiples of it.
constexpr std::int64_t ms = ticksPerMillisecond;

// Storing a stamp already judges whether it is a time at all, so a record can carry a fault before
// any analysis has run.
FrameArray framesFromStamps(const std::vector<TickTime>& stamps) {
    FrameArray frames(stamps.size());
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        frames[i].frameIndex = static_cast<std::int32_t>(i);
        storeStampValue(frames[i], stamps[i], false);
    }
    return frames;
}

// Stamps every `interval` ticks for `count` frames, with `missing[k]` frames left out after
// frame index k of the recording as stored.
std::vector<TickTime> steadyStamps(int count, std::int64_t interval,
                                   std::vector<std::pair<int, int>> missing = {}) {
    // slot counts exposures and i counts stored frames. With {99, 3}, frame 99 sits in slot 99,
    // the slot then moves on by 1 + 3, and frame 100 gets slot 103.
    std::vector<TickTime> stamps;
    std::int64_t slot = 0;
    for (int i = 0; i < count; ++i) {
        stamps.push_back(t0 + slot * interval);
        ++slot;
        for (auto [after, skipped] : missing)
            if (after == i) slot += skipped;
    }
    return stamps;
}

// The flag sits on the first frame after a gap, so the indexes returned are those of the frames
// that follow the missing exposures.
std::vector<int> flagged(const FrameArray& frames) {
    std::vector<int> out;
    for (const auto& f : frames)
        if (f.dropFlag) out.push_back(f.frameIndex);
    return out;
}

using Memo = std::vector<std::string>;

// Every frame with a good stamp is numbered by its place in the capture sequence.
void expectNumberedByTime(const FrameArray& frames, std::int64_t interval, const char* what) {
    for (const auto& f : frames) {
        if (f.stampFault != StampUsable) continue;
        // Adding half an interval before the integer division rounds to the nearest slot, so a
        // stamp a little early is not counted into the slot before.
        EXPECT_EQ(f.sequenceNumber, (f.stampTime - t0 + interval / 2) / interval) << what << " frame " << f.frameIndex;
    }
}

TEST(FrameDropAnalysisTest, SteadyStampsHaveNoDropAndLieOnTheLine) {
    auto frames = framesFromStamps(steadyStamps(300, 40 * ms));
    EXPECT_EQ(frameDropAnalysis(frames).memo, Memo{"There is not any frame drop"});
    // Has to follow the analysis, which wrote the sequence numbers the line is fitted against.
    StampRegression r = timeStampRegression(frames);
    ASSERT_TRUE(r.done);
    // Compared as text with four decimals, so rounding noise in the fit does not matter.
    EXPECT_EQ(fixed(r.fittedIntervalMs, 4), "40.0000");
    for (const auto& f : frames) {
        EXPECT_EQ(f.sequenceNumber, f.frameIndex);
        EXPECT_EQ(f.sequenceTime, f.stampTime) << f.frameIndex;
        // The first frame has no predecessor and keeps an interval of 0.
        EXPECT_EQ(f.stampInterval, f.frameIndex == 0 ? 0 : 40 * ms);
    }
}

// The fitted interval's standard error comes from the stamps' scatter about the line: none for
// steady stamps; for stamps 1 ms early and late in turn, sqrt(sum r^2 / (n - 2) / sum (x - mean)^2).
TEST(FrameDropAnalysisTest, TheIntervalsStandardErrorFollowsTheStampsScatter) {
    auto steady = framesFromStamps(steadyStamps(300, 40 * ms));
    frameDropAnalysis(steady);
    EXPECT_EQ(timeStampRegression(steady).intervalSeMs, 0);

    std::vector<TickTime> stamps = steadyStamps(300, 40 * ms);
    // Even frames come 1 ms early and odd ones 1 ms late, which leaves the average interval almost
    // unchanged.
    for (std::size_t i = 0; i < stamps.size(); ++i) stamps[i] += (i % 2 == 0 ? -1 : 1) * ms;
    auto jittered = framesFromStamps(stamps);
    frameDropAnalysis(jittered);
    const StampRegression r = timeStampRegression(jittered);
    // The alternation leans the line by a little; its residuals stay close to 1 ms.
    const double n = 300, sxx = n * (n * n - 1) / 12;
    // For 300 frames sxx is 2'249'975 with a root of about 1500, so the expected error is about
    // 0.00067 ms. The 2 % margin covers the divisor n - 2 and the slight lean of the line.
    EXPECT_NEAR(r.intervalSeMs, 1.0 / std::sqrt(sxx), 0.02 / std::sqrt(sxx));
    EXPECT_NEAR(r.fittedIntervalMs, 40.0, 3 * r.intervalSeMs);
}

TEST(FrameDropAnalysisTest, ThreeMissingFramesAreFlaggedAndTheCountResumes) {
    auto frames = framesFromStamps(steadyStamps(200, 40 * ms, {{99, 3}}));
    const DropAnalysis a = frameDropAnalysis(frames);
    // The number in the message is the zero-based index of the flagged frame, not a count starting
    // at 1.
    EXPECT_EQ(a.memo, (Memo{"At No.100 Frame drop is found!", "3 exposures are missing in all"}));
    EXPECT_EQ(a.missingExposures, 3);
    EXPECT_EQ(flagged(frames), std::vector<int>{100});
    EXPECT_EQ(frames[99].sequenceNumber, 99);
    EXPECT_EQ(frames[100].sequenceNumber, 103); // the flagged exposure is real and keeps its place
    EXPECT_EQ(frames[101].sequenceNumber, 104);
    EXPECT_EQ(frames[199].sequenceNumber, 202);

    StampRegression r = timeStampRegression(frames);
    EXPECT_EQ(fixed(r.fittedIntervalMs, 4), "40.0000");
    // The fit allows for the hole: a line over plain frame indexes would miss the stamps on both
    // sides of the gap.
    EXPECT_EQ(frames[100].sequenceTime, frames[100].stampTime);
    EXPECT_EQ(frames[150].sequenceTime, frames[150].stampTime);
}

TEST(FrameDropAnalysisTest, EveryGapLeavesAHoleOfItsLengthWhereverItIs) {
    struct Case {
        const char* what;
        int count;
        std::vector<std::pair<int, int>> missing;
        std::vector<int> expected;
        std::int64_t missingInAll;
    };
    // In the last case three gaps follow each other directly, so three neighbouring frames are
    // flagged and the lengths add up to 1 + 1 + 2 = 4. The cases at either end matter because
    // there only one frame lies on one side of the gap.
    const Case cases[] = {
        {"one missing", 200, {{99, 1}}, {100}, 1},
        {"two missing", 200, {{99, 2}}, {100}, 2},
        {"five missing", 200, {{99, 5}}, {100}, 5},
        {"one missing right after the first frame", 50, {{0, 1}}, {1}, 1},
        {"three missing in the first interval", 50, {{0, 3}}, {1}, 3},
        {"one missing before the last frame", 50, {{48, 1}}, {49}, 1},
        {"gaps at several places", 300, {{49, 1}, {149, 3}, {249, 5}}, {50, 150, 250}, 9},
        {"gaps one after the other", 60, {{20, 1}, {21, 1}, {22, 2}}, {21, 22, 23}, 4},
    };
    for (const Case& c : cases) {
        auto frames = framesFromStamps(steadyStamps(c.count, 40 * ms, c.missing));
        const DropAnalysis a = frameDropAnalysis(frames);
        EXPECT_EQ(flagged(frames), c.expected) << c.what;
        EXPECT_EQ(a.missingExposures, c.missingInAll) << c.what;
        EXPECT_EQ(a.firstDrop, c.expected.front()) << c.what;
        // The expected numbers are worked out from the stamps alone, independently of the gap
        // table.
        expectNumberedByTime(frames, 40 * ms, c.what);
        StampRegression r = timeStampRegression(frames);
        EXPECT_EQ(fixed(r.fittedIntervalMs, 4), "40.0000") << c.what;
        for (const auto& f : frames) EXPECT_EQ(f.sequenceTime, f.stampTime) << c.what << " frame " << f.frameIndex;
    }
}

TEST(FrameDropAnalysisTest, JitterNeitherHidesAOneFrameGapNorInventsOne) {
    for (double interval : {400'000.0, 333'667.0}) // 25 and 29.97 fps
        for (unsigned seed = 1; seed <= 20; ++seed) {
            // Fixed seeds keep the jitter and the place of the gap repeatable from run to run.
            std::mt19937 rng(seed);
            // Two neighbours can differ by up to 6 ms from the true interval, well below half of
            // the 33.4 or 40 ms, so a missing exposure still stands out.
            std::uniform_int_distribution<std::int64_t> jitter(-30'000, 30'000); // +-3 ms
            // With 2000 frames the highest place puts the gap just before the last frame, 1999, so
            // there is a frame left to flag.
            std::uniform_int_distribution<int> place(1, 1998);
            const int gapAfter = place(rng);
            for (bool withGap : {false, true}) {
                std::vector<TickTime> stamps;
                std::int64_t slot = 0;
                for (int i = 0; i < 2000; ++i, ++slot) {
                    // Skips one slot just before the first frame after the gap is stamped.
                    if (withGap && i == gapAfter + 1) ++slot;
                    stamps.push_back(t0 + std::llround(double(slot) * interval) + jitter(rng));
                }
                auto frames = framesFromStamps(stamps);
                const DropAnalysis a = frameDropAnalysis(frames);
                EXPECT_EQ(flagged(frames), withGap ? std::vector<int>{gapAfter + 1} : std::vector<int>{})
                    << interval << " seed " << seed;
                EXPECT_EQ(a.unusableStamps, 0);
                // The last index is 1999; one missing exposure pushes its number up to 2000.
                EXPECT_EQ(frames.back().sequenceNumber, withGap ? 2000 : 1999);
                StampRegression r = timeStampRegression(frames);
                // Dividing by 1e4 converts ticks into milliseconds.
                EXPECT_NEAR(r.fittedIntervalMs, interval / 1e4, 0.001);
                // The jitter reaches 30'000 ticks; the other 3'000 allow for the error of the
                // fitted line itself.
                for (const auto& f : frames) ASSERT_LE(std::llabs(f.sequenceTime - f.stampTime), 33'000);
            }
        }
}

TEST(FrameDropAnalysisTest, AStampOutOfStepIsNotADropAndShiftsNothing) {
    struct Case {
        const char* what;
        std::int64_t offset;
        std::vector<int> places;
    };
    // A first stamp early by whole intervals, or a last one late by them, looks exactly like a gap
    // and is one as far as anybody can tell; those places are left out for such offsets.
    const Case cases[] = {
        {"17 ms late", 17 * ms, {0, 1, 100, 199}},
        {"half an interval early", -20 * ms, {0, 1, 100, 199}},
        {"a whole interval late", 40 * ms, {0, 1, 100}},
        {"the stamp of the frame before", -40 * ms, {1, 100, 199}},
        {"a second late", 1000 * ms, {0, 1, 100}},
        {"a stamp of 0", -t0, {0, 1, 100, 199}},
    };
    for (const Case& c : cases)
        for (int at : c.places) {
            auto stamps = steadyStamps(200, 40 * ms);
            // Adding -t0 puts place 0 at exactly 0 and place 100 at 4 seconds. Both still count as
            // times, which is why the fault expected below is StampOutOfStep and not
            // StampNotATime.
            stamps[std::size_t(at)] += c.offset;
            auto frames = framesFromStamps(stamps);
            const DropAnalysis a = frameDropAnalysis(frames);
            // A late stamp makes one long interval and one short one. The neighbours on both sides
            // still agree on the count, so nothing is missing.
            EXPECT_EQ(a.memo.front(), "There is not any frame drop") << c.what << " at " << at;
            EXPECT_TRUE(flagged(frames).empty()) << c.what << " at " << at;
            EXPECT_EQ(frames[std::size_t(at)].stampFault, StampOutOfStep) << c.what << " at " << at;
            EXPECT_EQ(a.unusableStamps, 1);
            // The faulty stamp is kept out of the fit; even one that is a second off must not move
            // the interval from 40 ms.
            StampRegression r = timeStampRegression(frames);
            EXPECT_EQ(fixed(r.fittedIntervalMs, 4), "40.0000") << c.what << " at " << at;
            // Its place is certain, so it is numbered and timed from the line like the others.
            for (const auto& f : frames) {
                EXPECT_EQ(f.sequenceNumber, f.frameIndex) << c.what << " at " << at;
                EXPECT_EQ(f.sequenceTime, t0 + f.frameIndex * 40 * ms) << c.what << " at " << at;
            }
        }
}

TEST(FrameDropAnalysisTest, StampsThatAreNotTimesAreLeftOutWithDefinedResults) {
    // The valid range runs from 0 to maxTickTime inclusive, so -1 and maxTickTime + 1 are the
    // nearest values outside it. The two limits of the type would overflow in a plain subtraction.
    const TickTime extremes[] = {std::numeric_limits<TickTime>::min(), std::numeric_limits<TickTime>::max(), -1,
                                 maxTickTime + 1};
    for (TickTime bad : extremes)
        for (int at : {0, 57, 119}) {
            // Two exposures are missing after frame 80, so the real gap has to be found beside the
            // bad stamp, wherever that lies.
            auto stamps = steadyStamps(120, 40 * ms, {{80, 2}});
            stamps[std::size_t(at)] = bad;
            auto frames = framesFromStamps(stamps);
            EXPECT_EQ(frames[std::size_t(at)].stampFault, StampNotATime);
            // The unusable value is replaced by 0 and not kept, so later differences cannot
            // overflow.
            EXPECT_EQ(frames[std::size_t(at)].stampTime, 0);
            const DropAnalysis a = frameDropAnalysis(frames);
            EXPECT_EQ(flagged(frames), std::vector<int>{81}) << bad << " at " << at;
            EXPECT_EQ(a.missingExposures, 2);
            EXPECT_EQ(a.unusableStamps, 1);
            // A frame without a usable stamp is still numbered from its neighbours: 57 stays 57,
            // while 119 lies behind the gap and becomes 121.
            EXPECT_EQ(frames[std::size_t(at)].sequenceNumber, at < 81 ? at : at + 2);
            StampRegression r = timeStampRegression(frames);
            EXPECT_EQ(fixed(r.fittedIntervalMs, 4), "40.0000");
        }
    // Nothing usable at all: the frames are taken as they come and nothing gets a time.
    auto frames = framesFromStamps(std::vector<TickTime>(5, std::numeric_limits<TickTime>::min()));
    // Storing has already marked all five stamps. With nothing to fit, the regression reports done
    // as false and leaves the times at 0.
    EXPECT_EQ(frameDropAnalysis(frames).unusableStamps, 5);
    EXPECT_FALSE(timeStampRegression(frames).done);
    for (const auto& f : frames) EXPECT_EQ(f.sequenceTime, 0);
}

TEST(FrameDropAnalysisTest, AFrameLeftOutBesideAGapHasNoPlace) {
    // Frame 50's stamp is not a time and an exposure is missing next to it: before or after it
    // cannot be told, so it gets no sequence number and no time.
    auto stamps = steadyStamps(100, 40 * ms, {{50, 1}});
    // Frame 49 lies in slot 49 and frame 51 in slot 52, which leaves slots 50 and 51 for a single
    // frame.
    stamps[50] = -5;
    auto frames = framesFromStamps(stamps);
    const DropAnalysis a = frameDropAnalysis(frames);
    EXPECT_EQ(a.missingExposures, 1);
    // -1 marks a frame without a place, and the regression gives such a frame no time.
    EXPECT_EQ(frames[50].sequenceNumber, -1);
    EXPECT_EQ(frames[51].sequenceNumber, 52);
    timeStampRegression(frames);
    EXPECT_EQ(frames[50].sequenceTime, 0);
    EXPECT_EQ(frames[51].sequenceTime, frames[51].stampTime);
}

TEST(FrameDropAnalysisTest, ASingleFrameIsLeftAloneAndLiesOnItsOwnLine) {
    auto frames = framesFromStamps({t0});
    // With one frame there is no interval to judge, so the memo is empty and does not even say
    // that no drop was found.
    EXPECT_TRUE(frameDropAnalysis(frames).memo.empty());
    StampRegression r = timeStampRegression(frames);
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.fittedIntervalMs, 0.0);
    EXPECT_EQ(frames[0].sequenceTime, t0);
}

TEST(FitRangesTest, FiveAndTwoAndAHalfSecondsWithinTheLimits) {
    // The order is wide lower, narrow lower, wide upper, narrow upper. Five seconds set the wide
    // range, held to at most 100 frames, and two and a half seconds the narrow one, held to at
    // most 20. At 100 ms that gives 50 and 25, of which the second is cut to 20; at 33.3667 ms
    // both reach their limits.
    const std::pair<double, FitRanges> cases[] = {
        {33.3667, {-100, -20, 100, 20}}, // 149 frames in 5 s
        {500, {-10, -5, 10, 5}},         {250, {-20, -10, 20, 10}}, {100, {-50, -20, 50, 20}},
        {50, {-100, -20, 100, 20}},      {0, {-100, -20, 100, 20}}, // no interval known: taken as 0.1 ms
    };
    for (auto [interval, expected] : cases) EXPECT_EQ(resetFitRanges(interval), expected) << interval;
}

TEST(FrameStampTest, StampsGoToTheStartOrTheEndOfTheExposure) {
    FrameRecord start, end;
    // The last argument chooses the end of the exposure: false fills the start time, true fills
    // the copy. The field not chosen stays 0, while the stamp itself is stored in both cases.
    storeStampValue(start, 638452388962500000, false);
    storeStampValue(end, 638452388962500000, true);
    EXPECT_EQ(start.stampTime, 638452388962500000);
    EXPECT_EQ(start.exposureStartTime, 638452388962500000);
    EXPECT_EQ(start.stampCopyTime, 0);
    EXPECT_EQ(start.startParts.year, 2024);
    EXPECT_EQ(start.startParts.seconds, 56.25);
    EXPECT_EQ(end.stampCopyTime, 638452388962500000);
    EXPECT_EQ(end.exposureStartTime, 0);
    EXPECT_EQ(end.copyParts.minute, 34);
    EXPECT_EQ(end.stampParts.hour, 12);
}

TEST(FrameStampTest, StoringAllStampsAtOnceMatchesStoringEachFrame) {
    test::TempDir dir;
    // 333'667 ticks between frames are 33.3667 ms, the interval measured at the end of this test.
    test::writeStampedSer(dir / "v.ser", 6, 2, 16, test::stampsEvery(5, 333'667, t0));
    auto source = FrameSource::openSer(dir / "v.ser");
    ASSERT_TRUE(source);

    for (bool markEnd : {false, true}) {
        // New arrays for each setting, since a field that one setting leaves alone would otherwise
        // still hold the value from the other.
        FrameArray each(5), all(5);
        for (int n = 0; n < 5; ++n) ASSERT_TRUE(storeFrameStamp(*source, each[n], n, markEnd));
        ASSERT_TRUE(storeAllFrameStamps(*source, all, markEnd));
        for (int n = 0; n < 5; ++n) {
            EXPECT_EQ(all[n].stampTime, each[n].stampTime);
            EXPECT_EQ(all[n].exposureStartTime, each[n].exposureStartTime);
            EXPECT_EQ(all[n].stampCopyTime, each[n].stampCopyTime);
            EXPECT_EQ(all[n].stampParts.seconds, each[n].stampParts.seconds);
        }
    }

    auto interval = measureOpenInterval(*source);
    ASSERT_TRUE(interval);
    EXPECT_DOUBLE_EQ(interval->intervalMs, 33.3667);
}

TEST(FrameStampTest, AOneFrameVideoHasNoIntervalButARateOfOne) {
    test::TempDir dir;
    test::writeStampedSer(dir / "one.ser", 4, 2, 8, {t0});
    auto source = FrameSource::openSer(dir / "one.ser");
    ASSERT_TRUE(source);
    auto interval = measureOpenInterval(*source);
    ASSERT_TRUE(interval);
    // No second stamp exists to subtract, so the interval is 0. The rate is set to 1 instead of
    // being calculated as its inverse, which would divide by zero.
    EXPECT_EQ(interval->intervalMs, 0.0);
    EXPECT_EQ(interval->frameRate, 1.0);
}

} // namespace
} // namespace orv

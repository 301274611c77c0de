#include <gtest/gtest.h>

#include <cmath>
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
constexpr std::int64_t ms = ticksPerMillisecond;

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

std::vector<int> flagged(const FrameArray& frames) {
    std::vector<int> out;
    for (const auto& f : frames)
        if (f.dropFlag) out.push_back(f.frameIndex);
    return out;
}

TEST(FrameDropAnalysisTest, SteadyStampsHaveNoDropAndLieOnTheLine) {
    auto frames = framesFromStamps(steadyStamps(300, 40 * ms));
    EXPECT_EQ(frameDropAnalysis(frames), std::vector<std::string>{"There is not any frame drop"});
    StampRegression r = timeStampRegression(frames);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(fixed(r.fittedIntervalMs, 4), "40.0000");
    for (const auto& f : frames) {
        EXPECT_EQ(f.sequenceNumber, f.frameIndex);
        EXPECT_EQ(f.sequenceTime, f.stampTime) << f.frameIndex;
        EXPECT_EQ(f.stampInterval, f.frameIndex == 0 ? 0 : 40 * ms);
    }
}

TEST(FrameDropAnalysisTest, ThreeMissingFramesAreFlaggedAndTheCountResumes) {
    auto frames = framesFromStamps(steadyStamps(200, 40 * ms, {{99, 3}}));
    EXPECT_EQ(frameDropAnalysis(frames), std::vector<std::string>{"At No.100 Frame drop is found!"});
    EXPECT_EQ(flagged(frames), std::vector<int>{100});
    EXPECT_EQ(frames[100].sequenceNumber, -1);
    EXPECT_EQ(frames[99].sequenceNumber, 99);
    EXPECT_EQ(frames[101].sequenceNumber, 104);
    EXPECT_EQ(frames[199].sequenceNumber, 202);

    StampRegression r = timeStampRegression(frames);
    EXPECT_EQ(fixed(r.fittedIntervalMs, 4), "40.0000");
    EXPECT_EQ(frames[100].sequenceTime, 0);
    EXPECT_EQ(frames[150].sequenceTime, frames[150].stampTime);
}

TEST(FrameDropAnalysisTest, WhereAGapIsFlaggedDependsOnItsNeighbours) {
    struct Case {
        const char* what;
        std::vector<TickTime> stamps;
        std::vector<int> expected;
        std::string memo;
    };
    auto lastLong = steadyStamps(50, 40 * ms);
    lastLong.back() += 80 * ms; // the last interval is three times the others
    auto firstLong = steadyStamps(50, 40 * ms, {{0, 3}});
    const Case cases[] = {
        {"two missing frames average out",
         steadyStamps(200, 40 * ms, {{99, 2}}),
         {},
         "There is not any frame drop"},
        {"a long last interval has no neighbour to excuse it",
         lastLong,
         {49},
         "At No.49 Frame drop is found!"},
        // The running mean is learnt from the first interval, so a gap there cannot be seen.
        {"a gap in the first interval", firstLong, {}, "There is not any frame drop"},
        {"repeated drops are all flagged, only the first reported",
         steadyStamps(300, 40 * ms, {{49, 3}, {149, 5}, {249, 4}}),
         {50, 150, 250},
         "At No.50 Frame drop is found!"},
    };
    for (const Case& c : cases) {
        auto frames = framesFromStamps(c.stamps);
        EXPECT_EQ(frameDropAnalysis(frames), std::vector<std::string>{c.memo}) << c.what;
        EXPECT_EQ(flagged(frames), c.expected) << c.what;
    }
}

TEST(FrameDropAnalysisTest, RepeatedDropsKeepTheFramesNumberedByTheirTime) {
    auto frames = framesFromStamps(steadyStamps(300, 40 * ms, {{49, 3}, {149, 5}, {249, 4}}));
    frameDropAnalysis(frames);
    for (const auto& f : frames) {
        if (f.dropFlag) continue;
        EXPECT_EQ(f.sequenceNumber, (f.stampTime - t0) / (40 * ms)) << f.frameIndex;
    }
    StampRegression r = timeStampRegression(frames);
    EXPECT_NEAR(r.fittedIntervalMs, 40.0, 1e-9);
}

TEST(FrameDropAnalysisTest, JitteredStampsAreNotDropsAndTheLineFindsTheRate) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::int64_t> jitter(-30'000, 30'000); // +-3 ms
    const double interval = 333'667.0;                                   // 29.97 fps
    std::vector<TickTime> stamps;
    for (int i = 0; i < 3000; ++i) stamps.push_back(t0 + std::llround(i * interval) + jitter(rng));
    auto frames = framesFromStamps(stamps);
    EXPECT_EQ(frameDropAnalysis(frames), std::vector<std::string>{"There is not any frame drop"});
    StampRegression r = timeStampRegression(frames);
    EXPECT_NEAR(r.fittedIntervalMs, 33.3667, 0.001);
    for (const auto& f : frames) EXPECT_LE(std::llabs(f.sequenceTime - f.stampTime), 33'000) << f.frameIndex;
}

TEST(FrameDropAnalysisTest, ASingleFrameIsLeftAloneAndLiesOnItsOwnLine) {
    auto frames = framesFromStamps({t0});
    EXPECT_TRUE(frameDropAnalysis(frames).empty());
    StampRegression r = timeStampRegression(frames);
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.fittedIntervalMs, 0.0);
    EXPECT_EQ(frames[0].sequenceTime, t0);
}

TEST(FitRangesTest, FiveAndTwoAndAHalfSecondsWithinTheLimits) {
    const std::pair<double, FitRanges> cases[] = {
        {33.3667, {-100, -20, 100, 20}}, // 149 frames in 5 s
        {500, {-10, -5, 10, 5}},         {250, {-20, -10, 20, 10}}, {100, {-50, -20, 50, 20}},
        {50, {-100, -20, 100, 20}},      {0, {-100, -20, 100, 20}}, // no interval known: taken as 0.1 ms
    };
    for (auto [interval, expected] : cases) EXPECT_EQ(resetFitRanges(interval), expected) << interval;
}

TEST(FrameStampTest, StampsGoToTheStartOrTheEndOfTheExposure) {
    FrameRecord start, end;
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
    test::writeStampedSer(dir / "v.ser", 6, 2, 16, test::stampsEvery(5, 333'667, t0));
    auto source = FrameSource::openSer(dir / "v.ser");
    ASSERT_TRUE(source);

    for (bool markEnd : {false, true}) {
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
    EXPECT_EQ(interval->intervalMs, 0.0);
    EXPECT_EQ(interval->frameRate, 1.0);
}

} // namespace
} // namespace orv

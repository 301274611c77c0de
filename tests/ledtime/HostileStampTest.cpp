#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ledtime/AutoCorrection.h"
#include "ledtime/LedReading.h"
#include "support/TestSupport.h"
#include "video/FileInfoText.h"
#include "video/FrameTiming.h"
#include "video/VideoOpening.h"

namespace orv {
namespace {

constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min(); // 0x8000000000000000
constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max(); // 0x7fffffffffffffff

// Eight bytes at the head of a frame are whatever the file holds. Stamps at both ends of the
// 64-bit range (and a stamp of 0 among good ones) must open, be timed and be LED-read with defined
// results (the sanitizer build runs this too) and must not shift the good frames.
TEST(HostileStampTest, ExtremeStampsAreLeftOutOfOpeningTimingAndTheLedReading) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::int64_t>> replaced;
        int notATime; // frames whose stamp is not a time at all
    };
    const Case cases[] = {
        {"both ends of the range at both ends of the video", {{0, lowest}, {59, highest}}, 2},
        {"both ends in the middle, and a stamp of 0", {{10, highest}, {11, lowest}, {30, 0}}, 2},
        {"just outside the calendar", {{5, -1}, {6, maxTickTime + 1}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::int64_t first = 638452388962500000;
        auto stamps = test::stampsEvery(60, 333'667, first);
        for (auto [at, value] : c.replaced) stamps[std::size_t(at)] = value;
        test::writeStampedSer(dir / "v.ser", 8, 6, 8, stamps);

        MeasurementState state;
        ASSERT_EQ(openVideo(state, dir / "v.ser", {}).outcome, VideoOpenOutcome::Opened);
        EXPECT_EQ(state.source.unusableStamps, c.notATime);
        EXPECT_NEAR(state.openIntervalMs, 33.3667, 1e-9) << "measured between the good stamps";
        const auto info = fileInfoLeft(state.source);
        EXPECT_EQ(info.back(), "Frames whose time stamp is not a time: " + std::to_string(c.notATime));

        // Timing as the "Check time stamp" tool does it, on the stamps as read.
        MeasurementState timed = state;
        ASSERT_TRUE(storeAllFrameStamps(timed.source, timed.frames, false));
        const DropAnalysis a = frameDropAnalysis(timed.frames);
        EXPECT_EQ(a.missingExposures, 0);
        EXPECT_EQ(a.unusableStamps, int(c.replaced.size()));
        const StampRegression r = timeStampRegression(timed.frames);
        EXPECT_NEAR(r.fittedIntervalMs, 33.3667, 1e-9);
        for (const FrameRecord& f : timed.frames) {
            EXPECT_EQ(f.dropFlag, 0) << f.frameIndex;
            EXPECT_EQ(f.sequenceNumber, f.frameIndex);
            EXPECT_EQ(f.sequenceTime, first + f.frameIndex * 333'667) << f.frameIndex;
        }

        // The LED reading and the automatic correction (there is no LED: nothing to correct with,
        // but every frame gets its regular time).
        CorrectionLineStore store;
        const LedReading reading = readLedBrightness(state, store);
        ASSERT_TRUE(reading.done);
        EXPECT_EQ(reading.missingExposures, 0);
        runAutoCorrection(state, store, {});
        for (const FrameRecord& f : state.frames) {
            EXPECT_TRUE(isValidTickTime(f.sequenceTime)) << f.frameIndex;
            EXPECT_TRUE(isValidTickTime(f.exposureStartTime)) << f.frameIndex;
            EXPECT_TRUE(isValidTickTime(f.exposureMidTime)) << f.frameIndex;
        }
    }
}

TEST(HostileStampTest, TickArithmeticHoldsAtTheEndsOfTheRange) {
    EXPECT_EQ(addTicks(highest, 1), highest);
    EXPECT_EQ(addTicks(lowest, -1), lowest);
    EXPECT_EQ(addTicks(5, -7), -2);
    EXPECT_EQ(tickDifference(highest, lowest), highest);
    EXPECT_EQ(tickDifference(lowest, highest), lowest);
    EXPECT_EQ(tickDifference(maxTickTime, 0), maxTickTime);
    EXPECT_FALSE(isValidTickTime(-1));
    EXPECT_TRUE(isValidTickTime(0));
    EXPECT_TRUE(isValidTickTime(maxTickTime));
    EXPECT_FALSE(isValidTickTime(maxTickTime + 1));
}

} // namespace
} // namespace orv

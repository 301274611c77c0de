#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "ledtime/AutoCorrection.h"
#include "ledtime/EdgeTiming.h"
#include "ledtime/LedAnalysis.h"
#include "ledtime/LedFrames.h"

namespace orv {
namespace {

// The levels analysed as the LED graph analyses them, then the onsets timed.
EdgeTiming timeEdges(MeasurementState& s, double exposureMs = 0, const EdgeTimingOptions& options = {}) {
    analyseLed(s, 0, static_cast<std::int32_t>(s.frames.size()) - 1, {}, {});
    return timeFlashEdges(s, {}, exposureMs, options);
}

void addNoise(MeasurementState& s, double sigma, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, sigma);
    for (FrameRecord& f : s.frames) f.ledBrightness += noise(rng);
}

// Whole and near-whole frame rates, with and without a rest between exposures: each onset read
// from the lit share of its exposure gives the clock's offset from UTC exactly when the levels
// carry no noise, wherever in the frame the second begins.
TEST(EdgeTimingTest, TheLitShareOfTheCutExposureTimesTheSecondAtAnyFrameRate) {
    struct Case {
        const char* name;
        double intervalMs;
        double exposureMs;
        double onMs;
        double phaseMs;
        double clockMs;
    };
    const Case cases[] = {
        {"25 fps", 40, 0, 100, 13.7, 42.7},
        {"25 fps, onset near an exposure's start", 40, 0, 100, 39.95, -131},
        {"25 fps, onset near an exposure's end", 40, 0, 100, 0.05, 260},
        {"30 fps", 1000.0 / 30, 0, 100, 5.2, 77.3},
        {"10 fps, 250 ms flashes", 100, 0, 250, 61.0, -20.5},
        {"50 fps", 20, 0, 100, 7.1, 499.9},
        {"25 fps, 30 ms exposures", 40, 30, 100, 25.0, 11.1},
        {"29.97 fps", 1000.0 / 29.97, 0, 100, 10, -300.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LedFrames f;
        f.count = static_cast<std::int32_t>(std::lround(40000 / c.intervalMs));
        f.intervalMs = c.intervalMs;
        f.exposureMs = c.exposureMs;
        f.onMs = c.onMs;
        f.phaseMs = c.phaseMs;
        f.clockMs = c.clockMs;
        MeasurementState s = f.state();
        const EdgeTiming t = timeEdges(s, c.exposureMs);
        ASSERT_EQ(t.refusal, EdgeRefusal::None) << t.reason;
        EXPECT_GE(t.usedEdges, 35);
        // The correction that puts the onsets on whole seconds undoes the clock's offset (to a few
        // microseconds: a sliver of flash in a frame counted dark lifts the dark baseline a little).
        const double expected = -c.clockMs;
        EXPECT_NEAR(std::remainder(t.correctionMs - expected, 1000.0), 0, 0.005);
        EXPECT_NEAR(t.flashLengthMs, c.onMs, 0.01);
        EXPECT_EQ(t.deadTime, c.exposureMs > 0);
        ASSERT_FALSE(t.lines.empty());
        for (const LedCorrectionLine& l : t.lines) {
            EXPECT_TRUE(l.fromEdges);
            EXPECT_NEAR(std::remainder(l.correctionMs - expected, 1000.0), 0, 0.005);
        }
    }
}

TEST(EdgeTimingTest, ARecordingThatCannotBeTimedIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        double intervalMs;
        double exposureMs;
        double onMs;
        double phaseMs;
        EdgeRefusal refusal;
        const char* words;
    };
    const Case cases[] = {
        // Every second begins in the 20 ms rest between two 20 ms exposures.
        {"onsets in the dead time", 40, 20, 100, -10, EdgeRefusal::NoCutExposure, "between two exposures"},
        // A 100 ms flash lights two 100 ms exposures in part and none throughout.
        {"flash as short as an exposure", 100, 0, 100, 37, EdgeRefusal::NeverFullyLit, "from its start to its end"},
        {"no LED", 40, 0, 0, 0, EdgeRefusal::NoFlash, "dark level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LedFrames f;
        f.count = 1000;
        f.intervalMs = c.intervalMs;
        f.exposureMs = c.exposureMs;
        f.onMs = c.onMs;
        f.phaseMs = c.phaseMs;
        MeasurementState s = f.state();
        addNoise(s, 0.5, 7);
        const EdgeTiming t = timeEdges(s, c.exposureMs);
        EXPECT_EQ(t.refusal, c.refusal);
        EXPECT_NE(t.reason.find(c.words), std::string::npos) << t.reason;
        EXPECT_TRUE(t.lines.empty());
    }

    // Levels that cannot give the precision asked for.
    test::LedFrames f;
    f.count = 1000;
    f.intervalMs = 40;
    MeasurementState s = f.state();
    addNoise(s, 2, 8);
    EdgeTimingOptions strict;
    strict.maxStandardErrorShare = 0.001;
    const EdgeTiming noisy = timeEdges(s, 0, strict);
    EXPECT_EQ(noisy.refusal, EdgeRefusal::TooNoisy);
    EXPECT_NE(noisy.reason.find("too noisy"), std::string::npos);
    EdgeTimingOptions many;
    many.minEdges = 100;
    EXPECT_EQ(timeEdges(s, 0, many).refusal, EdgeRefusal::TooFewEdges);
}

// On noisy levels the correction's standard error says how far it is off: over many recordings
// the truth lies within one standard error about two times in three, within two nearly always.
TEST(EdgeTimingTest, TheStandardErrorDescribesTheActualError) {
    int inside1 = 0, inside2 = 0;
    const int runs = 300;
    for (int k = 0; k < runs; ++k) {
        test::LedFrames f;
        f.count = 250; // 10 s at 25 fps: ten onsets
        f.intervalMs = 40;
        f.phaseMs = 40.0 * ((k * 37) % 100) / 100.0;
        f.clockMs = -131 + k;
        MeasurementState s = f.state();
        addNoise(s, 3, std::uint32_t(1000 + k));
        const EdgeTiming t = timeEdges(s);
        ASSERT_EQ(t.refusal, EdgeRefusal::None) << t.reason;
        const double error = std::remainder(t.correctionMs + f.clockMs, 1000.0);
        inside1 += std::fabs(error) <= t.standardErrorMs;
        inside2 += std::fabs(error) <= 2 * t.standardErrorMs;
    }
    EXPECT_GT(inside1, runs * 0.60);
    EXPECT_LT(inside1, runs * 0.80);
    EXPECT_GT(inside2, runs * 0.92);
}

// The automatic correction takes the onsets where the ramps cannot time the second, refuses
// where neither can, and keeps the ramps where they time it better.
TEST(EdgeTimingTest, TheAutomaticCorrectionTakesTheWayThatTimesTheSecondBetter) {
    {
        test::LedFrames f;
        f.count = 1000;
        f.intervalMs = 40; // 25 fps: the onset keeps its place, the ramps are flat
        f.clockMs = 55.5;
        MeasurementState s = f.state();
        addNoise(s, 0.5, 9);
        CorrectionLineStore store;
        const AutoCorrection a = runAutoCorrection(s, store, {});
        EXPECT_EQ(a.method, AutoMethod::Edges);
        EXPECT_FALSE(std::isfinite(a.rampUncertaintyMs));
        EXPECT_NE(a.applied.kind, CorrectionKind::None);
        EXPECT_EQ(s.timeState, TimeState::Corrected);
        EXPECT_GT(a.uncertaintyMs, 0);
        ASSERT_GT(store.count(), 0);
        EXPECT_TRUE(store.lines().front().fromEdges);
        // Frame 500 ends 500 intervals and the phase after the first second, by UTC.
        const TickTime utcEnd = s.frames[500].sequenceTime - std::llround(f.clockMs * 10000);
        EXPECT_NEAR(double(s.frames[500].exposureEndTime - utcEnd) / 1e4, 0, 0.05);
    }
    {
        test::LedFrames f;
        f.count = 1000;
        f.intervalMs = 40;
        f.exposureMs = 20;
        f.phaseMs = -10; // every second begins between two exposures
        MeasurementState s = f.state();
        s.exposureMs = 20;
        addNoise(s, 0.5, 10);
        const MeasurementState before = s;
        CorrectionLineStore store;
        const AutoCorrection a = runAutoCorrection(s, store, {});
        EXPECT_EQ(a.method, AutoMethod::None);
        EXPECT_NE(a.refusal.find("between two exposures"), std::string::npos) << a.refusal;
        EXPECT_EQ(store.count(), 0);
        EXPECT_EQ(s.timeState, before.timeState);
        EXPECT_EQ(s.frames[10].exposureEndTime, before.frames[10].exposureEndTime);
    }
}

} // namespace
} // namespace orv

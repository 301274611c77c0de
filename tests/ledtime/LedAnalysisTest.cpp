/*
 * Synthetic LED recordings with known timing go through the LED analysis, and its results are
 * checked against values worked out from the same geometry. The order is fixed: the analysis turns
 * brightness into levels above a fitted dark baseline and flags flash edges, and only then can a
 * flash be selected, its neighbours marked and a ramp fitted. Analysis and marking write into the
 * frame records of the measurement state, so later checks in a test see what earlier calls left
 * there. The timing model, the dark level and the excluded zone are also tested on their own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ledtime/LedAnalysis.h"
#include "ledtime/LedFrames.h"
#include "ledtime/RampFit.h"

namespace orv {
namespace {

TEST(LedAnalysisTest, TheTimingModelSaysHowTheFlashMovesThroughTheFrames) {
    struct Case {
        double intervalMs;
        std::int32_t wholeFrames;
        double residualMs;
        std::int32_t driftMode;
    };
    // The residual is 1000 ms less the whole frames times the interval: 30 x 33.3667 = 1001.001
    // gives -1.001, and 12 x 80 = 960 gives 40. Drift mode 0 goes with a negative residual, 1 with
    // a positive one and 2 with none.
    const std::vector<Case> cases = {
        {40.0, 25, 0.0, 2},       // 25 fps: the flash stays put and cannot be timed
        {33.3667, 30, -1.001, 0}, // 29.97 fps: the onset comes earlier each second
        {33.3, 30, 1.0, 1},       // the onset comes later each second
        {20.0 / 0.8, 40, 0.0, 2}, // 40 fps
        {80.0, 12, 40.0, 1},      // 12.5 fps: 12.5 frames round to the even 12
    };
    for (const Case& c : cases) {
        const LedTimingModel m = timingModel(c.intervalMs);
        EXPECT_TRUE(m.valid);
        EXPECT_EQ(m.wholeFrames, c.wholeFrames) << c.intervalMs;
        EXPECT_NEAR(m.residualMs, c.residualMs, 1e-4) << c.intervalMs;
        EXPECT_EQ(m.driftMode, c.driftMode) << c.intervalMs;
    }
    // A zero or negative interval must give an invalid model, not a frame count taken from a
    // division by it.
    EXPECT_FALSE(timingModel(0).valid);
    EXPECT_FALSE(timingModel(-33.3).valid);
}

// Brightness values: `count` frames at each bin value given.
std::vector<double> histogram(std::initializer_list<std::pair<double, int>> bins) {
    std::vector<double> v;
    for (auto [value, count] : bins) v.insert(v.end(), std::size_t(count), value);
    return v;
}

TEST(LedAnalysisTest, TheOffLevelAveragesTheHighestHistogramBinWithTheNeighboursThatContinueIt) {
    struct Case {
        const char* what;
        std::vector<double> brightness;
        double offLevel;
    };
    // A lit frame at 100 puts the middle of the range at 55, so bin 40 takes part in the search.
    const std::vector<Case> cases = {
        {"second next to the first, third apart", histogram({{10, 50}, {11, 30}, {40, 20}, {100, 1}}),
         (10 * 50 + 11 * 30) / 80.0},
        {"a run of three", histogram({{10, 50}, {11, 30}, {12, 20}, {100, 1}}),
         (10 * 50 + 11 * 30 + 12 * 20) / 100.0},
        {"third next to the first only", histogram({{20, 40}, {30, 25}, {21, 10}, {100, 1}}),
         (20 * 40 + 21 * 10) / 50.0},
        {"third next to the first, second next to the third",
         histogram({{10, 50}, {12, 30}, {11, 20}, {100, 1}}), (10 * 50 + 12 * 30 + 11 * 20) / 100.0},
        {"second next to the first, third on the other side is left out",
         histogram({{10, 50}, {11, 30}, {9, 20}, {100, 1}}), (10 * 50 + 11 * 30) / 80.0},
        {"equal counts: the lower bin leads", histogram({{6, 10}, {5, 10}, {100, 1}}), 5.5},
        {"values round half to even: 10 and 12 are not neighbours",
         histogram({{10.5, 3}, {11.5, 2}, {100, 1}}), 10},
        {"bins above the middle of the range take no part", histogram({{10, 5}, {90, 50}, {100, 1}}), 10},
        {"no frame at all", {}, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(darkLevel(c.brightness).offLevel, c.offLevel) << c.what;

    // The middle of the range is (10 + 100) / 2 = 55, so the lit frame at 100 is no candidate and
    // only two bins are found. The third place then keeps bin 65536 with a count of 0.
    const DarkLevel d = darkLevel(histogram({{10, 50}, {11, 30}, {100, 1}}));
    EXPECT_EQ(d.peaks[0], (HistogramPeak{10, 50}));
    EXPECT_EQ(d.peaks[1], (HistogramPeak{11, 30}));
    EXPECT_EQ(d.peaks[2], (HistogramPeak{65536, 0})) << "a peak that finds no bin";
}

TEST(LedAnalysisTest, TheBaselineFollowsTheDriftingDarkLevelOutsideTheZone) {
    test::LedFrames frames;
    frames.count = 600;
    frames.lit = 0;
    frames.darkDriftPerFrame = 0.002;
    MeasurementState s = frames.state();
    // A passing light inside the zone, within 10% of the dark level: left in, it would tilt the line.
    NonLedZone zone;
    zone.setFrom(100);
    zone.setTo(199);
    for (int i = 100; i <= 199; ++i) s.frameRecord(i).ledBrightness = 21.9;

    // The dark level climbs from 20 to about 21.2 over the 600 frames. The tolerances are tight
    // enough that even a few zone frames entering the fit would fail the test.
    const LedAnalysis a = analyseLed(s, 0, 599, zone, {});
    EXPECT_NEAR(a.baselineSlope, 0.002, 1e-12);
    EXPECT_NEAR(a.baselineIntercept, 20, 1e-9);
    for (int i : {0, 99, 200, 599}) EXPECT_NEAR(s.frameRecord(i).ledLevel, 0, 1e-9) << i;
    // Frames inside the zone get exactly the off level as their level, whatever their brightness,
    // so the light at 21.9 leaves no trace in the graph.
    for (int i : {100, 150, 199}) EXPECT_EQ(s.frameRecord(i).ledLevel, a.offLevel) << i;
    EXPECT_GT(a.offLevel, 19.5);

    // Without the zone the light is taken for dark sky.
    const LedAnalysis unzoned = analyseLed(s, 0, 599, {}, {});
    EXPECT_GT(std::fabs(unzoned.baselineSlope - 0.002), 1e-4);
}

// Frames that hold a flash onset: the frame before is dark, this one partly lit.
std::vector<std::int32_t> onsetFrames(const test::LedFrames& f) {
    // The search starts at frame 1 because an onset needs a dark frame before it. A flash already
    // burning in frame 0 is therefore not listed.
    std::vector<std::int32_t> onsets;
    for (std::int32_t i = 1; i < f.count; ++i)
        if (f.litFraction(i - 1) == 0 && f.litFraction(i) > 0) onsets.push_back(i);
    return onsets;
}

TEST(LedAnalysisTest, FlashEdgesAreTheOnsetsThatGrowOrShrinkBySeveralUnitsASecond) {
    struct Case {
        const char* what;
        double intervalMs;
        double lit;
        bool flagged;
    };
    const std::vector<Case> cases = {
        {"onsets earlier each second", 1000.0 / 29.97, 100, true},
        {"onsets later each second", 33.3, 100, true},
        {"a step of 1.5 units a second is below the threshold", 1000.0 / 29.97, 50, false},
        {"onsets that stay put", 40.0, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LedFrames f;
        f.intervalMs = c.intervalMs;
        // With 100 units of light at 29.97 fps, the onset moves 1.001 ms in a 33.37 ms frame each
        // second, which is about 3 units; with 50 units it is 1.5.
        f.lit = c.lit;
        f.phaseMs = 12.4; // the onsets stay between 40% and 70% of their frame for the 10 s
        MeasurementState s = f.state();
        const LedAnalysis a = analyseLed(s, 0, f.count - 1, {}, {});
        std::vector<std::int32_t> expected;
        // An onset is expected only if the frame one second on still exists. At 29.97 fps the
        // onsets are frames 29, 59, ... 299; 299 + 30 lies past the last frame 299, so nine edges
        // remain.
        if (c.flagged)
            for (std::int32_t i : onsetFrames(f))
                if (i + a.model.wholeFrames <= f.count - 1) expected.push_back(i);
        std::vector<std::int32_t> flagged;
        for (std::int32_t i = 0; i < f.count; ++i)
            if (s.frameRecord(i).ledFlash) flagged.push_back(i);
        EXPECT_EQ(flagged, expected);
        EXPECT_EQ(a.flashEdges, std::int32_t(expected.size()));
        // With no edge found, both the first and the last edge read 0, so frame 0 there does not
        // mean a flash; the edge count tells the two apart.
        EXPECT_EQ(a.firstFlashFrame, expected.empty() ? 0 : expected.front());
        EXPECT_EQ(a.lastFlashFrame, expected.empty() ? 0 : expected.back());
        EXPECT_EQ(a.diagnostics, (std::vector<std::string>{"  " + std::to_string(expected.size())}));
    }
}

std::vector<std::int32_t> markedFrames(const MeasurementState& s) {
    std::vector<std::int32_t> marked;
    for (std::int32_t i = 0; i < std::int32_t(s.frames.size()); ++i)
        if (s.frameRecord(i).ledSelected) marked.push_back(i);
    return marked;
}

TEST(LedAnalysisTest, TheRangeAroundTheSelectedFlashMarksOneFrameASecond) {
    test::LedFrames f;
    f.phaseMs = 12.4;
    MeasurementState s = f.state();
    const std::vector<std::int32_t> onsets = onsetFrames(f);
    const std::int32_t selected = onsets[4];
    // Positions count seconds from the selected flash. Here that is frame 149, the fifth of nine
    // edges, so the limits are -4 and 4, and -2 to 3 marks frames 89 to 239 in steps of 30.
    LedAnalysis a = analyseLed(s, 0, f.count - 1, {}, {selected, -2, 3});
    EXPECT_EQ(a.flashesBefore, 4);
    EXPECT_EQ(a.flashesAfter, a.flashEdges - 5);
    EXPECT_EQ(a.beforeMin, -4);
    EXPECT_EQ(a.afterMax, a.flashEdges - 5);
    EXPECT_EQ(markedFrames(s), (std::vector<std::int32_t>{selected - 60, selected - 30, selected,
                                                          selected + 30, selected + 60, selected + 90}));

    // Positions beyond the limits the flash edges set are brought inside them.
    a = analyseLed(s, 0, f.count - 1, {}, {onsets[1], -100, 100});
    EXPECT_EQ(a.beforePosition, -1);
    EXPECT_EQ(a.afterPosition, a.afterMax);
    // The second edge has one edge before it and seven after, so positions -1 to 7 give nine
    // marks: afterMax + 2.
    EXPECT_EQ(markedFrames(s).size(), std::size_t(a.afterMax + 2));

    // Seconds beyond the video mark nothing; the marks made before stay.
    for (FrameRecord& r : s.frames) r.ledSelected = 0;
    // Called directly, the marking gets positions nobody has limited. From frame 59, position -1
    // is frame 29, but -2 would be frame -1, so it and the earlier ones must be skipped rather
    // than used as an index.
    markSelectedFlashes(s, {onsets[1], -5, 0}, a.model);
    EXPECT_EQ(markedFrames(s), (std::vector<std::int32_t>{onsets[1] - 30, onsets[1]}));
}

TEST(LedAnalysisTest, OnlyAFlashEdgeCanBeSelected) {
    test::LedFrames f;
    f.phaseMs = 12.4;
    MeasurementState s = f.state();
    analyseLed(s, 0, f.count - 1, {}, {});
    const std::int32_t edge = onsetFrames(f)[2];
    ASSERT_TRUE(selectFlash(s, edge));
    EXPECT_EQ(s.runRange.eventFrame, edge);
    // The frame after an edge is lit as well but is no edge. This refusal and the two out-of-range
    // ones must leave the event frame as it was.
    EXPECT_FALSE(selectFlash(s, edge + 1));
    EXPECT_FALSE(selectFlash(s, -1));
    EXPECT_FALSE(selectFlash(s, f.count));
    EXPECT_EQ(s.runRange.eventFrame, edge);
}

TEST(LedAnalysisTest, WithoutAFrameIntervalNoFlashIsSoughtOrMarked) {
    test::LedFrames f;
    MeasurementState s = f.state();
    // The fitted interval is cleared after the frames are made, so the brightness still holds
    // flashes that a valid interval would allow the analysis to look for.
    s.fittedIntervalMs = 0;
    const LedAnalysis a = analyseLed(s, 0, f.count - 1, {}, {onsetFrames(f)[2], -1, 1});
    EXPECT_EQ(a.diagnostics, (std::vector<std::string>{"Zero", "  0"}));
    for (const FrameRecord& r : s.frames) {
        EXPECT_FALSE(r.ledFlash);
        EXPECT_FALSE(r.ledSelected);
    }
    // The baseline is still removed without an interval. Frame 0 lies wholly inside a flash, so
    // its 120 becomes a level of 100.
    EXPECT_NEAR(s.frameRecord(0).ledLevel, s.frameRecord(0).ledBrightness - 20, 1e-9);
}

TEST(LedAnalysisTest, TheRampOfTheSelectedFlashTimesTheClockOffset) {
    struct Case {
        double intervalMs;
        double clockMs;
    };
    const std::vector<Case> cases = {
        {1000.0 / 29.97, 42.7}, {1000.0 / 29.97, -250.0}, {1000.0 / 29.97, 499.0},
        {33.3, -0.5},           {33.3, 137.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clockMs);
        test::LedFrames f;
        f.intervalMs = c.intervalMs;
        f.clockMs = c.clockMs;
        f.phaseMs = 12.4;
        MeasurementState s = f.state();
        const std::int32_t selected = onsetFrames(f)[3];
        const LedAnalysis a = analyseLed(s, 0, f.count - 1, {}, {selected, -3, 4});
        // The analysis must run first: the fit reads the levels and marks it wrote to the state,
        // and takes its timing model. Positions -3 to 4 give the eight points.
        const RampFit fit = fitRamp(s, 0, f.count - 1, selected, a.model);
        ASSERT_TRUE(fit.fitted);
        EXPECT_EQ(fit.points, 8);
        // The correction is what has to be added to the clock, hence the minus sign. The flash
        // repeats every second, so it fixes the offset only up to whole seconds; the case of 499
        // stays just inside half a second. Sequence times are rounded to ticks of 0.0001 ms, and
        // the tolerance is two of them.
        EXPECT_NEAR(fit.line.correctionMs, -c.clockMs, 2e-4);
        EXPECT_EQ(fit.line.frameIndex, selected);
        EXPECT_EQ(fit.line.sequenceNumber, selected);
        // The onset lies inside the selected frame: between its start and its end.
        EXPECT_LT(fit.line.offsetMs, 0);
        // The offset counts from the frame's end. At 29.97 fps frame 119 ends at 4016.4 ms and the
        // second begins at 4000, about 16.4 ms earlier.
        EXPECT_GT(fit.line.offsetMs, -c.intervalMs);
        EXPECT_NEAR(fit.line.errorMs, 0, 1e-6);
    }
}

TEST(LedAnalysisTest, TheZoneSwapsEndsGivenInTheWrongOrder) {
    NonLedZone zone;
    EXPECT_EQ(zone.fromText(), "");
    zone.setFrom(500);
    EXPECT_FALSE(zone.contains(500)) << "one end alone makes no zone";
    zone.setTo(200);
    EXPECT_EQ(zone.from, 200);
    EXPECT_EQ(zone.to, 500);
    EXPECT_EQ(zone.fromText(), "200");
    EXPECT_EQ(zone.toText(), "500");
    EXPECT_TRUE(zone.contains(200));
    EXPECT_TRUE(zone.contains(500));
    EXPECT_FALSE(zone.contains(501));
    // The new start replaces the 200 and is then swapped with the 500, so the zone becomes 500 to
    // 700 and the old start is gone.
    zone.setFrom(700);
    EXPECT_EQ(zone.from, 500);
    EXPECT_EQ(zone.to, 700);
    zone.clear();
    EXPECT_EQ(zone.toText(), "");
    EXPECT_FALSE(zone.contains(600));
}

} // namespace
} // namespace orv

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/Numeric.h"
#include "ledtime/AutoCorrection.h"
#include "ledtime/CorrectionLineStore.h"
#include "ledtime/LedFrames.h"
#include "ledtime/RampFit.h"
#include "ledtime/TimeCorrection.h"

namespace orv {
namespace {

constexpr TickTime wholeSecond = 638452388960000000;

TEST(CorrectionLinesTest, TheCorrectionMovesTheOnsetToTheNearestWholeSecondHalfWayGoingUp) {
    struct Case {
        std::int64_t ticksPastSecond;
        double correctionMs;
    };
    const std::vector<Case> cases = {
        {0, 0.0},           {427'000, -42.7},      {4'999'999, -499.9999},
        {5'000'000, 500.0}, {5'000'001, 499.9999}, {9'999'999, 0.0001},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(correctionForOnset(wholeSecond + c.ticksPastSecond), c.correctionMs)
            << c.ticksPastSecond;
}

// Frames whose levels are given directly, marked for the fit, with sequence numbers and times.
struct RampFrames {
    MeasurementState state;
    explicit RampFrames(int count) {
        state.allocateFrames(count);
        for (int i = 0; i < count; ++i) {
            state.frameRecord(i).sequenceNumber = i;
            state.frameRecord(i).sequenceTime = wholeSecond + 1'234'567 + i * 333'667LL;
        }
    }
    void point(int frame, double level) {
        state.frameRecord(frame).ledLevel = level;
        state.frameRecord(frame).ledSelected = 1;
    }
};

TEST(CorrectionLinesTest, TheRampFitReadsTheOnsetFromWhereTheRampReachesZero) {
    RampFrames r(200);
    // Levels 70, 81, 90 one, two... seconds apart: slope 10, intercept 241/3.
    r.point(70, 70);
    r.point(100, 81);
    r.point(130, 90);
    const LedTimingModel model = timingModel(1000.0 / 29.97);
    const RampFit fit = fitRamp(r.state, 0, 199, 100, model);
    ASSERT_TRUE(fit.fitted);
    EXPECT_EQ(fit.points, 3);
    EXPECT_DOUBLE_EQ(fit.ramp.slope, 10);
    EXPECT_DOUBLE_EQ(fit.ramp.intercept, 241.0 / 3);
    EXPECT_DOUBLE_EQ(fit.line.offsetMs, model.residualMs * (241.0 / 3) / 10);
    const TickTime onset = r.state.frameRecord(100).sequenceTime + nearest(fit.line.offsetMs * 10000);
    EXPECT_DOUBLE_EQ(fit.line.correctionMs, correctionForOnset(onset));
    // Misses along the time axis of -1/30, 1/15, -1/30 s: sqrt((6/900) / 2) seconds, negative
    // with the onsets moving earlier.
    EXPECT_NEAR(fit.line.errorMs, std::sqrt(1.0 / 300) * model.residualMs, 1e-12);
    EXPECT_LT(fit.line.errorMs, 0);

    // The offset's standard error reaches from the points' middle (0 s) to the zero at -241/30 s.
    const double x0 = -241.0 / 30;
    EXPECT_NEAR(fit.line.offsetSeMs, std::sqrt(6.0 / 900 * (1.0 / 3 + x0 * x0 / 2)) * std::abs(model.residualMs),
                1e-12);

    // Onsets moving later give a positive error.
    EXPECT_GT(fitRamp(r.state, 0, 199, 100, timingModel(33.3)).line.errorMs, 0);
}

// Far from its points the ramp's zero is known less well than their scatter says: the offsets
// of many noisy ramps spread as their standard error says, several times the error column.
TEST(CorrectionLinesTest, TheOffsetsStandardErrorHoldsForARampReachingBeyondItsPoints) {
    const LedTimingModel model = timingModel(1000.0 / 29.97);
    std::mt19937_64 engine(5);
    std::normal_distribution<double> noise(0.0, 3.0);
    double sum = 0, sumSq = 0, seSq = 0, errorSq = 0;
    const int ramps = 2000;
    for (int k = 0; k < ramps; ++k) {
        RampFrames r(400);
        // Ten flashes 0 .. 9 s after frame 40, on a ramp that reaches zero 20 s before it.
        for (int x = 0; x < 10; ++x) r.point(40 + 30 * x, 200 + 10 * x + noise(engine));
        const RampFit fit = fitRamp(r.state, 0, 399, 40, model);
        ASSERT_TRUE(fit.fitted);
        sum += fit.line.offsetMs;
        sumSq += fit.line.offsetMs * fit.line.offsetMs;
        seSq += fit.line.offsetSeMs * fit.line.offsetSeMs;
        errorSq += fit.line.errorMs * fit.line.errorMs;
    }
    const double spread = std::sqrt(sumSq / ramps - (sum / ramps) * (sum / ramps));
    EXPECT_NEAR(std::sqrt(seSq / ramps), spread, 0.1 * spread);
    EXPECT_GT(spread, 2 * std::sqrt(errorSq / ramps));
}

TEST(CorrectionLinesTest, WholeSecondsCountFromTheSequenceNumbersTowardZero) {
    RampFrames r(300);
    for (int i = 0; i < 300; ++i) r.state.frameRecord(i).sequenceNumber = i + (i > 150 ? 2 : 0);
    // Around a drop: -31 frames is -1 second and +61 is 2 seconds, not -2 and 2.
    r.point(69, 40);
    r.point(100, 50);
    r.point(159, 70);
    const RampFit fit = fitRamp(r.state, 0, 299, 100, timingModel(1000.0 / 29.97));
    ASSERT_TRUE(fit.fitted);
    EXPECT_DOUBLE_EQ(fit.ramp.slope, 10);
    EXPECT_DOUBLE_EQ(fit.ramp.intercept, 50);
}

TEST(CorrectionLinesTest, ARampNeedsTwoMarkedFramesInsideTheShownRange) {
    RampFrames r(200);
    const LedTimingModel model = timingModel(1000.0 / 29.97);
    r.point(100, 50);
    EXPECT_FALSE(fitRamp(r.state, 0, 199, 100, model).fitted);
    r.point(160, 60);
    EXPECT_FALSE(fitRamp(r.state, 0, 150, 100, model).fitted) << "frame 160 is not shown";
    EXPECT_TRUE(fitRamp(r.state, 0, 160, 100, model).fitted);
    EXPECT_FALSE(fitRamp(r.state, 0, 199, 100, timingModel(0)).fitted);

    // A flat ramp times nothing: no offset or correction, the drift per second as its error.
    r.point(130, 50);
    r.state.frameRecord(160).ledLevel = 50;
    const RampFit flat = fitRamp(r.state, 0, 199, 100, model);
    ASSERT_TRUE(flat.fitted);
    EXPECT_EQ(flat.ramp.slope, 0);
    EXPECT_EQ(flat.line.offsetMs, 0);
    EXPECT_EQ(flat.line.correctionMs, 0);
    EXPECT_DOUBLE_EQ(flat.line.errorMs, model.residualMs);
}

LedCorrectionLine line(std::int32_t frame, double correctionMs, double errorMs = -0.1) {
    return {frame, frame, 0, correctionMs, errorMs};
}

std::vector<std::int32_t> framesOf(const CorrectionLineStore& store) {
    std::vector<std::int32_t> frames;
    for (const LedCorrectionLine& l : store.lines()) frames.push_back(l.frameIndex);
    return frames;
}

TEST(CorrectionLinesTest, LinesAreKeptInFrameOrderAndDeletedByTableRow) {
    CorrectionLineStore store;
    for (auto [frame, ms] : std::vector<std::pair<int, double>>{{300, 3}, {100, 1}, {200, 2}, {200, 2.5}})
        ASSERT_EQ(store.add(line(frame, ms)), CorrectionLineStore::AddOutcome::Added);
    EXPECT_EQ(framesOf(store), (std::vector<std::int32_t>{100, 200, 200, 300}));
    EXPECT_EQ(store.lines()[2].correctionMs, 2.5) << "a line of an equal frame goes after";

    auto cells = store.tableCells();
    ASSERT_EQ(cells.size(), 50u);
    EXPECT_EQ(cells[0], (CorrectionLineStore::Row{"Feame num.", "Correction (msec)", "Error (msec)", ""}));
    EXPECT_EQ(cells[1], (CorrectionLineStore::Row{"100", "1.0000", "-0.1000", ""}));
    EXPECT_EQ(cells[5], (CorrectionLineStore::Row{"", "", "", ""}));

    EXPECT_TRUE(store.deleteRow(2));
    EXPECT_TRUE(store.deleteRow(2));
    EXPECT_EQ(framesOf(store), (std::vector<std::int32_t>{100, 300}));
    cells = store.tableCells();
    EXPECT_EQ(cells[2][0], "300");
    EXPECT_EQ(cells[3][0], "");
    EXPECT_FALSE(store.deleteRow(0)) << "the header row";
    EXPECT_FALSE(store.deleteRow(3)) << "a row without a line";
    EXPECT_EQ(store.count(), 2);
}

TEST(CorrectionLinesTest, AFiftiethLineIsRefused) {
    CorrectionLineStore store;
    for (int i = 0; i < 49; ++i)
        ASSERT_EQ(store.add(line(1000 - i, 1)), CorrectionLineStore::AddOutcome::Added);
    EXPECT_EQ(store.add(line(5, 1)), CorrectionLineStore::AddOutcome::Full);
    EXPECT_EQ(store.count(), 49);
    EXPECT_EQ(store.tableCells()[49][0], "1000");
    EXPECT_TRUE(store.deleteRow(1));
    EXPECT_EQ(store.add(line(5, 1)), CorrectionLineStore::AddOutcome::Added);
}

TEST(CorrectionLinesTest, TableCellsShowFourDecimalsOfNineSignificantDigits) {
    struct Case {
        double ms;
        const char* text;
    };
    const std::vector<Case> cases = {
        {-42.7, "-42.7000"},
        {-499.99994, "-499.9999"},
        {500, "500.0000"},
        {-0.00004, "0.0000"},
        {-0.0, "0.0000"},
        {12345.678949, "12345.6789"},
        {123456.789012, "123456.7890"},
        {1234567890.5, "1.23456789E+09"},
    };
    for (const Case& c : cases) EXPECT_EQ(correctionCellText(c.ms), c.text) << c.ms;
}

TEST(CorrectionLinesTest, TheWindowWarnsWithoutLinesAndAsksAboutASingleLine) {
    CorrectionLineStore store;
    EXPECT_EQ(correctionPrompt(store.frameCells()), CorrectionPrompt::NoLines);
    ASSERT_EQ(store.add(line(100, 1)), CorrectionLineStore::AddOutcome::Added);
    EXPECT_EQ(correctionPrompt(store.frameCells()), CorrectionPrompt::ConfirmSingleLine);
    ASSERT_EQ(store.add(line(200, 1)), CorrectionLineStore::AddOutcome::Added);
    EXPECT_EQ(correctionPrompt(store.frameCells()), CorrectionPrompt::None);
}

TEST(CorrectionLinesTest, LinesSpreadOverHalfTheVideoCorrectLinearly) {
    struct Case {
        std::vector<std::string> cells;
        std::int32_t frameCount;
        CorrectionKind kind;
    };
    const std::vector<Case> cases = {
        {{"100", "900"}, 1000, CorrectionKind::Linear},   // 2 x 800 >= 999
        {{"100", "300"}, 1000, CorrectionKind::Constant}, // 2 x 200 < 999
        {{"100", "600"}, 1001, CorrectionKind::Linear},   // exactly half
        {{"100", "600"}, 1002, CorrectionKind::Constant},
        {{"500"}, 1000, CorrectionKind::Constant},
        {{"100", "abc", "-5", " 900", "9e2"}, 1000, CorrectionKind::Constant}, // only "100" names a frame
        {{"", "", ""}, 1000, CorrectionKind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseCorrectionKind(c.cells, c.frameCount), c.kind) << c.cells[0] << " " << c.frameCount;
}

// 1000 frames 33.3667 ms apart; frame 400 has no place in the sequence (its stamp could not be
// used beside a gap) and so no regular time.
MeasurementState regularFrames() {
    MeasurementState s;
    s.allocateFrames(1000);
    s.openIntervalMs = 33.3667;
    for (int i = 0; i < 1000; ++i) {
        FrameRecord& f = s.frameRecord(i);
        f.sequenceNumber = i;
        f.sequenceTime = wholeSecond + 5'000'000 + i * 333'667LL;
    }
    s.frameRecord(400).dropFlag = 1;
    s.frameRecord(400).sequenceNumber = -1;
    s.frameRecord(400).sequenceTime = 0;
    return s;
}

void expectStartsAndMidsFollowTheEnds(const MeasurementState& s) {
    const FrameRecord& lost = s.frameRecord(400);
    EXPECT_EQ(lost.exposureStartTime, 0);
    EXPECT_EQ(lost.exposureMidTime, 0);
    // The frame after it cannot start where frame 400 ended: it reaches back from its own end.
    const FrameRecord& after = s.frameRecord(401);
    EXPECT_EQ(after.exposureStartTime, after.exposureEndTime - 333'667);
    EXPECT_EQ(after.exposureMidTime, after.exposureEndTime - nearest(33.3667 * 0.5 * 10000));
    for (int i = 1; i < 1000; ++i) {
        if (i == 400 || i == 401) continue;
        const FrameRecord& f = s.frameRecord(i);
        const TickTime previous = s.frameRecord(i - 1).exposureEndTime;
        ASSERT_EQ(f.exposureStartTime, previous) << i;
        ASSERT_EQ(f.exposureMidTime, previous + nearest(double(f.exposureEndTime - previous) * 0.5)) << i;
        ASSERT_EQ(f.midParts.seconds, makeTimeParts(f.exposureMidTime).seconds) << i;
    }
    const FrameRecord& f0 = s.frameRecord(0);
    EXPECT_EQ(f0.exposureStartTime, f0.exposureEndTime - 333'667);
    EXPECT_EQ(f0.exposureMidTime, f0.exposureEndTime - nearest(33.3667 * 0.5 * 10000));
    EXPECT_EQ(f0.startParts.seconds, makeTimeParts(f0.exposureStartTime).seconds);
}

TEST(CorrectionLinesTest, NearbyLinesShiftEveryFrameByTheirMean) {
    MeasurementState s = regularFrames();
    CorrectionLineStore store;
    ASSERT_EQ(store.add(line(100, -40.25)), CorrectionLineStore::AddOutcome::Added);
    ASSERT_EQ(store.add(line(300, -45.5)), CorrectionLineStore::AddOutcome::Added);
    // Applying twice works from the regular times again, not from the last correction.
    for (int round = 0; round < 2; ++round) {
        const AppliedCorrection c = applyCorrection(s, store);
        EXPECT_EQ(c.kind, CorrectionKind::Constant);
        EXPECT_DOUBLE_EQ(c.constantMs, -42.875);
        EXPECT_FALSE(c.correctedIntervalMs);
        EXPECT_EQ(c.centreFrame, 500);
        for (int i : {0, 399, 401, 999})
            EXPECT_EQ(s.frameRecord(i).exposureEndTime, s.frameRecord(i).sequenceTime - 428'750) << i;
        EXPECT_EQ(s.frameRecord(400).exposureEndTime, 0) << "a frame without a place gets no time";
    }
    expectStartsAndMidsFollowTheEnds(s);
    EXPECT_EQ(s.timeState, TimeState::Corrected);
    EXPECT_EQ(s.ledGraphState, 2);
    EXPECT_TRUE(s.stepFlags.ledDone);

    // A single line is a constant correction by that line.
    CorrectionLineStore single;
    ASSERT_EQ(single.add(line(700, 12.3456)), CorrectionLineStore::AddOutcome::Added);
    EXPECT_EQ(applyCorrection(s, single).kind, CorrectionKind::Constant);
    EXPECT_EQ(s.frameRecord(10).exposureEndTime, s.frameRecord(10).sequenceTime + 123'456);
}

TEST(CorrectionLinesTest, LinesSpreadOverTheVideoFollowADriftingClock) {
    MeasurementState s = regularFrames();
    CorrectionLineStore store;
    ASSERT_EQ(store.add(line(100, 10.0)), CorrectionLineStore::AddOutcome::Added);
    ASSERT_EQ(store.add(line(900, 30.0)), CorrectionLineStore::AddOutcome::Added);
    const AppliedCorrection c = applyCorrection(s, store);
    ASSERT_EQ(c.kind, CorrectionKind::Linear);
    EXPECT_DOUBLE_EQ(c.linearMs.slope, 0.025);
    EXPECT_DOUBLE_EQ(c.linearMs.intercept, 7.5);
    for (int i : {0, 100, 555, 900, 999})
        EXPECT_EQ(s.frameRecord(i).exposureEndTime,
                  s.frameRecord(i).sequenceTime + nearest((0.025 * i + 7.5) * 10000))
            << i;
    EXPECT_EQ(s.frameRecord(400).exposureEndTime, 0);
    // The clock gains 0.025 ms a frame on UTC: the corrected interval is that much longer.
    ASSERT_TRUE(c.correctedIntervalMs);
    EXPECT_NEAR(*c.correctedIntervalMs, 33.3667 + 0.025, 1e-6);
    expectStartsAndMidsFollowTheEnds(s);
}

// How far the corrected times may be off: the lines' scatter about the correction applied, or
// their own error when larger.
TEST(CorrectionLinesTest, TheLinesScatterGivesTheStandardErrorOfTheCorrectedTimes) {
    const auto store = [](std::initializer_list<std::pair<int, double>> lines) {
        CorrectionLineStore s;
        for (auto [frame, ms] : lines) s.add(line(frame, ms));
        return s;
    };
    // Nearby lines, a constant correction: their standard deviation over the square root of their number.
    EXPECT_NEAR(correctionUncertaintyMs(store({{100, 1}, {200, 2}, {300, 3}}), 1000, 700), 1 / std::sqrt(3.0), 1e-12);
    // Lines over the video, a linear one: the residuals about the line, growing away from the lines' middle.
    const CorrectionLineStore spread = store({{100, 10}, {500, 21}, {900, 30}});
    EXPECT_NEAR(correctionUncertaintyMs(spread, 1000, 500), std::sqrt(2.0 / 3 / 3), 1e-12);
    EXPECT_NEAR(correctionUncertaintyMs(spread, 1000, 900), std::sqrt(2.0 / 3 * (1.0 / 3 + 0.5)), 1e-12);
    // Lines that agree (read from one ramp), or too few to scatter: their own error column, 0.1 ms.
    EXPECT_NEAR(correctionUncertaintyMs(store({{100, 5}, {130, 5}, {160, 5}}), 1000, 700), 0.1, 1e-12);
    EXPECT_NEAR(correctionUncertaintyMs(store({{100, 1}}), 1000, 100), 0.1, 1e-12);
    EXPECT_NEAR(correctionUncertaintyMs(store({{100, 10}, {900, 30}}), 1000, 500), 0.1, 1e-12);
    EXPECT_EQ(correctionUncertaintyMs(store({}), 1000, 500), 0);
}

// The interval fitted to the stamps turns a ramp's levels into time (the onset drifts by
// 1000 - 30 x 33.3667 = -1.001 ms a second at 29.97 fps), so its error moves the correction by
// (frames from the flash) + 30 x (the ramp's offset in seconds). Lines read from one ramp hold
// offsets a second apart for flashes 30 frames apart and give the same figure for a constant and
// a linear correction.
TEST(CorrectionLinesTest, TheFittedIntervalsErrorMovesTheCorrectionThroughTheRamp) {
    const double interval = 33.3667, residual = 1000 - 30 * interval, se = 0.001;
    const auto ramp = [&](std::initializer_list<int> flashes) {
        CorrectionLineStore s;
        for (int frame : flashes) {
            const double seconds = 20.0 + (frame - 25) / 30.0; // q at each flash
            s.add({frame, frame, residual * seconds, -42.0, -0.1});
        }
        return s;
    };
    const double k = (90 - 25) + 30 * 20.0;
    EXPECT_NEAR(correctionUncertaintyMs(ramp({25}), 300, 90, interval, se), std::hypot(0.1, k * se), 1e-9);
    EXPECT_NEAR(correctionUncertaintyMs(ramp({25, 55, 85, 115, 145, 175, 205, 235, 265, 295}), 300, 90, interval, se),
                std::hypot(0.1, k * se), 1e-9);
    // Without the interval's error only the lines' own uncertainty is left.
    EXPECT_NEAR(correctionUncertaintyMs(ramp({25}), 300, 90, interval, 0), 0.1, 1e-12);
    // An interval that leaves the onset in place (whole frames a second) gives the ramp nothing to scale.
    EXPECT_NEAR(correctionUncertaintyMs(ramp({25}), 300, 90, 40.0, se), 0.1, 1e-12);
}

TEST(CorrectionLinesTest, AnAutomaticCorrectionChangesNothingWithoutAUsableLed) {
    struct Case {
        const char* what;
        double intervalMs;
        double lit;
        double onMs;
    };
    const std::vector<Case> cases = {
        {"no LED", 1000.0 / 29.97, 0, 100},
        // No ramp, and no exposure lit throughout to read a cut one against.
        {"onsets that stay put, flashes shorter than a frame", 40.0, 100, 20},
        {"no frame interval", 0, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LedFrames f;
        f.intervalMs = c.intervalMs == 0 ? 33.3667 : c.intervalMs;
        f.lit = c.lit;
        f.onMs = c.onMs;
        MeasurementState s = f.state();
        s.fittedIntervalMs = c.intervalMs;
        CorrectionLineStore store;
        const AutoCorrection result = runAutoCorrection(s, store, {});
        EXPECT_TRUE(result.lines.empty());
        EXPECT_EQ(store.count(), 0);
        EXPECT_EQ(result.applied.kind, CorrectionKind::None);
        EXPECT_EQ(result.method, AutoMethod::None);
        EXPECT_FALSE(result.refusal.empty());
        EXPECT_EQ(s.timeState, TimeState::StampsOnly);
        EXPECT_EQ(s.frameRecord(5).exposureEndTime, 0);
    }
}

TEST(CorrectionLinesTest, TheAutomaticChoiceTakesEachRampOnceItsRangeNeverCrossingADrop) {
    test::LedFrames f;
    f.count = 1800; // 60 s: the onsets move through about two frames
    f.phaseMs = 3;
    MeasurementState s = f.state();
    // The sequence numbers say three frames were lost before frame 900.
    for (int i = 900; i < f.count; ++i) s.frameRecord(i).sequenceNumber = i + 3;
    s.frameRecord(900).dropFlag = 1;
    const LedAnalysis a = analyseLed(s, 0, f.count - 1, {}, {});
    const std::vector<FlashChoice> choices = chooseFlashes(s, a.model, {});
    ASSERT_FALSE(choices.empty());
    for (const FlashChoice& c : choices) {
        SCOPED_TRACE(c.frame);
        for (int j = c.before; j <= c.after; ++j) {
            const int frame = c.frame + j * a.model.wholeFrames;
            // Every frame of the range holds an onset and lies on the same side of the drop.
            EXPECT_GT(f.litFraction(frame), 0);
            EXPECT_LT(f.litFraction(frame) * f.lit, f.lit);
            EXPECT_EQ(f.litFraction(frame - 1), 0);
            EXPECT_EQ(frame < 900, c.frame < 900);
        }
        EXPECT_GE(c.after - c.before + 1, 8);
    }
    EXPECT_LT(choices.front().frame, 450);
    EXPECT_GT(choices.back().frame, 1350);
}

} // namespace
} // namespace orv

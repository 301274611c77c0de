/*
 * Feeds synthetic light curves, built from a diffraction model with a known event shift, to the
 * event fit and checks the time, error and components that come back. The usual path is modelCurve
 * for the frames, then fit, which finds the ranges first because the levels are measured over
 * them, and runs the fit last because it needs ranges, kind and levels. Times are in ticks, 10'000
 * to the millisecond; shifts and model positions count steps of 0.1 ms. One step is therefore
 * 1'000 ticks, and one 40 ms frame is 400 steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/Numeric.h"
#include "eventfit/EventFit.h"

namespace orv {
namespace {

constexpr TickTime t0 = 638452388962500000;
constexpr double interval = 40.0; // ms

// The defaults describe a single point star. A diameter turns it into a disk, and a time
// difference together with a step height into a double star.
ModelInputs inputs(double diameterMas = 0, std::int32_t timeDifferenceMs = 0, std::int32_t stepHeight = 50) {
    ModelInputs in;
    in.distanceKm = 1.5e8;
    in.shadowVelocity = 8'000;
    in.colourBV = 0.65;
    in.frameIntervalMs = interval;
    in.diameterMas = diameterMas;
    in.timeDifferenceMs = timeDifferenceMs;
    in.stepHeightPct = stepHeight;
    return in;
}

// Statistics ranges outside the fit range, so that the levels can be set exactly.
FitRanges6 testRanges() {
    // Offsets from the event frame in pairs: before, after, fit. With event frame 50 they give
    // frames 20 to 25, 75 to 80 and 30 to 70, so changing a statistics frame leaves the fitted
    // data alone.
    return FitRanges6{-30, -25, 25, 30, -20, 20, true};
}

// Frames whose object 1 follows the model exactly, the event `trueShift` steps from the event
// frame's reference in the direction of `kind`; 101 frames, the event frame 50. The statistics
// ranges hold the two levels themselves (the model's fringes would move the means a little).
FrameArray modelCurve(const DiffractionModel& model, EventKind kind, std::int32_t trueShift, double bright,
                      double dark) {
    FrameArray frames(101);
    const bool d = kind == EventKind::D;
    for (int i = 0; i < 101; ++i) {
        const double j = i - 50;
        // Converts frames to model steps. For D with shift 137, frame 51 reads the model at 137 +
        // 400 = 537; for R with shift -243 it reads -243 - 400 = -643, because a reappearance runs
        // through the model backwards.
        const double offset = d ? interval * j * 10 : -interval * j * 10;
        double v = (bright - dark) * model.modelAt(nearest(trueShift + offset)) + dark;
        // The limits 25 and 75 must agree with testRanges: a statistics range reaching further
        // inwards would take in model values and move the means off the exact levels.
        if (i <= 25) v = d ? bright : dark;
        if (i >= 75) v = d ? dark : bright;
        frames[std::size_t(i)].object(1).netSignal = v;
        frames[std::size_t(i)].exposureMidTime = t0 + i * 400'000;
        // A nonzero end time makes fitReferenceTime take the middle of the exposure as the
        // reference.
        frames[std::size_t(i)].exposureEndTime = t0 + i * 400'000 + 200'000;
    }
    return frames;
}

// Keeps the intermediate ranges and levels beside the outcome, so that a test can work out its
// expected values from the same numbers the fit used.
struct Fitted {
    RangeEnds ends;
    LevelStatistics levels;
    FitOutcome outcome;
};

// The frames are not const because computeRanges sets the range flags in them.
Fitted fit(FrameArray& frames, const DiffractionModel& model, const FitSettings& settings,
           FitRanges6 ranges = testRanges()) {
    Fitted f;
    f.ends = computeRanges(frames, 50, ranges);
    const EventKind kind = decideEventKind(frames, 50, ranges);
    // value() throws when there are no levels, so callers need frames that fill both statistics
    // ranges.
    f.levels = computeLevels(frames, f.ends, 1.0).value();
    f.outcome = fitEventTime(frames, 50, kind, f.ends, f.levels, model, settings);
    return f;
}

TEST(EventFitTest, RangesFlagTheFramesAroundTheEvent) {
    FrameArray frames(100);
    FitRanges6 r;
    // The default offsets put the ranges at 50 - 30 = 20 to 50 - 11 = 39, and 61 to 80 on the
    // other side; both ends are inclusive, hence 20 frames.
    RangeEnds ends = computeRanges(frames, 50, r);
    EXPECT_EQ(ends.preFirst, 20);
    EXPECT_EQ(ends.preLast, 39);
    EXPECT_EQ(ends.postFirst, 61);
    EXPECT_EQ(ends.postLast, 80);
    EXPECT_EQ(ends.fitFirst, 30);
    EXPECT_EQ(ends.fitLast, 70);
    EXPECT_EQ(ends.preCount, 20);
    EXPECT_EQ(ends.memoLine(), "Pre=20,39 Fol=61,80 Com=30,70");
    EXPECT_TRUE(frames[30].inFitRange && !frames[29].inFitRange && frames[39].inPreRange && !frames[40].inPreRange);

    // Without the fit range shown the fit runs over the outer ends of the statistics ranges.
    r.fitRangeShown = false;
    ends = computeRanges(frames, 50, r);
    EXPECT_EQ(ends.fitFirst, 20);
    EXPECT_EQ(ends.fitLast, 80);

    // Near the start of the video the pre range is cut; a post range never includes the event.
    r.postInner = 0;
    // Here the pre range would end at 5 - 11 = -6, before the first frame, so it is empty and
    // marked by -1, and no levels can be computed. An inner offset of 0 would start the post range
    // on event frame 5, so it moves to 6.
    ends = computeRanges(frames, 5, r);
    EXPECT_EQ(ends.preFirst, -1);
    EXPECT_EQ(ends.postFirst, 6);
    EXPECT_FALSE(computeLevels(frames, ends, 1.0));
}

TEST(EventFitTest, LevelsKindAndPredictedDarkLevel) {
    FrameArray frames(100);
    for (int i = 0; i < 100; ++i) frames[std::size_t(i)].object(1).netSignal = i < 50 ? 1000 + (i % 2) * 10 : 200;
    FitRanges6 r;
    const RangeEnds ends = computeRanges(frames, 50, r);
    EXPECT_EQ(decideEventKind(frames, 50, r), EventKind::D);
    const auto levels = computeLevels(frames, ends, 2.0);
    ASSERT_TRUE(levels);
    EXPECT_DOUBLE_EQ(levels->preMean, 1005);
    // The 20 frames alternate between 1000 and 1010, each 5 from the mean; the squares sum to 20 *
    // 25, and the sample deviation divides by 19.
    EXPECT_NEAR(levels->preSigma, std::sqrt(20 * 25.0 / 19), 1e-12);
    EXPECT_DOUBLE_EQ(levels->postMean, 200);
    EXPECT_DOUBLE_EQ(levels->postSigma, 0);
    EXPECT_DOUBLE_EQ(levels->brightLevel, 1005);
    // The prediction comes from the bright level, 0.16 * 1005 = 160.8, and not from the measured
    // 200.
    EXPECT_DOUBLE_EQ(levels->predictedDarkLevel, 0.16 * 1005);

    // Fewer than three frames give no deviation: 1000 stands for unknown.
    r.preOuter = -12;
    const auto two = computeLevels(frames, computeRanges(frames, 50, r), 1.0);
    EXPECT_EQ(two->preCount, 2);
    EXPECT_EQ(two->preSigma, 1000.0);

    // Mirrors the signal: the early frames fall to 190 and 200 and the later ones rise to 1000,
    // which turns the drop into a rise.
    for (auto& f : frames) f.object(1).netSignal = 1200 - f.object(1).netSignal;
    EXPECT_EQ(decideEventKind(frames, 50, FitRanges6{}), EventKind::R);
}

TEST(EventFitTest, NoiseFreeCurvesGiveTheTrueShiftExactly) {
    // The text is printed with a failed check to tell which curve it was.
    struct Case {
        const char* what;
        ModelInputs in;
        EventKind kind;
        std::int32_t shift;
    };
    const Case cases[] = {
        {"point star, D", inputs(), EventKind::D, 137},
        {"point star, R", inputs(), EventKind::R, -243},
        {"disk, D", inputs(0.8), EventKind::D, -61},
        {"disk, R", inputs(0.8), EventKind::R, 388},
        {"double star, D", inputs(0, 120, 30), EventKind::D, 52},
        {"double star, R", inputs(0, 120, 30), EventKind::R, -17},
    };
    for (const Case& c : cases) {
        DiffractionModel model;
        ASSERT_EQ(model.buildModel(c.in), ModelBuild::Built) << c.what;
        const bool d = c.kind == EventKind::D;
        FrameArray frames = modelCurve(model, c.kind, c.shift, 1000, 150);
        FitSettings settings;
        settings.frameIntervalMs = interval;
        const Fitted f = fit(frames, model, settings);
        EXPECT_EQ(f.outcome.kind, c.kind) << c.what;
        EXPECT_EQ(f.outcome.bestShift, c.shift) << c.what;
        EXPECT_NEAR(f.outcome.chi2At(c.shift), 0.0, 1e-9) << c.what;
        EXPECT_EQ(f.outcome.referenceTime, frames[50].exposureMidTime) << c.what;
        // D is earlier than the reference by the shift, R later.
        const TickTime expected = frames[50].exposureMidTime + (d ? -1 : 1) * c.shift * 1000LL;
        EXPECT_EQ(f.outcome.eventTime, expected) << c.what;
    }
}

TEST(EventFitTest, AFlatCurveTiesAndTheLowestShiftWins) {
    DiffractionModel model;
    ASSERT_EQ(model.buildModel(inputs()), ModelBuild::Built);
    FrameArray frames(101);
    for (auto& f : frames) f.object(1).netSignal = 500;
    // Levels equal: the model is flat at 500 whatever the shift, every shift fits alike.
    FitSettings settings;
    settings.frameIntervalMs = interval;
    const Fitted f = fit(frames, model, settings);
    // With equal sums everywhere, the lowest shift is kept only if a later trial must be strictly
    // better to replace it.
    EXPECT_EQ(f.outcome.bestShift, -maxShift);
    EXPECT_FALSE(f.outcome.noiseKnown);
    // The bright and dark levels do not differ here, so a plain noise to signal division would be
    // by zero; the results must still be finite.
    EXPECT_TRUE(std::isfinite(f.outcome.errorMs));
    EXPECT_TRUE(std::isfinite(f.outcome.snRatio));
}

TEST(EventFitTest, ReferenceTimeFallsBackToTheStampLessTheInterval) {
    FrameRecord r;
    r.exposureMidTime = t0;
    r.exposureEndTime = t0 + 5;
    r.stampTime = t0 + 1'000'000;
    EXPECT_EQ(fitReferenceTime(r, "33.3667"), t0);
    // The middle time stays set throughout. It is used while either the end time or the sequence
    // time is nonzero; the stamp takes over once both are zero.
    r.exposureEndTime = 0;
    r.sequenceTime = 7;
    EXPECT_EQ(fitReferenceTime(r, "33.3667"), t0);
    r.sequenceTime = 0;
    EXPECT_EQ(fitReferenceTime(r, "40"), t0 + 1'000'000 - 400'000);
    EXPECT_EQ(fitReferenceTime(r, "33.3667"), t0 + 1'000'000); // not an integer: nothing taken off
}

TEST(EventFitTest, ErrorPolynomialAndSingleStarError) {
    // The polynomial below 0.5 and the other above; never below x itself.
    EXPECT_NEAR(errorPolynomial(0.1), 0.1, 1e-12); // the polynomial alone gives about 0.0861
    const auto lowPolynomial = [](double x) {
        return 0.000861085973516832 + 0.262693911737246 * x + 10.6156500352604 * x * x -
               62.1345811519649 * std::pow(x, 3) + 156.572146985533 * std::pow(x, 4) -
               57.7858223341369 * std::pow(x, 5) - 108.758169727983 * std::pow(x, 6);
    };
    // At 0.3 the polynomial gives about 0.406, more than x, so the lower limit does not apply.
    EXPECT_NEAR(errorPolynomial(0.3), lowPolynomial(0.3), 1e-12);
    EXPECT_GT(errorPolynomial(0.3), 0.3);
    EXPECT_DOUBLE_EQ(errorPolynomial(0.05), 0.05); // the polynomial gives 0.034 there
    const double below = errorPolynomial(0.5), above = errorPolynomial(0.5 + 1e-12);
    EXPECT_NE(below, above) << "two polynomials meet at 0.5";
    // At 1 every power is 1, so the polynomial is the plain sum of its coefficients, about 5.2.
    EXPECT_NEAR(errorPolynomial(1.0), std::max(1.0, 0.0305187343200233 - 0.508930499520982 + 7.51029253431152 -
                                                        4.90320241926873 + 4.65091487833908 - 1.57333176862108 -
                                                        0.00573391971885274),
                1e-12);

    DiffractionModel model;
    ASSERT_EQ(model.buildModel(inputs()), ModelBuild::Built);
    FrameArray frames = modelCurve(model, EventKind::D, 0, 1000, 200);
    // Six alternating offsets in the pre range leave its mean at 1000 but give a deviation of
    // sqrt(6 * 1600 / 5), about 43.8. The fit range is untouched, so the best shift stays 0.
    for (int i = 20; i <= 25; ++i) frames[std::size_t(i)].object(1).netSignal += (i % 2 ? 40 : -40);
    FitSettings settings;
    settings.frameIntervalMs = interval;
    Fitted f = fit(frames, model, settings);
    const double ns = f.levels.preSigma / (f.levels.preMean - f.levels.postMean);
    EXPECT_DOUBLE_EQ(f.outcome.noiseToSignal, ns);
    EXPECT_DOUBLE_EQ(f.outcome.snRatio, 1 / ns);
    // The larger of two estimates counts: the polynomial scaled by the frame interval, and the
    // noise divided by the model's slope per millisecond at the event.
    const double single = std::max(errorPolynomial(ns) * interval, ns / model.slopeAt(0));
    EXPECT_DOUBLE_EQ(f.outcome.errorMs, single);
    ASSERT_EQ(f.outcome.components.size(), 1u);
    EXPECT_EQ(f.outcome.components[0].sharePct, 100);

    // A contact angle of 60 degrees doubles it.
    settings.contactAngleDeg = 60;
    f = fit(frames, model, settings);
    EXPECT_NEAR(f.outcome.errorMs, 2 * single, 1e-9);
}

TEST(EventFitTest, DoubleStarComponentsTakeTheirOwnShareNoiseAndSlope) {
    DiffractionModel model;
    ASSERT_EQ(model.buildModel(inputs(0, 200, 30)), ModelBuild::Built);
    for (EventKind kind : {EventKind::D, EventKind::R}) {
        const bool d = kind == EventKind::D;
        FrameArray frames = modelCurve(model, kind, 0, 1000, 200);
        for (int i = 0; i < 101; ++i) frames[std::size_t(i)].object(1).netSignal += (i % 2 ? 30 : -30);
        FitSettings settings;
        settings.frameIntervalMs = interval;
        // The components are worked out from the settings, so these must repeat the step height
        // and time difference the model was built with.
        settings.stepHeightPct = 30;
        settings.timeDifferenceMs = 200;
        settings.contactAngleDeg = 60; // not applied to the components
        const Fitted f = fit(frames, model, settings);
        ASSERT_EQ(f.outcome.components.size(), 2u);
        const EventComponent& first = f.outcome.components[0];
        const EventComponent& second = f.outcome.components[1];
        // The components lie half the 200 ms difference either side of the fitted time, 1'000'000
        // ticks each way. The noise may move the fit, so the fitted time is the base here.
        EXPECT_EQ(first.time, f.outcome.eventTime - 1'000'000);
        EXPECT_EQ(second.time, f.outcome.eventTime + 1'000'000);
        EXPECT_EQ(first.sharePct, d ? 70 : 30);
        EXPECT_EQ(second.sharePct, d ? 30 : 70);
        const double ns = f.outcome.noiseToSignal;
        // A component with 30 % of the light has its noise to signal ratio raised by 100 / 30.
        EXPECT_DOUBLE_EQ(first.noiseToSignal, ns * 100 / first.sharePct);
        EXPECT_DOUBLE_EQ(second.noiseToSignal, ns * 100 / second.sharePct);
        // The earlier component lies at model step -c for D and +c for R (the model runs backwards
        // in time for a reappearance).
        const auto slope = [&](std::int64_t at) { return std::fabs(model.modelAt(at + 10) - model.modelAt(at - 10)) / 2; };
        const std::int64_t firstStep = d ? -1000 : 1000;
        // Only the polynomial takes the component's own ratio. The slope is that of the combined
        // curve, so the ratio of the whole signal goes with it.
        EXPECT_DOUBLE_EQ(first.errorMs, std::max(errorPolynomial(first.noiseToSignal) * interval, ns / slope(firstStep)));
        EXPECT_DOUBLE_EQ(second.errorMs,
                         std::max(errorPolynomial(second.noiseToSignal) * interval, ns / slope(-firstStep)));
    }

    // A step height of 0 or 100 % is a single star: no component with no light.
    for (int h : {0, 100}) {
        FrameArray frames = modelCurve(model, EventKind::D, 0, 1000, 200);
        FitSettings settings;
        settings.frameIntervalMs = interval;
        settings.stepHeightPct = h;
        settings.timeDifferenceMs = 200;
        const Fitted f = fit(frames, model, settings);
        ASSERT_EQ(f.outcome.components.size(), 1u) << h;
        EXPECT_EQ(f.outcome.components[0].sharePct, 100);
    }
}

TEST(EventFitTest, ScoresKeepEachImprovementAndUnsetTrialsNeverWin) {
    DiffractionModel model;
    ASSERT_EQ(model.buildModel(inputs()), ModelBuild::Built);
    FrameArray frames = modelCurve(model, EventKind::D, 300, 1000, 100);
    // Adds 0, 7 or 14 in turn, so that the best sum of squares is not zero and the score has
    // something to show.
    for (int i = 0; i < 101; ++i) frames[std::size_t(i)].object(1).netSignal += (i % 3) * 7.0;
    AutoFitScores scores;
    // Chooses the slot that the fit writes its score to.
    scores.current = 4;
    FitSettings settings;
    settings.frameIntervalMs = interval;
    const RangeEnds ends = computeRanges(frames, 50, testRanges());
    const LevelStatistics levels = computeLevels(frames, ends, 1.0).value();
    const FitOutcome outcome = fitEventTime(frames, 50, EventKind::D, ends, levels, model, settings, &scores);
    // Recomputes the sum at the best shift over the fit range alone, with the levels the fit
    // reports.
    double sumSq = 0;
    for (int i = ends.fitFirst; i <= ends.fitLast; ++i) {
        const double expected =
            (outcome.hi - outcome.lo) * model.modelAt(nearest(outcome.bestShift + interval * (i - 50) * 10)) + outcome.lo;
        sumSq += std::pow(frames[std::size_t(i)].object(1).netSignal - expected, 2);
    }
    EXPECT_DOUBLE_EQ(scores.at(4), sumSq);
    // An untried or out of range trial reads as infinity, so it loses any search for the smallest
    // sum.
    EXPECT_TRUE(std::isinf(scores.at(3)));
    EXPECT_TRUE(std::isinf(scores.at(-100)));
}

} // namespace
} // namespace orv

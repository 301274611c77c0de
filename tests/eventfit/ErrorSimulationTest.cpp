#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

#include "base/Numeric.h"
#include "eventfit/ErrorSimulation.h"

namespace orv {
namespace {

constexpr TickTime t0 = 638452388962500000;
constexpr double interval = 40.0; // ms
constexpr std::int32_t eventFrame = 60;

const DiffractionModel& testModel() {
    static const DiffractionModel model = [] {
        ModelInputs in;
        in.distanceKm = 1.5e8;
        in.shadowVelocity = 8'000;
        in.colourBV = 0.65;
        in.frameIntervalMs = interval;
        DiffractionModel m;
        m.buildModel(in);
        return m;
    }();
    return model;
}

// The test model's star as a disk of `mas`: 1.5 mas is crossed in 136 ms, 3.4 frames.
DiffractionModel diskModel(double mas) {
    ModelInputs in = testModel().inputs();
    in.diameterMas = mas;
    DiffractionModel m;
    m.buildModel(in);
    return m;
}

FitRanges6 ranges() {
    return FitRanges6{-30, -11, 11, 30, -20, 20, true};
}

// 121 frames: a disappearance `trueShift` steps after the event frame's reference (or no event),
// with noise of `sigma` that is correlated frame to frame by `rho`.
FrameArray curveOf(const DiffractionModel* model, std::int32_t trueShift, double sigma, double rho,
                   std::uint64_t seed) {
    FrameArray frames(121);
    std::mt19937_64 engine(seed);
    std::normal_distribution<double> normal;
    double u = 0;
    for (int i = 0; i < 121; ++i) {
        const double offset = interval * (i - eventFrame) * 10;
        const double m = model ? model->modelAt(nearest(trueShift + offset)) : 1.0;
        u = i == 0 ? normal(engine) : rho * u + std::sqrt(1 - rho * rho) * normal(engine);
        frames[std::size_t(i)].object(1).netSignal = 200 + 800 * m + sigma * u;
        frames[std::size_t(i)].measured = 1;
        frames[std::size_t(i)].exposureMidTime = t0 + i * 400'000;
        frames[std::size_t(i)].exposureEndTime = t0 + i * 400'000 + 200'000;
    }
    return frames;
}

FrameArray curve(bool event, std::int32_t trueShift, double sigma, double rho, std::uint64_t seed) {
    return curveOf(event ? &testModel() : nullptr, trueShift, sigma, rho, seed);
}

struct Fitted {
    RangeEnds ends;
    LevelStatistics levels;
    FitOutcome outcome;
    FitSettings settings;
};

Fitted fit(FrameArray& frames) {
    Fitted f;
    f.settings.frameIntervalMs = interval;
    f.ends = computeRanges(frames, eventFrame, ranges());
    f.levels = computeLevels(frames, f.ends, 1.0).value();
    f.outcome = fitEventTime(frames, eventFrame, EventKind::D, f.ends, f.levels, testModel(), f.settings);
    return f;
}

MeasuredNoise noiseOf(const FrameArray& frames) {
    return measureNoise(frames, eventFrame, EventKind::D, ranges(), 0, static_cast<std::int32_t>(frames.size()) - 1);
}

SimulatedErrors simulate(const FrameArray& frames, const Fitted& f, ErrorDrawSettings draws = {}) {
    return simulateFitErrors(eventFrame, EventKind::D, f.ends, f.levels, testModel(), f.settings, f.outcome,
                             noiseOf(frames), draws);
}

// The quick fit of the draws finds the shift the real fit finds, on the same curve.
TEST(ErrorSimulationTest, EachBoundIsWrittenWithTheSignOfItsOffset) {
    const struct {
        SimulatedInterval interval;
        const char* text;
    } cases[] = {
        {{5.67, 12.34}, "+12.3/-5.7"},
        {{-519.3, 1443.3}, "+1443.3/+519.3"}, // both bounds after the fitted time
        {{7.5, -2.0}, "-2.0/-7.5"},           // both before it
        {{0.0, 0.0}, "+0.0/+0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(intervalText(c.interval, 1), c.text);
}

TEST(ErrorSimulationTest, TheDrawFitterFindsTheShiftOfTheRealFit) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        FrameArray frames = curve(true, 137, 40, 0, seed);
        const Fitted f = fit(frames);
        ASSERT_TRUE(f.outcome.fitted);
        std::vector<double> offsets, z;
        for (std::int32_t i = f.ends.fitFirst; i <= f.ends.fitLast; ++i) {
            offsets.push_back(interval * (i - eventFrame) * 10);
            z.push_back(frames[std::size_t(i)].object(1).netSignal - f.outcome.lo);
        }
        const DrawFitter fitter(testModel(), offsets);
        EXPECT_EQ(fitter.bestShift(z, f.outcome.hi - f.outcome.lo), f.outcome.bestShift) << seed;
        // Its table filled on three threads is the same table.
        const DrawFitter threaded(testModel(), offsets, 3);
        EXPECT_EQ(threaded.bestShift(z, f.outcome.hi - f.outcome.lo), f.outcome.bestShift) << seed;
    }
}

TEST(ErrorSimulationTest, AFitterFilledOnSeveralThreadsFindsEveryShiftItTries) {
    // 1,031 shifts, handed to the threads in parts; the last block of four holds one shift and
    // three of padding, which never win. A noise-free curve at each shift is found at that shift.
    const DiffractionModel& model = testModel();
    const auto at = [&model](std::int64_t step) { return model.modelAt(step); };
    std::vector<double> offsets;
    for (int i = -20; i <= 20; ++i) offsets.push_back(interval * i * 10);
    std::vector<DrawFitter> fitters;
    for (int threads : {1, 2, 3}) fitters.emplace_back(at, offsets, -500, 530, threads);
    std::vector<double> z(offsets.size());
    for (std::int32_t truth = -500; truth <= 530; ++truth) {
        for (std::size_t p = 0; p < offsets.size(); ++p) z[p] = 800 * model.modelAt(nearest(double(truth) + offsets[p]));
        for (std::size_t f = 0; f < fitters.size(); ++f) {
            ASSERT_EQ(fitters[f].bestShift(z, 800), truth) << f;
            std::array<std::span<const double>, 5> curves{z, z, z, z, z};
            std::array<double, 5> amplitudes{800, 800, 800, 800, 800};
            std::array<std::int32_t, 5> shifts{};
            fitters[f].bestShifts(curves, amplitudes, shifts);
            for (std::int32_t shift : shifts) ASSERT_EQ(shift, truth) << f;
        }
    }
}

TEST(ErrorSimulationTest, TheSameCurveGivesTheSameBarsAndANoiseFreeCurveNone) {
    FrameArray frames = curve(true, 137, 40, 0, 7);
    const Fitted f = fit(frames);
    const SimulatedErrors a = simulate(frames, f, {300, 11});
    const SimulatedErrors b = simulate(frames, f, {300, 11});
    const SimulatedErrors c = simulate(frames, f, {300, 12});
    ASSERT_TRUE(a.done);
    EXPECT_EQ(a.draws, 300);
    EXPECT_EQ(a.errorsMs, b.errorsMs);
    EXPECT_NE(a.errorsMs, c.errorsMs);
    EXPECT_GT(a.intervals[0].minusMs + a.intervals[0].plusMs, 0);
    // Wider at each confidence.
    EXPECT_LE(a.intervals[0].halfWidthMs(), a.intervals[1].halfWidthMs());
    EXPECT_LE(a.intervals[1].halfWidthMs(), a.intervals[2].halfWidthMs());

    FrameArray clean = curve(true, 137, 0, 0, 7);
    const Fitted g = fit(clean);
    const SimulatedErrors none = simulate(clean, g, {200, 11});
    ASSERT_TRUE(none.done);
    for (const SimulatedInterval& i : none.intervals) {
        EXPECT_EQ(i.minusMs, 0);
        EXPECT_EQ(i.plusMs, 0);
    }
}

// Noise correlated from frame to frame moves the levels and the edge together and widens the bars
// over white noise of the same size.
TEST(ErrorSimulationTest, CorrelatedNoiseGivesWiderBarsThanWhiteNoise) {
    FrameArray white = curve(true, 137, 60, 0, 21);
    FrameArray red = curve(true, 137, 60, 0.8, 21);
    const Fitted fw = fit(white), fr = fit(red);
    // The same sigma for both, so that only the correlation differs.
    Fitted fr2 = fr;
    fr2.levels.preSigma = fw.levels.preSigma;
    fr2.levels.postSigma = fw.levels.postSigma;
    fr2.outcome = fw.outcome;
    const SimulatedErrors w = simulate(white, fw, {600, 5});
    const SimulatedErrors r = simulate(red, fr2, {600, 5});
    EXPECT_LT(std::fabs(w.rho), 0.25);
    EXPECT_GT(r.rho, 0.6);
    // About 1.3 times as wide; 600 draws fix each width to some 5 %, so the ratio of two of them
    // wanders between about 1.17 and 1.44 from seed to seed.
    EXPECT_GT(r.intervals[0].halfWidthMs(), 1.15 * w.intervals[0].halfWidthMs());
}

// The correlation comes from the bright side of the event (before a disappearance, after a
// reappearance) about a straight line, or from the two ranges when that side is short.
TEST(ErrorSimulationTest, TheCorrelationIsMeasuredOnTheBrightSide) {
    // Correlated light before frame 50, white after it.
    FrameArray frames(121);
    std::mt19937_64 engine(4);
    std::normal_distribution<double> normal;
    double u = 0;
    for (int i = 0; i < 121; ++i) {
        u = i < 50 ? 0.8 * u + 0.6 * normal(engine) : normal(engine);
        frames[std::size_t(i)].object(1).netSignal = 1000 + 40 * u;
        frames[std::size_t(i)].measured = 1;
    }
    const MeasuredNoise d = measureNoise(frames, eventFrame, EventKind::D, ranges(), 0, 120);
    EXPECT_EQ(d.first, 0);
    EXPECT_EQ(d.last, eventFrame - 11);
    EXPECT_GT(d.rho, 0.6);
    const MeasuredNoise r = measureNoise(frames, eventFrame, EventKind::R, ranges(), 0, 120);
    EXPECT_EQ(r.first, eventFrame + 11);
    EXPECT_EQ(r.last, 120);
    EXPECT_LT(std::fabs(r.rho), 0.25);
    EXPECT_EQ(r.frames, 50);
    // The run ends 30 frames after the event: too short a bright side for a reappearance.
    const MeasuredNoise shortSide = measureNoise(frames, eventFrame, EventKind::R, ranges(), 0, eventFrame + 30);
    EXPECT_EQ(shortSide.first, -1);
    EXPECT_GT(shortSide.rho, -0.9);
    EXPECT_LT(shortSide.rho, 0.9);
    // A frame the run did not measure holds zeros, not light: the bright side starts after it.
    const double kept = d.rho;
    frames[0] = FrameRecord{};
    const MeasuredNoise afterGap = measureNoise(frames, eventFrame, EventKind::D, ranges(), 0, 120);
    EXPECT_EQ(afterGap.first, 1);
    EXPECT_NEAR(afterGap.rho, kept, 0.05);
    EXPECT_EQ(measureNoise(frames, 0, EventKind::R, ranges(), 0, 120).frames, 0) << "an unmeasured event frame";
    // A NaN in the light gives no correlation rather than a NaN one.
    frames[20].object(1).netSignal = std::nan("");
    EXPECT_EQ(measureNoise(frames, eventFrame, EventKind::D, ranges(), 0, 120).rho, 0);
}

// Light that holds a slow part beside white noise (scintillation over photon noise) keeps its
// correlation over more frames than one autoregression of the same lag-1 correlation: the lag-2
// correlation tells them apart. The slow part moves a range's mean further than its frame-to-frame
// spread says, so the same dip is less sure.
TEST(ErrorSimulationTest, ASlowPartBesideWhiteNoiseIsToldFromOneAutoregression) {
    const auto run = [](double slowShare, double decay, std::uint64_t seed) {
        FrameArray frames(3000);
        std::mt19937_64 engine(seed);
        std::normal_distribution<double> normal;
        double a = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            a = i == 0 ? normal(engine) : decay * a + std::sqrt(1 - decay * decay) * normal(engine);
            frames[i].object(1).netSignal =
                1000 + 50 * (std::sqrt(slowShare) * a + std::sqrt(1 - slowShare) * normal(engine));
            frames[i].measured = 1;
        }
        return measureNoise(frames, 2900, EventKind::D, ranges(), 0, 2999);
    };
    // 300 frames before the pre range's inner end are measured.
    const MeasuredNoise mixed = run(0.5, 0.8, 1);
    EXPECT_EQ(mixed.frames, 300);
    EXPECT_NEAR(mixed.rho, 0.4, 0.08);
    EXPECT_NEAR(mixed.decay, 0.8, 0.15);
    const MeasuredNoise plain = run(1.0, 0.4, 2);
    EXPECT_NEAR(plain.rho, 0.4, 0.08);
    EXPECT_LT(plain.decay, 0.6);
    EXPECT_EQ(run(0.0, 0.0, 3).decay, 0) << "white noise has no slow part";

    // A shallow dip: sure against one autoregression, much less so against the slow part.
    FrameArray frames(121);
    std::mt19937_64 engine(8);
    std::normal_distribution<double> normal;
    for (int i = 0; i < 121; ++i) {
        frames[std::size_t(i)].object(1).netSignal = (i < eventFrame ? 1060 : 1000) + 40 * normal(engine);
        frames[std::size_t(i)].measured = 1;
    }
    MeasuredNoise noise;
    noise.rho = 0.4;
    const FalseAlarm one = falseAlarmProbability(frames, eventFrame, EventKind::D, ranges(), 0, 120, noise);
    noise.decay = 0.9;
    const FalseAlarm two = falseAlarmProbability(frames, eventFrame, EventKind::D, ranges(), 0, 120, noise);
    EXPECT_LT(one.probability, 0.02);
    EXPECT_GT(two.probability, 3 * one.probability);
}

// A star of unknown colour: the truths take the patterns of other colours while the fit keeps the
// model's, so the errors carry the timing the colour moves (a redder star's wider pattern); the
// model's own colour changes nothing.
TEST(ErrorSimulationTest, AnUnknownColourMovesTheTruthsByThePatternsOfOtherColours) {
    FrameArray frames = curve(true, 137, 8, 0, 7);
    const Fitted f = fit(frames);
    const MeasuredNoise noise = noiseOf(frames);
    const auto bars = [&](std::span<const DiffractionModel> colours) {
        return simulateFitErrors(eventFrame, EventKind::D, f.ends, f.levels, testModel(), f.settings, f.outcome, noise,
                                 {400, 3}, {}, colours);
    };
    const auto colour = [](double bv) {
        ModelInputs in = testModel().inputs();
        in.colourBV = bv;
        DiffractionModel m;
        EXPECT_EQ(m.buildModel(in), ModelBuild::Built);
        return m;
    };
    const std::vector<DiffractionModel> blue{colour(-0.3)}, red{colour(1.6)}, both{colour(-0.3), colour(1.6)};
    const SimulatedErrors known = bars({});
    const SimulatedErrors same = bars(std::span<const DiffractionModel>(&testModel(), 1));
    EXPECT_EQ(known.colours, 0);
    EXPECT_EQ(same.colours, 1);
    EXPECT_EQ(same.errorsMs, known.errorsMs);
    // The same noise in every case: the differences are the colours' alone.
    const auto meanShift = [&](const SimulatedErrors& e) {
        double sum = 0;
        for (std::size_t k = 0; k < e.errorsMs.size(); ++k) sum += e.errorsMs[k] - known.errorsMs[k];
        return sum / double(e.errorsMs.size());
    };
    const SimulatedErrors b = bars(blue), r = bars(red), mixed = bars(both);
    EXPECT_EQ(mixed.colours, 2);
    EXPECT_GT(std::fabs(meanShift(b) - meanShift(r)), 0.05) << meanShift(b) << " " << meanShift(r);
    EXPECT_NEAR(meanShift(mixed), (meanShift(b) + meanShift(r)) / 2, 0.05);
}

// The frame times' own error adds to the fit's in quadrature.
TEST(ErrorSimulationTest, TheTimeBaseErrorWidensTheBars) {
    FrameArray frames = curve(true, 137, 40, 0, 7);
    const Fitted f = fit(frames);
    MeasuredNoise noise = noiseOf(frames);
    const SimulatedErrors plain = simulateFitErrors(eventFrame, EventKind::D, f.ends, f.levels, testModel(), f.settings,
                                                    f.outcome, noise, {2000, 3});
    noise.timeBaseMs = 5;
    const SimulatedErrors wider = simulateFitErrors(eventFrame, EventKind::D, f.ends, f.levels, testModel(), f.settings,
                                                    f.outcome, noise, {2000, 3});
    EXPECT_EQ(wider.timeBaseMs, 5);
    const double a = plain.intervals[0].halfWidthMs(), b = wider.intervals[0].halfWidthMs();
    EXPECT_NEAR(b, std::sqrt(a * a + 25), 0.15 * b) << a;
    // A noise-free curve keeps just the time base's own spread.
    FrameArray clean = curve(true, 137, 0, 0, 7);
    const Fitted g = fit(clean);
    const SimulatedErrors timeOnly = simulateFitErrors(eventFrame, EventKind::D, g.ends, g.levels, testModel(),
                                                       g.settings, g.outcome, noise, {2000, 3});
    EXPECT_NEAR(timeOnly.intervals[0].minusMs, 5, 0.5);
    EXPECT_NEAR(timeOnly.intervals[1].plusMs, 10, 1);
}

TEST(ErrorSimulationTest, TheFalseAlarmChanceIsTinyForAnEventAndEvenWithoutOne) {
    FrameArray frames = curve(true, 137, 60, 0, 3);
    const Fitted f = fit(frames);
    const FalseAlarm event =
        falseAlarmProbability(frames, eventFrame, EventKind::D, ranges(), 0, 120, noiseOf(frames));
    ASSERT_TRUE(event.done);
    EXPECT_EQ(event.draws, 1000);
    EXPECT_DOUBLE_EQ(event.probability, 1.0 / 1001);
    EXPECT_GT(event.observedDrop, 700);
    EXPECT_GT(event.smallestDetectableDrop, 0);
    EXPECT_LT(event.smallestDetectableDrop, event.observedDrop);

    // On event-free curves the chance is spread evenly: about 5 % of them fall below 5 %. The way
    // of the drop is taken from each curve as the fit takes it, so half the dips of the noise go
    // each way.
    int below5 = 0, below1 = 0, disappearances = 0;
    const int curves = 400;
    for (int k = 0; k < curves; ++k) {
        FrameArray flat = curve(false, 0, 60, 0.3, 100 + std::uint64_t(k));
        computeRanges(flat, eventFrame, ranges());
        const EventKind kind = decideEventKind(flat, eventFrame, ranges());
        disappearances += kind == EventKind::D;
        const MeasuredNoise noise = measureNoise(flat, eventFrame, kind, ranges(), 0, 120);
        const FalseAlarm none = falseAlarmProbability(flat, eventFrame, kind, ranges(), 0, 120, noise, {400, 9});
        ASSERT_TRUE(none.done);
        below5 += none.probability < 0.05;
        below1 += none.probability < 0.01;
    }
    EXPECT_GT(disappearances, 150);
    EXPECT_LT(disappearances, 250);
    EXPECT_GE(below5, 8);
    EXPECT_LE(below5, 32);
    EXPECT_LE(below1, 10);
}

} // namespace
} // namespace orv

namespace orv {
namespace {

ModelFitTest modelTest(const FrameArray& frames, const Fitted& f, ErrorDrawSettings draws) {
    return testModelFit(frames, eventFrame, EventKind::D, f.ends, f.levels, testModel(), f.settings, f.outcome,
                        noiseOf(frames), draws);
}

EdgeSmoothing edgeOf(const FrameArray& frames, const Fitted& f) {
    return measureEdgeSmoothing(frames, eventFrame, EventKind::D, f.ends, f.levels, testModel(), f.settings, f.outcome,
                                noiseOf(frames), 2.0);
}

// Light drawn from the fitted model passes the model test about as often as chance says; a star
// disk the model lacks fails it at once, and the edge tells the disk's diameter.
TEST(ErrorSimulationTest, TheModelTestPassesTheRightModelAndFailsAStarDiskItLacks) {
    int failed = 0;
    std::vector<double> chances;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        FrameArray frames = curve(true, 137, 20, 0, seed);
        const Fitted f = fit(frames);
        const ModelFitTest t = modelTest(frames, f, {200, seed});
        ASSERT_TRUE(t.done);
        EXPECT_EQ(t.draws, 100);
        // The frames across the edge and three either side, less the fitted time.
        EXPECT_GE(t.dof, 2 * modelFitMargin);
        EXPECT_LE(t.last - t.first, 2 * modelFitMargin + 3);
        EXPECT_LE(t.first, eventFrame);
        EXPECT_GE(t.last, eventFrame);
        failed += t.fails();
        chances.push_back(t.probability);
    }
    EXPECT_LE(failed, 1);
    std::sort(chances.begin(), chances.end());
    EXPECT_GT(chances[5], 0.1);
    EXPECT_LT(chances[4], 0.9);

    FrameArray sharp = curve(true, 137, 20, 0, 3);
    EXPECT_LE(edgeOf(sharp, fit(sharp)).bestMas, 0.3);

    const DiffractionModel disk = diskModel(1.5);
    FrameArray smooth = curveOf(&disk, 137, 20, 0, 3);
    const Fitted f = fit(smooth);
    const ModelFitTest t = modelTest(smooth, f, {200, 3});
    EXPECT_TRUE(t.fails());
    EXPECT_DOUBLE_EQ(t.probability, 1.0 / 101);
    EXPECT_GT(t.chi2, 3 * t.drawnLimit);
    const EdgeSmoothing edge = edgeOf(smooth, f);
    EXPECT_NEAR(edge.bestMas, 1.5, 0.25);
    ASSERT_EQ(edge.diametersMas.size(), 21u);
    EXPECT_LT(edge.bestWindowChi2, t.drawnLimit) << "the disk explains the residuals";
}

// The draws' truths take the star disks the edge allows: where the edge is smoothed by a disk the
// bars widen to the timing such an edge has; where it is sharp they stay as they were. A noise
// factor widens them by itself.
TEST(ErrorSimulationTest, BarsWidenByTheDisksTheEdgeAllowsAndStayWhereTheEdgeIsSharp) {
    const auto widths = [](FrameArray frames) {
        const Fitted f = fit(frames);
        const EdgeSmoothing edge = edgeOf(frames, f);
        const SimulatedErrors plain = simulate(frames, f, {600, 9});
        const SimulatedErrors wide = simulateFitErrors(eventFrame, EventKind::D, f.ends, f.levels, testModel(),
                                                       f.settings, f.outcome, noiseOf(frames), {600, 9}, {}, {},
                                                       DrawTruths{&edge});
        return std::pair{plain, wide};
    };
    const DiffractionModel disk = diskModel(1.5);
    const auto [plain, wide] = widths(curveOf(&disk, 137, 20, 0, 5));
    EXPECT_GT(wide.intervals[0].halfWidthMs(), 1.4 * plain.intervals[0].halfWidthMs());
    EXPECT_GT(wide.largestDiameterMas, 1.2);
    const auto [sharpPlain, sharpWide] = widths(curve(true, 137, 20, 0, 5));
    EXPECT_LT(sharpWide.intervals[0].halfWidthMs(), 1.1 * sharpPlain.intervals[0].halfWidthMs());
    EXPECT_LT(sharpWide.largestDiameterMas, 0.8);

    FrameArray frames = curve(true, 137, 20, 0, 5);
    const Fitted f = fit(frames);
    const SimulatedErrors doubled = simulateFitErrors(eventFrame, EventKind::D, f.ends, f.levels, testModel(),
                                                      f.settings, f.outcome, noiseOf(frames), {600, 9}, {}, {},
                                                      DrawTruths{nullptr, 2.0});
    EXPECT_EQ(doubled.noiseFactor, 2.0);
    EXPECT_NEAR(doubled.intervals[0].halfWidthMs() / sharpPlain.intervals[0].halfWidthMs(), 2.0, 0.4);
}

// A point model fitted to a smooth edge is off by an amount that changes steeply with where the
// edge falls in its frame. Bars that take the disks the edge allows hold the true time about as
// often as they say wherever it falls: the draws time the disk's own fit, not the point fit's
// bias at the one place the truth was put.
TEST(ErrorSimulationTest, WithADiskTheBarsHoldTheTrueTimeWhereverTheEdgeFallsInItsFrame) {
    const DiffractionModel disk = diskModel(1.5);
    int inOne = 0, inTwo = 0, pointOff = 0, curves = 0;
    for (std::int32_t place = 0; place < 400; place += 25) {
        const std::int32_t trueShift = 137 + place;
        FrameArray frames = curveOf(&disk, trueShift, 15, 0, std::uint64_t(100 + place));
        const Fitted f = fit(frames);
        const EdgeSmoothing edge = edgeOf(frames, f);
        const SimulatedErrors bars = simulateFitErrors(eventFrame, EventKind::D, f.ends, f.levels, testModel(),
                                                       f.settings, f.outcome, noiseOf(frames), {400, 11}, {}, {},
                                                       DrawTruths{&edge});
        ASSERT_TRUE(bars.done);
        // A disappearance: the true time less the fitted one, in ms.
        const double trueLessFitted = double(f.outcome.bestShift - trueShift) * 0.1;
        const auto holds = [&](const SimulatedInterval& i) {
            return trueLessFitted >= -i.minusMs && trueLessFitted <= i.plusMs;
        };
        inOne += holds(bars.intervals[0]);
        inTwo += holds(bars.intervals[1]);
        // The point fit's own time lies outside the bar: the bar stands where the disk puts the event.
        pointOff += !(0 >= -bars.intervals[0].minusMs && 0 <= bars.intervals[0].plusMs);
        ++curves;
    }
    EXPECT_GE(pointOff, curves / 2) << "the point fit alone is mostly off on this edge";
    EXPECT_GE(inOne, curves / 2) << "of " << curves;
    EXPECT_LE(inOne, curves * 9 / 10) << "of " << curves;
    EXPECT_GE(inTwo, curves * 13 / 16) << "of " << curves;
}

// Each draw has its own seed and its own place in the results, so the number of threads changes
// nothing, to the bit: on the edge of a 1.5 mas star, with the truths over two colours and the
// disks the edge allows (each with its own fitter), and a noise factor.
TEST(ErrorSimulationTest, EveryFigureIsTheSameOnOneThreadAndOnThree) {
    const DiffractionModel disk = diskModel(1.5);
    FrameArray frames = curveOf(&disk, 137, 20, 0.3, 5);
    const Fitted f = fit(frames);
    ASSERT_TRUE(f.outcome.fitted);
    const MeasuredNoise noise = noiseOf(frames);
    std::vector<DiffractionModel> colours;
    for (double bv : {0.2, 1.2}) {
        ModelInputs in = testModel().inputs();
        in.colourBV = bv;
        colours.emplace_back();
        ASSERT_EQ(colours.back().buildModel(in), ModelBuild::Built);
    }
    struct Figures {
        ModelFitTest test;
        EdgeSmoothing edge;
        SimulatedErrors bars;
        FalseAlarm alarm;
    };
    const auto figures = [&](int threads) {
        ErrorDrawSettings draws{400, 17};
        draws.threads = threads;
        Figures out;
        out.test = testModelFit(frames, eventFrame, EventKind::D, f.ends, f.levels, testModel(), f.settings,
                                f.outcome, noise, draws);
        out.edge = measureEdgeSmoothing(frames, eventFrame, EventKind::D, f.ends, f.levels, testModel(), f.settings,
                                        f.outcome, noise, 2.0, draws);
        out.bars = simulateFitErrors(eventFrame, EventKind::D, f.ends, f.levels, testModel(), f.settings, f.outcome,
                                     noise, draws, {}, colours, DrawTruths{&out.edge, 1.3});
        out.alarm = falseAlarmProbability(frames, eventFrame, EventKind::D, ranges(), 0, 120, noise, draws);
        return out;
    };
    const Figures one = figures(1), three = figures(3);
    ASSERT_TRUE(one.test.done && one.bars.done && one.alarm.done);
    // The draws of the bars reach disks that smooth the edge: their own fits are used.
    EXPECT_GT(one.bars.largestDiameterMas, 1.0);
    EXPECT_EQ(one.test.chi2, three.test.chi2);
    EXPECT_EQ(one.test.probability, three.test.probability);
    EXPECT_EQ(one.test.drawnMean, three.test.drawnMean);
    EXPECT_EQ(one.test.drawnLimit, three.test.drawnLimit);
    EXPECT_EQ(one.edge.diametersMas, three.edge.diametersMas);
    EXPECT_EQ(one.edge.weights, three.edge.weights);
    EXPECT_EQ(one.edge.shifts, three.edge.shifts);
    EXPECT_EQ(one.edge.bestWindowChi2, three.edge.bestWindowChi2);
    EXPECT_EQ(one.bars.errorsMs, three.bars.errorsMs);
    for (std::size_t c = 0; c < one.bars.intervals.size(); ++c) {
        EXPECT_EQ(one.bars.intervals[c].minusMs, three.bars.intervals[c].minusMs);
        EXPECT_EQ(one.bars.intervals[c].plusMs, three.bars.intervals[c].plusMs);
    }
    EXPECT_EQ(one.alarm.probability, three.alarm.probability);
    EXPECT_EQ(one.alarm.smallestDetectableDrop, three.alarm.smallestDetectableDrop);
}

// Draws asked to stop give no figures at all rather than figures from part of the draws.
TEST(ErrorSimulationTest, CancelledDrawsGiveNoFigures) {
    FrameArray frames = curve(true, 137, 20, 0, 3);
    const Fitted f = fit(frames);
    const MeasuredNoise noise = noiseOf(frames);
    const std::atomic<bool> stop{true};
    ErrorDrawSettings draws{200, 3};
    draws.cancel = &stop;
    for (int threads : {1, 2}) {
        draws.threads = threads;
        EXPECT_FALSE(testModelFit(frames, eventFrame, EventKind::D, f.ends, f.levels, testModel(), f.settings,
                                  f.outcome, noise, draws)
                         .done);
        EXPECT_TRUE(measureEdgeSmoothing(frames, eventFrame, EventKind::D, f.ends, f.levels, testModel(), f.settings,
                                         f.outcome, noise, 2.0, draws)
                        .weights.empty());
        const SimulatedErrors bars = simulateFitErrors(eventFrame, EventKind::D, f.ends, f.levels, testModel(),
                                                       f.settings, f.outcome, noise, draws);
        EXPECT_FALSE(bars.done);
        EXPECT_TRUE(bars.errorsMs.empty());
        EXPECT_FALSE(falseAlarmProbability(frames, eventFrame, EventKind::D, ranges(), 0, 120, noise, draws).done);
    }
}

TEST(ErrorSimulationTest, TheLargestStarDiameterFollowsMagnitudeAndColour) {
    const struct {
        double magV, colourBV, mas;
    } stars[] = {
        {0.03, 0.0, 3.0},   // Vega
        {0.86, 1.54, 20.0}, // Aldebaran
        {12.0, 0.65, 0.034}, // a solar-type star
    };
    for (const auto& s : stars)
        EXPECT_NEAR(largestStarDiameterMas(s.magV, s.colourBV) / 1.5, s.mas, 0.1 * s.mas) << s.magV;
    EXPECT_GT(largestStarDiameterMas(10.0, 1.6), 3 * largestStarDiameterMas(10.0, 0.0)) << "a red star is larger";
    EXPECT_TRUE(std::isinf(largestStarDiameterMas(0.0, 0.65)));
    EXPECT_TRUE(std::isinf(largestStarDiameterMas(std::nan(""), 0.65)));
}

} // namespace
} // namespace orv

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "eventfit/DiffractionModel.h"

namespace orv {
namespace {

// A main-belt event: Fresnel scale about 200 m, crossed in about 10 ms (100 steps) at 20 km/s.
ModelInputs mainBelt() {
    ModelInputs in;
    in.distanceKm = 1.5e8;
    in.shadowVelocity = 20'000;
    in.colourBV = 0.65;
    in.frameIntervalMs = 0.1; // a window of one step: the model is the smoothed curve
    return in;
}

// A distant event where a 2 mas star's radius takes 4848 steps to cross and the Fresnel scale
// only about 300: the disk shapes the edge.
ModelInputs wideDisk() {
    ModelInputs in = mainBelt();
    in.distanceKm = 3e9;
    in.shadowVelocity = 30'000;
    in.diameterMas = 2.0;
    return in;
}

double patternMean(const DiffractionModel& m, int from, int to) {
    double sum = 0;
    for (int i = from; i <= to; ++i) sum += m.patternValueAt(i);
    return sum / (to - from + 1);
}

TEST(DiffractionModel, PatternIsTheWeightedSumOfTheWavelengthsAtWholeMilliseconds) {
    DiffractionModel m;
    ASSERT_EQ(m.buildModel(mainBelt()), ModelBuild::Built);
    for (int t : {-300, -12, -1, 0, 1, 7, 40, 250}) {
        SCOPED_TRACE(t);
        double expected = 0;
        for (int k = 0; k < modelWavelengthCount; ++k) expected += m.weights()[k] * m.patternAt(t, modelWavelengthNm(k));
        EXPECT_NEAR(m.patternValueAt(10 * t), expected, 1e-12);
        // The steps that round to the same millisecond share its value.
        EXPECT_EQ(m.patternValueAt(10 * t + 4), m.patternValueAt(10 * t));
        EXPECT_EQ(m.patternValueAt(10 * t - 4), m.patternValueAt(10 * t));
    }
    EXPECT_NEAR(m.patternValueAt(0), 0.25, 1e-12);
    EXPECT_NEAR(m.patternValueAt(-DiffractionModel::patternHalfSpan), 1.0, 2e-3);
    EXPECT_LT(m.patternValueAt(DiffractionModel::patternHalfSpan), 1e-5);
    // No disk, no second star: smoothed is the pattern.
    for (int i : {-20'000, -35, 0, 17, 49'999}) EXPECT_EQ(m.smoothedAt(i), m.patternValueAt(i));
}

TEST(DiffractionModel, ContactAngleStretchesTheEventInTime) {
    DiffractionModel straight, slanted;
    ModelInputs in = mainBelt();
    ASSERT_EQ(straight.buildModel(in), ModelBuild::Built);
    in.contactAngleDeg = 60;
    ASSERT_EQ(slanted.buildModel(in), ModelBuild::Built);
    for (int i : {-3000, -200, 0, 420, 1000}) EXPECT_EQ(slanted.patternValueAt(2 * i), straight.patternValueAt(i)) << i;
}

TEST(DiffractionModel, ExposureAverageSpansTheFrameInterval) {
    DiffractionModel m;
    ModelInputs in = mainBelt();
    in.frameIntervalMs = 33.3667; // half = nearest(166.33) = 166: 333 steps
    ASSERT_EQ(m.buildModel(in), ModelBuild::Built);
    for (int i : {-400, -100, 0, 150, 800}) EXPECT_NEAR(m.modelAt(i), patternMean(m, i - 166, i + 166), 1e-12) << i;
    // A window one step wider on each side would differ on the edge.
    EXPECT_GT(std::fabs(m.modelAt(0) - patternMean(m, -167, 167)), 1e-5);
}

// The longest window reaches past the ends of the kept curve: the mean counts the terms up to
// ±51,500 steps and no further, and every one of them is computed.
TEST(DiffractionModel, LongExposureAtTheEndsCountsTermsToTheirReach) {
    DiffractionModel m;
    ModelInputs in = mainBelt();
    in.frameIntervalMs = 10'000; // half = nearest(49,999.5) = 50,000
    ASSERT_EQ(m.buildModel(in), ModelBuild::Built);
    EXPECT_NEAR(m.modelAt(50'000), patternMean(m, 0, 51'500), 1e-12);
    EXPECT_NEAR(m.modelAt(-50'000), patternMean(m, -51'500, 0), 1e-12);
    EXPECT_NEAR(m.modelAt(0), patternMean(m, -50'000, 50'000), 1e-12);
    EXPECT_NEAR(m.modelAt(20'000), patternMean(m, -30'000, 51'500), 1e-12);
}

TEST(DiffractionModel, DiskKeepsFlatLevelsAndWidensTheEdgeByItsCrossingTime) {
    DiffractionModel m;
    ASSERT_EQ(m.buildModel(wideDisk()), ModelBuild::Built);
    const int r = m.diskRadiusSteps();
    EXPECT_EQ(r, 4848);
    ASSERT_EQ(m.diskKernel().size(), std::size_t(2 * r + 1));
    EXPECT_NEAR(m.smoothedAt(-50'000), 1.0, 2e-3);
    EXPECT_LT(m.smoothedAt(50'000), 1e-3);
    EXPECT_NEAR(m.smoothedAt(-r - 1500), 1.0, 0.02);
    EXPECT_LT(m.smoothedAt(r + 1500), 0.02);
    // Across the disk the edge follows the share of the disk still uncovered.
    for (int j : {-4000, -2000, -600, 0, 900, 2500, 4000}) {
        double uncovered = 0;
        for (int k = -r; k < -j; ++k) uncovered += m.diskKernel()[k + r];
        EXPECT_NEAR(m.smoothedAt(j), uncovered, 0.02) << j;
    }
    // The contact angle lengthens the crossing by 1 / cos.
    ModelInputs slanted = wideDisk();
    slanted.diameterMas = 1.0;
    slanted.contactAngleDeg = 60;
    ASSERT_EQ(m.buildModel(slanted), ModelBuild::Built);
    EXPECT_EQ(m.diskRadiusSteps(), 4848);
}

TEST(DiffractionModel, DiskTooSmallOrTooSlowIsNotSmoothed) {
    for (double mas : {1e-7, 2.0}) {
        SCOPED_TRACE(mas);
        ModelInputs in = wideDisk();
        in.diameterMas = mas;
        in.shadowVelocity = 20'000; // 2 mas: a radius of 7272 steps, more than 0.5 s
        DiffractionModel m;
        ASSERT_EQ(m.buildModel(in), ModelBuild::Built);
        EXPECT_EQ(m.diskRadiusSteps(), 0);
        EXPECT_TRUE(m.diskKernel().empty());
        for (int i : {-30'000, -5, 0, 333, 50'000}) EXPECT_EQ(m.smoothedAt(i), m.patternValueAt(i));
    }
}

TEST(DiffractionModel, DoubleStarStepsAtPlusMinusHalfTheDifference) {
    DiffractionModel m;
    ModelInputs in = mainBelt();
    in.stepHeightPct = 30;
    in.timeDifferenceMs = 100; // c = 500 steps
    ASSERT_EQ(m.buildModel(in), ModelBuild::Built);
    for (int j : {-20'000, -600, -500, 0, 500, 700, 20'000})
        EXPECT_NEAR(m.smoothedAt(j), 0.7 * m.patternValueAt(j + 500) + 0.3 * m.patternValueAt(j - 500), 1e-12) << j;
    // Before the first step all the light, between them the second star's 30 %, after none.
    EXPECT_NEAR(m.smoothedAt(-3000), 1.0, 0.02);
    EXPECT_NEAR(m.smoothedAt(0), 0.3, 0.03);
    EXPECT_NEAR(m.smoothedAt(3000), 0.0, 0.02);
    // Each geometric edge stands at a quarter of its component's light.
    EXPECT_NEAR(m.smoothedAt(-500), 0.7 * 0.25 + 0.3, 0.03);
    EXPECT_NEAR(m.smoothedAt(500), 0.3 * 0.25, 0.03);
}

// Components 2 s apart with a wide disk and a long exposure: every read reaches past the kept
// curves and must still be defined (the sanitizer build checks it).
TEST(DiffractionModel, FarReadsOfDiskDoubleStarAndExposureStayInTheTables) {
    DiffractionModel m;
    ModelInputs in = wideDisk();
    in.timeDifferenceMs = 2000;
    in.frameIntervalMs = 10'000;
    ASSERT_EQ(m.buildModel(in), ModelBuild::Built);
    EXPECT_EQ(m.diskRadiusSteps(), 4848);
    EXPECT_NEAR(m.smoothedAt(-50'000), 1.0, 2e-3);
    EXPECT_LT(m.smoothedAt(50'000), 2e-3);
    EXPECT_TRUE(std::isfinite(m.modelAt(50'000)));
    EXPECT_LT(m.modelAt(50'000), 0.2);
    // Beyond the window's 2 s the separation is held there.
    const double atTwoSeconds = m.modelAt(-9000);
    in.timeDifferenceMs = std::numeric_limits<std::int32_t>::max();
    ASSERT_EQ(m.buildModel(in), ModelBuild::Built);
    EXPECT_EQ(m.modelAt(-9000), atTwoSeconds);
}

TEST(DiffractionModel, ModelAtHoldsTheEndValuesAndSlopeIsPerMillisecond) {
    DiffractionModel m;
    EXPECT_EQ(m.modelAt(0), 1.0); // nothing built: the unocculted star
    ModelInputs in = mainBelt();
    in.frameIntervalMs = 33.3667;
    ASSERT_EQ(m.buildModel(in), ModelBuild::Built);
    const std::int64_t far = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(m.modelAt(50'001), m.modelAt(50'000));
    EXPECT_EQ(m.modelAt(far), m.modelAt(50'000));
    EXPECT_EQ(m.modelAt(-far), m.modelAt(-50'000));
    EXPECT_NE(m.modelAt(50'000), m.modelAt(-50'000));
    EXPECT_EQ(m.slopeAt(0), std::fabs(m.modelAt(10) - m.modelAt(-10)) / 2);
    EXPECT_GT(m.slopeAt(0), 1e-3);
    EXPECT_EQ(m.slopeAt(far), 0.0);
}

TEST(DiffractionModel, MissingColourUsesASolarTypeStarAndSaysSo) {
    DiffractionModel missing, solar;
    ModelInputs in = mainBelt();
    ASSERT_EQ(solar.buildModel(in), ModelBuild::Built);
    EXPECT_FALSE(solar.defaultColourUsed());
    in.colourBV = -1;
    ASSERT_EQ(missing.buildModel(in), ModelBuild::Built);
    EXPECT_TRUE(missing.defaultColourUsed());
    EXPECT_EQ(missing.starTemperature(), 5778);
    EXPECT_EQ(missing.weights(), solar.weights());
}

TEST(DiffractionModel, UnusableInputsKeepThePreviousTables) {
    DiffractionModel m;
    ModelInputs in = mainBelt();
    in.frameIntervalMs = 33.3667;
    in.distanceKm = 0;
    EXPECT_EQ(m.buildModel(in), ModelBuild::NoGeometry);
    EXPECT_FALSE(m.built());

    in = mainBelt();
    ASSERT_EQ(m.buildModel(in), ModelBuild::Built);
    const double before = m.modelAt(30);
    const WavelengthRow weights = m.weights();
    struct Case {
        const char* what;
        void (*spoil)(ModelInputs&);
        ModelBuild result;
    };
    const Case cases[] = {
        {"zero distance", [](ModelInputs& i) { i.distanceKm = 0; }, ModelBuild::NoGeometry},
        {"zero velocity", [](ModelInputs& i) { i.shadowVelocity = 0; }, ModelBuild::NoGeometry},
        {"negative velocity", [](ModelInputs& i) { i.shadowVelocity = -5; }, ModelBuild::NoGeometry},
        {"no distance", [](ModelInputs& i) { i.distanceKm = std::numeric_limits<double>::quiet_NaN(); },
         ModelBuild::NoGeometry},
        {"blind camera", [](ModelInputs& i) { i.sensitivity.fill(0.0); }, ModelBuild::NoCameraLight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelInputs spoilt = in;
        spoilt.frameIntervalMs = 200;
        spoilt.colourBV = 1.4;
        c.spoil(spoilt);
        EXPECT_EQ(m.buildModel(spoilt), c.result);
        EXPECT_TRUE(m.built());
        EXPECT_EQ(m.modelAt(30), before);
        EXPECT_EQ(m.weights(), weights);
        EXPECT_EQ(m.starTemperature(), 5778);
    }
}

} // namespace
} // namespace orv

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "eventfit/StarSpectrum.h"

namespace orv {
namespace {

TEST(StarTemperature, FromColourIndex) {
    struct Case {
        double bv;
        std::int32_t kelvin;
        bool defaulted;
    };
    const Case cases[] = {
        {0.0, 10125, false},  // nearest(4600 × (1/1.7 + 1/0.62))
        {0.65, 5778, false},  // solar
        {1.5, 3794, false},   // 3793.506
        {-0.6, 71654, false}, // very blue, still valid
        // A missing colour, a zero denominator and colours bluer than the formula allows.
        {-1.0, 5778, true},
        {-1.7 / 0.92, 5778, true},
        {-0.62 / 0.92, 5778, true},
        {-3.0, 5778, true},
        {std::numeric_limits<double>::quiet_NaN(), 5778, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bv);
        const StarTemperature t = starTemperatureFor(c.bv);
        EXPECT_EQ(t.kelvin, c.kelvin);
        EXPECT_EQ(t.defaultColourUsed, c.defaulted);
    }
}

TEST(AirTransparency, KnotsAndTheCubicCarriedPast650) {
    struct Case {
        double nm, value;
    };
    const Case cases[] = {
        {400, 0.63},   {450, 0.73},   {600, 0.84},       {650, 0.88},
        {425, 0.6823660714285714}, {475, 0.7621875}, {625, 0.85965625},
        // The search stops at 650 nm: the table's 0.911 and 0.939 are not met.
        {700, 0.9155}, {800, 0.915},
    };
    for (const auto& c : cases) EXPECT_NEAR(airTransparency(c.nm), c.value, 1e-12) << c.nm;
}

TEST(StarSpectrum, PeakIsOneAndMovesWithTemperature) {
    const WavelengthRow sun = starSpectrum(5778);
    EXPECT_DOUBLE_EQ(*std::max_element(sun.begin(), sun.end()), 1.0);
    // Wien: a 5778 K star peaks near 501 nm; a 3500 K star is reddest at the band's end.
    const auto peakNm = [](const WavelengthRow& r) {
        return modelWavelengthNm(int(std::max_element(r.begin(), r.end()) - r.begin()));
    };
    EXPECT_NEAR(peakNm(sun), 0.0028977 / 5778 * 1e9, 5);
    EXPECT_EQ(peakNm(starSpectrum(3500)), 800);
    EXPECT_EQ(peakNm(starSpectrum(20000)), 400);
}

TEST(SpectralWeights, SumToOne) {
    WavelengthRow camera{};
    for (int k = 0; k < modelWavelengthCount; ++k) camera[k] = 0.2 + 0.8 * std::sin(k * 0.05);
    for (double kelvin : {3000.0, 5778.0, 10125.0, 40000.0}) {
        const auto w = spectralWeights(starSpectrum(kelvin), camera);
        ASSERT_TRUE(w);
        EXPECT_NEAR(std::accumulate(w->begin(), w->end(), 0.0), 1.0, 1e-12) << kelvin;
    }
}

// A very hot star's spectrum falls as λ⁻⁴ across the band (the Rayleigh–Jeans limit), so with a
// flat camera the weights follow λ⁻⁴ times the air.
TEST(SpectralWeights, HotStarWithFlatCameraFollowsInverseFourthPowerTimesAir) {
    WavelengthRow flat;
    flat.fill(1.0);
    const auto w = spectralWeights(starSpectrum(1e13), flat);
    ASSERT_TRUE(w);
    double sum = 0;
    WavelengthRow expected{};
    for (int k = 0; k < modelWavelengthCount; ++k) {
        expected[k] = std::pow(modelWavelengthNm(k), -4) * airTransparency(modelWavelengthNm(k));
        sum += expected[k];
    }
    for (int k = 0; k < modelWavelengthCount; ++k) EXPECT_NEAR((*w)[k], expected[k] / sum, 1e-8 * expected[k] / sum) << k;
}

TEST(SpectralWeights, CameraShapesTheWeightsAndAZeroRowGivesNone) {
    WavelengthRow camera{};
    EXPECT_FALSE(spectralWeights(starSpectrum(5778), camera));
    camera[20] = 0.3;
    const auto single = spectralWeights(starSpectrum(5778), camera);
    ASSERT_TRUE(single);
    EXPECT_DOUBLE_EQ((*single)[20], 1.0);
    EXPECT_EQ((*single)[19], 0.0);
}

} // namespace
} // namespace orv

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "simulation/Diffraction.h"

namespace orv {
namespace {

// The Fresnel integrals by brute force: composite Simpson over [0, u].
FresnelIntegrals simpsonFresnel(double u) {
    const int n = 400'000;
    const double h = u / n;
    FresnelIntegrals sum;
    for (int i = 0; i <= n; ++i) {
        const double t = i * h;
        const double weight = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
        sum.c += weight * std::cos(std::numbers::pi * t * t / 2);
        sum.s += weight * std::sin(std::numbers::pi * t * t / 2);
    }
    return {sum.c * h / 3, sum.s * h / 3};
}

TEST(FresnelIntegralsTest, AgreeWithDirectIntegrationOnBothSidesOfTheMethodChange) {
    // The power series serves below u = 2, the continued fraction from there on.
    for (double u : {0.3, 1.0, 1.999, 2.0, 2.6, 3.7, 12.5, -2.6, -0.7}) {
        const FresnelIntegrals expected = simpsonFresnel(u);
        const FresnelIntegrals got = fresnelIntegrals(u);
        EXPECT_NEAR(got.c, expected.c, 1e-9) << u;
        EXPECT_NEAR(got.s, expected.s, 1e-9) << u;
    }
}

TEST(FresnelIntegralsTest, StraightEdgeIntensityHasItsKnownLandmarks) {
    EXPECT_DOUBLE_EQ(straightEdgeIntensity(0), 0.25);
    // The first and brightest fringe: 1.3704 at u = 1.2172.
    double brightest = 0;
    double where = 0;
    for (double u = 1.0; u < 1.5; u += 1e-4)
        if (straightEdgeIntensity(u) > brightest) brightest = straightEdgeIntensity(u), where = u;
    EXPECT_NEAR(brightest, 1.3704, 1e-4);
    EXPECT_NEAR(where, 1.2172, 1e-3);
    // Far outside the fringes die away as 1/(pi u); deep inside the light falls as 1/(2 pi^2 u^2).
    for (double u : {200.0, 5000.0, 3e6}) {
        EXPECT_NEAR(straightEdgeIntensity(u), 1.0, 1.0 / (std::numbers::pi * u)) << u;
        EXPECT_LT(straightEdgeIntensity(-u), 1.0 / (std::numbers::pi * std::numbers::pi * u * u)) << u;
        EXPECT_GE(straightEdgeIntensity(-u), 0.0) << u;
    }
}

// An asteroid at 2 AU crossing at 8 km/s: about 28 Fresnel units per second.
OccultationLightCurve asteroid() {
    return OccultationLightCurve(0.0, 2.0, 3.0, 3.0e8, 8.0, 550);
}

// Mean light over [t0, t1] by brute force: the midpoint rule on many instants.
double sampledMean(const OccultationLightCurve& curve, double t0, double t1) {
    const int n = 200'000;
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += curve.lightAt(t0 + (i + 0.5) * (t1 - t0) / n);
    return sum / n;
}

TEST(OccultationLightCurveTest, ExposureMeansMatchSampledMeansEverywhereOnTheCurve) {
    const OccultationLightCurve curve = asteroid();
    const struct {
        const char* where;
        double t0, t1;
    } cases[] = {
        {"straddling the disappearance", -0.02, 0.0134},
        {"in the first fringes", -0.2, -0.1666},
        {"far out, hundreds of fringes in one exposure", -10.0, -9.9666},
        {"across the middle of the event", 0.98, 1.02},
        {"straddling the reappearance", 1.99, 2.0234},
        {"a 0.1 ms exposure", -0.0010, -0.0009},
        {"one exposure over the whole event", -1.0, 3.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(curve.meanLight(c.t0, c.t1), sampledMean(curve, c.t0, c.t1), 1e-7) << c.where;
}

TEST(OccultationLightCurveTest, FollowsTheEdgesAndKeepsTheBodysLight) {
    const OccultationLightCurve curve = asteroid();
    const double r = std::pow(10.0, -0.4 * 3.0);
    EXPECT_NEAR(curve.remainingFraction(), r, 1e-15);
    EXPECT_NEAR(curve.fresnelScaleKm(), std::sqrt(550e-12 * 3.0e8 / 2), 1e-12);
    // At each geometric edge a quarter of the light is left; in the middle only the body's.
    EXPECT_NEAR(curve.lightAt(0.0), r + (1 - r) * 0.25, 1e-12);
    EXPECT_NEAR(curve.lightAt(2.0), r + (1 - r) * 0.25, 1e-12);
    EXPECT_NEAR(curve.lightAt(1.0), r, 1e-4);
    EXPECT_NEAR(curve.meanLight(-12.0, -11.9), 1.0, 1e-4);

    // A nearby body has Fresnel units of centimetres: the exposure mean becomes the geometric
    // share of the exposure spent outside the shadow.
    const OccultationLightCurve sharp(0.0, 2.0, 3.0, 1.0, 8.0, 550);
    for (double start : {-0.02, -0.0334, -0.001}) {
        const double outside = -start / 0.0334;
        EXPECT_NEAR(sharp.meanLight(start, start + 0.0334), r + (1 - r) * outside, 1e-3) << start;
        EXPECT_NEAR(sharp.meanLight(2.0 + start, 2.0334 + start), r + (1 - r) * (1 - outside), 1e-3) << start;
    }
}

// A star's light over many wavelengths is the weighted sum of each wavelength's light, exposure
// means included; a black body's photons lean to the red for a cool star.
TEST(OccultationLightCurveTest, ManyWavelengthsAddUpByTheirShares) {
    const std::vector<SpectralBand> bands{{450, 1.0}, {650, 3.0}};
    const OccultationLightCurve both(0.0, 2.0, 3.0, 3.0e8, 8.0, bands);
    const OccultationLightCurve blue(0.0, 2.0, 3.0, 3.0e8, 8.0, 450), red(0.0, 2.0, 3.0, 3.0e8, 8.0, 650);
    for (double t : {-0.05, -0.01, 0.0, 0.004, 1.0, 1.997, 2.03})
        EXPECT_NEAR(both.lightAt(t), 0.25 * blue.lightAt(t) + 0.75 * red.lightAt(t), 1e-12) << t;
    for (double t0 : {-0.02, -0.1, 1.99})
        EXPECT_NEAR(both.meanLight(t0, t0 + 0.0334),
                    0.25 * blue.meanLight(t0, t0 + 0.0334) + 0.75 * red.meanLight(t0, t0 + 0.0334), 1e-12)
            << t0;
    EXPECT_NEAR(both.fresnelScaleKm(), std::sqrt(600e-12 * 3.0e8 / 2), 1e-12);

    const auto meanNm = [](const std::vector<SpectralBand>& b) {
        double sum = 0, weight = 0;
        for (const SpectralBand& x : b) {
            sum += x.wavelengthNm * x.weight;
            weight += x.weight;
        }
        return sum / weight;
    };
    const std::vector<SpectralBand> sun = blackBodyBands(5778), cool = blackBodyBands(3500);
    ASSERT_EQ(sun.size(), 81u);
    EXPECT_EQ(sun.front().wavelengthNm, 400);
    EXPECT_EQ(sun.back().wavelengthNm, 800);
    EXPECT_GT(meanNm(cool), meanNm(sun) + 20);
    EXPECT_TRUE(blackBodyBands(0).empty());
    EXPECT_TRUE(blackBodyBands(std::nan("")).empty());
}


// A star disk: far from the edges it is the point's light; near a body close enough that the
// fringes are metres while the disk is tens of metres across, the light is the share of the disk
// outside the shadow (for a uniform disk, the circle's segment), and limb darkening keeps more of
// the light near the centre, so less is gone when the edge has covered only the limb.
TEST(OccultationLightCurveTest, AStarDiskSmoothsTheEdgeByTheShareOfTheDiskUncovered) {
    OccultationLightCurve point(0.0, 2.0, 100.0, 3.0e8, 8.0, 550), disk = point;
    disk.setStarDisk(0.05, 0.6);
    // Out in the fringes the disk spreads over several of them and damps them; beyond 30 Fresnel
    // units they are left to the exposure.
    for (double t : {-1.0, -0.5, -0.3})
        EXPECT_LT(std::fabs(disk.lightAt(t) - 1), 0.5 * std::fabs(point.lightAt(t) - 1)) << t;
    EXPECT_EQ(disk.lightAt(-3.0), point.lightAt(-3.0));
    EXPECT_NEAR(disk.lightAt(1.0), 0.0, 1e-4);
    EXPECT_NEAR(disk.meanLight(-0.02, 0.0134), sampledMean(disk, -0.02, 0.0134), 1e-6);
    // The point's quarter at the edge is smoothed towards a half.
    EXPECT_GT(disk.lightAt(0.0), 0.3);

    // 1e4 km away the Fresnel unit is 1.7 m; a disk of 24 m radius crossed at 1 km/s in 24 ms.
    OccultationLightCurve uniform(0.0, 2.0, 100.0, 1.0e4, 1.0, 550), darkened = uniform;
    uniform.setStarDisk(0.024, 0.0);
    darkened.setStarDisk(0.024, 0.6);
    const double segment = (std::acos(0.5) - 0.5 * std::sqrt(0.75)) / std::numbers::pi; // beyond half the radius
    EXPECT_NEAR(uniform.meanLight(-0.013, -0.011), 1 - segment, 0.02);
    EXPECT_NEAR(uniform.meanLight(0.011, 0.013), segment, 0.02);
    EXPECT_GT(darkened.meanLight(-0.013, -0.011), uniform.meanLight(-0.013, -0.011) + 0.01);
    // No radius: the point again.
    disk.setStarDisk(0.0, 0.6);
    EXPECT_EQ(disk.lightAt(0.004), point.lightAt(0.004));
}

} // namespace
} // namespace orv

#include <gtest/gtest.h>

#include <cmath>

#include "eventfit/Fresnel.h"

namespace orv {
namespace {

struct Tabulated {
    double w, c, s;
};

// Values of the integrals to six decimals, on both sides of the switch between the series and
// the asymptotic form.
TEST(BoersmaFresnel, MatchTabulatedValuesForBothSigns) {
    const Tabulated table[] = {
        {0.5, 0.492344, 0.064732}, {1.0, 0.779893, 0.438259}, {1.5, 0.445261, 0.697505},
        {2.5, 0.457413, 0.619182}, {3.0, 0.605721, 0.496313}, {5.0, 0.563631, 0.499191},
        {10.0, 0.499899, 0.468170},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.w);
        const FresnelPair plus = boersmaFresnel(t.w);
        const FresnelPair minus = boersmaFresnel(-t.w);
        EXPECT_NEAR(plus.c, t.c, 1e-6);
        EXPECT_NEAR(plus.s, t.s, 1e-6);
        EXPECT_EQ(minus.c, -plus.c);
        EXPECT_EQ(minus.s, -plus.s);
    }
    EXPECT_EQ(boersmaFresnel(0.0).c, 0.0);
    EXPECT_EQ(boersmaFresnel(0.0).s, 0.0);
}

// The forms change at |w| = 2, not at Boersma's |w| ≈ 1.596: at 2 itself the series is still
// used, a little beyond the range it was fitted on (C(2) = 0.488253, S(2) = 0.343416), and just
// past 2 the asymptotic form is exact again.
TEST(BoersmaFresnel, FormsSwitchAtTwo) {
    for (double sign : {1.0, -1.0}) {
        const FresnelPair atTwo = boersmaFresnel(2.0 * sign);
        EXPECT_GT(std::fabs(atTwo.c - 0.488253 * sign), 1e-3);
        EXPECT_LT(std::fabs(atTwo.c - 0.488253 * sign), 1e-2);
        const FresnelPair past = boersmaFresnel(std::nextafter(2.0, 3.0) * sign);
        EXPECT_NEAR(past.c, 0.488253 * sign, 1e-6);
        EXPECT_NEAR(past.s, 0.343416 * sign, 1e-6);
    }
    // Below 1.6 the series is within its fitted range.
    EXPECT_NEAR(boersmaFresnel(1.6).c, 0.365462, 1e-6);
}

TEST(FresnelIntensity, QuarterAtTheEdgeOpenAndDarkFarAway) {
    EXPECT_DOUBLE_EQ(fresnelIntensity(0.0), 0.25);
    EXPECT_NEAR(fresnelIntensity(200.0), 1.0, 3e-3);
    EXPECT_NEAR(fresnelIntensity(1000.0), 1.0, 6e-4);
    EXPECT_LT(fresnelIntensity(-200.0), 1e-5);
    EXPECT_GT(fresnelIntensity(-200.0), 0.0);
    // The shadow darkens monotonically.
    double previous = fresnelIntensity(0.0);
    for (double w = -0.25; w >= -6; w -= 0.25) {
        const double now = fresnelIntensity(w);
        EXPECT_LT(now, previous) << w;
        previous = now;
    }
}

// The brightest fringe of a straight edge: 1.3704 times the open light at w ≈ 1.2172.
TEST(FresnelIntensity, FirstFringeHeight) {
    double best = 0;
    double bestW = 0;
    for (double w = 0.5; w < 2.0; w += 1e-4) {
        const double i = fresnelIntensity(w);
        if (i > best) {
            best = i;
            bestW = w;
        }
    }
    EXPECT_NEAR(best, 1.3704, 2e-4);
    EXPECT_NEAR(bestW, 1.2172, 1e-3);
}

} // namespace
} // namespace orv

#pragma once

#include <cmath>
#include <numbers>

namespace orv {

// The Fresnel integrals C(w) = ∫₀^w cos(πt²/2) dt and S(w) = ∫₀^w sin(πt²/2) dt.
struct FresnelPair {
    double c = 0;
    double s = 0;
};

// Boersma's twelve-term approximation (Math. Comp. 14, 1960), accurate to about 1e-9 where it is
// used on its own range. The series form is used up to |w| = 2 and the asymptotic form beyond;
// Boersma himself switches at x = πw²/2 = 4 (|w| ≈ 1.596), so between 1.596 and 2 the series is
// taken past its fitted range: the error grows from 1e-6 at |w| = 1.7 to about 7e-3 just below
// |w| = 2, where the forms meet with a small jump. The switch is kept at 2 on purpose; the tests
// pin it. Both integrals are odd in w.
FresnelPair boersmaFresnel(double w);

// The same for |w| = `absW` when cos x and sin x of x = π absW² / 2 are already known (a caller
// stepping w evenly can carry them from step to step); the result is for w = absW ≥ 0.
inline FresnelPair boersmaFresnelFromPhase(double absW, double cosX, double sinX);

// Intensity behind a straight edge at Fresnel parameter w, normalised to 1 in the open:
// ((C + ½)² + (S + ½)²) / 2. I(0) = ¼; it tends to 1 for large positive w and to 0 for large
// negative w (deep in the shadow).
double fresnelIntensity(double w);

// The same from the integrals already evaluated.
inline double fresnelIntensity(FresnelPair f) {
    const double a = f.c + 0.5;
    const double b = f.s + 0.5;
    return (a * a + b * b) * 0.5;
}

namespace boersma {

// With x = πw²/2:
//   x ≤ 4 (here |w| ≤ 2): C − iS = e^{−ix} √(x/4) Σ (a_n + i b_n) (x/4)^n
//   beyond:               C − iS = (1 − i)/2 + e^{−ix} √(4/x) Σ (c_n + i d_n) (4/x)^n
inline constexpr double a[12] = {+1.595769140, -0.000001702, -6.808568854, -0.000576361,
                                 +6.920691902, -0.016898657, -3.050485660, -0.075752419,
                                 +0.850663781, -0.025639041, -0.150230960, +0.034404779};
inline constexpr double b[12] = {-0.000000033, +4.255387524, -0.000092810, -7.780020400,
                                 -0.009520895, +5.075161298, -0.138341947, -1.363729124,
                                 -0.403349276, +0.702222016, -0.216195929, +0.019547031};
inline constexpr double c[12] = {+0.000000000, -0.024933975, +0.000003936, +0.005770956,
                                 +0.000689892, -0.009497136, +0.011948809, -0.006748873,
                                 +0.000246420, +0.002102967, -0.001217930, +0.000233939};
inline constexpr double d[12] = {+0.199471140, +0.000000023, -0.009351341, +0.000023006,
                                 +0.004851466, +0.001903218, -0.017122914, +0.029064067,
                                 -0.027928955, +0.016497308, -0.005598515, +0.000838386};

// k₀ + k₁u + … + k₁₁u¹¹ by Estrin's scheme: the same sum as Horner's in a quarter of the chain of
// dependent steps, which lets the processor overlap the evaluations of successive steps.
inline double polynomial12(const double* k, double u) {
    const double u2 = u * u;
    const double u4 = u2 * u2;
    const double q0 = (k[0] + k[1] * u) + (k[2] + k[3] * u) * u2;
    const double q1 = (k[4] + k[5] * u) + (k[6] + k[7] * u) * u2;
    const double q2 = (k[8] + k[9] * u) + (k[10] + k[11] * u) * u2;
    return q0 + (q1 + q2 * u4) * u4;
}

} // namespace boersma

inline FresnelPair boersmaFresnelFromPhase(double absW, double cosX, double sinX) {
    // √(x/4) = |w| √(π/8).
    constexpr double rootPiOver8 = 0.62665706865775012560; // √(π/8)
    FresnelPair f;
    if (absW <= 2.0) {
        const double root = absW * rootPiOver8;
        const double u = root * root;
        const double re = boersma::polynomial12(boersma::a, u);
        const double im = boersma::polynomial12(boersma::b, u);
        f.c = root * (cosX * re + sinX * im);
        f.s = root * (sinX * re - cosX * im);
    } else {
        const double root = 1.0 / (absW * rootPiOver8); // √(4/x)
        const double u = root * root;
        const double re = boersma::polynomial12(boersma::c, u);
        const double im = boersma::polynomial12(boersma::d, u);
        f.c = 0.5 + root * (cosX * re + sinX * im);
        f.s = 0.5 + root * (sinX * re - cosX * im);
    }
    return f;
}

} // namespace orv

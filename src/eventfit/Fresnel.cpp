/*
 * Computes the Fresnel integrals from |w| and its phase, then the straight-edge intensity from
 * them.
 */
#include "eventfit/Fresnel.h"

#include <cmath>
#include <numbers>

namespace orv {

FresnelPair boersmaFresnel(double w) {
    const double absW = std::fabs(w);
    const double x = std::numbers::pi * absW * absW * 0.5;
    FresnelPair f = boersmaFresnelFromPhase(absW, std::cos(x), std::sin(x));
    // The phase keeps only w², so without this w = -1 would get the intensity of w = 1.
    if (w < 0) {
        f.c = -f.c;
        f.s = -f.s;
    }
    return f;
}

double fresnelIntensity(double w) {
    return fresnelIntensity(boersmaFresnel(w));
}

} // namespace orv

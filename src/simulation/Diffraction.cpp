#include "simulation/Diffraction.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace orv {

namespace {

using Complex = std::complex<double>;

// cos and sin of pi a^2 / 2. a^2 is split into its rounded value and the rounding error, and the
// rounded part is reduced modulo 4 (one whole turn) exactly, so the phase stays accurate far out
// in the fringes where pi a^2 / 2 is in the millions.
Complex halfPiSquarePhase(double a) {
    const double p = a * a;
    const double error = std::fma(a, a, -p);
    const double turns = std::fmod(p, 4.0) + error;
    const double w = 0.5 * std::numbers::pi * turns;
    return {std::cos(w), std::sin(w)};
}

// C + iS = sum over k of (i pi / 2)^k a^(2k+1) / (k! (2k+1)). Below a = 2 the largest term is
// below 100, so the alternating sum keeps about 14 digits.
FresnelIntegrals fresnelSeries(double a) {
    const double y = 0.5 * std::numbers::pi * a * a;
    FresnelIntegrals r;
    double power = 1.0; // y^k / k!
    for (int k = 0; k < 200; ++k) {
        const double term = power * a / double(2 * k + 1);
        switch (k % 4) {
        case 0:
            r.c += term;
            break;
        case 1:
            r.s += term;
            break;
        case 2:
            r.c -= term;
            break;
        default:
            r.s -= term;
            break;
        }
        if (k > y && term < 1e-17) break;
        power *= y / double(k + 1);
    }
    return r;
}

// K(z) with erfc z = exp(-z^2) K(z) / sqrt(pi), from the continued fraction
// K = 1/(z + (1/2)/(z + 1/(z + (3/2)/(z + ...)))), evaluated forward (modified Lentz). It
// converges for Re z > 0, quickly once |z| is a few units.
Complex erfcFraction(Complex z) {
    constexpr double tiny = 1e-300;
    Complex f = tiny;
    Complex c = f;
    Complex d = 0.0;
    for (int j = 1; j < 10000; ++j) {
        const double a = j == 1 ? 1.0 : 0.5 * double(j - 1);
        d = z + a * d;
        if (d == 0.0) d = tiny;
        d = 1.0 / d;
        c = z + a / c;
        if (c == 0.0) c = tiny;
        const Complex delta = c * d;
        f *= delta;
        if (std::abs(delta - 1.0) < 1e-16) break;
    }
    return f;
}

// For a >= 2: C + iS = (1 + i)/2 erf(z) with z = (sqrt(pi)/2)(1 - i) a, and exp(-z^2) is the
// phase exp(i pi a^2 / 2).
FresnelIntegrals fresnelFraction(double a) {
    const double halfRootPi = 0.5 * std::sqrt(std::numbers::pi);
    const Complex z(halfRootPi * a, -halfRootPi * a);
    const Complex tail = halfPiSquarePhase(a) * erfcFraction(z) / std::sqrt(std::numbers::pi);
    const Complex value = Complex(0.5, 0.5) * (1.0 - tail);
    return {value.real(), value.imag()};
}

// Mean of I over [ua, ub]. Short stretches (in fringes) go to Gauss-Legendre on the intensity;
// long ones to the antiderivative, whose difference is exact up to rounding of J itself.
// `quadratureSpan`: stretches longer than this take the antiderivative however few pieces they
// would need (its difference is good to about 1e-13 |u| / span, far below a sample's step).
double meanIntensityBetween(double ua, double ub, double quadratureSpan) {
    const double span = ub - ua;
    const double far = std::max(std::fabs(ua), std::fabs(ub));
    const double pieces = std::ceil(4.0 * std::fabs(span) * (1.0 + far));
    if (pieces <= 64 && std::fabs(span) <= quadratureSpan) {
        const int n = std::max(1, static_cast<int>(pieces));
        const double h = span / n;
        const double node = 0.5 * h * std::sqrt(0.6);
        double sum = 0;
        for (int k = 0; k < n; ++k) {
            const double mid = ua + (k + 0.5) * h;
            sum += 5.0 * straightEdgeIntensity(mid - node) + 8.0 * straightEdgeIntensity(mid) +
                   5.0 * straightEdgeIntensity(mid + node);
        }
        return sum / (18.0 * n);
    }
    // Beyond a million Fresnel units the fringes are below 1e-6 and J itself too large to difference.
    const double near = std::min(std::fabs(ua), std::fabs(ub));
    if (near > 1e6 && (ua > 0) == (ub > 0)) return ua > 0 ? 1.0 : 0.0;
    return (straightEdgeIntensityIntegral(ub) - straightEdgeIntensityIntegral(ua)) / span;
}

} // namespace

FresnelIntegrals fresnelIntegrals(double u) {
    const double a = std::fabs(u);
    FresnelIntegrals r = a < 2.0 ? fresnelSeries(a) : fresnelFraction(a);
    if (u < 0) {
        r.c = -r.c;
        r.s = -r.s;
    }
    return r;
}

double straightEdgeIntensity(double u) {
    const FresnelIntegrals f = fresnelIntegrals(u);
    return 0.5 * ((f.c + 0.5) * (f.c + 0.5) + (f.s + 0.5) * (f.s + 0.5));
}

double straightEdgeIntensityIntegral(double u) {
    const FresnelIntegrals f = fresnelIntegrals(u);
    const double intensity = 0.5 * ((f.c + 0.5) * (f.c + 0.5) + (f.s + 0.5) * (f.s + 0.5));
    const Complex phase = halfPiSquarePhase(u);
    return u * intensity + (phase.real() * (f.s + 0.5) - phase.imag() * (f.c + 0.5)) / std::numbers::pi;
}

std::vector<SpectralBand> blackBodyBands(double kelvin) {
    std::vector<SpectralBand> bands;
    if (!(kelvin > 0) || !std::isfinite(kelvin)) return bands;
    // h c / k in nm K.
    constexpr double secondRadiation = 1.438776877e7;
    for (int k = 0; k <= 80; ++k) {
        const double nm = 400.0 + 5.0 * k;
        // Photons per nm: Planck's law over the photon's energy, up to a constant factor.
        const double weight = 1.0 / (nm * nm * nm * nm * std::expm1(secondRadiation / (nm * kelvin)));
        if (weight > 0 && std::isfinite(weight)) bands.push_back({nm, weight});
    }
    return bands;
}

OccultationLightCurve::OccultationLightCurve(double disappearance, double reappearance, double magnitudeDrop,
                                             double distanceKm, double velocityKmPerSecond,
                                             double wavelengthNm)
    : OccultationLightCurve(disappearance, reappearance, magnitudeDrop, distanceKm, velocityKmPerSecond,
                            std::vector<SpectralBand>{{wavelengthNm, 1.0}}) {}

OccultationLightCurve::OccultationLightCurve(double disappearance, double reappearance, double magnitudeDrop,
                                             double distanceKm, double velocityKmPerSecond,
                                             const std::vector<SpectralBand>& bands)
    : disappearance_(disappearance), reappearance_(reappearance),
      middle_(0.5 * (disappearance + reappearance)), remaining_(std::pow(10.0, -0.4 * magnitudeDrop)) {
    double total = 0, meanNm = 0;
    for (const SpectralBand& b : bands)
        if (b.weight > 0) {
            total += b.weight;
            meanNm += b.weight * b.wavelengthNm;
        }
    if (!(total > 0)) return;
    meanNm /= total;
    fresnelScaleKm_ = std::sqrt(meanNm * 1e-12 * distanceKm / 2.0);
    unitsPerSecond_ = velocityKmPerSecond / fresnelScaleKm_;
    for (const SpectralBand& b : bands)
        if (b.weight > 0)
            bands_.push_back({velocityKmPerSecond / std::sqrt(b.wavelengthNm * 1e-12 * distanceKm / 2.0), b.weight / total});
}

double OccultationLightCurve::u(double t, double unitsPerSecond) const {
    return t < middle_ ? unitsPerSecond * (disappearance_ - t) : unitsPerSecond * (t - reappearance_);
}

void OccultationLightCurve::setStarDisk(double radiusSeconds, double limbDarkening) {
    strips_.clear();
    if (!(radiusSeconds > 0) || !std::isfinite(radiusSeconds)) return;
    const double u = std::clamp(limbDarkening, 0.0, 1.0);
    // Gauss-Legendre nodes on -1 .. 1 by Newton's method on the Legendre polynomial.
    // Enough strips that neighbours lie within a third of a Fresnel unit of each other.
    const int nodes = static_cast<int>(std::clamp(std::ceil(3.0 * radiusSeconds * unitsPerSecond_), 16.0, 200.0));
    double total = 0;
    for (int i = 0; i < nodes; ++i) {
        double x = std::cos(std::numbers::pi * (i + 0.75) / (nodes + 0.5));
        double derivative = 1;
        for (int iteration = 0; iteration < 100; ++iteration) {
            double p0 = 1, p1 = x;
            for (int k = 2; k <= nodes; ++k) {
                const double p2 = ((2.0 * k - 1) * x * p1 - (k - 1.0) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            derivative = nodes * (x * p1 - p0) / (x * x - 1);
            const double step = p1 / derivative;
            x -= step;
            if (std::fabs(step) < 1e-15) break;
        }
        const double weight = 2 / ((1 - x * x) * derivative * derivative);
        // The strip at sin(theta) across the disk: its light 2 (1 - u) cos + u (pi / 2) cos^2, times
        // cos for d(sin theta) = cos d(theta).
        const double theta = 0.5 * std::numbers::pi * x;
        const double c = std::cos(theta);
        const double share = weight * (2 * (1 - u) * c * c + u * 0.5 * std::numbers::pi * c * c * c);
        strips_.push_back({radiusSeconds * std::sin(theta), share});
        total += share;
    }
    for (Strip& s : strips_) s.share /= total;
    // Beyond 30 Fresnel units (and at least 0.3 s) past the disk's reach from both edges the fringes
    // are below 1 % and an exposure holds several of them: the disk's light is the point's there.
    diskReach_ = radiusSeconds + std::max(0.3, unitsPerSecond_ > 0 ? 30.0 / unitsPerSecond_ : 0.0);
}

bool OccultationLightCurve::nearAnEdge(double t0, double t1) const {
    const auto near = [&](double edge) { return t1 > edge - diskReach_ && t0 < edge + diskReach_; };
    return near(disappearance_) || near(reappearance_);
}

double OccultationLightCurve::lightAt(double t) const {
    if (strips_.empty() || !nearAnEdge(t, t)) return pointLightAt(t);
    double sum = 0;
    for (const Strip& s : strips_) sum += s.share * pointLightAt(t + s.delaySeconds);
    return sum;
}

double OccultationLightCurve::meanLight(double t0, double t1) const {
    if (strips_.empty() || !nearAnEdge(t0, t1)) return pointMeanLight(t0, t1);
    double sum = 0;
    for (const Strip& s : strips_) sum += s.share * pointMeanLight(t0 + s.delaySeconds, t1 + s.delaySeconds);
    return sum;
}

double OccultationLightCurve::pointLightAt(double t) const {
    double intensity = 0;
    for (const Band& b : bands_) intensity += b.share * straightEdgeIntensity(u(t, b.unitsPerSecond));
    return remaining_ + (1.0 - remaining_) * intensity;
}

double OccultationLightCurve::meanIntensity(double ua, double ub) const {
    // A disk's many strips take the quicker antiderivative down to a twentieth of a Fresnel unit.
    const double quadratureSpan = strips_.empty() ? std::numeric_limits<double>::infinity() : 0.05;
    return ua == ub ? straightEdgeIntensity(ua) : meanIntensityBetween(ua, ub, quadratureSpan);
}

double OccultationLightCurve::pointMeanLight(double t0, double t1) const {
    if (!(t1 > t0)) return pointLightAt(t0);
    // The two edges meet in the middle of the event; each side is integrated on its own, each
    // band on its own scale.
    double sum = 0;
    for (const Band& b : bands_) {
        const double k = b.unitsPerSecond;
        if (t0 < middle_) {
            const double end = std::min(t1, middle_);
            sum += b.share * (end - t0) * meanIntensity(u(t0, k), k * (disappearance_ - end));
        }
        if (t1 > middle_) {
            const double begin = std::max(t0, middle_);
            sum += b.share * (t1 - begin) * meanIntensity(k * (begin - reappearance_), u(t1, k));
        }
    }
    return remaining_ + (1.0 - remaining_) * sum / (t1 - t0);
}

} // namespace orv

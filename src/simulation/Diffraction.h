#pragma once

#include <vector>

namespace orv {

// C(u) = integral from 0 to u of cos(pi t^2 / 2) dt, S(u) the same with sin; both to about 1e-13.
struct FresnelIntegrals {
    double c = 0;
    double s = 0;
};
FresnelIntegrals fresnelIntegrals(double u);

// Light behind a straight opaque edge, as a fraction of the unobstructed light, for a point source
// at Fresnel distance u from the geometric shadow edge (u > 0 outside the shadow):
// I(u) = ((C(u) + 1/2)^2 + (S(u) + 1/2)^2) / 2.
double straightEdgeIntensity(double u);

// An antiderivative of straightEdgeIntensity, so that exposures are integrated exactly however
// fast the fringes run: J(u) = u I(u) + (cos(pi u^2/2) (S + 1/2) - sin(pi u^2/2) (C + 1/2)) / pi.
double straightEdgeIntensityIntegral(double u);

// One wavelength of the star's light and its share of the detected light.
struct SpectralBand {
    double wavelengthNm = 550;
    double weight = 1;
};

// A black body of `kelvin` seen by a detector counting photons evenly over 400 .. 800 nm, in steps
// of 5 nm: each band's share is its photon count (wavelength x Planck's law). Empty when the
// temperature is not a positive number.
std::vector<SpectralBand> blackBodyBands(double kelvin);

// The light of a star occulted by a body whose limb is a straight edge at the disappearance and
// again at the reappearance, at one wavelength or summed over several. Times are seconds on any
// one axis. Before the middle of the event the observer is v (tD - t) from the disappearance edge,
// after it v (t - tR) from the reappearance edge. During the event the occulting body still sends
// a fraction 10^(-0.4 magnitudeDrop) of the star's full light, so light = r + (1 - r) I.
class OccultationLightCurve {
public:
    OccultationLightCurve(double disappearance, double reappearance, double magnitudeDrop, double distanceKm,
                          double velocityKmPerSecond, double wavelengthNm);
    // The bands' weights are taken as shares of their sum; bands of no weight are left out.
    OccultationLightCurve(double disappearance, double reappearance, double magnitudeDrop, double distanceKm,
                          double velocityKmPerSecond, const std::vector<SpectralBand>& bands);

    // The star as a disk rather than a point: the shadow crosses its radius in `radiusSeconds`, and
    // its brightness falls to the limb by the linear law I(mu) = 1 - u (1 - mu). Each strip of the
    // disk across the motion has the point's light, earlier or later by its distance from the
    // centre over the velocity; the strips are summed by Gauss-Legendre quadrature over the angle
    // whose sine is that distance, where their weight is smooth.
    void setStarDisk(double radiusSeconds, double limbDarkening);

    // Light at instant t, 1 for the unocculted star.
    double lightAt(double t) const;
    // Mean light over [t0, t1], as an exposure collects it.
    double meanLight(double t0, double t1) const;

    double remainingFraction() const { return remaining_; }
    // sqrt(lambda D / 2) at the bands' weighted mean wavelength: the shadow-plane distance of one
    // Fresnel unit.
    double fresnelScaleKm() const { return fresnelScaleKm_; }
    // How many of those Fresnel units the shadow moves per second.
    double unitsPerSecond() const { return unitsPerSecond_; }

private:
    struct Band {
        double unitsPerSecond;
        double share;
    };
    double u(double t, double unitsPerSecond) const;
    double meanIntensity(double ua, double ub) const;
    double pointLightAt(double t) const;
    double pointMeanLight(double t0, double t1) const;

    struct Strip {
        double delaySeconds;
        double share;
    };
    std::vector<Strip> strips_; // empty: a point source
    double diskReach_ = 0;      // how far from an edge the disk's light differs from the point's
    bool nearAnEdge(double t0, double t1) const;

    double disappearance_;
    double reappearance_;
    double middle_;
    double remaining_;
    double fresnelScaleKm_ = 0;
    double unitsPerSecond_ = 0;
    std::vector<Band> bands_;
};

} // namespace orv

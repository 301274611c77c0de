#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "eventfit/StarDisk.h"
#include "eventfit/StarSpectrum.h"

namespace orv {

// What the model of one event is built from. Time runs in steps of 0.1 ms, step 0 being the
// geometric instant of the event.
struct ModelInputs {
    double distanceKm = 0;     // to the asteroid
    double shadowVelocity = 0; // m/s
    double colourBV = -1;      // the star's B − V; −1 when the prediction does not know it
    double contactAngleDeg = 0;
    double diameterMas = 0;    // the star's angular diameter
    std::int32_t stepHeightPct = 50;   // light of the second component of a double star
    std::int32_t timeDifferenceMs = 0; // between the components' events; 0 for a single star
    double frameIntervalMs = 100;      // the exposure the model is averaged over
    WavelengthRow sensitivity = flatRow(); // the camera's sensitivity at 400 + 5k nm

    static WavelengthRow flatRow() {
        WavelengthRow r;
        r.fill(1.0);
        return r;
    }
};

enum class ModelBuild {
    Built,
    // The distance or the shadow velocity is not a positive number: there is no Fresnel scale.
    NoGeometry,
    // Star × air × camera has no positive sum (a camera row of zeros): nothing to weight by.
    NoCameraLight,
};

// The expected light of the star around an event, normalised to 1 for the unocculted star and 0
// for the occulted one: the straight-edge diffraction pattern over the camera's band, smoothed by
// the star's disk, combined for a double star and averaged over one exposure.
//
// A build that cannot be made (see ModelBuild) leaves every table as the last good build left it,
// so a fit that asks for a model it cannot have finds nothing new to report. A colour that gives
// no temperature is not such a case: a solar-type star is taken and defaultColourUsed() says so.
class DiffractionModel {
public:
    // The model and smoothed curves are read for −50,000 .. 50,000 and the pattern for
    // −52,500 .. 52,500; behind that the tables run as far as the exposure average, the double
    // star and the disk reach, so none of them stops at an end and repeats the end value.
    static constexpr int modelHalfSpan = 50'000;
    static constexpr int patternHalfSpan = 52'500;
    // The exposure average counts the terms within this many steps of the event.
    static constexpr int averageReach = 51'500;
    // A crossing of the star's radius longer than this (0.5 s) is not smoothed.
    static constexpr int maxDiskRadiusSteps = 5'000;
    // Time differences of a double star are held to ±2 s, step heights to 0 .. 100 %.
    static constexpr std::int32_t maxTimeDifferenceMs = 2'000;

    DiffractionModel();

    ModelBuild buildModel(const ModelInputs& inputs);
    bool built() const { return built_; }

    // Model value at `step`; outside −50,000 .. 50,000 the nearest end value. 1 before any build.
    double modelAt(std::int64_t step) const;
    // |model(step + 10) − model(step − 10)| / 2: the model's change per millisecond there.
    double slopeAt(std::int64_t step) const;
    // The smoothed curve (disk and double star, before the exposure average) and the
    // polychromatic pattern, clamped to their tables as modelAt is.
    double smoothedAt(std::int64_t step) const;
    double patternValueAt(std::int64_t step) const;
    // The straight-edge intensity at `tMs` for one wavelength, with the distance and velocity of
    // the last build.
    double patternAt(double tMs, double wavelengthNm) const;

    std::int32_t starTemperature() const { return starTemperature_; }
    bool defaultColourUsed() const { return defaultColourUsed_; }
    const WavelengthRow& weights() const { return weights_; }
    const WavelengthRow& starSpectrumRow() const { return star_; }
    // Crossing time of the star's radius in steps (0: not smoothed) and the kernel used.
    std::int32_t diskRadiusSteps() const { return diskRadius_; }
    const std::vector<double>& diskKernel() const { return kernel_; }
    const StripProfile& stripProfile() const { return profile_; }
    const ModelInputs& inputs() const { return inputs_; }

private:
    void buildPattern(const ModelInputs& in, double cosAngle, int span);

    StripProfile profile_;
    std::vector<double> profileSamples_;
    ModelInputs inputs_{};
    bool built_ = false;
    std::int32_t starTemperature_ = 0;
    bool defaultColourUsed_ = false;
    WavelengthRow weights_{};
    WavelengthRow star_{};
    std::int32_t diskRadius_ = 0;
    std::vector<double> kernel_;

    // Each table with the step of its first value.
    std::vector<double> polychromatic_; // per whole millisecond, from −msSpan_
    int msSpan_ = 0;
    std::vector<double> pattern_; // from −patternSpan_
    int patternSpan_ = 0;
    std::vector<double> single_; // the disk-smoothed pattern, from −singleSpan_
    int singleSpan_ = 0;
    std::vector<double> smoothed_; // from −averageReach
    std::vector<double> model_;    // from −modelHalfSpan
    std::vector<double> running_;  // running sums of smoothed_
    CorrelationWork work_;
};

// The time in steps the shadow takes to cross the radius of a star of `diameterMas` with the
// geometry and contact angle of `inputs`, to the nearest step (0 when the inputs give none).
std::int64_t diskCrossingSteps(const ModelInputs& inputs, double diameterMas);

// Fresnel parameter of a moment `tMs` (ms from the event) at `wavelengthNm`: the shadow's
// travel over the Fresnel scale √(λ d / 2), negative (in the light) before the event.
double fresnelParameter(double tMs, double wavelengthNm, double distanceKm, double shadowVelocity);

} // namespace orv

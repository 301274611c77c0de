#include "eventfit/DiffractionModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/Numeric.h"
#include "eventfit/Fresnel.h"

namespace orv {

double fresnelParameter(double tMs, double wavelengthNm, double distanceKm, double shadowVelocity) {
    const double fresnelScale = std::sqrt(wavelengthNm * (distanceKm * 1000) / 1e9 * 0.5); // metres
    return -(shadowVelocity * tMs / 1000) / fresnelScale;
}

std::int64_t diskCrossingSteps(const ModelInputs& in, double diameterMas) {
    const double cosAngle = std::cos(in.contactAngleDeg * std::numbers::pi / 180);
    const double radius = in.distanceKm * 1000 * (std::numbers::pi / 180 / 3600 / 1000) * diameterMas /
                          (in.shadowVelocity / 1000 / 10) * 0.5 / cosAngle;
    return std::isfinite(radius) && radius > 0 && radius < 1e12 ? nearest(radius) : 0;
}

DiffractionModel::DiffractionModel() : profileSamples_(profile_.samples()) {}

namespace {

bool positive(double v) {
    return std::isfinite(v) && v > 0;
}

} // namespace

void DiffractionModel::buildPattern(const ModelInputs& in, double cosAngle, int span) {
    // The pattern is evaluated at whole milliseconds, so one value serves the ten or so steps that
    // round to the same millisecond. The integrals are odd in w, so each |t| needs them once.
    msSpan_ = static_cast<int>(nearest(double(span) / 10 * cosAngle));
    polychromatic_.assign(2 * std::size_t(msSpan_) + 1, 0.0);
    double* poly = polychromatic_.data() + msSpan_;
    for (int k = 0; k < modelWavelengthCount; ++k) {
        const double weight = weights_[k];
        if (weight == 0) continue;
        // |w| grows by `rate` per millisecond, so x = π w² / 2 = β u² and its cosine and sine
        // can be carried from one millisecond to the next by rotation (x(u + 1) − x(u) =
        // β (2u + 1)), taken afresh every few dozen steps so rounding never gathers.
        const double rate = std::fabs(fresnelParameter(1.0, modelWavelengthNm(k), in.distanceKm, in.shadowVelocity));
        const double beta = std::numbers::pi * rate * rate * 0.5;
        const double cos2Beta = std::cos(2 * beta);
        const double sin2Beta = std::sin(2 * beta);
        double cosX = 1, sinX = 0, cosStep = 1, sinStep = 0;
        for (int u = 0; u <= msSpan_; ++u) {
            if (u % 64 == 0) {
                const double x = beta * double(u) * double(u);
                const double step = beta * (2.0 * u + 1);
                cosX = std::cos(x);
                sinX = std::sin(x);
                cosStep = std::cos(step);
                sinStep = std::sin(step);
            }
            // Before the event (t = −u) w = +rate·u, after it (t = +u) w = −rate·u: the
            // integrals change sign.
            const FresnelPair before = boersmaFresnelFromPhase(rate * u, cosX, sinX);
            poly[-u] += weight * fresnelIntensity(before);
            if (u > 0) poly[u] += weight * fresnelIntensity(FresnelPair{-before.c, -before.s});
            const double c = cosX * cosStep - sinX * sinStep;
            sinX = sinX * cosStep + cosX * sinStep;
            cosX = c;
            const double cs = cosStep * cos2Beta - sinStep * sin2Beta;
            sinStep = sinStep * cos2Beta + cosStep * sin2Beta;
            cosStep = cs;
        }
    }
    patternSpan_ = span;
    pattern_.resize(2 * std::size_t(span) + 1);
    for (int i = -span; i <= span; ++i)
        pattern_[i + span] = poly[nearest(double(i) / 10 * cosAngle)];
}

ModelBuild DiffractionModel::buildModel(const ModelInputs& in) {
    const double cosAngle = std::cos(in.contactAngleDeg * std::numbers::pi / 180);
    if (!positive(in.distanceKm) || !positive(in.shadowVelocity) || !positive(cosAngle))
        return ModelBuild::NoGeometry;
    const StarTemperature temperature = starTemperatureFor(in.colourBV);
    const WavelengthRow star = starSpectrum(temperature.kelvin);
    const auto weights = spectralWeights(star, in.sensitivity);
    if (!weights) return ModelBuild::NoCameraLight;

    inputs_ = in;
    starTemperature_ = temperature.kelvin;
    defaultColourUsed_ = temperature.defaultColourUsed;
    star_ = star;
    weights_ = *weights;

    // Time the shadow takes to cross the star's radius, in steps. A disk crossed in less than
    // half a step is a point; one crossed in more than 0.5 s is left unsmoothed.
    diskRadius_ = 0;
    if (in.diameterMas > 0) {
        const std::int64_t r = diskCrossingSteps(in, in.diameterMas);
        if (r >= 1 && r <= maxDiskRadiusSteps) diskRadius_ = static_cast<std::int32_t>(r);
    }
    // The window offers 0 .. 2000 ms and 0 .. 100 %; anything beyond is held to those ends so
    // the tables stay within reach.
    const std::int32_t timeDifference = std::clamp(in.timeDifferenceMs, -maxTimeDifferenceMs, maxTimeDifferenceMs);
    const bool doubleStar = timeDifference != 0;
    const int separation = doubleStar ? static_cast<int>(nearest(double(timeDifference) * 0.5 * 10)) : 0;
    const int shift = std::abs(separation);

    // Every table reaches as far as the next one reads it: the exposure average reads the
    // smoothed curve to ±51,500, the double star the single star's curve a separation further,
    // the disk the pattern a radius further.
    singleSpan_ = averageReach + shift;
    const int span = std::max(patternHalfSpan, singleSpan_ + diskRadius_);
    buildPattern(in, cosAngle, span);

    single_.resize(2 * std::size_t(singleSpan_) + 1);
    const std::size_t firstRead = std::size_t(patternSpan_ - singleSpan_ - diskRadius_);
    if (diskRadius_ > 0) {
        // The kernel depends on the radius alone (the profile is fixed), so it lasts while that does.
        if (kernel_.size() != 2 * std::size_t(diskRadius_) + 1) kernel_ = orv::diskKernel(profileSamples_, diskRadius_);
        const std::span<const double> reach(pattern_.data() + firstRead, single_.size() + kernel_.size() - 1);
        slideKernel(reach, kernel_, single_, work_);
    } else {
        kernel_.clear();
        std::copy_n(pattern_.begin() + std::ptrdiff_t(firstRead), single_.size(), single_.begin());
    }

    // A double star: the first component (occulted at −c) carries 100 − h % of the light, the
    // second (at +c) h %.
    smoothed_.resize(2 * std::size_t(averageReach) + 1);
    const double* single = single_.data() + singleSpan_;
    const double second = std::clamp(in.stepHeightPct, 0, 100) / 100.0;
    for (int j = -averageReach; j <= averageReach; ++j)
        smoothed_[j + averageReach] =
            doubleStar ? (1 - second) * single[j + separation] + second * single[j - separation] : single[j];

    // The exposure: a window of 2·half + 1 steps, the terms beyond ±51,500 left out of the mean.
    // An interval too short for one step (or not a number) gives a window of the one step.
    const auto half = static_cast<int>(std::clamp<std::int64_t>(
        nearest((in.frameIntervalMs * 10 - 1) * 0.5), 0, modelHalfSpan));
    running_.resize(smoothed_.size() + 1);
    running_[0] = 0;
    for (std::size_t i = 0; i < smoothed_.size(); ++i) running_[i + 1] = running_[i] + smoothed_[i];
    model_.resize(2 * std::size_t(modelHalfSpan) + 1);
    for (int i = -modelHalfSpan; i <= modelHalfSpan; ++i) {
        const int from = std::max(i - half, -averageReach) + averageReach;
        const int to = std::min(i + half, averageReach) + averageReach;
        model_[i + modelHalfSpan] = (running_[to + 1] - running_[from]) / double(to - from + 1);
    }
    built_ = true;
    return ModelBuild::Built;
}

namespace {

double clampedRead(const std::vector<double>& table, int halfSpan, std::int64_t step) {
    if (table.empty()) return 1.0;
    const std::int64_t i = std::clamp<std::int64_t>(step, -halfSpan, halfSpan) + halfSpan;
    return table[std::size_t(i)];
}

} // namespace

double DiffractionModel::modelAt(std::int64_t step) const {
    return clampedRead(model_, modelHalfSpan, step);
}

double DiffractionModel::slopeAt(std::int64_t step) const {
    step = std::clamp<std::int64_t>(step, -modelHalfSpan - 10, modelHalfSpan + 10);
    return std::fabs(modelAt(step + 10) - modelAt(step - 10)) / 2;
}

double DiffractionModel::smoothedAt(std::int64_t step) const {
    return clampedRead(smoothed_, averageReach, std::clamp<std::int64_t>(step, -modelHalfSpan, modelHalfSpan));
}

double DiffractionModel::patternValueAt(std::int64_t step) const {
    return clampedRead(pattern_, patternSpan_, std::clamp<std::int64_t>(step, -patternHalfSpan, patternHalfSpan));
}

double DiffractionModel::patternAt(double tMs, double wavelengthNm) const {
    if (!built_) return 1.0;
    return fresnelIntensity(fresnelParameter(tMs, wavelengthNm, inputs_.distanceKm, inputs_.shadowVelocity));
}

} // namespace orv

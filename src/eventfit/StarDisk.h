#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace orv {

// The star's strip profile: the brightness of the disk summed along the direction of the limb, as
// a function of the position across the disk, sampled at 10,001 points over −5000 .. 5000 (the
// disk's radius is 5000) and normalised to 1 at the centre.
inline constexpr int stripHalfWidth = 5000;
inline constexpr int stripSamples = 2 * stripHalfWidth + 1;

// A limb-darkened disk with the linear law I(μ) = 1 − u (1 − μ), μ the cosine of the angle from
// the disk's centre. A strip at x across a disk of radius 1 (s = √(1 − x²)) holds
// 2 (1 − u) s + u (π/2) s²; u = 0 is a uniform disk (the chord length), u = 1 the darkest limb.
// 0.6 is typical of a solar-type star in the visual band.
struct StripProfile {
    double limbDarkening = 0.6;

    std::string name() const { return "linear limb-darkened disk"; }
    // 10,001 samples, index p + 5000 for position p.
    std::vector<double> samples() const;
};

// The smoothing kernel for a crossing radius of r steps (r ≥ 1): for j = −r .. r, the sum of the
// profile over positions nearest(j × 5000 / r) + m, m = −e .. e with e = nearest(5000 / r), the
// positions beyond the disk left out; then divided by the kernel's sum. Index j + r.
std::vector<double> diskKernel(std::span<const double> profile, int r);

// out[j] = Σ_m signal[j + m] × kernel[m] for j = 0 .. signal.size() − kernel.size(): the kernel
// slid along the signal. Long kernels go through a fast Fourier transform, which gives the same
// sums to rounding; `work` keeps the transform's buffers between calls.
struct CorrelationWork {
    std::vector<std::complex<double>> data;
    std::vector<std::complex<double>> twiddle;
    // The kernel last transformed and its transform, reused while the kernel stays the same.
    std::vector<double> kernel;
    std::vector<std::complex<double>> kernelTransform;
};
void slideKernel(std::span<const double> signal, std::span<const double> kernel, std::span<double> out,
                 CorrelationWork& work);
// The same summed term by term, for kernels short enough for it and for checking the fast form.
void slideKernelDirect(std::span<const double> signal, std::span<const double> kernel, std::span<double> out);

} // namespace orv

#include "eventfit/StarDisk.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#include "base/Numeric.h"

namespace orv {

std::vector<double> StripProfile::samples() const {
    const double u = limbDarkening;
    const auto strip = [u](double x) {
        const double s2 = std::max(0.0, 1.0 - x * x);
        return 2.0 * (1.0 - u) * std::sqrt(s2) + u * std::numbers::pi * 0.5 * s2;
    };
    const double centre = strip(0.0);
    std::vector<double> p(stripSamples);
    for (int i = -stripHalfWidth; i <= stripHalfWidth; ++i)
        p[i + stripHalfWidth] = strip(double(i) / stripHalfWidth) / centre;
    return p;
}

std::vector<double> diskKernel(std::span<const double> profile, int r) {
    assert(r >= 1 && profile.size() == std::size_t(stripSamples));
    // Running sums of the profile make each kernel value one difference, however wide the box.
    std::vector<double> running(stripSamples + 1, 0.0);
    for (int i = 0; i < stripSamples; ++i) running[i + 1] = running[i] + profile[i];
    const auto e = nearest(double(stripHalfWidth) / r);
    std::vector<double> kernel(2 * std::size_t(r) + 1);
    double sum = 0;
    for (int j = -r; j <= r; ++j) {
        const std::int64_t centre = nearest(double(j) * stripHalfWidth / r);
        const std::int64_t from = std::max<std::int64_t>(centre - e, -stripHalfWidth);
        const std::int64_t to = std::min<std::int64_t>(centre + e, stripHalfWidth);
        const double v = to < from ? 0.0 : running[to + stripHalfWidth + 1] - running[from + stripHalfWidth];
        kernel[j + r] = v;
        sum += v;
    }
    if (sum > 0)
        for (double& v : kernel) v /= sum;
    return kernel;
}

void slideKernelDirect(std::span<const double> signal, std::span<const double> kernel, std::span<double> out) {
    assert(signal.size() >= kernel.size() && out.size() == signal.size() - kernel.size() + 1);
    const std::size_t taps = kernel.size();
    for (std::size_t j = 0; j < out.size(); ++j) {
        const double* s = signal.data() + j;
        double sum = 0;
        for (std::size_t m = 0; m < taps; ++m) sum += s[m] * kernel[m];
        out[j] = sum;
    }
}

namespace {

// In-place iterative radix-2 transform of `data` (size a power of two, at least 4), forward
// (e^{−2πi jk/n}); `twiddle` holds e^{−2πi k/n} for k < n/2.
void transform(std::vector<std::complex<double>>& data, const std::vector<std::complex<double>>& twiddle) {
    const std::size_t n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[i], data[j]);
    }
    // The first two stages together: their twiddles are 1 and −i, which need no multiplication.
    for (std::size_t s = 0; s < n; s += 4) {
        const std::complex<double> b0 = data[s] + data[s + 1];
        const std::complex<double> b1 = data[s] - data[s + 1];
        const std::complex<double> b2 = data[s + 2] + data[s + 3];
        const std::complex<double> b3 = data[s + 2] - data[s + 3];
        const std::complex<double> t(b3.imag(), -b3.real()); // −i · b3
        data[s] = b0 + b2;
        data[s + 2] = b0 - b2;
        data[s + 1] = b1 + t;
        data[s + 3] = b1 - t;
    }
    double* d = reinterpret_cast<double*>(data.data());
    for (std::size_t len = 8; len <= n; len <<= 1) {
        const std::size_t half = len >> 1;
        const std::size_t stride = n / len;
        for (std::size_t start = 0; start < n; start += len) {
            double* a = d + 2 * start;
            double* b = d + 2 * (start + half);
            for (std::size_t k = 0; k < half; ++k) {
                // Written out: std::complex multiplication checks for infinities on every call.
                const double wr = twiddle[k * stride].real();
                const double wi = twiddle[k * stride].imag();
                const double br = b[2 * k] * wr - b[2 * k + 1] * wi;
                const double bi = b[2 * k] * wi + b[2 * k + 1] * wr;
                const double ar = a[2 * k];
                const double ai = a[2 * k + 1];
                b[2 * k] = ar - br;
                b[2 * k + 1] = ai - bi;
                a[2 * k] = ar + br;
                a[2 * k + 1] = ai + bi;
            }
        }
    }
}

// Above this many taps the transform is cheaper than summing term by term.
constexpr std::size_t directTapLimit = 96;

} // namespace

void slideKernel(std::span<const double> signal, std::span<const double> kernel, std::span<double> out,
                 CorrelationWork& work) {
    assert(signal.size() >= kernel.size() && out.size() == signal.size() - kernel.size() + 1);
    const std::size_t taps = kernel.size();
    if (taps <= directTapLimit) {
        slideKernelDirect(signal, kernel, out);
        return;
    }
    // Overlap-save: each block of n signal values gives n − taps + 1 sums free of the circular
    // wrap-around. Two blocks ride in one complex transform, one as the real part and one
    // as the imaginary: multiplied by the conjugate of the real kernel's transform and turned
    // back, the real part holds the first block's sums and the imaginary part the second's.
    // The block length with the least work: blocks in pairs, n log n for each transform.
    std::size_t n = 0;
    double least = 0;
    // Beyond the first size that holds the whole signal nothing gets cheaper.
    for (std::size_t size = 4096, bits = 12; n == 0 || size < 2 * signal.size(); size <<= 1, ++bits) {
        if (size < 2 * taps) continue;
        const std::size_t pairs = (out.size() + 2 * (size - taps + 1) - 1) / (2 * (size - taps + 1));
        const double cost = double(pairs) * double(size) * double(bits);
        if (n == 0 || cost < least) {
            n = size;
            least = cost;
        }
    }
    const std::size_t valid = n - taps + 1;

    if (work.twiddle.size() != n / 2) {
        work.twiddle.resize(n / 2);
        for (std::size_t k = 0; k < n / 2; ++k)
            work.twiddle[k] = std::polar(1.0, -2.0 * std::numbers::pi * double(k) / double(n));
        work.kernel.clear();
    }
    if (work.kernel.size() != taps || !std::equal(kernel.begin(), kernel.end(), work.kernel.begin())) {
        work.kernel.assign(kernel.begin(), kernel.end());
        work.kernelTransform.assign(n, {0.0, 0.0});
        for (std::size_t i = 0; i < taps; ++i) work.kernelTransform[i] = {kernel[i], 0.0};
        transform(work.kernelTransform, work.twiddle);
    }

    const auto at = [&](std::size_t i) { return i < signal.size() ? signal[i] : 0.0; };
    const double scale = 1.0 / double(n);
    auto& z = work.data;
    z.resize(n);
    for (std::size_t first = 0; first < out.size(); first += 2 * valid) {
        const std::size_t second = first + valid;
        for (std::size_t i = 0; i < n; ++i) z[i] = {at(first + i), at(second + i)};
        transform(z, work.twiddle);
        // conj(Z · conj(K)) = conj(Z) · K, so that the forward transform turns it back.
        for (std::size_t f = 0; f < n; ++f) {
            const std::complex<double> p = z[f];
            const std::complex<double> k = work.kernelTransform[f];
            z[f] = {p.real() * k.real() + p.imag() * k.imag(), p.real() * k.imag() - p.imag() * k.real()};
        }
        transform(z, work.twiddle);
        for (std::size_t j = 0; j < valid && first + j < out.size(); ++j) out[first + j] = z[j].real() * scale;
        for (std::size_t j = 0; j < valid && second + j < out.size(); ++j) out[second + j] = -z[j].imag() * scale;
    }
}

} // namespace orv

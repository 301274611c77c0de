/*
 * Checks the limb-darkened star disk from its strip profile to its use as a smoothing kernel.
 * StripProfile gives samples across the disk, diskKernel condenses them to 2r + 1 weights that sum
 * to 1, and slideKernel runs such weights along a signal. Each stage is compared with something
 * worked out independently: a chord, sums over the profile, or the plain double loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "eventfit/StarDisk.h"

namespace orv {
namespace {

TEST(StripProfile, OneAtTheCentreZeroAtTheLimbDarkerThanAUniformDisk) {
    const std::vector<double> limb = StripProfile{}.samples();
    const std::vector<double> uniform = StripProfile{0.0}.samples();
    ASSERT_EQ(limb.size(), std::size_t(stripSamples));
    // The centre sample sits at index stripHalfWidth, so x is the distance from it divided by
    // stripHalfWidth; index stripHalfWidth + 3000 is x = 3000 / 5000 = 0.6, hence the 0.36 below.
    EXPECT_DOUBLE_EQ(limb[stripHalfWidth], 1.0);
    EXPECT_EQ(limb.front(), 0.0);
    EXPECT_EQ(limb.back(), 0.0);
    // A uniform disk's strip is the chord, √(1 − x²).
    EXPECT_NEAR(uniform[stripHalfWidth + 3000], std::sqrt(1 - 0.36), 1e-12);
    // Darkening the limb takes light from the strips near the edge.
    EXPECT_LT(limb[stripHalfWidth + 4500], uniform[stripHalfWidth + 4500]);
    for (int i = 0; i < stripSamples; ++i) EXPECT_EQ(limb[i], limb[stripSamples - 1 - i]);
}

TEST(DiskKernel, NormalisedSymmetricAndShapedLikeTheProfile) {
    const std::vector<double> profile = StripProfile{}.samples();
    for (int r : {1, 2, 7, 100, 2500, 5000}) {
        SCOPED_TRACE(r);
        const std::vector<double> kernel = diskKernel(profile, r);
        ASSERT_EQ(kernel.size(), std::size_t(2 * r + 1));
        EXPECT_NEAR(std::accumulate(kernel.begin(), kernel.end(), 0.0), 1.0, 1e-12);
        for (int j = 0; j <= r; ++j) EXPECT_NEAR(kernel[r + j], kernel[r - j], 1e-13);
    }
    // r = 1: e = 5000, the centre takes the whole profile and each side half of it.
    const std::vector<double> three = diskKernel(profile, 1);
    // A ratio of two weights cancels the normalisation, so the raw profile sums can be compared
    // directly. The side's sum includes the centre sample, hence the + 1 on the end iterator.
    EXPECT_NEAR(three[1] / three[0], std::accumulate(profile.begin(), profile.end(), 0.0) /
                                         std::accumulate(profile.begin(), profile.begin() + stripHalfWidth + 1, 0.0),
                1e-12);
    // r = 5000: e = 1, three profile samples around each position.
    const std::vector<double> wide = diskKernel(profile, 5000);
    // Position 2500 right of the centre falls on profile index 5000 + 2500 = 7500, summed with one
    // neighbour on each side.
    EXPECT_NEAR(wide[5000 + 2500] / wide[5000],
                (profile[7499] + profile[7500] + profile[7501]) / (profile[4999] + profile[5000] + profile[5001]), 1e-12);
}

TEST(SlideKernel, TransformGivesTheDirectSums) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1, 1);
    // The tap counts are odd, like the 2r + 1 of a disk kernel. The last case has a kernel as long
    // as the signal, which leaves 9697 − 9697 + 1 = 1 output.
    const std::pair<std::size_t, std::size_t> cases[] = {{30'011, 5}, {30'011, 97}, {30'011, 1001},
                                                          {30'011, 9697}, {400, 201}, {9697, 9697}};
    for (const auto& [length, taps] : cases) {
        SCOPED_TRACE(testing::Message() << length << " values, " << taps << " taps");
        std::vector<double> signal(length), kernel(taps);
        for (double& v : signal) v = value(random);
        for (double& v : kernel) v = value(random);
        std::vector<double> fast(signal.size() - taps + 1), direct(fast.size());
        CorrelationWork work;
        slideKernel(signal, kernel, fast, work);
        slideKernelDirect(signal, kernel, direct);
        double worst = 0;
        for (std::size_t j = 0; j < fast.size(); ++j) worst = std::max(worst, std::fabs(fast[j] - direct[j]));
        EXPECT_LT(worst, 1e-10);
        // The slide runs from the signal's first value (not centred, not mirrored).
        double first = 0;
        for (std::size_t m = 0; m < taps; ++m) first += signal[m] * kernel[m];
        EXPECT_NEAR(fast[0], first, 1e-10);
    }
}

TEST(SlideKernel, FlatSignalStaysFlat) {
    const std::vector<double> kernel = diskKernel(StripProfile{}.samples(), 3000);
    // The kernel has 6001 weights, so 20,000 − 6001 + 1 = 14,000 positions fit without running
    // past an end.
    std::vector<double> signal(20'000, 0.37), out(signal.size() - kernel.size() + 1);
    CorrelationWork work;
    slideKernel(signal, kernel, out, work);
    for (double v : out) ASSERT_NEAR(v, 0.37, 1e-12);
}

} // namespace
} // namespace orv

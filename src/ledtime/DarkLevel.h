#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace orv {

// One of the three highest bins of the brightness histogram. A peak that finds no bin keeps bin
// 65536 with a count of 0.
struct HistogramPeak {
    std::int32_t bin = 65536;
    std::int64_t count = 0;
    bool operator==(const HistogramPeak&) const = default;
};

// The LED's level when dark: from the histogram of the rounded brightness, the three highest bins
// in its lower half and the mean of the highest with those of the other two that lie next to it.
struct DarkLevel {
    std::array<HistogramPeak, 3> peaks;
    double offLevel = 0; // 0 when no value fell into the histogram
};

// From the brightness of the frames that show the LED as it is when dark (those outside the
// zone of frames the observer set aside).
DarkLevel darkLevel(std::span<const double> brightness);

// The off level from the three peaks: the highest, and the others that continue it bin by bin
// (the second next to the first and the third next to the second, or else the third next to the
// first and the second next to the third).
double offLevelFromPeaks(const std::array<HistogramPeak, 3>& peaks);

} // namespace orv

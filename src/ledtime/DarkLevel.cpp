/*
 * Estimates the LED's dark level from a histogram with one bin per whole unit of brightness.
 * darkLevel finds the extremes, counts the values up to the bin of their midpoint and picks the
 * fullest bins. offLevelFromPeaks then takes a mean weighted by count, so the result can lie
 * between two bins.
 */
#include "ledtime/DarkLevel.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/Numeric.h"

namespace orv {

namespace {

constexpr std::int32_t histogramTop = 65536;

bool adjacent(const HistogramPeak& a, const HistogramPeak& b) {
    return std::abs(a.bin - b.bin) == 1;
}

} // namespace

double offLevelFromPeaks(const std::array<HistogramPeak, 3>& p) {
    double weighted = double(p[0].bin) * double(p[0].count);
    double count = double(p[0].count);
    const auto take = [&](const HistogramPeak& q) {
        weighted += double(q.bin) * double(q.count);
        count += double(q.count);
    };
    if (adjacent(p[1], p[0])) {
        take(p[1]);
        if (adjacent(p[2], p[1])) take(p[2]);
    } else if (adjacent(p[2], p[0])) {
        // Bins 10, 12 and 11 with counts 50, 20 and 30 come here: 11 joins 10, then 12 joins 11,
        // giving 1070 / 100 = 10.7.
        take(p[2]);
        if (adjacent(p[1], p[2])) take(p[1]);
    }
    return count > 0 ? weighted / count : 0.0;
}

DarkLevel darkLevel(std::span<const double> brightness) {
    DarkLevel result;
    double maxB = 0;
    // For empty input these starting values lead to a histogram of zeros, and offLevel ends as 0.
    double minB = 99999;
    for (double v : brightness) {
        maxB = std::max(maxB, v);
        minB = std::min(minB, v);
    }
    // Only bins up to the middle of the range take part, so the histogram need not go further.
    const std::int64_t lastBin = std::clamp<std::int64_t>(nearest((maxB + minB) / 2), -1, histogramTop);
    // A midpoint that rounds below zero leaves no bin to count, so the peaks keep their defaults.
    if (lastBin < 0) return result;
    std::vector<std::int64_t> counts(std::size_t(lastBin) + 1, 0);
    for (double v : brightness) {
        const std::int64_t bin = nearest(v);
        if (bin >= 0 && bin <= lastBin) ++counts[std::size_t(bin)];
    }
    // Highest counts first; the lower bin wins a tie because it is met first.
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        HistogramPeak best;
        for (std::size_t bin = 0; bin < counts.size(); ++bin) {
            const std::int32_t b = static_cast<std::int32_t>(bin);
            bool taken = false;
            for (std::size_t j = 0; j < k; ++j) taken = taken || result.peaks[j].bin == b;
            // The strict comparison keeps an empty bin from becoming a peak.
            if (!taken && counts[bin] > best.count) best = {b, counts[bin]};
        }
        result.peaks[k] = best;
    }
    result.offLevel = offLevelFromPeaks(result.peaks);
    return result;
}

} // namespace orv

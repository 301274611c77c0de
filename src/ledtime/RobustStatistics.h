#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace orv {

// The middle value of a sample (the upper of the two middle ones for an even count); 0 for none.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    const auto mid = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// Scatter of a sample from its median absolute deviation, scaled to a Gaussian's sigma: a few
// values far off (a flash in a dark sample, a cut frame among full ones) do not move it.
inline double robustSigma(const std::vector<double>& v) {
    const double m = median(v);
    std::vector<double> deviations;
    deviations.reserve(v.size());
    for (double x : v) deviations.push_back(std::fabs(x - m));
    return 1.4826 * median(std::move(deviations));
}

} // namespace orv

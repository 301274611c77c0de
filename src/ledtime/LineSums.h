#pragma once

#include <cstdint>

namespace orv {

// A straight line y = slope * x + intercept.
struct LineFit {
    double slope = 0;
    double intercept = 0;
};

// Sums for a least-squares straight line. Every line of the LED time correction is fitted this
// way, with one rule for a degenerate set of points (no point, or all at one x): the numerators
// are taken undivided, so no division by zero can occur and the result is 0 for no points and
// a flat line for a single one.
class LineSums {
public:
    void add(double x, double y) {
        n_ += 1;
        sx_ += x;
        sy_ += y;
        sxy_ += x * y;
        sxx_ += x * x;
    }

    std::int64_t count() const { return static_cast<std::int64_t>(n_); }

    LineFit fit() const {
        const double d = n_ * sxx_ - sx_ * sx_;
        const double slopeNumerator = n_ * sxy_ - sx_ * sy_;
        const double interceptNumerator = sxx_ * sy_ - sxy_ * sx_;
        if (d == 0) return {slopeNumerator, interceptNumerator};
        return {slopeNumerator / d, interceptNumerator / d};
    }

private:
    double n_ = 0;
    double sx_ = 0;
    double sy_ = 0;
    double sxy_ = 0;
    double sxx_ = 0;
};

} // namespace orv

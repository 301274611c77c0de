#pragma once

#include <cstdint>
#include <string>

namespace orv {

// The integer nearest to x; halves go to the even integer (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Values beyond the 64-bit range saturate; NaN gives 0.
std::int64_t nearest(double x);

// x cut toward zero, with the same saturation as nearest().
std::int64_t trunc(double x);

// x with exactly `decimals` digits after a '.', no exponent and no thousands separators,
// whatever the user's locale.
std::string fixed(double x, int decimals);

// v in decimal with a leading zero when it is a single digit (0..9), as dates and clocks are
// written.
std::string twoDigits(int v);

} // namespace orv

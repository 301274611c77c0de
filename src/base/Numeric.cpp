#include "base/Numeric.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace orv {

namespace {

// 2^63 is exactly representable; anything at or above it does not fit an int64.
constexpr double twoTo63 = 9223372036854775808.0;

std::int64_t saturate(double wholeValue) {
    if (std::isnan(wholeValue)) return 0;
    if (wholeValue >= twoTo63) return std::numeric_limits<std::int64_t>::max();
    if (wholeValue < -twoTo63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(wholeValue);
}

} // namespace

std::int64_t nearest(double x) {
    double r = std::round(x); // halves away from zero
    if (std::fabs(x - std::trunc(x)) == 0.5) r = 2.0 * std::round(x / 2.0);
    return saturate(r);
}

std::int64_t trunc(double x) {
    return saturate(std::trunc(x));
}

std::string fixed(double x, int decimals) {
    if (decimals < 0) decimals = 0;
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
    // 309 integer digits + sign + point + decimals always fit.
    std::string out(330 + static_cast<std::size_t>(decimals), '\0');
    auto res = std::to_chars(out.data(), out.data() + out.size(), x, std::chars_format::fixed, decimals);
    out.resize(static_cast<std::size_t>(res.ptr - out.data()));
    return out;
}

std::string twoDigits(int v) {
    // Appended rather than prepended: GCC 12 at -O3 misreads "0" + std::string as an overlapping copy.
    std::string text;
    if (v >= 0 && v < 10) text.push_back('0');
    text += std::to_string(v);
    return text;
}

} // namespace orv

/*
 * Checks the rounding and formatting helpers of Numeric.h at their edges: ties, negative values,
 * NaN and doubles beyond the int64 range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/Numeric.h"

namespace orv {
namespace {

TEST(NumericTest, NearestRoundsHalvesToEven) {
    // 4503599627370497 is 2^52 + 1: adding 0.5 and taking the floor would give 4503599627370498,
    // so that row catches this shortcut. 1e300 must saturate.
    const std::pair<double, std::int64_t> cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {2.4999, 2},
        {2.5001, 3},
        {29.97, 30},
        {-29.97, -30},
        {1e300, std::numeric_limits<std::int64_t>::max()},
        {4503599627370497.0, 4503599627370497},
    };
    for (auto [x, expected] : cases) EXPECT_EQ(nearest(x), expected) << x;
    EXPECT_EQ(nearest(std::nan("")), 0);
}

TEST(NumericTest, TruncCutsTowardZero) {
    EXPECT_EQ(trunc(2.9), 2);
    EXPECT_EQ(trunc(-2.9), -2);
    EXPECT_EQ(trunc(-1e300), std::numeric_limits<std::int64_t>::min());
}

TEST(NumericTest, FixedUsesAPointAndExactDecimals) {
    EXPECT_EQ(fixed(5.25, 4), "5.2500");
    EXPECT_EQ(fixed(-0.125, 2), "-0.12"); // the exact binary value rounds to even
    EXPECT_EQ(fixed(1234567.891, 1), "1234567.9");
    EXPECT_EQ(fixed(3.7, 0), "4");
    // 1e20 exceeds int64, so fixed() cannot format by way of a 64-bit integer.
    EXPECT_EQ(fixed(1e20, 2), "100000000000000000000.00");
}

} // namespace
} // namespace orv

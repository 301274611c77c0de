#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "eventfit/EventSearch.h"

namespace orv {
namespace {

std::vector<double> noisyCurve(int n, int first, int length, double drop, double sigma, unsigned seed) {
    std::mt19937 engine(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    std::vector<double> v(std::size_t(n), 0.0);
    for (int i = 0; i < n; ++i) v[std::size_t(i)] = 1.0 - (i >= first && i < first + length ? drop : 0.0) + noise(engine);
    return v;
}

// Short and long events are found where they are; the noise alone seldom makes one.
TEST(EventSearchTest, FindsShortAndLongEventsAndKeepsToTheLimitWithoutOne) {
    struct Case {
        int first, length;
    };
    for (const Case c : {Case{200, 5}, Case{117, 40}, Case{90, 250}}) {
        const EventSearch s = searchEvent(noisyCurve(600, c.first, c.length, 0.9, 0.12, unsigned(c.first)));
        SCOPED_TRACE(c.length);
        ASSERT_TRUE(s.found);
        EXPECT_LE(std::abs(s.first - c.first), 1);
        EXPECT_LE(std::abs(s.last - (c.first + c.length - 1)), 1);
        EXPECT_NEAR(s.drop, 0.9, 0.15);
        EXPECT_LT(s.probability, 0.01);
    }
    int falseFinds = 0;
    for (unsigned seed = 0; seed < 40; ++seed) {
        const EventSearch s = searchEvent(noisyCurve(300, 0, 0, 0, 0.1, 1000 + seed), {0.01, 100, seed});
        ASSERT_TRUE(s.done);
        if (s.found) ++falseFinds;
        // Noise alone reaches well past 2.5 sigma of a mean somewhere in 300 frames.
        EXPECT_GT(s.smallestDetectableDrop, 2.5 * 0.1 / std::sqrt(double(s.last - s.first + 1)));
    }
    // About 1 % expected; four of forty would be far beyond it.
    EXPECT_LE(falseFinds, 3);
    // Too short to search, or not a number anywhere: nothing is claimed.
    EXPECT_FALSE(searchEvent(std::vector<double>(8, 1.0)).done);
    std::vector<double> withNan = noisyCurve(100, 40, 5, 0.9, 0.1, 3);
    withNan[7] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(searchEvent(withNan).found);
}

// The noise draws give the same chance to the bit on one thread and on three.
TEST(EventSearchTest, TheChanceIsTheSameOnOneThreadAndOnThree) {
    for (const std::vector<double>& values : {noisyCurve(400, 150, 8, 0.35, 0.12, 5), noisyCurve(250, 0, 0, 0, 0.1, 6)}) {
        EventSearchSettings one{0.01, 120, 99, 1}, three{0.01, 120, 99, 3};
        const EventSearch a = searchEvent(values, one), b = searchEvent(values, three);
        ASSERT_TRUE(a.done);
        EXPECT_EQ(a.draws, 120);
        EXPECT_EQ(a.draws, b.draws);
        EXPECT_EQ(a.probability, b.probability);
        EXPECT_EQ(a.smallestDetectableDrop, b.smallestDetectableDrop);
        EXPECT_EQ(a.found, b.found);
        EXPECT_GT(a.smallestDetectableDrop, 0);
    }
}

} // namespace
} // namespace orv

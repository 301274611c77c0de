#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "photometry/Masks.h"
#include "photometry/MeasurementRun.h"
#include "photometry/Photometry.h"
#include "photometry/Placement.h"
#include "photometry/SyntheticFrames.h"
#include <array>

namespace orv {
namespace {

using test::Star;

// Opens a one-frame "video" holding `stars` and places object 1 at the first star, as a click does.
struct OneFrame {
    MeasurementState state;
    MeasureContext context;

    OneFrame(int depth, double sky, std::vector<Star> stars, int width = 120, int height = 100) {
        test::loadFrameIntoState(state, width, height, depth,
                                 test::renderFrame(width, height, depth, sky, stars));
        state.setDefined(true, 1);
        state.selectObject(1);
        state.noStarYet = false;
        placeObject(state, int(std::lround(stars[0].x)) + 2, int(std::lround(stars[0].y)) - 1,
                    context.controls);
    }
    const ObjectFrameResult& result(int k = 1) { return state.frameRecord(0).object(k); }
};

TEST(PhotometryTest, FitsFindTheWidthAndAmplitudeOfAGaussianStar) {
    struct Case {
        int depth;
        double sky;
        Star star;
    };
    const Case cases[] = {
        {8, 20, {60, 50, 150, 2.5}},
        {8, 35, {60.0, 50.0, 90, 1.6}},
        {16, 1000, {60, 50, 20000, 3.1}},
    };
    for (const Case& c : cases) {
        OneFrame f(c.depth, c.sky, {c.star});
        measureObject(f.state, 1, f.context); // first measurement: wide width search
        measureObject(f.state, 1, f.context);
        const ObjectFrameResult& r = f.result();
        EXPECT_EQ(r.x, 60);
        EXPECT_EQ(r.y, 50);
        EXPECT_NEAR(r.psfWidth, c.star.width, 0.03) << c.depth << " bits, width " << c.star.width;
        EXPECT_NEAR(r.psfAmplitude, c.star.peak, c.star.peak * 0.02);
        EXPECT_NEAR(r.amplitudeFactor, 1.0, 0.02);
        // The annulus from radius 5 still catches a little of a wide star's wings.
        EXPECT_NEAR(r.backgroundMean, c.sky, c.sky * 0.03 + 0.5);
        EXPECT_DOUBLE_EQ(r.psfFlux, r.psfAmplitude * std::numbers::pi * r.psfWidth * r.psfWidth);
        // The aperture of radius 3 holds the star's light within it.
        double expected = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (insideDisk(dx, dy, 3))
                    expected += c.star.peak * psfShape(std::hypot(dx, dy), c.star.width);
        EXPECT_NEAR(r.netSignal, expected, expected * 0.02);
        EXPECT_EQ(r.apertureRadius, 3);
        EXPECT_EQ(r.outerRadius, 20);
        EXPECT_EQ(f.state.frameRecord(0).measured, 1);
    }
}

TEST(PhotometryTest, TheFirstMeasurementSetsTheReferencesAndIsConsumed) {
    OneFrame f(8, 20, {{60, 50, 150, 2.5}});
    ASSERT_TRUE(f.state.firstMeasurement[1]);
    measureObject(f.state, 1, f.context);
    EXPECT_FALSE(f.state.firstMeasurement[1]);
    EXPECT_NEAR(f.state.referencePsfWidth, 2.5, 0.03);
    const double reference = f.state.object(1).referenceNetSignal;
    EXPECT_EQ(reference, f.result().netSignal);

    // A later, fainter frame leaves the reference alone.
    test::loadFrameIntoState(f.state, 120, 100, 8, test::renderFrame(120, 100, 8, 20, {{60, 50, 75, 2.5}}));
    measureObject(f.state, 1, f.context);
    EXPECT_EQ(f.state.object(1).referenceNetSignal, reference);
    EXPECT_NEAR(f.result().netSignal, reference / 2, reference * 0.03);
}

TEST(PhotometryTest, WithoutTheWidthSearchTheLastWidthIsKept) {
    OneFrame f(8, 20, {{60, 50, 150, 2.5}});
    f.state.widthSearchOn = false;
    measureObject(f.state, 1, f.context);
    EXPECT_EQ(f.result().psfWidth, 1.5);
    EXPECT_EQ(f.state.psfWidth, 1.5);
}

TEST(PhotometryTest, SaturationStartsAbove250AtEightBitsAndAt65535AtSixteen) {
    struct Case {
        int depth;
        double peak;
        bool saturated;
    };
    const Case cases[] = {{8, 230, false}, {8, 231, true}, {16, 65514, false}, {16, 65515, true}};
    for (const Case& c : cases) {
        // Peak sample = sky 20 + peak exactly at the star's centre.
        OneFrame f(c.depth, 20, {{60, 50, c.peak, 2.0}});
        const StartStatistics s = measureStart(f.state, 1, 60, 50);
        EXPECT_EQ(s.saturated, c.saturated) << c.depth << " bits, peak sample " << c.peak + 20;
        EXPECT_EQ(s.startPeak, c.peak + 20);
        EXPECT_NEAR(s.backgroundMean, 20, 1.0);
    }
}

TEST(PhotometryTest, AClippedStarGetsItsAmplitudeFromTheWings) {
    // The top of the star is flat at 255. The width fit of a clipped star uses a fixed model
    // height, so width and amplitude trade against each other; for a lightly clipped star their
    // product, the flux, still follows the star.
    {
        OneFrame f(8, 20, {{60, 50, 420, 2.5}});
        measureObject(f.state, 1, f.context);
        measureObject(f.state, 1, f.context);
        const double trueFlux = 420 * std::numbers::pi * 2.5 * 2.5;
        EXPECT_NEAR(f.result().psfFlux, trueFlux, trueFlux * 0.1);
    }
    {
        // Deeply clipped: the factor is searched from 0.5 up, never down to the sky.
        OneFrame f(8, 20, {{60, 50, 1000, 2.5}});
        measureObject(f.state, 1, f.context);
        measureObject(f.state, 1, f.context);
        EXPECT_GE(f.result().amplitudeFactor, 0.4);
        EXPECT_GT(f.result().psfAmplitude, 200);
        EXPECT_TRUE(std::isfinite(f.result().psfFlux));
    }
}

TEST(PhotometryTest, PixelsOutsideTheImageTakeNoPart) {
    OneFrame f(8, 20, {{1, 50, 150, 2.0}});
    measureObject(f.state, 1, f.context);
    const ObjectFrameResult& r = f.result();
    ASSERT_EQ(r.x, 1);
    int inside = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (insideDisk(dx, dy, 3) && 1 + dx >= 0) ++inside;
    EXPECT_EQ(r.apertureCount, inside);
    EXPECT_LT(r.apertureCount, 29 + 8);
    double sum = 0;
    const auto frame = test::renderFrame(120, 100, 8, 20, {{1, 50, 150, 2.0}});
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (insideDisk(dx, dy, 3) && 1 + dx >= 0)
                sum += frame[std::size_t(50 + dy) * 120 + std::size_t(1 + dx)];
    EXPECT_EQ(r.apertureSum, sum);
    EXPECT_NEAR(r.psfWidth, 2.0, 0.1);
}

TEST(PhotometryTest, SmoothingAveragesTheBoxBeforeSumming) {
    OneFrame plain(8, 20, {{60, 50, 150, 2.5}});
    OneFrame smooth(8, 20, {{60, 50, 150, 2.5}});
    smooth.context.options.smoothing = true;
    measureObject(plain.state, 1, plain.context);
    measureObject(smooth.state, 1, smooth.context);
    // The binomial kernel keeps the sky level but spreads the star: less light inside the aperture.
    EXPECT_NEAR(smooth.result().backgroundMean, plain.result().backgroundMean, 0.2);
    EXPECT_LT(smooth.result().netSignal, plain.result().netSignal);
    EXPECT_GT(smooth.result().netSignal, 0.8 * plain.result().netSignal);
    EXPECT_EQ(std::fmod(smooth.result().apertureSum * 16, 1.0), 0.0); // sums of sixteenths
}

TEST(PhotometryTest, ReplayStoresNothingAndBrowsingStores) {
    OneFrame f(8, 20, {{60, 50, 150, 2.5}});
    measureObject(f.state, 1, f.context); // Idle: a browsed frame is stored
    EXPECT_EQ(f.state.frameRecord(0).measured, 1);
    const FrameRecord before = f.state.frameRecord(0);
    f.state.measureMode = MeasureMode::Measured;
    test::loadFrameIntoState(f.state, 120, 100, 8, test::renderFrame(120, 100, 8, 40, {{60, 50, 90, 2.5}}));
    measureObject(f.state, 1, f.context);
    std::array<std::uint8_t, frameRecordBytes> a{}, b{};
    encodeFrameRecord(before, a);
    encodeFrameRecord(f.state.frameRecord(0), b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(f.state.object(1).x, before.object(1).x);
}

TEST(PhotometryTest, NothingIsMeasuredWithoutAVideoOrACurrentObject) {
    OneFrame f(8, 20, {{60, 50, 150, 2.5}});
    f.state.selectObject(0);
    measureObject(f.state, 1, f.context);
    EXPECT_EQ(f.state.frameRecord(0).measured, 0);
    f.state.selectObject(1);
    f.state.videoLoaded = false;
    measureObject(f.state, 1, f.context);
    EXPECT_EQ(f.state.frameRecord(0).measured, 0);
}

} // namespace
} // namespace orv

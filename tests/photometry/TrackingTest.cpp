/*
 * Checks how objects follow their stars from one frame to the next. The template search is
 * compared with a slow, direct version of the same calculation on noisy frames. The other tracking
 * tests place objects on a first frame, measure it to settle anchors and offsets, load a second
 * frame with moved or faded stars, and then check where measureAllObjects leaves each object.
 * Tracking settings that a test changes after the setup therefore affect the second frame only.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "photometry/Masks.h"
#include "photometry/MeasurementRun.h"
#include "photometry/Photometry.h"
#include "photometry/Placement.h"
#include "photometry/SyntheticFrames.h"
#include "photometry/Tracking.h"

namespace orv {
namespace {

using test::Star;
constexpr int W = 160;
constexpr int H = 120;

// The template search written the plain way: every candidate of the tracking disk scored over its
// whole box, pixel by pixel in row order.
std::pair<int, int> plainTemplateSearch(const MeasurementState& state, int k, int x0, int y0, double m0) {
    const MeasureObject& o = state.object(k);
    const FrameSource& src = state.source;
    const int t = o.trackingRadius;
    double best = 1e18;
    // The zero step is the answer when no candidate scores below the starting value, for example
    // when no usable pixel is found.
    std::pair<int, int> bestOffset{0, 0};
    for (int sy = -t; sy <= t; ++sy)
        for (int sx = -t; sx <= t; ++sx) {
            if (!o.trackingDiskMask.at(sx, sy)) continue;
            double sum = 0;
            int count = 0;
            for (int dy = -25; dy <= 25; ++dy)
                for (int dx = -25; dx <= 25; ++dx) {
                    const int x = x0 + sx + dx;
                    const int y = y0 + sy + dy;
                    if (x < 0 || y < 0 || x >= src.width || y >= src.height) continue;
                    const std::uint16_t v = src.sampleAt(x, y);
                    // Saturated samples say nothing about the star's shape and are left out:
                    // values above 235 at 8 bits, but only 65535 itself at 16.
                    if (src.bitDepth == 16 ? v == 65535 : v > 235) continue;
                    // The model is the template scaled to the reference peak on top of the
                    // background m0.
                    const double d = v - state.psfTemplates.at(o.psfIndex, dx, dy) * o.referencePeak - m0;
                    sum += d * d;
                    ++count;
                }
            // This is not the root mean square, as the count stays outside the root. Four pixels
            // that are off by 3 score 6 / 4 = 1.5, while sixteen score 12 / 16 = 0.75, so
            // candidates with more usable pixels are favoured.
            const double score = count == 0 ? 1e18 : std::sqrt(sum) / count;
            // With a strict comparison the first of equal scores in row order wins. The search
            // under test must break ties the same way, since the offsets are compared exactly.
            if (score < best) {
                best = score;
                bestOffset = {sx, sy};
            }
        }
    return bestOffset;
}

TEST(TemplateSearchTest, MatchesThePlainLoopsOnNoisyFramesAndAtTheEdges) {
    // The fixed seed makes a failing case come back on the next run.
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 6);
    std::uniform_real_distribution<double> where(-3, 3);
    int cases = 0;
    // Apart from the central position, the starting points are so close to an edge or corner that
    // the 51-pixel box runs off the image.
    for (int depth : {8, 16})
        for (int radius : {0, 1, 3, 5, 6, 12, 25})
            for (auto [cx, cy] : {std::pair{80, 60}, {4, 60}, {80, 117}, {158, 2}}) {
                MeasurementState state;
                const double scale = depth == 16 ? 200 : 1;
                Star star{cx + where(rng), cy + where(rng), 120 * scale, 2.4};
                auto frame = test::renderFrame(W, H, depth, 30 * scale, {star});
                for (auto& v : frame)
                    v = static_cast<std::uint16_t>(
                        std::clamp(v + noise(rng) * scale, 0.0, depth == 16 ? 65535.0 : 255.0));
                test::loadFrameIntoState(state, W, H, depth, frame);
                MeasureObject& o = state.object(1);
                // These values are normally recorded by a placement. They are set by hand here so
                // that both searches start from the same known model, and the radius is set before
                // the masks are built from it.
                o.psfIndex = 2;
                o.referencePeak = 120 * scale;
                o.trackingRadius = radius;
                buildSearchMasks(o, 10);
                const double m0 = 30 * scale;
                EXPECT_EQ(templateSearch(state, 1, cx, cy, m0), plainTemplateSearch(state, 1, cx, cy, m0))
                    << depth << " bits, radius " << radius << " at " << cx << "," << cy;
                ++cases;
            }
    // Two depths, seven radii and four positions; the count guards against a loop that silently
    // skips cases.
    EXPECT_EQ(cases, 56);
}

TEST(TemplateSearchTest, AnObjectWithoutATemplateDoesNotMove) {
    MeasurementState state;
    test::loadFrameIntoState(state, W, H, 8, test::renderFrame(W, H, 8, 20, {{83, 61, 150, 2.5}}));
    MeasureObject& o = state.object(1);
    o.trackingRadius = 6;
    buildSearchMasks(o, 10);
    ASSERT_EQ(o.psfIndex, 0); // never placed
    // The star is only (3, 1) away and well within the radius of 6, so the missing template is
    // what keeps the object in place.
    EXPECT_EQ(templateSearch(state, 1, 80, 60, 20), (std::pair{0, 0}));
}

// Objects placed on frame 0's stars, then the next frame measured with the given options.
struct TwoFrames {
    MeasurementState state;
    MeasureContext context;

    // The order matters: the first star must be placed before others are added, and the first
    // frame must be measured before the second replaces it. The second frame is only loaded here,
    // so a test can still change modes before measuring it.
    TwoFrames(const std::vector<Star>& first, const std::vector<Star>& second, const MeasureContext& c,
              int trackingRadius = 6)
        : context(c) {
        context.controls.trackingRadius = trackingRadius;
        test::loadFrameIntoState(state, W, H, 8, test::renderFrame(W, H, 8, 20, first));
        state.setDefined(true, 1);
        state.selectObject(1);
        state.noStarYet = false;
        placeObject(state, int(first[0].x), int(first[0].y), context.controls);
        for (std::size_t i = 1; i < first.size(); ++i)
            EXPECT_EQ(addObject(state, int(first[i].x), int(first[i].y), context.controls),
                      AddObjectResult::Added);
        // Adding leaves the newest object selected, so the selection goes back to the target.
        state.selectObject(1);
        measureAllObjects(state, context); // the refresh after placing: anchors and offsets
        test::loadFrameIntoState(state, W, H, 8, test::renderFrame(W, H, 8, 20, second));
    }
    std::pair<int, int> at(int k) const { return {state.object(k).x, state.object(k).y}; }
};

// Without linking, an object is judged by its own star alone and not by its offset from a base
// star.
MeasureContext individual() {
    MeasureContext c;
    c.options.linked = false;
    return c;
}

TEST(TrackingTest, DriftFollowsTheStarWithinItsRadius) {
    TwoFrames f({{80, 60, 150, 2.5}}, {{82, 59, 150, 2.5}}, individual());
    measureAllObjects(f.state, f.context);
    EXPECT_EQ(f.at(1), (std::pair{82, 59}));
}

TEST(TrackingTest, RadiusZeroNeverMovesByTheTemplate) {
    TwoFrames f({{80, 60, 150, 2.5}}, {{82, 59, 150, 2.5}}, individual(), 0);
    measureAllObjects(f.state, f.context);
    EXPECT_EQ(f.at(1), (std::pair{80, 60}));
}

TEST(TrackingTest, AStepLongerThanTheRadiusIsRefused) {
    // (4, 4) lies inside the radius-5 disk, but is 6 pixels away when rounded.
    TwoFrames f({{80, 60, 150, 2.5}}, {{84, 64, 150, 2.5}}, individual(), 5);
    measureAllObjects(f.state, f.context);
    EXPECT_EQ(f.at(1), (std::pair{80, 60}));
}

TEST(TrackingTest, AFaintStarSkipsTheSearch) {
    // The star moves by only 2 pixels, which the radius of 6 would allow. Its peak has dropped
    // from 150 to 60, and that alone must hold the object back.
    TwoFrames f({{80, 60, 150, 2.5}}, {{82, 60, 60, 2.5}}, individual());
    measureAllObjects(f.state, f.context);
    EXPECT_EQ(f.at(1), (std::pair{80, 60}));
}

TEST(TrackingTest, AnchorAndOffModesStayByTheAnchor) {
    {
        TwoFrames f({{80, 60, 150, 2.5}}, {{82, 61, 150, 2.5}}, individual());
        f.state.object(1).trackingMode = TrackingMode::Anchor;
        measureAllObjects(f.state, f.context);
        EXPECT_EQ(f.at(1), (std::pair{82, 61})); // anchor + best step
    }
    {
        TwoFrames f({{80, 60, 150, 2.5}}, {{82, 61, 150, 2.5}}, individual());
        f.state.object(1).trackingMode = TrackingMode::Off;
        measureAllObjects(f.state, f.context);
        EXPECT_EQ(f.at(1), (std::pair{80, 60}));
    }
}

TEST(TrackingTest, PeakRefinementJumpsToTheBrightestPixel) {
    MeasureContext c = individual();
    c.options.trackToImage = false;
    // The radius of 0 rules out a template step, so the move of 3 pixels must come from the peak
    // refinement.
    TwoFrames f({{80, 60, 150, 2.5}}, {{83, 60, 150, 2.5}}, c, 0);
    measureAllObjects(f.state, f.context);
    EXPECT_EQ(f.at(1), (std::pair{83, 60}));
}

TEST(TrackingTest, LinkedObjectsKeepTheirOffsetFromTheBaseStar) {
    // Target at (80, 60) fades out; base star at (120, 40) drifts by (2, 1).
    TwoFrames f({{80, 60, 150, 2.5}, {120, 40, 200, 2.5}}, {{82, 61, 5, 2.5}, {122, 41, 200, 2.5}},
                MeasureContext{});
    // Object 2 is the base: 80 - 120 = -40 and 60 - 40 = 20.
    EXPECT_EQ(f.state.object(1).offsetFromBaseX, -40);
    EXPECT_EQ(f.state.object(1).offsetFromBaseY, 20);
    EXPECT_EQ(f.state.object(2).offsetFromBaseX, 0);
    measureAllObjects(f.state, f.context);
    EXPECT_EQ(f.at(2), (std::pair{122, 41}));
    // With a peak of 5 the target is too faint to follow, so its position comes from the base
    // star: 122 - 40 = 82 and 41 + 20 = 61.
    EXPECT_EQ(f.at(1), (std::pair{82, 61}));
}

TEST(TrackingTest, LinkedStepsMustStayBelowTheTolerance) {
    // The target moves by one pixel against the base star; tolerance 1 refuses (1 >= 1), 2 allows.
    for (int tolerance : {1, 2}) {
        TwoFrames f({{80, 60, 150, 2.5}, {120, 40, 200, 2.5}}, {{81, 60, 150, 2.5}, {120, 40, 200, 2.5}},
                    MeasureContext{});
        for (int k = 1; k <= 2; ++k) f.state.object(k).tolerance = tolerance;
        measureAllObjects(f.state, f.context);
        EXPECT_EQ(f.at(1), (std::pair{tolerance == 1 ? 80 : 81, 60})) << "tolerance " << tolerance;
    }
}

TEST(TrackingTest, BeforeTheFirstClickEveryObjectSitsAtTheDefaultSpot) {
    TwoFrames f({{80, 60, 150, 2.5}}, {{82, 59, 150, 2.5}}, individual());
    // Raising the flag again after a placement shows that it overrides tracking even when a star
    // is in reach.
    f.state.noStarYet = true;
    measureAllObjects(f.state, f.context);
    EXPECT_EQ(f.at(1), (std::pair{100, 100}));
}

TEST(TrackingTest, ReplayPutsObjectsOnTheirStoredPositions) {
    TwoFrames f({{80, 60, 150, 2.5}}, {{82, 59, 150, 2.5}}, individual());
    // The stored position matches neither the placed (80, 60) nor the star at (82, 59), so
    // reaching it proves that replay reads the record and does not track.
    f.state.frameRecord(0).object(1).x = 77;
    f.state.frameRecord(0).object(1).y = 55;
    f.state.measureMode = MeasureMode::Measured;
    measureAllObjects(f.state, f.context);
    EXPECT_EQ(f.at(1), (std::pair{77, 55}));
}

} // namespace
} // namespace orv

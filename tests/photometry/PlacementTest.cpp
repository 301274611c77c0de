/*
 * Checks how a click becomes the position and reference values of an object, and how objects are
 * added, deleted and chosen. A test draws a small frame into the shared state, runs one placement
 * function and reads the outcome back from the same state. The tests that call locateStar directly
 * build the masks first, while those that go through placeObject or addObject leave that to the
 * call. Blank frames are used where the object should land exactly on the click, and drawn stars
 * where it should snap to a peak.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/Numeric.h"
#include "photometry/Masks.h"
#include "photometry/Placement.h"

namespace orv {
namespace {

// GoogleTest builds a new fixture for each test, so the state and controls start from their
// defaults there. Rounds of a loop inside one test share them, which is why such loops redraw the
// frame or call resetObjects before checking again.
class PlacementTest : public ::testing::Test {
protected:
    MeasurementState state;
    ApertureControls controls;

    // Replaces only the frame: objects, masks and selection in the state survive. The byte count
    // doubles at 16 bits, and the size and depth must be stored before the fill loop because set()
    // reads them.
    void makeFrame(int width, int height, int depth, std::uint16_t fill = 0) {
        FrameSource& s = state.source;
        s.width = width;
        s.height = height;
        s.bitDepth = depth;
        s.frameCount = 1;
        s.frameBytes = width * height * (depth == 16 ? 2 : 1);
        s.pixelBuffer.assign(static_cast<std::size_t>(s.frameBytes), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) set(x, y, fill);
    }
    // There is no bounds check, so the caller must stay inside the frame. At 16 bits the low byte
    // goes first: 5000 is 0x1388 and is stored as 0x88, 0x13. At 8 bits only the low byte is kept,
    // so values must not exceed 255.
    void set(int x, int y, std::uint16_t v) {
        FrameSource& s = state.source;
        auto i = static_cast<std::size_t>(y * s.width + x);
        if (s.bitDepth == 16) {
            s.pixelBuffer[2 * i] = static_cast<std::uint8_t>(v & 0xff);
            s.pixelBuffer[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        } else {
            s.pixelBuffer[i] = static_cast<std::uint8_t>(v);
        }
    }
    // A star of the program's own point-spread shape, on a flat background, rounded to samples.
    void drawStar(int cx, int cy, double width, double amplitude, double background) {
        // Every pixel is overwritten, so a frame holds one such star and anything set earlier is
        // lost. Background plus amplitude must fit the sample depth, since nothing clips the sum:
        // 20 + 180 gives a peak of 200 at 8 bits.
        for (int y = 0; y < state.source.height; ++y)
            for (int x = 0; x < state.source.width; ++x) {
                double r = std::hypot(x - cx, y - cy);
                set(x, y, static_cast<std::uint16_t>(nearest(background + amplitude * psfShape(r, width))));
            }
    }
    // Objects 1..n defined, object `current` selected.
    void defineObjects(int n, int current) {
        // The objects are defined without a gap. A current object of 0 means that none is
        // selected.
        for (int k = 1; k <= n; ++k) state.setDefined(true, k);
        state.selectObject(current);
    }
};

// ---- locateStar ----

TEST_F(PlacementTest, LocateSnapsToThePeakWithinTenPixels) {
    makeFrame(64, 64, 8, 10);
    set(30, 30, 200);
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) set(30 + dx, 30 + dy, 120);
    set(33, 41, 250); // brighter, but 11 rows below the click: outside the search disk
    controls.trackingRadius = 7;
    buildMasks(state, 1, controls); // peakSearchRadius is still 0 here: locateStar must widen it

    EXPECT_EQ(locateStar(state, 1, 33, 30, controls), std::pair(30, 30));
    const MeasureObject& o = state.object(1);
    EXPECT_EQ(o.x, 30);
    EXPECT_EQ(o.y, 30);
    EXPECT_EQ(state.peakSearchRadius, 10);
    EXPECT_EQ(o.trackingRadius, 7);
    // Widening the peak search to 10 must not leak into the tracking disk, which still ends at the
    // 7 pixels taken from the controls.
    EXPECT_EQ(o.trackingDiskMask.at(7, 0), 1);
    EXPECT_EQ(o.trackingDiskMask.at(8, 0), 0);
}

TEST_F(PlacementTest, LocateTakesTheFirstOfEqualPeaksInRowOrder) {
    struct Case {
        std::vector<std::pair<int, int>> peaks; // offsets from the click, all of sample 100
        std::pair<int, int> expected;
    };
    // All offsets lie within the search radius of 10, so only the scan order decides. In the third
    // case (5, 8) wins although its dx is the largest, because row 8 is visited before row 9.
    const Case cases[] = {
        {{{-2, 1}, {2, -1}}, {2, -1}}, // smaller dy first, whatever dx
        {{{3, 0}, {-3, 0}}, {-3, 0}},  // same row: smaller dx first
        {{{0, 9}, {-1, 9}, {5, 8}}, {5, 8}},
    };
    for (const Case& c : cases) {
        // Redrawing the frame removes the peaks of the previous case, which would otherwise tie
        // with the new ones.
        makeFrame(64, 64, 8, 5);
        for (auto [dx, dy] : c.peaks) set(30 + dx, 30 + dy, 100);
        buildMasks(state, 1, controls);
        auto [x, y] = locateStar(state, 1, 30, 30, controls);
        EXPECT_EQ(std::pair(x - 30, y - 30), c.expected) << "first peak " << c.peaks[0].first;
    }
}

TEST_F(PlacementTest, LocateOnABlankFrameKeepsTheClick) {
    makeFrame(64, 64, 8);
    buildMasks(state, 1, controls);
    // All samples are equal here too, yet the result is the click and not the first pixel of the
    // disk in row order: a sample of zero does not count as a peak.
    EXPECT_EQ(locateStar(state, 1, 20, 25, controls), std::pair(20, 25));
    const MeasureObject& o = state.object(1);
    EXPECT_EQ(o.referencePeak, 0);
    EXPECT_EQ(o.backgroundSum, 0);
    EXPECT_EQ(o.psfIndex, 1); // every width scores 0; the first wins
}

TEST_F(PlacementTest, LocateSkipsPixelsOutsideTheImage) {
    // The star sits at (1, 0) with neighbours cut off by the top edge. The samples need 16 bits,
    // as even the background of 300 exceeds a byte.
    makeFrame(40, 30, 16, 300);
    set(1, 0, 5000);
    set(0, 0, 2000);
    set(2, 0, 2000);
    set(1, 1, 2000);
    buildMasks(state, 1, controls);

    // A click may itself lie off the image. From (-5, -5) the star is about 7.8 pixels away and
    // from (8, 3) about 7.6, both within the search radius of 10.
    for (auto [cx, cy] : {std::pair{0, 2}, {-5, -5}, {8, 3}})
        EXPECT_EQ(locateStar(state, 1, cx, cy, controls), std::pair(1, 0)) << cx << "," << cy;

    // From (0, 2) the star lies inside the inner radius; the background counts only the pixels
    // of the annulus that fall on the image.
    locateStar(state, 1, 0, 2, controls);
    const MeasureObject& o = state.object(1);
    int inside = 0;
    // Offsets are relative to the click at (0, 2) on a 40 by 30 image, so a pixel is on the image
    // when dx runs from 0 to 39 and dy from -2 to 27.
    for (int dy = -maskHalf; dy <= maskHalf; ++dy)
        for (int dx = -maskHalf; dx <= maskHalf; ++dx)
            if (o.backgroundMask.at(dx, dy) && dx >= 0 && dy >= -2 && dx < 40 && dy < 28) ++inside;
    // 1284 is the pixel count of the whole annulus with the default radii, so a smaller count
    // proves that the edge really cuts it.
    EXPECT_LT(inside, 1284);
    EXPECT_EQ(o.backgroundSum, 300.0 * inside);
    // The peak is stored above the background mean: 5000 - 300.
    EXPECT_EQ(o.referencePeak, 4700);
}

TEST_F(PlacementTest, LocateWithNoBackgroundPixelsUsesZeroMean) {
    // The whole image lies within the inner radius around the click, so the annulus has no pixel
    // to average. The mean must then be 0 instead of a division by zero, and the reference peak is
    // the full 90, not 90 - 50.
    makeFrame(3, 3, 8, 50);
    set(1, 1, 90);
    buildMasks(state, 1, controls);
    EXPECT_EQ(locateStar(state, 1, 1, 1, controls), std::pair(1, 1));
    EXPECT_EQ(state.object(1).backgroundSum, 0);
    EXPECT_EQ(state.object(1).referencePeak, 90);
}

TEST_F(PlacementTest, LocateRecordsReferenceValuesOfAGaussianStar) {
    makeFrame(100, 100, 8);
    // Wings below half a count beyond the inner radius. The background is taken around the click,
    // so the click is on the star here to keep it clear of the wings.
    drawStar(40, 40, 2.0, 180, 20);
    buildMasks(state, 1, controls);
    EXPECT_EQ(locateStar(state, 1, 40, 40, controls), std::pair(40, 40));
    const MeasureObject& o = state.object(1);
    // The rounded wings add nothing in the annulus, so the sum is exactly 20 for each of its 1284
    // pixels and the peak of 200 leaves 180 above the mean.
    EXPECT_DOUBLE_EQ(o.backgroundSum, 20.0 * 1284);
    EXPECT_DOUBLE_EQ(o.referencePeak, 180);
    EXPECT_EQ(o.psfIndex, 2);
}

TEST_F(PlacementTest, LocatePicksTheTemplateClosestToTheStarWidth) {
    // A wide background annulus keeps the wings of the broader stars out of the mean.
    controls.innerRadius = 15;
    controls.outerRadius = 25;
    // Each pair is a star width and the template index expected for it. The widths lie off the
    // whole numbers, so the test needs the closest template and not an exact match.
    const std::pair<double, int> cases[] = {{1.1, 1}, {2.2, 2}, {4.8, 5}, {6.6, 7}, {8.3, 8}};
    for (auto [width, expected] : cases) {
        makeFrame(80, 80, 16);
        drawStar(40, 40, width, 20000, 1000);
        buildMasks(state, 1, controls);
        // The click is one pixel off in both directions. The position is asserted first because
        // the template comparison means little around a wrong centre.
        ASSERT_EQ(locateStar(state, 1, 39, 41, controls), std::pair(40, 40)) << width;
        EXPECT_EQ(state.object(1).psfIndex, expected) << width;
    }
}

// ---- placeObject ----

TEST_F(PlacementTest, PlaceAnchorsTheCurrentObjectAndRecordsOffsetsFromTheBase) {
    // The frame is blank, so object 3 lands exactly on the click and the expected offsets can be
    // worked out by hand.
    makeFrame(100, 100, 8);
    defineObjects(3, 3);
    state.object(1).x = 10;
    state.object(1).y = 20;
    state.object(2).x = 30;
    state.object(2).y = 25;
    state.setDefined(true, 5); // beyond the gap at 4: not visited
    state.object(5).offsetFromBaseX = 99;
    state.initialisePositions = true;
    // Both this flag and the one above start at the opposite of their expected final value, so the
    // checks below show that placeObject changed them.
    state.widthSearchOn = false;
    controls.apertureRadius = 2;

    placeObject(state, 50, 60, controls);
    const MeasureObject& o = state.object(3);
    EXPECT_EQ(std::pair(o.x, o.y), std::pair(50, 60));
    EXPECT_EQ(std::pair(o.anchorX, o.anchorY), std::pair(50, 60));
    EXPECT_EQ(o.apertureRadius, 2);
    EXPECT_EQ(o.apertureMask.at(2, 2), 0);
    // Object 2 is the base. Object 1 gets 10 - 30 = -20 and 20 - 25 = -5, and the newly placed
    // object 3 gets 50 - 30 = 20 and 60 - 25 = 35, so the offsets must be taken after the
    // placement.
    EXPECT_EQ(std::pair(state.object(1).offsetFromBaseX, state.object(1).offsetFromBaseY),
              std::pair(-20, -5));
    EXPECT_EQ(std::pair(state.object(2).offsetFromBaseX, state.object(2).offsetFromBaseY), std::pair(0, 0));
    EXPECT_EQ(std::pair(o.offsetFromBaseX, o.offsetFromBaseY), std::pair(20, 35));
    EXPECT_EQ(state.object(5).offsetFromBaseX, 99);
    EXPECT_FALSE(state.initialisePositions);
    EXPECT_EQ(state.ledArea.y, 20); // the target's row, not the placed object's
    EXPECT_TRUE(state.widthSearchOn);
    EXPECT_TRUE(state.firstMeasurement[3]);
    EXPECT_FALSE(state.firstMeasurement[1]);
    EXPECT_EQ(state.peakSearchRadius, 10);
}

TEST_F(PlacementTest, PlaceKeepsOffsetsUnlessAskedAndSeveralObjectsExist) {
    struct Case {
        bool initialise;
        int defined;
    };
    // Either condition alone is not enough: the first case asks for offsets with one object, the
    // second has three objects but does not ask. Recomputing would replace the 7 by 50 - 30 = 20,
    // and the request flag must stay as it was.
    for (const Case c : {Case{true, 1}, Case{false, 3}}) {
        state.resetObjects();
        makeFrame(100, 100, 8);
        defineObjects(c.defined, 1);
        state.object(2).x = 30;
        state.object(1).offsetFromBaseX = 7;
        state.initialisePositions = c.initialise;
        placeObject(state, 50, 60, controls);
        EXPECT_EQ(state.object(1).offsetFromBaseX, 7) << c.defined;
        EXPECT_EQ(state.initialisePositions, c.initialise) << c.defined;
        EXPECT_EQ(state.ledArea.y, 60) << c.defined; // object 1 itself was placed
    }
}

TEST_F(PlacementTest, PlaceSnapsToTheStarNearTheClick) {
    makeFrame(100, 100, 8);
    drawStar(47, 62, 2.0, 150, 10);
    defineObjects(1, 1);
    placeObject(state, 50, 60, controls);
    // The star is about 3.6 pixels from the click. The anchor must be the star's position, because
    // anchored tracking starts from it.
    EXPECT_EQ(std::pair(state.object(1).anchorX, state.object(1).anchorY), std::pair(47, 62));
    EXPECT_EQ(state.ledArea.y, 62);
}

TEST_F(PlacementTest, PlaceWithoutCurrentObjectDoesNothing) {
    makeFrame(100, 100, 8);
    state.setDefined(true, 1);
    state.ledArea.y = 3;
    placeObject(state, 50, 60, controls);
    // 100 is the position an object has before any placement. The search radius of 0 shows that
    // the star search did not run either, as it would have widened it to 10.
    EXPECT_EQ(state.object(1).x, 100);
    EXPECT_EQ(state.ledArea.y, 3);
    EXPECT_EQ(state.peakSearchRadius, 0);
    EXPECT_FALSE(state.firstMeasurement[1]);
}

// ---- add, delete, choose ----

TEST_F(PlacementTest, AddDefinesSelectsAndPlacesTheNextObject) {
    makeFrame(100, 100, 8);
    drawStar(52, 58, 2.0, 150, 10);
    defineObjects(1, 1);
    // A leftover mode on the still undefined object shows that adding resets it to Drift.
    state.object(2).trackingMode = TrackingMode::Anchor;
    state.initialisePositions = false;

    EXPECT_EQ(addObject(state, 50, 60, controls), AddObjectResult::Added);
    const MeasureObject& o = state.object(2);
    EXPECT_TRUE(o.defined);
    EXPECT_EQ(state.currentObject(), 2);
    EXPECT_EQ(o.trackingMode, TrackingMode::Drift);
    EXPECT_EQ(std::pair(o.anchorX, o.anchorY), std::pair(52, 58));
    EXPECT_EQ(o.apertureMask.at(3, 2), 1);
    EXPECT_TRUE(state.firstMeasurement[2]);
    // placeObject lowers this flag once several objects exist, yet it must be up when the add is
    // finished, so that offsets are still due for the enlarged set.
    EXPECT_TRUE(state.initialisePositions);
    EXPECT_EQ(state.definedObjectCount(), 2);
}

TEST_F(PlacementTest, AddIsRefusedWhileResultsExistAndChangesNothing) {
    for (MeasureMode mode : {MeasureMode::Measured, MeasureMode::Measuring}) {
        makeFrame(100, 100, 8);
        state.resetObjects();
        defineObjects(2, 2);
        state.measureMode = mode;
        state.initialisePositions = false;
        // The refusal must come before any change: object 3 stays undefined, object 2 stays
        // selected, and neither leaves its initial position for the click at 50.
        EXPECT_EQ(addObject(state, 50, 60, controls), AddObjectResult::RefusedWhileResults);
        EXPECT_FALSE(state.isDefined(3));
        EXPECT_EQ(state.currentObject(), 2);
        EXPECT_EQ(state.object(3).x, 100);
        EXPECT_EQ(state.object(2).x, 100);
        EXPECT_EQ(state.peakSearchRadius, 0);
        EXPECT_FALSE(state.initialisePositions);
        EXPECT_FALSE(state.firstMeasurement[3]);
    }
}

TEST_F(PlacementTest, AddStopsAtTheTenthObject) {
    makeFrame(100, 100, 8);
    defineObjects(9, 9);
    EXPECT_EQ(addObject(state, 50, 60, controls), AddObjectResult::Added);
    EXPECT_EQ(state.currentObject(), 10);
    EXPECT_TRUE(state.isDefined(10));

    state.initialisePositions = false;
    EXPECT_EQ(addObject(state, 20, 20, controls), AddObjectResult::Full);
    EXPECT_EQ(state.currentObject(), 10);
    // The refused click at (20, 20) must not move the selected tenth object, which stays at the x
    // of the first click.
    EXPECT_EQ(state.object(10).x, 50);
    EXPECT_FALSE(state.initialisePositions);
}

TEST_F(PlacementTest, DeleteRemovesOnlyTheLastDefinedObject) {
    struct Case {
        int defined, current;
        bool removed;
        int currentAfter;
    };
    const Case cases[] = {
        {3, 2, false, 2}, // not the last one
        {1, 1, false, 1}, // the only one
        {3, 0, false, 0}, // none selected
        {3, 3, true, 2},
    };
    for (const Case& c : cases) {
        state.resetObjects();
        state.initialisePositions = false;
        // A removal needs the selected object to be the last one and not the only one. The
        // selection then falls back to the object before it, and new offsets are requested only if
        // something was removed.
        defineObjects(c.defined, c.current);
        EXPECT_EQ(deleteObject(state), c.removed) << c.defined << "/" << c.current;
        EXPECT_EQ(state.currentObject(), c.currentAfter) << c.defined << "/" << c.current;
        EXPECT_EQ(state.definedObjectCount(), c.removed ? c.defined - 1 : c.defined);
        EXPECT_EQ(state.initialisePositions, c.removed);
    }
}

TEST_F(PlacementTest, ChooseIsLimitedToTheLastDefinedObject) {
    defineObjects(3, 1);
    // The item is a list position counted from zero, so item 2 is object 3. Items 3 and 10 are cut
    // to the last defined object and -1 is raised to object 1.
    const std::pair<int, int> cases[] = {{0, 1}, {2, 3}, {3, 3}, {10, 3}, {-1, 1}};
    for (auto [item, expected] : cases) {
        EXPECT_EQ(chooseObject(state, item), expected) << item;
        EXPECT_EQ(state.currentObject(), expected) << item;
    }
    // The last case chose object 1, so no other slot may keep its selected flag from an earlier
    // round.
    for (int k = 1; k <= objectCount; ++k) EXPECT_EQ(state.object(k).selected, k == 1);
}

} // namespace
} // namespace orv

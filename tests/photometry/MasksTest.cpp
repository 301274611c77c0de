/*
 * Checks the pixel masks built around an object: aperture, background, their outlines, and the
 * search and fit disks. The fixture holds one MeasurementState and one set of controls; a test
 * changes the controls, builds the masks for a numbered object and reads cells by their offset
 * from the centre. Membership is decided by pixel corners against a circle, and for the lunar limb
 * also by a tilted strip. Building returns a reference into the state, so a later build of the
 * same object changes what an earlier reference shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "photometry/Masks.h"

namespace orv {
namespace {

// The sum is a count only because a cell holds 0 or 1.
int countSet(const ObjectMask& m) {
    int n = 0;
    for (auto c : m.cells) n += c;
    return n;
}

struct Cell {
    int dx, dy;
    bool in;
};

class MasksTest : public ::testing::Test {
protected:
    MeasurementState state;
    ApertureControls controls;

    MeasureObject& build(int k = 1) {
        buildMasks(state, k, controls);
        return state.object(k);
    }
    // The limb settings stay in the shared controls, so a later build in the same test uses them
    // too.
    MeasureObject& buildLimb(int angle, int halfWidth = 5, int k = 1) {
        controls.backgroundShape = BackgroundShape::LunarLimb;
        controls.limbAngle = angle;
        controls.limbHalfWidth = halfWidth;
        return build(k);
    }
};

// A pixel belongs to the aperture when its corner nearest the centre is within the radius. For (3,
// 2) that is 2.5² + 1.5² = 8.5 <= 9, so it is in; for (3, 3) it is 12.5, so it is out.
TEST_F(MasksTest, ApertureRadiusThreeAndItsEdge) {
    const MeasureObject& o = build();
    const Cell aperture[] = {{0, 0, true},  {3, 0, true},  {3, 1, true},   {3, 2, true},  {-2, -3, true},
                             {3, 3, false}, {4, 0, false}, {0, -4, false}, {-3, 3, false}};
    for (const Cell& c : aperture) EXPECT_EQ(o.apertureMask.at(c.dx, c.dy), c.in) << c.dx << "," << c.dy;
    // The 7 x 7 square without its four corners.
    EXPECT_EQ(countSet(o.apertureMask), 45);

    // The edge is the aperture's outer ring: the centre and (2, 0) lie wholly inside the circle.
    const Cell edge[] = {{3, 0, true},  {3, 2, true},  {2, 2, true},  {0, -3, true},
                         {0, 0, false}, {2, 0, false}, {3, 3, false}, {4, 0, false}};
    for (const Cell& c : edge) EXPECT_EQ(o.apertureEdgeMask.at(c.dx, c.dy), c.in) << c.dx << "," << c.dy;
    // 21 of the 45 pixels have even their far corner within the circle, which leaves 24 on the
    // edge. (2, 2) is on it because its far corner is at 12.5 > 9.
    EXPECT_EQ(countSet(o.apertureEdgeMask), 24);
    for (std::size_t i = 0; i < o.apertureEdgeMask.cells.size(); ++i)
        EXPECT_TRUE(!o.apertureEdgeMask.cells[i] || o.apertureMask.cells[i]) << i;
}

TEST_F(MasksTest, StandardAnnulusUsesFarCornerForInnerAndNearCornerForOuter) {
    const MeasureObject& o = build();
    // (0, 4): far corner at 20.5 <= 25; (2, 4): far at 26.5 > 25; (20, 0): near at 380.5 <= 400;
    // (14, 14): near at 364.5; (15, 15): near at 420.5.
    const Cell cells[] = {{0, 4, false}, {0, 5, true},   {2, 4, true},   {3, 3, false},
                          {20, 0, true}, {21, 0, false}, {14, 14, true}, {15, 15, false},
                          {0, 0, false}, {-20, 0, true}, {0, -21, false}};
    for (const Cell& c : cells) EXPECT_EQ(o.backgroundMask.at(c.dx, c.dy), c.in) << c.dx << "," << c.dy;
    EXPECT_EQ(countSet(o.backgroundMask), 1284);

    // The outline is the union of the two cut rings.
    for (int dx = -maskHalf; dx <= maskHalf; ++dx)
        for (int dy = -maskHalf; dy <= maskHalf; ++dy)
            EXPECT_EQ(o.backgroundOutlineMask.at(dx, dy), cutByCircle(dx, dy, 5) || cutByCircle(dx, dy, 20))
                << dx << "," << dy;
    EXPECT_EQ(o.backgroundOutlineMask.at(0, 5), 1);
    EXPECT_EQ(o.backgroundOutlineMask.at(20, 0), 1);
    EXPECT_EQ(o.backgroundOutlineMask.at(10, 0), 0);
}

TEST_F(MasksTest, LunarLimbAtZeroDegreesIsTheAnnulusWithinFiveRows) {
    // Built before buildLimb, which changes the shared controls to the limb shape, and copied so
    // that it stays a plain annulus to compare with.
    const ObjectMask annulus = build(2).backgroundMask;
    const MeasureObject& o = buildLimb(0);
    for (int dx = -maskHalf; dx <= maskHalf; ++dx)
        for (int dy = -maskHalf; dy <= maskHalf; ++dy)
            EXPECT_EQ(o.backgroundMask.at(dx, dy), annulus.at(dx, dy) && std::abs(dy) <= 5)
                << dx << "," << dy;
}

TEST_F(MasksTest, LunarLimbStripFollowsTheAngleAndIsPointSymmetric) {
    const ObjectMask annulus = build(2).backgroundMask;
    for (int angle : {30, 45, -60, 90, -90, 7}) {
        const MeasureObject& o = buildLimb(angle, 4);
        const double rad = angle * std::numbers::pi / 180.0;
        const double t = std::tan(rad);
        // Half the strip's height along a column. The half width is measured at right angles to
        // the strip, so it grows with the tilt: 4 becomes 5.66 at 45 degrees. At ±90 degrees the
        // cosine in double is tiny but not zero, so t and e are huge yet finite, and the test
        // below still passes column 3 and fails column 5.
        const double e = 4 / std::cos(rad);
        for (int dx = -maskHalf; dx <= maskHalf; ++dx)
            for (int dy = -maskHalf; dy <= maskHalf; ++dy) {
                const bool strip = dy >= t * dx - e && dy <= t * dx + e;
                ASSERT_EQ(o.backgroundMask.at(dx, dy), annulus.at(dx, dy) && strip)
                    << "angle " << angle << " at " << dx << "," << dy;
                // Negating both offsets swaps the strip's two inequalities, and the annulus is
                // symmetric as well.
                ASSERT_EQ(o.backgroundMask.at(dx, dy), o.backgroundMask.at(-dx, -dy))
                    << "angle " << angle << " at " << dx << "," << dy;
            }
    }
}

TEST_F(MasksTest, LunarLimbOrientation) {
    // dy grows downwards, so a positive angle tilts the strip down to the right.
    struct Case {
        int angle, dx, dy;
        bool in;
    };
    // At 30 degrees and half width 5 the strip in column 16 runs from 9.24 - 5.77 = 3.46 to 15.01,
    // so dy = 9 is in and dy = -9 is out. At ±90 degrees it is upright and dx alone is limited to
    // 5.
    const Case cases[] = {
        {45, 10, 10, true},  {45, 10, -10, false}, {45, -10, -10, true}, {30, 16, 9, true},
        {30, 16, -9, false}, {-60, 6, -10, true},  {-60, 6, 10, false},  {90, 0, 15, true},
        {90, 4, -15, true},  {90, 6, 15, false},   {90, 15, 0, false},   {-90, -4, 12, true},
        {-90, 10, 0, false}, {0, 15, 5, true},     {0, 15, 6, false},
    };
    for (const Case& c : cases) {
        const MeasureObject& o = buildLimb(c.angle);
        EXPECT_EQ(o.backgroundMask.at(c.dx, c.dy), c.in)
            << "angle " << c.angle << " at " << c.dx << "," << c.dy;
    }
}

TEST_F(MasksTest, LunarLimbOutlineAtSixtyDegrees) {
    // θ = 60°, d = 5: edges dy = 1.732 dx ± 10, or as columns dx = 0.577 dy ± 5.77.
    const MeasureObject& o = buildLimb(60);
    // A steep edge moves more than one row per column, so marking one row in each column would
    // leave holes. Marking one column in each row as well fills them, and the second cell is set
    // only by that.
    const Cell cells[] = {
        {3, 15, true},  // on the row edge nearest(1.732·3 + 10) = 15
        {3, 16, true},  // only on the column edge nearest(0.577·16 − 5.77) = 3, outside the strip
        {4, 16, false}, // inside the strip, on no edge and no ring
        {0, 5, true},   // inside the strip, cut by the inner circle
        {20, 0, false}, // cut by the outer circle but outside the strip
        {0, 3, false},  // on no edge, inside the inner circle
        {-3, -16, true},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(o.backgroundOutlineMask.at(c.dx, c.dy), c.in) << c.dx << "," << c.dy;
    // Read before the flat strip is built, because that rebuilds the same object 1.
    EXPECT_EQ(o.backgroundMask.at(3, 16), 0);
    EXPECT_EQ(o.backgroundMask.at(4, 16), 1);

    // An edge point inside the inner circle is no outline: the lines are drawn on the annulus only.
    const MeasureObject& flat = buildLimb(0, 2);
    EXPECT_EQ(flat.backgroundOutlineMask.at(0, 2), 0);
    EXPECT_EQ(flat.backgroundOutlineMask.at(10, 2), 1);
    EXPECT_EQ(flat.backgroundOutlineMask.at(10, -2), 1);
    EXPECT_EQ(flat.backgroundOutlineMask.at(10, 3), 0);
}

TEST_F(MasksTest, SearchAndFitDisks) {
    controls.trackingRadius = 6;
    state.peakSearchRadius = 0;
    const MeasureObject& o = build();
    // A search radius of 0 gives an empty mask, not just the centre pixel.
    EXPECT_EQ(countSet(o.peakSearchMask), 0); // no object placed yet

    const Cell tracking[] = {{6, 0, true}, {6, 2, true}, {6, 3, false}, {7, 0, false}, {0, -6, true}};
    // The same near corner rule as for the aperture: (6, 2) is at 32.5 <= 36, (6, 3) at 36.5.
    for (const Cell& c : tracking) EXPECT_EQ(o.trackingDiskMask.at(c.dx, c.dy), c.in) << c.dx << "," << c.dy;
    const Cell fit[] = {{10, 0, true}, {10, 3, true}, {10, 4, false}, {11, 0, false}, {-7, 7, true}};
    for (const Cell& c : fit) EXPECT_EQ(o.fitDiskMask.at(c.dx, c.dy), c.in) << c.dx << "," << c.dy;

    // The peak search radius is read from the state, not from the controls. At 10 it matches the
    // radius of the fit disk, so the two masks must be equal.
    state.peakSearchRadius = 10;
    const MeasureObject& placed = build();
    EXPECT_EQ(placed.peakSearchMask.cells, placed.fitDiskMask.cells);

    controls.trackingRadius = 0;
    EXPECT_EQ(countSet(build().trackingDiskMask), 0);
}

TEST_F(MasksTest, BuildSearchMasksRebuildsOnlyTheTwoSearchDisks) {
    MeasureObject& o = state.object(3);
    o.trackingRadius = 2;
    // A mark in a mask that must not be touched; a full rebuild would replace it.
    o.apertureMask.at(0, 0) = 1;
    buildSearchMasks(o, 10);
    // At radius 2 the disk is a 3 x 3 block with three more pixels on each side, since (2, 1) is
    // at 2.5 <= 4 and (2, 2) at 4.5.
    EXPECT_EQ(countSet(o.trackingDiskMask), 9 + 4 * 3);
    EXPECT_EQ(o.peakSearchMask.at(10, 3), 1);
    EXPECT_EQ(o.peakSearchMask.at(10, 4), 0);
    EXPECT_EQ(countSet(o.apertureMask), 1);
    EXPECT_EQ(countSet(o.fitDiskMask), 0);
}

TEST_F(MasksTest, SettingsComeFromTheControls) {
    MeasureObject& o = state.object(4);
    // The controls given here hold no fit radius, so this value must be replaced by the 10
    // expected below.
    o.fitRadius = 3;
    // The values are matched by position, so their order must follow the fields of
    // ApertureControls.
    controls = {2, 7, 18, 9, 4, 30, 6, BackgroundShape::LunarLimb};
    buildMasks(state, 4, controls);
    EXPECT_EQ(o.apertureRadius, 2);
    EXPECT_EQ(o.innerRadius, 7);
    EXPECT_EQ(o.outerRadius, 18);
    EXPECT_EQ(o.trackingRadius, 9);
    EXPECT_EQ(o.tolerance, 4);
    EXPECT_EQ(o.limbAngle, 30);
    EXPECT_EQ(o.limbHalfWidth, 6);
    EXPECT_EQ(o.innerRadiusShown, 7);
    EXPECT_EQ(o.fitRadius, 10);
    EXPECT_EQ(o.backgroundShape, BackgroundShape::LunarLimb);
    EXPECT_EQ(countSet(o.apertureMask), 21);
    EXPECT_EQ(state.object(3).apertureMask.at(0, 0), 0); // other objects keep their masks

    // No shape chosen: the object keeps its own, and the masks follow it.
    controls.backgroundShape = std::nullopt;
    controls.limbAngle = 0;
    buildMasks(state, 4, controls);
    EXPECT_EQ(o.backgroundShape, BackgroundShape::LunarLimb);
    // Both cells lie in the annulus from 7 to 18. Only a level strip of half width 6 leaves out
    // (0, 10) and keeps (10, 0), which shows that the limb shape was kept and the new angle was
    // used.
    EXPECT_EQ(o.backgroundMask.at(0, 10), 0);
    EXPECT_EQ(o.backgroundMask.at(10, 0), 1);
}

TEST_F(MasksTest, LimbSineAndCosineInHundredths) {
    struct Case {
        int angle, sin100, cos100;
    };
    // Values are rounded to the nearest hundredth, not cut off: sin(-5°) = -0.087 gives -9 and
    // sin(1°) = 0.017 gives 2.
    const Case cases[] = {{0, 0, 100},  {30, 50, 87},   {45, 71, 71}, {-60, -87, 50},
                          {90, 100, 0}, {-90, -100, 0}, {1, 2, 100},  {-5, -9, 100}};
    for (const Case& c : cases) {
        const MeasureObject& o = buildLimb(c.angle);
        EXPECT_EQ(o.limbSin100, c.sin100) << c.angle;
        EXPECT_EQ(o.limbCos100, c.cos100) << c.angle;
    }
}

} // namespace
} // namespace orv

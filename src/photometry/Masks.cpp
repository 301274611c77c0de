#include "photometry/Masks.h"

#include <cmath>
#include <numbers>

#include "base/Numeric.h"

namespace orv {

namespace {

double square(double v) {
    return v * v;
}

// True when v == nearest(line). Near θ = ±90° (or 0° for the crossing lines) the line values
// reach about 1e17, since tan(90°) and 1/cos(90°) are huge but finite in doubles. Only values
// within the 51 x 51 box can match an offset, so larger ones are rejected here before rounding.
bool onLine(int v, double line) {
    if (!(std::fabs(line) <= maskHalf + 1.0)) return false;
    return nearest(line) == v;
}

} // namespace

double nearCornerSquared(int dx, int dy) {
    return square(std::abs(dx) - 0.5) + square(std::abs(dy) - 0.5);
}

double farCornerSquared(int dx, int dy) {
    return square(std::abs(dx) + 0.5) + square(std::abs(dy) + 0.5);
}

bool insideDisk(int dx, int dy, double r) {
    return nearCornerSquared(dx, dy) <= r * r;
}

bool cutByCircle(int dx, int dy, double r) {
    double r2 = r * r;
    return nearCornerSquared(dx, dy) <= r2 && farCornerSquared(dx, dy) > r2;
}

void buildSearchMasks(MeasureObject& object, std::int32_t peakSearchRadius) {
    for (int dx = -maskHalf; dx <= maskHalf; ++dx)
        for (int dy = -maskHalf; dy <= maskHalf; ++dy) {
            object.trackingDiskMask.at(dx, dy) = insideDisk(dx, dy, object.trackingRadius) ? 1 : 0;
            object.peakSearchMask.at(dx, dy) = insideDisk(dx, dy, peakSearchRadius) ? 1 : 0;
        }
}

void buildMasks(MeasurementState& state, int k, const ApertureControls& controls) {
    MeasureObject& o = state.object(k);
    o.apertureRadius = controls.apertureRadius;
    o.innerRadius = controls.innerRadius;
    o.outerRadius = controls.outerRadius;
    o.limbAngle = controls.limbAngle;
    o.limbHalfWidth = controls.limbHalfWidth;
    if (controls.backgroundShape) o.backgroundShape = *controls.backgroundShape;
    o.fitRadius = 10;
    o.trackingRadius = controls.trackingRadius;
    o.tolerance = controls.tolerance;

    const double theta = o.limbAngle * std::numbers::pi / 180.0;
    const double thetaPrime = (90.0 - o.limbAngle) * std::numbers::pi / 180.0;
    const double d = o.limbHalfWidth;
    // The strip's edges as rows per column (dy = t dx ± e) and as columns per row
    // (dx = t' dy ± e'); drawing both keeps the outline unbroken at steep and shallow angles.
    const double t = std::tan(theta);
    const double e = d / std::cos(theta);
    const double tPrime = std::tan(thetaPrime);
    const double ePrime = d / std::cos(thetaPrime);
    const bool limb = o.backgroundShape == BackgroundShape::LunarLimb;
    const double inner2 = square(o.innerRadius);
    const double outer2 = square(o.outerRadius);

    for (int dx = -maskHalf; dx <= maskHalf; ++dx)
        for (int dy = -maskHalf; dy <= maskHalf; ++dy) {
            const double nearSq = nearCornerSquared(dx, dy);
            const double farSq = farCornerSquared(dx, dy);
            const bool annulus = farSq > inner2 && nearSq <= outer2;
            const bool onRings = cutByCircle(dx, dy, o.innerRadius) || cutByCircle(dx, dy, o.outerRadius);

            bool background = annulus;
            bool outline = onRings;
            if (limb) {
                // Compared in doubles: t dx ± e may lie far beyond any integer type near ±90°.
                const bool inStrip = t * dx - e <= dy && dy <= t * dx + e;
                background = annulus && inStrip;
                const bool onRowEdge = onLine(dy, t * dx + e) || onLine(dy, t * dx - e);
                const bool onColumnEdge =
                    onLine(dx, tPrime * dy + ePrime) || onLine(dx, tPrime * dy - ePrime);
                outline = (inStrip && onRings) || ((onRowEdge || onColumnEdge) && annulus);
            }

            o.apertureMask.at(dx, dy) = insideDisk(dx, dy, o.apertureRadius) ? 1 : 0;
            o.apertureEdgeMask.at(dx, dy) = cutByCircle(dx, dy, o.apertureRadius) ? 1 : 0;
            o.backgroundMask.at(dx, dy) = background ? 1 : 0;
            o.backgroundOutlineMask.at(dx, dy) = outline ? 1 : 0;
            o.fitDiskMask.at(dx, dy) = insideDisk(dx, dy, o.fitRadius) ? 1 : 0;
        }
    buildSearchMasks(o, state.peakSearchRadius);

    o.limbSin100 = static_cast<std::int32_t>(nearest(100.0 * std::sin(theta)));
    o.limbCos100 = static_cast<std::int32_t>(nearest(100.0 * std::cos(theta)));
    o.innerRadiusShown = controls.innerRadius;
}

} // namespace orv

#pragma once

#include "photometry/ObjectSettings.h"
#include "state/MeasurementState.h"

namespace orv {

// Pixel inclusion rule of the masks: for the pixel at offset (dx, dy), `near` and `far` are the
// squared distances of its square's nearest and farthest corners from the centre.
double nearCornerSquared(int dx, int dy);
double farCornerSquared(int dx, int dy);
// Inside the disk of radius r: near <= r^2.
bool insideDisk(int dx, int dy, double r);
// Cut by the circle of radius r: near <= r^2 < far.
bool cutByCircle(int dx, int dy, double r);

// Rebuilds object k's settings (radii, limb angle and strip width, background shape, fit radius
// 10, tracking radius, tolerance) and its seven masks from the window's controls.
void buildMasks(MeasurementState& state, int k, const ApertureControls& controls);

// Rebuilds only the two masks whose radius changes when an object is placed: the peak-search disk
// (radius peakSearchRadius) and the tracking disk (radius trackingRadius).
void buildSearchMasks(MeasureObject& object, std::int32_t peakSearchRadius);

} // namespace orv

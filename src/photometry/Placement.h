#pragma once

#include <utility>

#include "photometry/ObjectSettings.h"
#include "state/MeasurementState.h"

namespace orv {

// Snaps (x, y) to the brightest pixel of the radius-10 peak disk around it on the loaded frame,
// records the object's reference peak and background, picks its best point-spread template, and
// moves object k there. Returns the located position. The frame must be loaded
// (FrameSource::hasFramePixels); without it the object is left alone and (x, y) returned.
std::pair<int, int> locateStar(MeasurementState& state, int k, int x, int y,
                               const ApertureControls& controls);

// Places the current object at image pixel (x, y): masks from the controls, snapped to its star,
// anchored there; offsets from the base star recorded when asked for; the LED area follows the
// target's row; the next measurement of the object starts a fresh width search. False, with
// nothing changed, when the frame shown could not be loaded: there is no star to snap to.
bool placeObject(MeasurementState& state, int x, int y, const ApertureControls& controls);

enum class AddObjectResult {
    Added,
    RefusedWhileResults, // a run's results exist: the window shows its refusal message
    Full,                // all objects in use
    NoFrame,             // the frame shown could not be loaded: nothing to place a star on
};

// "Add star": the object after the current one is defined at (x, y), tracked in "Drift" mode,
// selected and placed. `controls` are the window's controls after the add reset the radii
// (aperture 3, inner 5, outer 20, strip 5).
AddObjectResult addObject(MeasurementState& state, int x, int y, const ApertureControls& controls);

// "Delete star": removes the current object when it is the last defined one (and not the only
// one) and selects the one before it. True when an object was removed.
bool deleteObject(MeasurementState& state);

// "Current operation" list: the object an item stands for (item i is object i + 1), limited to
// the last defined object. Selects it and returns its number.
int chooseObject(MeasurementState& state, int item);

} // namespace orv

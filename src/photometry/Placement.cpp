/*
 * Turns a clicked pixel into a placed object and keeps the selected object in step as objects are
 * added, deleted or chosen. Placement builds the masks, moves the click to the brightest nearby
 * pixel, estimates the background and fits a point-spread width there; tracking later reuses that
 * peak, width and position. Adding goes through the same placement after selecting the new object,
 * because placement acts on the current one. The shared initialisePositions flag asks for anchors
 * and base offsets to be taken afresh.
 */
#include "photometry/Placement.h"

#include <cmath>
#include <cstdint>

#include "photometry/Masks.h"

namespace orv {

namespace {

// Positions come from clicks and may lie anywhere; the sums stay in 64 bits so that offsets of
// up to 25 pixels never overflow.
bool insideImage(const FrameSource& source, std::int64_t px, std::int64_t py) {
    return px >= 0 && py >= 0 && px < source.width && py < source.height;
}

} // namespace

std::pair<int, int> locateStar(MeasurementState& state, int k, int x, int y,
                               const ApertureControls& controls) {
    MeasureObject& o = state.object(k);
    const FrameSource& src = state.source;
    if (!src.hasFramePixels()) return {x, y};

    state.peakSearchRadius = 10;
    o.trackingRadius = controls.trackingRadius;
    buildSearchMasks(o, state.peakSearchRadius);

    // Starting from 0 with zero offsets leaves the position unmoved when no disk pixel inside the
    // image is above 0.
    double peak = 0;
    int peakDx = 0;
    int peakDy = 0;
    double backgroundSum = 0;
    int backgroundCount = 0;
    for (int dy = -maskHalf; dy <= maskHalf; ++dy)
        for (int dx = -maskHalf; dx <= maskHalf; ++dx) {
            const std::int64_t px = std::int64_t{x} + dx;
            const std::int64_t py = std::int64_t{y} + dy;
            if (!insideImage(src, px, py)) continue;
            const double v = src.sampleAt(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py));
            // Strictly greater: of equal peaks the first met in the scan wins.
            if (o.peakSearchMask.at(dx, dy) && v > peak) {
                peak = v;
                peakDx = dx;
                peakDy = dy;
            }
            if (o.backgroundMask.at(dx, dy)) {
                backgroundSum += v;
                ++backgroundCount;
            }
        }
    o.backgroundSum = backgroundSum;
    // With no background pixel inside the image the sum is 0 too, so the mean becomes 0 and a
    // division by zero is avoided.
    const double mean = backgroundCount > 0 ? backgroundSum / backgroundCount : backgroundSum / 100.0;
    // Height above background: templateSearch scales the template by it, and trackObject searches
    // only if the start height reaches half of it.
    o.referencePeak = peak - mean;

    x += peakDx;
    y += peakDy;

    // Every width is scored over the same pixels around the moved centre, so the sums compare
    // without dividing by a count. With mean 100, reference peak 400 and template value 0.5 the
    // model expects 300; a sample of 310 adds 100.
    double bestScore = 1e18;
    int bestWidth = 1;
    for (int w = 1; w <= PsfTemplateSet::widthCount; ++w) {
        double sum = 0;
        for (int dy = -maskHalf; dy <= maskHalf; ++dy)
            for (int dx = -maskHalf; dx <= maskHalf; ++dx) {
                if (!o.peakSearchMask.at(dx, dy)) continue;
                const std::int64_t px = std::int64_t{x} + dx;
                const std::int64_t py = std::int64_t{y} + dy;
                if (!insideImage(src, px, py)) continue;
                const double v = src.sampleAt(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py));
                const double r = v - state.psfTemplates.at(w, dx, dy) * o.referencePeak - mean;
                sum += r * r;
            }
        const double score = std::sqrt(sum);
        if (score < bestScore) {
            bestScore = score;
            bestWidth = w;
        }
    }
    o.psfIndex = bestWidth;

    o.x = x;
    o.y = y;
    return {x, y};
}

bool placeObject(MeasurementState& state, int x, int y, const ApertureControls& controls) {
    const int k = state.currentObject();
    if (k == 0) return false;
    if (!state.source.hasFramePixels()) return false;

    buildMasks(state, k, controls);
    const auto [lx, ly] = locateStar(state, k, x, y, controls);
    MeasureObject& o = state.object(k);
    o.anchorX = lx;
    o.anchorY = ly;
    o.x = lx;
    o.y = ly;

    const int n = state.definedObjectCount();
    // Runs after the snap so offsets use final positions: base (200, 150) and object (230, 140)
    // give (30, -10), which startPosition adds back under linked tracking. With a single object
    // the flag stays set for a later placement.
    if (state.initialisePositions && n > 1) {
        const MeasureObject& base = state.object(2);
        for (int j = 1; j <= n; ++j) {
            MeasureObject& oj = state.object(j);
            if (!oj.defined) continue;
            oj.offsetFromBaseX = oj.x - base.x;
            oj.offsetFromBaseY = oj.y - base.y;
        }
        state.initialisePositions = false;
    }

    state.ledArea.y = state.object(1).y;
    state.widthSearchOn = true;
    state.firstMeasurement[static_cast<std::size_t>(k)] = true;
    return true;
}

AddObjectResult addObject(MeasurementState& state, int x, int y, const ApertureControls& controls) {
    if (state.measureMode != MeasureMode::Idle) return AddObjectResult::RefusedWhileResults;
    const int a = state.currentObject();
    // definedObjectCount looks at objects 1..9 only, so it never exceeds 9; the second test keeps
    // "Add star" on object 10 from reaching past the last object.
    if (state.definedObjectCount() > 9 || a >= objectCount) return AddObjectResult::Full;
    if (!state.source.hasFramePixels()) return AddObjectResult::NoFrame;

    MeasureObject& added = state.object(a + 1);
    added.defined = true;
    added.selected = false;
    added.x = x;
    added.y = y;
    added.trackingMode = TrackingMode::Drift;
    state.selectObject(a + 1);
    placeObject(state, x, y, controls);
    // Must follow placeObject, which can clear the flag.
    state.initialisePositions = true;
    return AddObjectResult::Added;
}

bool deleteObject(MeasurementState& state) {
    const int n = state.definedObjectCount();
    const int d = state.currentObject();
    // Removing only the highest-numbered object leaves no gap in the numbering.
    if (n == 1 || d != n) return false;
    state.setDefined(false, d);
    state.selectObject(d - 1);
    state.initialisePositions = true;
    return true;
}

int chooseObject(MeasurementState& state, int item) {
    // An empty choice (item -1) counts as the first item.
    int k = item < 0 ? 1 : item + 1;
    const int last = state.definedObjectCount();
    // With three objects defined, item 4 gives 5 and is cut to 3.
    if (k > last) k = last;
    state.selectObject(k);
    return k;
}

} // namespace orv

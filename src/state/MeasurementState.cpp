/*
 * Builds the fixed tables, tracks which objects are selected and defined, and resets objects and
 * frame results for another run. Objects are numbered from 1 and frames from 0, and object() and
 * frameRecord() do no range check, so callers must pass a number that exists.
 */
#include "state/MeasurementState.h"

namespace orv {

// The templates are computed from distances, so distances must stay declared before psfTemplates
// in the class: members are initialised in declaration order, whatever this list says.
MeasurementState::MeasurementState()
    : distances(DistanceTable::compute()), psfTemplates(PsfTemplateSet::compute(distances)) {}

int MeasurementState::currentObject() const {
    for (int k = 1; k <= objectCount; ++k)
        if (object(k).selected) return k;
    return 0;
}

// A k outside 1..10 matches no object and so clears the selection.
void MeasurementState::selectObject(int k) {
    for (int j = 1; j <= objectCount; ++j) object(j).selected = (j == k);
}

void MeasurementState::setDefined(bool flag, int k) {
    if (k < 1 || k > objectCount) return;
    object(k).defined = flag;
}

int MeasurementState::definedObjectCount() const {
    int n = 0;
    // Counting stops at the first gap: with objects 1, 2 and 4 defined the result is 2.
    for (int k = 1; k <= objectCount - 1 && object(k).defined; ++k) n = k;
    return n < 1 ? 1 : n;
}

void MeasurementState::resetObjects() {
    // Only the fields that have a default go back to it; the rest (anchor, last sums, reference
    // values) keep what they held until the next measurement overwrites them.
    const MeasureObject fresh;
    for (MeasureObject& o : objects_) {
        o.defined = fresh.defined;
        o.selected = fresh.selected;
        o.x = fresh.x;
        o.y = fresh.y;
        o.apertureRadius = fresh.apertureRadius;
        o.innerRadius = fresh.innerRadius;
        o.outerRadius = fresh.outerRadius;
        o.fitRadius = fresh.fitRadius;
        o.trackingRadius = fresh.trackingRadius;
        o.tolerance = fresh.tolerance;
        o.trackingMode = fresh.trackingMode;
        o.offsetFromBaseX = fresh.offsetFromBaseX;
        o.offsetFromBaseY = fresh.offsetFromBaseY;
        for (ObjectMask* m :
             {&o.apertureMask, &o.backgroundMask, &o.apertureEdgeMask, &o.backgroundOutlineMask,
              &o.fitDiskMask, &o.trackingDiskMask, &o.peakSearchMask})
            m->clear();
    }
}

void MeasurementState::allocateFrames(std::int32_t frameCount) {
    // Replaces all earlier records; a negative count gives an empty array.
    frames.assign(static_cast<std::size_t>(frameCount < 0 ? 0 : frameCount), FrameRecord{});
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i].frameIndex = static_cast<std::int32_t>(i);
}

void MeasurementState::clearFrameResults(int i) {
    FrameRecord& f = frameRecord(i);
    f.measured = 0;
    f.inFitRange = 0;
    f.inPreRange = 0;
    f.inPostRange = 0;
    f.ledBrightness = 0;
    // The loop ends at slot 10, so the copies in slots 11..14 stay as they are.
    for (int k = 1; k <= objectCount; ++k) {
        ObjectFrameResult& r = f.object(k);
        // psfAmplitude, backgroundMean, amplitudeFactor and limbAngle are kept.
        const ObjectFrameResult kept = r;
        // r refers to the stored slot itself, so the values to keep must be copied out before this
        // line wipes them.
        r = ObjectFrameResult{};
        r.psfAmplitude = kept.psfAmplitude;
        r.backgroundMean = kept.backgroundMean;
        r.amplitudeFactor = kept.amplitudeFactor;
        r.limbAngle = kept.limbAngle;
        r.reserved = kept.reserved;
    }
}

} // namespace orv

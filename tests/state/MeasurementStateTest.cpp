/*
 * Tests the in-memory measurement state: how many objects count, how one is selected, what a reset
 * and a per-frame clear wipe or keep, and the lookup tables for distances, star templates and
 * colours. The state tests build a fresh MeasurementState, so none depends on another. The two
 * clearing tests first fill fields with non-default values, so that a wiped field can be told from
 * a kept one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "state/MeasurementState.h"

namespace orv {
namespace {

TEST(MeasurementStateTest, FreshStateHasNoCurrentObjectAndOneCountedObject) {
    MeasurementState s;
    EXPECT_EQ(s.currentObject(), 0);
    EXPECT_EQ(s.definedObjectCount(), 1);
    EXPECT_EQ(s.object(1).apertureRadius, 3);
    EXPECT_EQ(s.object(10).outerRadius, 20);
}

TEST(MeasurementStateTest, DefinedObjectCountStopsAtTheFirstGapAndAtNine) {
    struct Case {
        std::vector<int> defined;
        int expected;
    };
    // The count runs from object 1 to the first undefined number and is held between 1 and 9: {1,
    // 2, 4} gives 2 because 3 is missing, {2, 3} gives 1, and ten defined objects still give 9.
    const Case cases[] = {
        {{}, 1}, {{1}, 1}, {{1, 2, 4}, 2}, {{2, 3}, 1}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 9},
    };
    for (const auto& c : cases) {
        MeasurementState s;
        for (int k : c.defined) s.setDefined(true, k);
        EXPECT_EQ(s.definedObjectCount(), c.expected) << "defined count " << c.defined.size();
    }
}

TEST(MeasurementStateTest, SelectionKeepsOneObjectAndSetDefinedIgnoresBadNumbers) {
    MeasurementState s;
    s.selectObject(3);
    s.selectObject(2);
    EXPECT_EQ(s.currentObject(), 2);
    EXPECT_FALSE(s.object(3).selected);
    // Objects are numbered from 1, so 0 and 11 lie just outside the range and must not mark a
    // neighbouring slot.
    s.setDefined(true, 11);
    s.setDefined(true, 0);
    for (int k = 1; k <= objectCount; ++k) EXPECT_FALSE(s.isDefined(k));
}

TEST(MeasurementStateTest, ResetObjectsRestoresDefaultsAndClearsMasks) {
    MeasurementState s;
    // This reference is used again after the reset, which therefore has to restore the objects in
    // place.
    MeasureObject& o = s.object(4);
    o.defined = true;
    o.apertureRadius = 9;
    o.trackingMode = TrackingMode::Off;
    o.offsetFromBaseX = 5;
    o.apertureMask.at(-25, 25) = 1;
    o.referenceNetSignal = 1234.5;
    s.resetObjects();
    EXPECT_FALSE(o.defined);
    EXPECT_EQ(o.apertureRadius, 3);
    EXPECT_EQ(o.trackingMode, TrackingMode::Drift);
    EXPECT_EQ(o.offsetFromBaseX, 0);
    EXPECT_EQ(o.apertureMask.at(-25, 25), 0);
    EXPECT_EQ(o.referenceNetSignal, 1234.5); // fields without a default keep their value
}

TEST(MeasurementStateTest, ClearFrameResultsKeepsTimesLedFieldsAndFitStartValues) {
    MeasurementState s;
    s.allocateFrames(3);
    EXPECT_EQ(s.frameRecord(2).frameIndex, 2);
    FrameRecord& f = s.frameRecord(1);
    f.stampTime = 42;
    f.exposureMidTime = 43;
    f.ledLevel = 7.5;
    f.ledFlash = 1;
    f.ledSelected = 1;
    f.ledBrightness = 9;
    f.measured = f.inFitRange = f.inPreRange = f.inPostRange = f.inFitWindow = 1;
    ObjectFrameResult& r = f.object(1);
    r.x = 5;
    r.xd = 5.5;
    r.netSignal = 100;
    r.psfAmplitude = 3;
    r.backgroundMean = 4;
    r.amplitudeFactor = 0.9;
    r.limbAngle = 30;
    r.limbSin100 = 50;
    r.backgroundShape = 2;
    f.object(11).netSignal = 77; // cloud-correction slot: not an object's result

    s.clearFrameResults(1);
    EXPECT_EQ(f.stampTime, 42);
    EXPECT_EQ(f.exposureMidTime, 43);
    EXPECT_EQ(f.ledLevel, 7.5);
    EXPECT_EQ(f.ledFlash, 1);
    EXPECT_EQ(f.ledSelected, 1);
    EXPECT_EQ(f.inFitWindow, 1);
    EXPECT_EQ(f.ledBrightness, 0);
    EXPECT_EQ(f.measured + f.inFitRange + f.inPreRange + f.inPostRange, 0);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.xd, 0);
    EXPECT_EQ(r.netSignal, 0);
    EXPECT_EQ(r.limbSin100, 0);
    EXPECT_EQ(r.backgroundShape, 0);
    // These kept fields share a struct with the cleared ones, so the clearing has to go field by
    // field; zeroing the whole result would lose them.
    EXPECT_EQ(r.psfAmplitude, 3);
    EXPECT_EQ(r.backgroundMean, 4);
    EXPECT_EQ(r.amplitudeFactor, 0.9);
    EXPECT_EQ(r.limbAngle, 30);
    EXPECT_EQ(f.object(11).netSignal, 77);
}

TEST(FixedTablesTest, DistancesAndTemplatesFollowTheirDefinitions) {
    MeasurementState s;
    EXPECT_EQ(s.distances.at(3, -4), 5.0);
    EXPECT_EQ(s.distances.squaredAt(-25, 25), 1250.0);
    EXPECT_EQ(s.psfTemplates.at(1, 0, 0), 1.0);
    // The offset (3, 4) is 5 pixels from the centre, so for width 4 the value is exp(-(1.177 * 5 /
    // 4)^2), about 0.115.
    EXPECT_DOUBLE_EQ(s.psfTemplates.at(4, 3, 4), std::exp(-std::pow(1.177 * 5.0 / 4.0, 2)));
    EXPECT_DOUBLE_EQ(s.psfTemplates.at(20, -25, 0), psfShape(25.0, 20.0));
    // dx varies slowest in the mask layout.
    EXPECT_EQ(maskIndex(-25, -24), 1);
    // Offsets run from -25 to 25, which is 51 values, so one step in dx moves 51 entries.
    EXPECT_EQ(maskIndex(-24, -25), 51);
}

TEST(ObjectColourTest, ColoursAndLetters) {
    EXPECT_EQ(objectColour(1), (Rgb{0, 0, 255}));
    EXPECT_EQ(objectColour(2), (Rgb{238, 170, 0}));
    EXPECT_EQ(objectColour(10), (Rgb{128, 128, 128}));
    EXPECT_EQ(objectLetter(1), 'A');
    EXPECT_EQ(objectLetter(10), 'J');
}

} // namespace
} // namespace orv

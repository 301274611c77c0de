/*
 * Checks how objects are measured after they are placed, and how a run moves from Idle through
 * Measuring to Measured and back. Starting clears old results, the first stop fixes the frame
 * range and the graph range, and erasing returns to Idle. All of it works on one MeasurementState,
 * so the order of calls matters.
 */
#include <gtest/gtest.h>

#include "photometry/MeasurementRun.h"
#include "photometry/Placement.h"
#include "photometry/SyntheticFrames.h"

namespace orv {
namespace {

TEST(MeasurementRunTest, TheFirstRefreshAfterPlacingMeasuresTwiceInOrderAndRecordsOffsets) {
    MeasurementState state;
    MeasureContext context;
    std::vector<std::string> log;
    // The context holds only a pointer, so the vector has to outlive every measurement that writes
    // to it.
    context.log = &log;
    test::loadFrameIntoState(state, 160, 120, 8,
                             test::renderFrame(160, 120, 8, 20, {{80, 60, 150, 2.5}, {120, 40, 200, 2.5}}));
    state.setDefined(true, 1);
    state.selectObject(1);
    state.noStarYet = false;
    placeObject(state, 80, 60, context.controls);
    ASSERT_EQ(addObject(state, 120, 40, context.controls), AddObjectResult::Added);
    ASSERT_TRUE(state.initialisePositions);
    measureAllObjects(state, context);
    // The flag set by placing causes a second full pass; both objects are done in the first pass
    // before either is repeated.
    EXPECT_EQ(log, (std::vector<std::string>{"Processing for 1", "Processing for 2", "Processing for 1",
                                             "Processing for 2"}));
    EXPECT_FALSE(state.initialisePositions);
    EXPECT_EQ(state.object(2).offsetFromBaseX, 0);
    EXPECT_EQ(state.object(2).offsetFromBaseY, 0);
    // Offsets are taken from object 2 here, so its own are 0 and object 1 gets 80 - 120 = -40.
    EXPECT_EQ(state.object(1).offsetFromBaseX, -40);

    log.clear();
    measureAllObjects(state, context);
    EXPECT_TRUE(log.empty());
}

TEST(MeasurementRunTest, StopFixesTheRangeAndASecondStopOnlyMovesTheEnd) {
    MeasurementState state;
    state.videoLoaded = true;
    state.allocateFrames(500);
    startRun(state, 100);
    EXPECT_EQ(state.measureMode, MeasureMode::Measuring);
    EXPECT_EQ(state.stopRequest, 0);
    StopOutcome stop = stopRun(state, 300);
    EXPECT_TRUE(stop.runEnded);
    // Half of the 201 frames is 100.5, and the tie goes to the even number.
    EXPECT_EQ(stop.graphHalfRange, 100); // nearest(100.5)
    EXPECT_EQ(state.runRange.runStart, 100);
    EXPECT_EQ(state.runRange.runEnd, 300);
    EXPECT_EQ(state.runRange.runCount(), 201);
    EXPECT_EQ(state.runRange.runCentre, 200);
    EXPECT_EQ(state.runRange.eventFrame, 200);
    EXPECT_EQ(state.graphRange.firstFrame, 100);
    EXPECT_EQ(state.graphRange.lastFrame, 300);
    EXPECT_EQ(state.measureMode, MeasureMode::Measured);
    EXPECT_TRUE(state.stepFlags.measureDone);

    StopOutcome again = stopRun(state, 310);
    // The run is no longer measuring, so only its end and the count derived from it change: 310 -
    // 100 + 1 = 211. Centre and graph keep the values of the first stop.
    EXPECT_FALSE(again.runEnded);
    EXPECT_EQ(state.runRange.runEnd, 310);
    EXPECT_EQ(state.runRange.runCount(), 211);
    EXPECT_EQ(state.runRange.runCentre, 200);
    EXPECT_EQ(state.graphRange.lastFrame, 300);
}

TEST(MeasurementRunTest, StartAndEraseClearEveryFramesResults) {
    MeasurementState state;
    state.videoLoaded = true;
    state.allocateFrames(4);
    for (auto& f : state.frames) {
        f.measured = 1;
        f.object(1).netSignal = 5;
        f.object(1).backgroundMean = 7;
        f.stampTime = 9;
    }
    startRun(state, 1);
    // Frame 0 is cleared too, although the run starts at 1. Background and stamp time must
    // survive.
    for (const auto& f : state.frames) {
        EXPECT_EQ(f.measured, 0);
        EXPECT_EQ(f.object(1).netSignal, 0);
        EXPECT_EQ(f.object(1).backgroundMean, 7);
        EXPECT_EQ(f.stampTime, 9);
    }
    // Set by hand after the start, so that only eraseRun can clear it.
    state.frames[2].measured = 1;
    stopRun(state, 3);
    eraseRun(state);
    EXPECT_EQ(state.measureMode, MeasureMode::Idle);
    EXPECT_EQ(state.frames[2].measured, 0);
    EXPECT_EQ(state.runRange.runEnd, 0);
    EXPECT_EQ(state.runRange.eventFrame, 0);
    EXPECT_FALSE(state.stepFlags.measureDone);

    // Without a loaded video, starting leaves the mode at Idle.
    MeasurementState noVideo;
    startRun(noVideo, 0);
    EXPECT_EQ(noVideo.measureMode, MeasureMode::Idle);
}

} // namespace
} // namespace orv

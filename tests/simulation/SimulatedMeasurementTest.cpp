#include <gtest/gtest.h>

#include <cmath>

#include "photometry/MeasurementRun.h"
#include "photometry/Placement.h"
#include "support/TestSupport.h"
#include "simulation/RecordingSimulator.h"
#include "video/FrameTiming.h"
#include "video/VideoOpening.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// 10 s at 29.97 fps with the target occulted from 4.23 s to 6.12 s, seven frames dropped in two
// gaps and the stamps off UTC and jittered, as a real recording would be.
RecordingSpec occultationRecording() {
    RecordingSpec s = defaultRecordingSpec();
    s.width = 200;
    s.height = 150;
    s.frameCount = 300;
    s.stars = {{80.3, 70.6, 150, 2.2}, {140.2, 50.4, 200, 2.4}};
    s.driftXPerSecond = 0.15;
    s.driftYPerSecond = -0.1;
    s.event.disappearance = s.utcStart + 42'345'678;
    s.event.reappearance = s.utcStart + 61'234'567;
    s.droppedSlots = {100, 101, 102, 200, 201, 202, 203};
    return s;
}

TEST(SimulatedMeasurementTest, TheMeasuredLightCurveOfTheTargetFollowsTheTruthWithinItsNoise) {
    test::TempDir dir;
    const RecordingSpec spec = occultationRecording();
    auto plan = planRecording(spec);
    ASSERT_TRUE(plan);
    ASSERT_TRUE(writeSimulatedRecording(dir / "event.ser", spec, {true, {}}));

    // As an observer works: open, click the target, add the base star, run through every frame.
    MeasurementState state;
    ASSERT_EQ(openVideo(state, dir / "event.ser", {}).outcome, VideoOpenOutcome::Opened);
    MeasureContext context;
    ASSERT_TRUE(measureFrame(state, context));
    state.noStarYet = false;
    const StarPosition target = plan->frames[0].stars[0];
    const StarPosition base = plan->frames[0].stars[1];
    placeObject(state, int(std::lround(target.x)), int(std::lround(target.y)), context.controls);
    state.initialisePositions = true;
    ASSERT_TRUE(measureFrame(state, context));
    ASSERT_EQ(addObject(state, int(std::lround(base.x)), int(std::lround(base.y)), context.controls),
              AddObjectResult::Added);
    ASSERT_TRUE(measureFrame(state, context));
    const int last = state.source.frameCount - 1;
    startRun(state, 0);
    for (int frame = 1; frame <= last; ++frame) {
        context.frame = frame;
        ASSERT_TRUE(measureFrame(state, context));
    }
    stopRun(state, last);

    // The unocculted frames give the full light and the scatter of one measurement.
    double sum = 0, squares = 0, count = 0;
    for (int i = 1; i <= last; ++i)
        if (plan->frames[std::size_t(i)].targetLight > 0.999) {
            const double v = state.frameRecord(i).object(1).netSignal;
            sum += v;
            squares += v * v;
            count += 1;
        }
    ASSERT_GT(count, 200);
    const double full = sum / count;
    const double sigma = std::sqrt(squares / count - full * full) / full;
    EXPECT_LT(sigma, 0.05);

    int inEvent = 0, partial = 0;
    double eventResidual = 0;
    for (int i = 1; i <= last; ++i) {
        const FrameRecord& f = state.frameRecord(i);
        ASSERT_TRUE(f.measured) << i;
        const double truth = plan->frames[std::size_t(i)].targetLight;
        const double measured = f.object(1).netSignal / full;
        EXPECT_NEAR(measured, truth, 5 * sigma) << "frame " << i;
        if (truth < 0.5) {
            ++inEvent;
            eventResidual += measured - truth;
        }
        if (truth > 0.15 && truth < 0.85) ++partial;
    }
    // About 1.9 s of event, and the frames on the edges caught part of the light.
    EXPECT_GT(inEvent, 50);
    EXPECT_GE(partial, 2);
    EXPECT_NEAR(eventResidual / inEvent, 0, 3 * sigma / std::sqrt(inEvent));
}

TEST(SimulatedMeasurementTest, TheStampRegressionRecoversTheIntervalTheDropsAndTheClockError) {
    for (bool markEnd : {false, true}) {
        SCOPED_TRACE(markEnd ? "stamps at the exposure end" : "stamps at the exposure start");
        test::TempDir dir;
        RecordingSpec spec = occultationRecording();
        spec.width = 48;
        spec.height = 32;
        spec.stars.resize(1);
        spec.stampsMarkEnd = markEnd;
        spec.exposureSeconds = 0.025;
        auto plan = planRecording(spec);
        ASSERT_TRUE(plan);
        ASSERT_TRUE(writeSimulatedRecording(dir / "v.ser", spec, {true, {}}));

        MeasurementState state;
        ASSERT_EQ(openVideo(state, dir / "v.ser", {}).outcome, VideoOpenOutcome::Opened);
        ASSERT_EQ(state.cameraSettings.stampsMarkEnd, markEnd);
        ASSERT_TRUE(storeAllFrameStamps(state.source, state.frames, state.cameraSettings.stampsMarkEnd));
        frameDropAnalysis(state.frames);
        const StampRegression line = timeStampRegression(state.frames);
        ASSERT_TRUE(line.done);
        // 1 ms of jitter on 293 stamps pins the interval to well under a microsecond.
        EXPECT_NEAR(line.fittedIntervalMs, 1000.0 / 29.97, 0.003);

        // The first frame after each gap is flagged; every other frame is numbered by its slot, and
        // the line puts it where the capture clock would without jitter.
        std::vector<int> flagged;
        for (const FrameRecord& f : state.frames) {
            const SimulatedFrame& truth = plan->frames[std::size_t(f.frameIndex)];
            if (f.dropFlag) {
                flagged.push_back(f.frameIndex);
                continue;
            }
            EXPECT_EQ(f.sequenceNumber, truth.slot) << f.frameIndex;
            const TickTime clean = (markEnd ? truth.exposureEnd : truth.exposureStart) +
                                   std::llround(spec.clockOffsetSeconds * 1e7);
            EXPECT_LT(std::llabs(f.sequenceTime - clean), 5'000) << f.frameIndex;
        }
        EXPECT_EQ(flagged, (std::vector<int>{100, 197}));
    }
}

} // namespace
} // namespace orv

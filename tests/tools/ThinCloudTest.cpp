#include <gtest/gtest.h>

#include <cstring>

#include "tools/ThinCloud.h"

namespace orv {
namespace {

// A measured run of `frames` frames: object 1 with `target(i)`, object 2 with `base(i)`.
template <class Target, class Base>
void measuredRun(MeasurementState& s, int frames, int first, int last, int event, Target target, Base base) {
    s.allocateFrames(frames);
    s.setDefined(true, 1);
    s.setDefined(true, 2);
    s.runRange = RunRange{event, first, (first + last) / 2, last};
    for (int i = 0; i < frames; ++i) {
        FrameRecord& f = s.frameRecord(i);
        f.object(1).netSignal = target(i);
        f.object(1).x = 10 + i;
        f.object(1).psfWidth = 1.5;
        f.object(2).netSignal = base(i);
    }
}

TEST(ThinCloudTest, AConstantBaseLeavesTheTargetAsItWas) {
    MeasurementState s;
    measuredRun(s, 40, 5, 34, 20, [](int i) { return 1000.0 + 7 * (i % 5); }, [](int) { return 500.0; });
    const CloudCorrection done = applyCloudCorrection(s, 3);
    ASSERT_TRUE(done.done);
    for (int i = 0; i < 40; ++i) EXPECT_DOUBLE_EQ(s.frameRecord(i).object(1).netSignal, 1000.0 + 7 * (i % 5)) << i;
    EXPECT_EQ(done.memoLines, (std::vector<std::string>{"SelectedFrameNum=20", "12IntensityCHK=500.0000"}));
}

// The base halves after frame c: the target is doubled beyond c + 2h and untouched up to c - 2h;
// in between the two smoothings of width 2h + 1 blend the two levels.
TEST(ThinCloudTest, ABaseThatHalvesDoublesTheTargetPastTheBlend) {
    MeasurementState s;
    const int c = 60, h = 5;
    measuredRun(s, 120, 0, 119, 40, [](int) { return 800.0; }, [c](int i) { return i <= c ? 300.0 : 150.0; });
    ASSERT_TRUE(applyCloudCorrection(s, 2 * h + 1).done);
    for (int i = 0; i <= c - 2 * h; ++i) EXPECT_DOUBLE_EQ(s.frameRecord(i).object(1).netSignal, 800.0) << i;
    for (int i = c + 2 * h + 1; i < 120; ++i) EXPECT_DOUBLE_EQ(s.frameRecord(i).object(1).netSignal, 1600.0) << i;
    EXPECT_GT(s.frameRecord(c + h).object(1).netSignal, 800.0);
    EXPECT_LT(s.frameRecord(c + h).object(1).netSignal, 1600.0);
}

// Near the ends of the run the average holds only the frames inside it: a base rising by one a
// frame from frame 0 smooths at frame 0 to the mean of frames 0 .. h.
TEST(ThinCloudTest, TheAverageIsCutAtTheEndsOfTheRun) {
    MeasurementState s;
    measuredRun(s, 30, 0, 29, 15, [](int) { return 1.0; }, [](int i) { return 100.0 + i; });
    ASSERT_TRUE(applyCloudCorrection(s, 5).done); // h = 2
    EXPECT_DOUBLE_EQ(s.frameRecord(0).object(13).netSignal, (100.0 + 101 + 102) / 3);
    EXPECT_DOUBLE_EQ(s.frameRecord(1).object(13).netSignal, (100.0 + 101 + 102 + 103) / 4);
    EXPECT_DOUBLE_EQ(s.frameRecord(15).object(13).netSignal, 115.0);
    EXPECT_DOUBLE_EQ(s.frameRecord(29).object(13).netSignal, (127.0 + 128 + 129) / 3);
    // The second pass averages the first: at frame 0 the mean of frames 0 .. 2 of slot 13.
    const double second = (s.frameRecord(0).object(13).netSignal + s.frameRecord(1).object(13).netSignal +
                           s.frameRecord(2).object(13).netSignal) /
                          3;
    EXPECT_DOUBLE_EQ(s.frameRecord(0).object(12).netSignal, second);
}

TEST(ThinCloudTest, ApplyThenRestoreGivesTheTargetBackBitForBit) {
    MeasurementState s;
    measuredRun(s, 50, 3, 47, 25, [](int i) { return 900.0 + 0.1 * i * i; }, [](int i) { return 400.0 - 2.5 * i; });
    const std::vector<FrameRecord> before(s.frames.begin(), s.frames.end());
    ASSERT_TRUE(applyCloudCorrection(s, 7).done);
    ASSERT_NE(s.frameRecord(40).object(1).netSignal, before[40].object(1).netSignal);
    EXPECT_TRUE(cloudCorrectionHolds(s));
    ASSERT_TRUE(restoreCloudCorrection(s).done);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(std::memcmp(&s.frameRecord(i).object(1), &before[std::size_t(i)].object(1), sizeof(ObjectFrameResult)),
                  0)
            << i;
}

// A second Apply corrects the corrected curve again; Restore goes back to where the last Apply began.
TEST(ThinCloudTest, RestoreUndoesOnlyTheLastApply) {
    MeasurementState s;
    measuredRun(s, 50, 3, 47, 25, [](int i) { return 900.0 + 0.1 * i * i; }, [](int i) { return 400.0 - 2.5 * i; });
    ASSERT_TRUE(applyCloudCorrection(s, 11).done);
    const double once = s.frameRecord(40).object(1).netSignal;
    ASSERT_TRUE(applyCloudCorrection(s, 11).done);
    EXPECT_NE(s.frameRecord(40).object(1).netSignal, once);
    ASSERT_TRUE(restoreCloudCorrection(s).done);
    EXPECT_EQ(s.frameRecord(40).object(1).netSignal, once);
}

TEST(ThinCloudTest, WarningsAndARestoreWithNothingToRestoreChangeNothing) {
    MeasurementState s;
    measuredRun(s, 20, 0, 19, 10, [](int) { return 700.0; }, [](int) { return 0.0; });
    CloudCorrection done = applyCloudCorrection(s, 11);
    EXPECT_FALSE(done.done);
    EXPECT_EQ(done.warning, "2nd.(yellow region) is set. Hower the 2nd. region has not been used during a series "
                            "of measurement. #13#10 Click trush box, and retry to measurement.");
    s.setDefined(false, 2);
    EXPECT_EQ(applyCloudCorrection(s, 11).warning, "This function requires 2nd. aperture region called \"Base\"");
    EXPECT_EQ(restoreCloudCorrection(s).warning, "This function requires 2nd. aperture region called \"Base\"");
    // Slot 11 from an earlier run (or empty) must not replace the target's results.
    s.setDefined(true, 2);
    for (FrameRecord& f : s.frames) f.object(11).netSignal = 123;
    done = restoreCloudCorrection(s);
    EXPECT_FALSE(done.done);
    EXPECT_FALSE(done.warning.empty());
    EXPECT_EQ(s.frameRecord(5).object(1).netSignal, 700.0);
    EXPECT_FALSE(cloudCorrectionHolds(s));
}

} // namespace
} // namespace orv

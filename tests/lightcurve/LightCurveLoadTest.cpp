/*
 * Checks how a light curve that has been read in becomes a series of exposures and then a finished
 * measurement run. curveOf builds a small curve with known times and values, and prepareLightCurve
 * turns it into start, middle and end times, gaps and chosen columns, or refuses with a message.
 * installLightCurve then fills a MeasurementState from that series. The last test looks up rows by
 * frame number and time, and parses date and time text.
 */
#include <gtest/gtest.h>

#include "lightcurve/LightCurveLoad.h"

namespace orv {
namespace {

// A millisecond is 10'000 ticks of 100 ns, which is why an offset of -16.7 ms is expected as
// -167'000 ticks below.
constexpr std::int64_t ms = ticksPerMillisecond;

// A light curve as a reader hands it over: `n` rows 40 ms apart from 23:59:59.9 on 2024-03-05,
// with the rows listed in `missing` left out (exposures that never reached the file).
LightCurveFile curveOf(int n, const std::vector<int>& missing = {}, LightCurveForm form = LightCurveForm::PyMovie) {
    LightCurveFile f;
    f.form = form;
    f.program = "PyMovie 3.8.2";
    f.columnNames = {"signal-target", "appsum-target", "signal-comp"};
    f.columns.assign(3, {});
    // File column 1 is present but is not a signal, so the second signal column is file column 2,
    // counted from 0.
    f.signalColumns = {0, 2};
    f.datedTimes = true;
    // Frame 3 falls at 00:00:00.02 on the next day, so longer curves cross midnight.
    const TickTime start = partsToTicks(2024, 3, 5, 23, 59, 59.9);
    for (int i = 0; i < n; ++i) {
        // i still counts the exposure that is left out, so the vectors stay equally long while
        // frame numbers and times jump over the hole.
        if (std::find(missing.begin(), missing.end(), i) != missing.end()) continue;
        f.lineNumbers.push_back(10 + i);
        f.frameNumbers.push_back(double(i));
        f.times.push_back(start + i * 40 * ms);
        // The value carries the frame number, so a test can tell which frame a row came from:
        // frame 11 gives 111.
        f.columns[0].push_back(100.0 + i);
        f.columns[1].push_back(500.0 + i);
        f.columns[2].push_back(-3.5);
    }
    f.hasFrameNumbers = true;
    return f;
}

// The length is the given exposure, or else the 40 ms between rows. The start lies none, half or
// all of that length before the file's time for Start, Mid and End, and the offset is then added.
// End with 30 ms therefore starts 30 ms before the file's time.
TEST(LightCurveLoadTest, TimesMarkWhatTheProgramMeansOrWhatIsSaid) {
    const LightCurveFile file = curveOf(10);
    const TickTime first = file.times[0];
    struct Case {
        std::optional<StampPoint> given;
        std::optional<double> exposureMs;
        double offsetMs;
        std::int64_t startFromTime; // exposure start minus the file's time, ticks
        std::int64_t length;        // exposure, ticks
    };
    // PyMovie's times mark the start of each exposure; a shorter exposure moves the middle, not the start.
    for (const Case& c : {Case{std::nullopt, std::nullopt, 0, 0, 40 * ms}, Case{StampPoint::Mid, std::nullopt, 0, -20 * ms, 40 * ms},
                          Case{StampPoint::End, 30.0, 0, -30 * ms, 30 * ms}, Case{StampPoint::Start, 30.0, -16.7, -167'000, 30 * ms}}) {
        LightCurveLoadOptions o;
        o.stamps = c.given;
        o.exposureMs = c.exposureMs;
        o.offsetMs = c.offsetMs;
        auto s = prepareLightCurve(file, "event.csv", o);
        ASSERT_TRUE(s) << s.message();
        EXPECT_EQ(s->start[0] - first, c.startFromTime);
        EXPECT_EQ(s->end[0] - s->start[0], c.length);
        EXPECT_EQ(s->mid[0] - s->start[0], c.length / 2);
        EXPECT_EQ(s->stamps, c.given.value_or(StampPoint::Start));
        // The interval comes from the row spacing, so it stays 40 ms even where the exposure is 30
        // ms.
        EXPECT_DOUBLE_EQ(s->intervalMs, 40.0);
    }
}

TEST(LightCurveLoadTest, GapsAreMissingExposuresAndTheFramesKeepTheirOwnTimes) {
    auto s = prepareLightCurve(curveOf(12, {4, 7, 8, 9}), "event.csv", {});
    ASSERT_TRUE(s) << s.message();
    ASSERT_EQ(s->rows(), 8u);
    EXPECT_EQ(s->place, (std::vector<std::int32_t>{0, 1, 2, 3, 5, 6, 10, 11}));
    ASSERT_EQ(s->gaps.size(), 2u);
    EXPECT_EQ(s->gaps[0].count, 1);
    // This is a row index, not a frame number: row 5 holds frame 6, the last one ahead of the
    // missing frames 7, 8 and 9.
    EXPECT_EQ(s->gaps[1].before, 5);
    EXPECT_EQ(s->gaps[1].count, 3);
    // The row after the midnight keeps its own time on the next day.
    EXPECT_EQ(ticksToParts(s->start[7]).day, 6);

    MeasurementState state;
    installLightCurve(state, *s, "event.csv");
    EXPECT_EQ(state.source.videoKind, VideoKind::LightCurve);
    EXPECT_FALSE(state.source.hasFramePixels());
    EXPECT_FALSE(state.source.loadFramePixels(0));
    ASSERT_EQ(state.frames.size(), 8u);
    // Row 4 holds frame 5, the first one after the lost frame 4.
    EXPECT_EQ(state.frameRecord(4).dropFlag, 1);
    EXPECT_EQ(state.frameRecord(6).sequenceNumber, 10);
    EXPECT_EQ(state.frameRecord(6).exposureMidTime, s->mid[6]);
    EXPECT_EQ(state.frameRecord(7).object(1).netSignal, 111.0);
    EXPECT_EQ(state.measureMode, MeasureMode::Measured);
    EXPECT_EQ(state.timeState, TimeState::Corrected);
    // The run is counted in rows, so it ends at 7 although that row holds frame 11.
    EXPECT_EQ(state.runRange.runEnd, 7);
    EXPECT_TRUE(state.stepFlags.measureDone && state.stepFlags.ledDone);
}

TEST(LightCurveLoadTest, ColumnsAreChosenByNameOrNumberAndRefusalsSayWhy) {
    const LightCurveFile file = curveOf(6);
    LightCurveLoadOptions o;
    o.column = "comp"; // PyMovie's name without its prefix
    // Numbers count the signal columns from 1. That is why "3" is refused below although the file
    // has three columns.
    o.references = {"1"};
    auto s = prepareLightCurve(file, "event.csv", o);
    ASSERT_TRUE(s) << s.message();
    EXPECT_EQ(s->targetName, "signal-comp");
    EXPECT_EQ(s->target[0], -3.5);
    ASSERT_EQ(s->references.size(), 1u);
    EXPECT_EQ(s->referenceNames[0], "signal-target");

    struct Refusal {
        LightCurveLoadOptions options;
        const char* says;
    };
    LightCurveLoadOptions noColumn, third, tooLong, backwards;
    noColumn.column = "moon";
    third.column = "3";
    // One millisecond more than the 40 ms between rows, so neighbouring exposures would overlap.
    tooLong.exposureMs = 41;
    for (const Refusal& r : {Refusal{noColumn, "no column \"moon\""}, Refusal{third, "no signal column 3"},
                             Refusal{tooLong, "exposure 41.000 ms"}}) {
        auto refused = prepareLightCurve(file, "event.csv", r.options);
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.message().find(r.says), std::string::npos) << refused.message();
    }
    // Times of day without a date cannot be made UTC.
    LightCurveFile undated = file;
    undated.datedTimes = false;
    EXPECT_FALSE(prepareLightCurve(undated, "event.csv", {}));
}

TEST(LightCurveLoadTest, FramesAndTimesFindTheirRows) {
    auto s = prepareLightCurve(curveOf(10, {3}), "event.csv", {});
    ASSERT_TRUE(s);
    // With frame 3 left out, row 3 holds frame 4. A fractional number goes to the nearest frame.
    EXPECT_EQ(rowOfFrameNumber(*s, 4.0), 3);
    EXPECT_EQ(rowOfFrameNumber(*s, 2.4), 2);
    // Rows 5 and 6 are 40 ms apart, so the choice changes 20 ms after mid[5]; a time ahead of the
    // first row gives row 0.
    EXPECT_EQ(rowNearestTime(*s, s->mid[5] + 15 * ms), 5);
    EXPECT_EQ(rowNearestTime(*s, s->mid[5] + 25 * ms), 6);
    EXPECT_EQ(rowNearestTime(*s, s->mid[0] - 1000 * ms), 0);
    EXPECT_EQ(parseDateText("2024-02-29"), partsToTicks(2024, 2, 29, 0, 0, 0.0));
    for (const char* bad : {"2023-02-29", "2024-13-01", "24-01-01", "2024-01-1x", ""})
        EXPECT_FALSE(parseDateText(bad)) << bad;
    // The fraction is read in ticks and may have one to seven digits: .1234567 is 1'234'567 ticks,
    // .5 is 5'000'000, and an eighth digit is refused.
    EXPECT_EQ(parseTimeOfDayText("[12:34:56.1234567]"), ((12 * 60 + 34) * 60 + 56) * 10'000'000LL + 1'234'567);
    EXPECT_EQ(parseTimeOfDayText("00:00:01.5"), 15'000'000);
    for (const char* bad : {"24:00:00", "12:60:00", "12:00:00.", "12:00:00.12345678", "1:00:00"})
        EXPECT_FALSE(parseTimeOfDayText(bad)) << bad;
}

} // namespace
} // namespace orv

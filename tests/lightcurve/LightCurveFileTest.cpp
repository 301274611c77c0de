/*
 * Checks how light curves written by several programs, and plain tables of numbers, are read into
 * a LightCurveFile, and what message comes back when a text is refused. Text goes in through
 * readLightCurve as a literal, or through readLightCurveFile from a data or temporary file, and
 * the result holds either the curve or a message. Small helpers unwrap that result, so that a test
 * compares fields or the wording of a refusal. Expected times are whole ticks: full dates when the
 * text or the options give a date, otherwise counts from midnight or from zero. One test builds
 * its text with the exporter, which ties the export format to what the reader accepts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Version.h"
#include "lightcurve/LightCurveFile.h"
#include "reports/TimingLightCurve.h"
#include "support/TestSupport.h"
#include "video/TickTime.h"

namespace orv {
namespace {

// A tick is 100 ns, so 1 ms is 10,000 ticks and 80 * ms below stands for 0.08 s.
constexpr std::int64_t ms = ticksPerMillisecond;

// Only whole seconds pass through the double; the fraction is added afterwards as integer ticks,
// so the expected value carries no rounding of its own. For example, extraTicks of 9000 * 1000
// after 23:59:59 gives 23:59:59.9.
TickTime at(int y, int mo, int d, int h, int mi, int s, std::int64_t extraTicks = 0) {
    return partsToTicks(y, mo, d, h, mi, static_cast<double>(s)) + extraTicks;
}

// The undated counterpart of at(): ticks since midnight, which is how times are held when neither
// the file nor the options give a date. It does not wrap at 24 hours, so a time on the following
// day is written as ticksPerDay plus the remainder. Added to a midnight from at(), it gives a
// dated time.
std::int64_t timeOfDay(int h, int mi, int s, std::int64_t extraTicks = 0) {
    return h * ticksPerHour + mi * ticksPerMinute + s * ticksPerSecond + extraTicks;
}

// Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a function
// that returns one. After a refusal the failure is recorded with the message, and the caller goes
// on with an empty LightCurveFile.
LightCurveFile readOk(std::string_view text, const LightCurveReadOptions& options = {}) {
    auto r = readLightCurve(text, options);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.message());
    return r.ok() ? std::move(r).value() : LightCurveFile{};
}

// The reverse of readOk: a text that is read after all is recorded as a failure, and the empty
// string returned then also fails the caller's comparison with the expected message.
std::string refusal(std::string_view text, const LightCurveReadOptions& options = {}) {
    auto r = readLightCurve(text, options);
    EXPECT_FALSE(r.ok()) << "read a text that should be refused:\n" << text;
    return r.ok() ? std::string() : r.message();
}

// ---- PyMovie ----

TEST(PyMovieReaderTest, ReadsItsHeaderColumnsAndDatedTimesAcrossMidnight) {
    auto r = readLightCurveFile(test::dataFile("lightcurve/pymovie.csv"));
    ASSERT_TRUE(r.ok()) << r.message();
    const LightCurveFile& f = *r;
    EXPECT_EQ(f.form, LightCurveForm::PyMovie);
    EXPECT_EQ(f.program, "PyMovie 3.8.2");
    EXPECT_EQ(f.source, "D:\\occ\\2023-08-14_asteroid.adv");
    ASSERT_EQ(f.header.size(), 5u);
    EXPECT_EQ(f.header[4], "#INSTRUMENT: QHY174M-GPS");
    ASSERT_TRUE(f.date);
    // The file's date is the midnight that begins the first night; the last row falls on the 15th
    // and does not change it.
    EXPECT_EQ(*f.date, at(2023, 8, 14, 0, 0, 0));

    // Every numeric column is kept but the static aperture's centroid, blank on one frame.
    EXPECT_EQ(f.droppedColumns, (std::vector<std::string>{"xcentroid-ref", "ycentroid-ref"}));
    ASSERT_EQ(f.columnNames.size(), 14u);
    EXPECT_EQ(f.columnNames[0], "signal-target");
    EXPECT_EQ(f.columnNames[1], "signal-ref");
    EXPECT_EQ(f.columnNames[2], "appsum-target");
    EXPECT_EQ(f.columnNames[13], "maxpx-ref");
    // These are indices into columnNames and columns, not positions in the file's own column line,
    // which also holds the frame number and the time.
    EXPECT_EQ(f.signalColumns, (std::vector<int>{0, 1}));
    for (const auto& c : f.columns) EXPECT_EQ(c.size(), 4u);
    EXPECT_EQ(f.columns[0], (std::vector<double>{1523.25, 1519.75, -12.5, 1530.0}));
    EXPECT_EQ(f.columns[2][2], 3387.5);

    EXPECT_TRUE(f.hasFrameNumbers);
    EXPECT_EQ(f.frameNumbers, (std::vector<double>{100, 101, 102, 103}));
    EXPECT_EQ(f.lineNumbers, (std::vector<std::int32_t>{7, 8, 9, 10}));
    ASSERT_TRUE(f.datedTimes);
    // The clock drops from 23:59:59.98 to 00:00:00.02 between the last two rows, and the day moves
    // on by one, so the times stay 40 ms apart.
    EXPECT_EQ(f.times, (std::vector<std::int64_t>{at(2023, 8, 14, 23, 59, 59, 9000 * 1000),
                                                  at(2023, 8, 14, 23, 59, 59, 9400 * 1000),
                                                  at(2023, 8, 14, 23, 59, 59, 9800 * 1000),
                                                  at(2023, 8, 15, 0, 0, 0, 200 * 1000)}));
    // The form states no stamp point, so stamps stays empty; what such times mark comes from the
    // default for the form, checked next.
    EXPECT_FALSE(f.stamps);
    EXPECT_EQ(defaultStampPoint(f.form), StampPoint::Start);
}

// Reads the same text twice, without and with a date in the options. The second row is almost 24
// hours back on the clock and is taken as the next day. Undated, it becomes ticksPerDay + 12,345
// ticks, that is 1.2345 ms past midnight; dated from 29 February 2024, it lands on 1 March.
TEST(PyMovieReaderTest, WithoutADateTimesCountFromMidnightOrTakeTheGivenDate) {
    const std::string text = "# PyMovie Version 3.9.1\n"
                             "# source: C:\\v\\analog.avi\n"
                             "FrameNum,timeInfo,signal-star\n"
                             "0.00,[23:59:59.9612345],10.5\n"
                             "1.00,[00:00:00.0012345],11.5\n";
    const LightCurveFile undated = readOk(text);
    EXPECT_FALSE(undated.datedTimes);
    EXPECT_FALSE(undated.date);
    EXPECT_EQ(undated.times,
              (std::vector<std::int64_t>{timeOfDay(23, 59, 59, 9'612'345), ticksPerDay + 12'345}));

    LightCurveReadOptions options;
    options.date = at(2024, 2, 29, 0, 0, 0);
    const LightCurveFile dated = readOk(text, options);
    EXPECT_TRUE(dated.datedTimes);
    EXPECT_FALSE(dated.date) << "the date came from the user, not the file";
    EXPECT_EQ(dated.times[1], at(2024, 3, 1, 0, 0, 0, 12'345));
}

TEST(PyMovieReaderTest, RefusesBadRowsWithTheirLineNumber) {
    const std::string head = "# PyMovie Version 3.8.2\nFrameNum,timeInfo,signal-star,appsum-star\n";
    const std::string good = "0.00,[10:00:00.0000],1.5,3.0\n";
    struct Case {
        std::string rows;
        std::string message; // the start of the refusal
    };
    // A blank time is refused, and so are numbers a double cannot hold as finite values, such as
    // 1e999. A decimal comma shows up as one value too many, because 1,5 splits into two. From
    // 23:00 to 11:30 is 11.5 hours back, under the 12 hours needed for a new day, so that row is
    // refused. The last two cases show that a single row of values is not enough.
    const Case cases[] = {
        {"1.00,[??:??:??.????],1.5,3.0\n" + good, "line 3: the time \"[??:??:??.????]\" is not a time of day"},
        {good + "1.00,,1.5,3.0\n", "line 4: no time"},
        {good + "1.00,[10:00:00.0400],1.5\n", "line 4: 3 values where the column line has 4"},
        {good + "1.00,[10:00:00.0400],1.5,3.0,7\n", "line 4: 5 values where the column line has 4"},
        {good + "1.00,[10:00:00.0400],abc,3.0\n", "line 4: the value \"abc\""},
        {good + "1.00,[10:00:00.0400],nan,3.0\n", "line 4: the value \"nan\""},
        {good + "1.00,[10:00:00.0400],1.5,-inf\n", "line 4: the value \"-inf\""},
        {good + "1.00,[10:00:00.0400],1e999,3.0\n", "line 4: the value \"1e999\""},
        {good + "1.00,[10:00:00.0400],1,5,3.0\n", "line 4: 5 values"}, // a decimal comma
        {good + "1.00,[10:00:00.0400],1.5" + '\0' + ",3.0\n", "line 4: the value \"1.5?\""},
        {good + "x,[10:00:00.0400],1.5,3.0\n", "line 4: the frame number \"x\""},
        {good + "1.00,[24:00:00.0000],1.5,3.0\n", "line 4: the time"},
        {good + "1.00,[09:59:59.9990],1.5,3.0\n", "line 4: the time [09:59:59.999] goes back from the line before"},
        {good + "1.00,[10:00:00.0000],1.5,3.0\n", "line 4: the time [10:00:00.0] repeats the line before"},
        // Less than 12 hours back is going back, not a new day.
        {"0.00,[23:00:00.0000],1.5,3.0\n1.00,[11:30:00.0000],1.5,3.0\n", "line 4: the time [11:30:00.0] goes back"},
        {good, "the file holds 1 row of values"},
        {"", "the file holds 0 rows of values"},
    };
    for (const Case& c : cases) {
        // Only the start of the message is compared, so a case can stop before wording it does not
        // care about, while a failure still prints the whole message.
        const std::string message = refusal(head + c.rows);
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
    }
    EXPECT_EQ(refusal("# PyMovie Version 3.8.2\n# source: x\n"), "no column line holding FrameNum");
}

TEST(PyMovieReaderTest, LeavesOutRowsWithoutATargetValueAsMissingFrames) {
    const LightCurveFile f = readOk("# PyMovie Version 3.8.2\nFrameNum,timeInfo,signal-a,signal-b\n"
                                    "0.00,[10:00:00.0000],1.5,3.0\n"
                                    "1.00,[10:00:00.0400],,3.0\n"
                                    "2.00,[10:00:00.0800],1.25,2.5\n");
    EXPECT_EQ(f.skippedLines, (std::vector<std::int32_t>{4}));
    EXPECT_EQ(f.frameNumbers, (std::vector<double>{0, 2}));
    EXPECT_EQ(f.times, (std::vector<std::int64_t>{timeOfDay(10, 0, 0), timeOfDay(10, 0, 0, 80 * ms)}));
    EXPECT_EQ(f.columns[1], (std::vector<double>{3.0, 2.5}));
}

// ---- Tangra ----

TEST(TangraReaderTest, SubtractsEachBackgroundAndLeavesOutFailedReadings) {
    // Each signal column is paired with its background column, and the stored signal is the
    // difference of the two. The background is kept as a column of its own but is not listed among
    // the signals.
    auto r = readLightCurveFile(test::dataFile("lightcurve/tangra.csv"));
    ASSERT_TRUE(r.ok()) << r.message();
    const LightCurveFile& f = *r;
    EXPECT_EQ(f.form, LightCurveForm::Tangra);
    EXPECT_EQ(f.program, "Tangra 3.7.5.0");
    EXPECT_EQ(f.source, "C:\\Occultations\\2023-08-14\\event.avi");
    EXPECT_EQ(f.header.size(), 14u);
    // Frame 13 lost the target: left out. Object 2 lost frame 14: its columns are left out.
    EXPECT_EQ(f.skippedLines, (std::vector<std::int32_t>{18}));
    EXPECT_EQ(f.droppedColumns, (std::vector<std::string>{"Signal (2)", "Background (2)"}));
    ASSERT_EQ(f.columnNames, (std::vector<std::string>{"Signal (1)", "Background (1)"}));
    EXPECT_EQ(f.signalColumns, (std::vector<int>{0}));
    const std::vector<double> net{2737.8, 2710.0, 1102.0, 2690.0};
    // The size is asserted before the loop, which would otherwise index past the end of a shorter
    // column.
    ASSERT_EQ(f.columns[0].size(), net.size());
    // These values come from a subtraction, so they are compared within a few units in the last
    // place; the backgrounds are copied from the text and compared exactly.
    for (std::size_t i = 0; i < net.size(); ++i) EXPECT_DOUBLE_EQ(f.columns[0][i], net[i]) << i;
    EXPECT_EQ(f.columns[1], (std::vector<double>{100.0, 101.5, 99.0, 100.25}));
    EXPECT_EQ(f.frameNumbers, (std::vector<double>{11, 12, 14, 15}));
    EXPECT_FALSE(f.datedTimes);
    EXPECT_EQ(f.times[0], timeOfDay(16, 0, 14, 183 * ms));
    // Index 2 is frame 14, as frame 13 was left out: three frames of 40 ms after frame 11, 183 +
    // 120 = 303 ms. The times come from the rows and are not closed up over the gap.
    EXPECT_EQ(f.times[2], timeOfDay(16, 0, 14, 303 * ms));
    EXPECT_EQ(defaultStampPoint(f.form), StampPoint::Start);
}

// Columns that already hold signal minus background are stored unchanged, negative values
// included, and both count as signals. The times here have no brackets and cross midnight, so with
// the date given in the options the second row falls on 15 August.
TEST(TangraReaderTest, TakesNetValuesAsTheyAreAndOlderTimesWithoutBrackets) {
    LightCurveReadOptions options;
    options.date = at(2023, 8, 14, 0, 0, 0);
    const LightCurveFile f =
        readOk("Tangra v3.6.17\nMeasurments of 2 objects\n\n"
               "FrameNo,Time (UT),SignalMinusBackground (1),SignalMinusBackground (2)\n"
               "0,23:59:59.980,-3.5,812\n1,00:00:00.020,2.25,809\n",
               options);
    EXPECT_EQ(f.program, "Tangra 3.6.17");
    EXPECT_EQ(f.signalColumns, (std::vector<int>{0, 1}));
    EXPECT_EQ(f.columns[0], (std::vector<double>{-3.5, 2.25}));
    EXPECT_TRUE(f.datedTimes);
    EXPECT_EQ(f.times[1], at(2023, 8, 15, 0, 0, 0, 20 * ms));

    const std::string head = "Tangra v3.7.5.0\nFrameNo,Time (UT),Signal (1), Background (1)\n";
    // An unreadable time refuses the file even though a readable row follows; the row is not
    // skipped the way a failed reading is.
    EXPECT_EQ(refusal(head + "1,[??:??:??.???],5,1\n2,[16:00:14.223],5,1\n"),
              "line 3: the time \"[??:??:??.???]\" is not a time of day");
    EXPECT_EQ(refusal(head + "1,[16:00:14.183],5,1\n2,[16:00:14.223],5,x\n"),
              "line 4: the background \"x\" for \"Signal (1)\" is not a number");
    EXPECT_EQ(refusal("Tangra v3.7.5.0\nMeasurments of 1 objects\n"), "no column line holding FrameNo");
}

// ---- the timing form ----

TEST(TimingReaderTest, ReadsBackThisProgramsOwnExportWithItsTimeBase) {
    // Frames crossing midnight, times LED-corrected, written by the exporter itself.
    std::vector<FrameRecord> frames(5);
    // Frames follow at 33.3667 ms from 23:59:59.9, so the fourth, at 1.0001001 s after 23:59:59,
    // is the first one in the new year. The export therefore has to carry the change of day.
    const TickTime first = at(2024, 12, 31, 23, 59, 59, 9'000'000);
    for (int i = 0; i < 5; ++i) {
        FrameRecord& fr = frames[static_cast<std::size_t>(i)];
        fr.frameIndex = fr.sequenceNumber = i;
        fr.exposureMidTime = first + i * 333'667;
        fr.measured = 1;
        for (int k = 1; k <= 2; ++k) {
            fr.object(k).apertureCount = 29;
            // Values such as -0.1 and 1000/3 have no exact short decimal form. They are compared
            // for equality after reading back, so the export must write enough digits to restore
            // the same double.
            fr.object(k).netSignal = (k == 1 ? -0.1 : 1000.0 / 3.0) + i;
        }
    }
    TimingLightCurveInputs in;
    in.frames = frames;
    in.run = RunRange{0, 0, 0, 4};
    in.timeBase = TimingTimeBase::LedCorrected;
    in.timeBaseMs = 0.125;
    in.correctionLines = 3;
    in.videoName = "event.ser";
    const TimingLightCurve curve = buildTimingLightCurve(in);
    ASSERT_TRUE(curve.message.empty()) << curve.message;
    std::string text;
    for (const std::string& line : curve.lines) text += line + "\r\n";

    const LightCurveFile f = readOk(text);
    EXPECT_EQ(f.form, LightCurveForm::Timing);
    EXPECT_EQ(f.program, std::string("Orvanta ") + orvantaVersion);
    EXPECT_EQ(f.source, "event.ser");
    EXPECT_EQ(f.stamps, StampPoint::Mid);
    ASSERT_TRUE(f.timeBaseMs);
    EXPECT_DOUBLE_EQ(*f.timeBaseMs, 0.125);
    ASSERT_TRUE(f.date);
    EXPECT_EQ(*f.date, at(2024, 12, 31, 0, 0, 0));
    EXPECT_EQ(f.columnNames, (std::vector<std::string>{"signal-target", "signal-base"}));
    EXPECT_EQ(f.signalColumns, (std::vector<int>{0, 1}));
    ASSERT_EQ(f.times.size(), 5u);
    EXPECT_TRUE(f.datedTimes);
    // The last written digit is 0.1 ms, or 1000 ticks, so rounding moves a time by at most half of
    // that, 500 ticks. A writer that cut the digits off instead could miss by nearly 1000 and fail
    // here.
    for (std::size_t i = 0; i < 5; ++i) {
        // Written to 0.1 ms; the values in full.
        EXPECT_LE(std::abs(f.times[i] - frames[i].exposureMidTime), 500) << i;
        EXPECT_EQ(f.columns[0][i], frames[i].object(1).netSignal);
        EXPECT_EQ(f.columns[1][i], frames[i].object(2).netSignal);
        EXPECT_EQ(f.frameNumbers[i], static_cast<double>(i));
    }

    // Stamps marking the exposure end, and a time base it does not know.
    in.timeBase = TimingTimeBase::Stamps;
    // Stamps at the end of the exposure must come back as StampPoint::End, where the corrected
    // export above came back as Mid.
    in.stampsMarkEnd = true;
    for (FrameRecord& fr : frames) fr.stampTime = fr.exposureMidTime;
    std::string stamped;
    for (const std::string& line : buildTimingLightCurve(in).lines) stamped += line + "\n";
    const LightCurveFile s = readOk(stamped);
    EXPECT_EQ(s.stamps, StampPoint::End);
    // The inputs still hold timeBaseMs of 0.125 from the first export, so its absence here follows
    // from the change of time base, not from a cleared field.
    EXPECT_FALSE(s.timeBaseMs);
}

// Without a program's name in the header, the FrameNum and timeInfo columns alone lead to the
// timing form. The program stays empty, no stamp point is assumed from the file, and each
// remaining column is taken as a signal whatever its name.
TEST(TimingReaderTest, ReadsAPlainFrameNumTimeInfoFileOfAnotherProgram) {
    const LightCurveFile f = readOk("# written by hand\nFrameNum,timeInfo,LC1,LC2\n"
                                    "1.00,[17:25:39.3415],2737.8,3897.32\n"
                                    "2.00,[17:25:39.3749],2740.1,3890.0\n");
    EXPECT_EQ(f.form, LightCurveForm::Timing);
    EXPECT_EQ(f.program, "");
    EXPECT_EQ(f.signalColumns, (std::vector<int>{0, 1}));
    EXPECT_FALSE(f.stamps);
    EXPECT_EQ(f.times[1], timeOfDay(17, 25, 39, 3749 * 1000));
}

// ---- plain tables ----

struct TableCase {
    // Names the case in the failure trace.
    const char* what;
    std::string text;
    TableTimeForm form;
    // Whether the first column is expected to be taken as frame numbers, with the time in the
    // column after it.
    bool hasFrame;
    // Decides how t0 and t1 are counted: as full dates when true, from midnight or from zero when
    // false.
    bool dated;
    std::int64_t t0, t1; // the first two times
    // The value columns only. A column without a heading is named by its place in the row, counted
    // from 1 with the time and frame columns included, so the first value after a frame number and
    // a time is "column 3".
    std::vector<std::string> names;
    double firstValue;
};

// The form of the time has to be worked out from the headings and the values, since nothing else
// in a plain table states it. Each case gives the first two times, so both the starting point and
// the step are checked.
TEST(TableReaderTest, ReadsEachTimeFormAndTheColumnsBesideIt) {
    const TickTime day = at(2023, 8, 15, 0, 0, 0);
    const std::int64_t tenth = 100 * ms;
    // Steps in days are chosen to be about 0.1 s: 0.00000115741 x 86,400 = 0.1000002 s. Without a
    // heading, 60171.25 would also pass as a second of the day, 16:42:51.25, so that case tests
    // the choice between the two forms. 37800 is 10.5 hours of seconds, hence 10:30.
    const TableCase cases[] = {
        {"Julian date, white space", "2460171.50000000 1.02 0.99\n2460171.50000115741 0.98 1.01\n",
         TableTimeForm::JulianDate, false, true, day, day + tenth, {"column 2", "column 3"}, 1.02},
        {"Julian date named, semicolons", "BJD;flux\n2451545.0;-12.5\n2451545.0000011574;3\n",
         TableTimeForm::JulianDate, false, true, at(2000, 1, 1, 12, 0, 0), at(2000, 1, 1, 12, 0, 0) + tenth,
         {"flux"}, -12.5},
        {"modified Julian date by its steps", "60171.25 1.0\n60171.2500011574 0.5\n",
         TableTimeForm::ModifiedJulianDate, false, true, day + 6 * ticksPerHour, day + 6 * ticksPerHour + tenth,
         {"column 2"}, 1.0},
        {"modified Julian date named", "# MJD flux\n60171.25 1.0\n60171.26 0.5\n", TableTimeForm::ModifiedJulianDate,
         false, true, day + 6 * ticksPerHour, day + 6 * ticksPerHour + 864 * ticksPerSecond, {"flux"}, 1.0},
        {"seconds of the day", "37800.00\t1.0\n37800.04\t0.5\n", TableTimeForm::Seconds, false, false,
         timeOfDay(10, 30, 0), timeOfDay(10, 30, 0, 40 * ms), {"column 2"}, 1.0},
        {"frame number and seconds", "0 0.0 5\n1 0.04 6\n2 0.08 7\n", TableTimeForm::Seconds, true, false, 0,
         40 * ms, {"column 3"}, 5.0},
        {"ISO 8601 with a header", "time,flux,comp\n2023-08-15T10:30:00.000Z,1.5,2\n2023-08-15T10:30:00.1,1.25,2\n",
         TableTimeForm::Iso, false, true, day + timeOfDay(10, 30, 0), day + timeOfDay(10, 30, 0) + tenth,
         {"flux", "comp"}, 1.5},
        {"date and time split by a space", "date time flux\n2023-08-15 10:30:00.000 0.97\n2023-08-15 10:30:00.100 1.03\n",
         TableTimeForm::Iso, false, true, day + timeOfDay(10, 30, 0), day + timeOfDay(10, 30, 0) + tenth, {"flux"},
         0.97},
        {"bracketed time with a frame number", "Frame,Time,Star\n7,[10:30:00.0000],100\n8,[10:30:00.1000],99\n",
         TableTimeForm::TimeOfDay, true, false, timeOfDay(10, 30, 0), timeOfDay(10, 30, 0) + tenth, {"Star"}, 100},
        {"plain time of day", "Observed light curve\n\n10:30:00.000 1.0\n10:30:00.100 2.0\n", TableTimeForm::TimeOfDay,
         false, false, timeOfDay(10, 30, 0), timeOfDay(10, 30, 0) + tenth, {"column 2"}, 1.0},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        const LightCurveFile f = readOk(c.text);
        EXPECT_EQ(f.form, LightCurveForm::Table);
        EXPECT_EQ(f.timeForm, c.form);
        EXPECT_EQ(f.hasFrameNumbers, c.hasFrame);
        EXPECT_EQ(f.datedTimes, c.dated);
        ASSERT_GE(f.times.size(), 2u);
        // Julian dates are read from their digits: to a microsecond, not a double's 20 us.
        EXPECT_LE(std::abs(f.times[0] - c.t0), 10) << f.times[0] - c.t0;
        // Ten ticks are 1 us. The written steps are rounded: 0.0000011574 day is 0.09999936 s,
        // about 6 ticks short of the tenth, which fits within the limit.
        EXPECT_LE(std::abs(f.times[1] - c.t1), 10) << f.times[1] - c.t1;
        EXPECT_EQ(f.columnNames, c.names);
        // A plain table does not say which columns are signals, so the expected list is each value
        // column in order: 0, 1 and so on.
        std::vector<int> all;
        for (std::size_t i = 0; i < c.names.size(); ++i) all.push_back(static_cast<int>(i));
        EXPECT_EQ(f.signalColumns, all);
        EXPECT_EQ(f.columns[0][0], c.firstValue);
        EXPECT_EQ(defaultStampPoint(f.form), StampPoint::Mid);
    }
}

// An epoch is added to each value, so a negative time is valid and -0.04 lies 40 ms before
// 10:00:00. With a date instead, the values are seconds of that day, and the fall from 86399.96 to
// 0.00 starts 16 August.
TEST(TableReaderTest, CountsSecondsFromTheEpochAndRollsSecondsOfTheDayPastMidnight) {
    LightCurveReadOptions options;
    options.epoch = at(2023, 8, 15, 10, 0, 0);
    const LightCurveFile f = readOk("-0.04 1\n0.00 2\n0.04 3\n", options);
    EXPECT_EQ(f.timeForm, TableTimeForm::Seconds);
    EXPECT_TRUE(f.datedTimes);
    EXPECT_EQ(f.times, (std::vector<std::int64_t>{*options.epoch - 40 * ms, *options.epoch, *options.epoch + 40 * ms}));

    // Clears the epoch, so that the second text is read with the date alone.
    options = {};
    options.date = at(2023, 8, 15, 0, 0, 0);
    const LightCurveFile g = readOk("86399.96 1\n0.00 2\n", options);
    EXPECT_EQ(g.times[1], at(2023, 8, 16, 0, 0, 0));
}

TEST(TableReaderTest, LeavesOutARowWithoutAValueAndKeepsTheOthersPlaces) {
    const LightCurveFile f = readOk("1.0;2.0;5\n1.5;;5\n2.0;3.0;5\n2.5;3.5;\n");
    EXPECT_EQ(f.skippedLines, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(f.droppedColumns, (std::vector<std::string>{"column 3"}));
    EXPECT_FALSE(f.hasFrameNumbers);
    EXPECT_EQ(f.frameNumbers, (std::vector<double>{0, 2, 3}));
    EXPECT_EQ(f.columns, (std::vector<std::vector<double>>{{2.0, 3.0, 3.5}}));
}

// The first row settles the number of values and the form of the time, and later rows are held to
// both. A word such as n/a is refused, unlike a blank, which only leaves something out.
TEST(TableReaderTest, RefusesRowsThatDoNotFitTheFirst) {
    struct Case {
        std::string text;
        std::string message;
    };
    // In the fourth case the dates differ by 0.1 day, 2 h 24 min, so the message sets 00:00
    // against 02:24 of the same date. A Julian date too large to be a calendar date is refused in
    // the same words as text that is not a number.
    const Case cases[] = {
        {"2460171.5 1.0\n2460171.6 1.0 2.0\n", "line 2: 3 values where the first row has 2"},
        {"# JD flux\n2460171.5 1.0\n2460171.6 n/a\n", "line 3: the value \"n/a\" is not a number"},
        {"2460171.5 1.0\n10:30:00 1.0\n", "line 2: the time \"10:30:00\" is not a Julian date"},
        {"2460171.6 1.0\n2460171.5 1.0\n",
         "line 2: the time 2023-08-15 [00:00:00.0] goes back from the line before (2023-08-15 [02:24:00.0])"},
        {"10:30:00.0 1.0\n10:30:00.0 1.0\n", "line 2: the time [10:30:00.0] repeats the line before"},
        {"flux only\n1.0\n2.0\n", "no row holds a time and a value"},
        {"9999999999.5 1\n9999999999.6 1\n", "line 1: the time \"9999999999.5\" is not a Julian date"},
    };
    for (const Case& c : cases) {
        const std::string message = refusal(c.text);
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
    }
}

// ---- hostile text and files ----

TEST(LightCurveTextTest, TakesAnyLineEndAndAByteOrderMarkAndRefusesUtf16) {
    const std::string body[] = {"# PyMovie Version 3.8.2", "FrameNum,timeInfo,signal-a", "0.00,[10:00:00.0000],1",
                                "1.00,[10:00:00.0400],2"};
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        std::string text = "\xEF\xBB\xBF";
        for (const std::string& l : body) text += l + end;
        const LightCurveFile f = readOk(text);
        EXPECT_EQ(f.form, LightCurveForm::PyMovie);
        EXPECT_EQ(f.lineNumbers, (std::vector<std::int32_t>{3, 4}));
    }
    // The length is given because the text holds NUL bytes, and a string built from the literal
    // alone would end at the first of them.
    EXPECT_EQ(refusal(std::string("\xFF\xFE#\0 \0P\0", 8)), "the file is UTF-16 text; save it as UTF-8 or plain text");
    // NUL bytes and other bytes anywhere are refused as text, never read past.
    EXPECT_FALSE(readLightCurve(std::string("\0\0\0,\0\n\0", 7)).ok());
    // The NUL is appended as a single character for the same reason. It appears as "?" in the
    // message, which keeps the message printable and whole.
    EXPECT_EQ(refusal(std::string("FrameNo,Time,Signal (1)\n1,[1") + '\0' + ":00:00.0],5\n2,[10:00:00.1],5\n"),
              "line 2: the time \"[1?:00:00.0]\" is not a time of day");
}

TEST(LightCurveFileTest, NamesTheFileInRefusalsAndRefusesOneTooLarge) {
    test::TempDir dir;
    const auto bad = dir / "bad.csv";
    test::writeBytes(bad, "FrameNum,timeInfo,signal-a\n0,[10:00:00.0],1\n1,[09:00:00.0],1\n");
    auto r = readLightCurveFile(bad);
    ASSERT_FALSE(r.ok());
    // The message starts with the file's path, which differs from run to run, so the test looks
    // for the part from the file name onwards.
    EXPECT_NE(r.message().find("bad.csv\": line 3: the time [09:00:00.0] goes back"), std::string::npos)
        << r.message();

    const auto big = dir / "big.csv";
    // The file must exist before resize_file can extend it. The size is one byte over 256 MiB,
    // just past what is accepted.
    test::writeBytes(big, "x");
    std::filesystem::resize_file(big, 256ull * 1024 * 1024 + 1); // sparse: nothing is written
    r = readLightCurveFile(big);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.message().find("too large"), std::string::npos) << r.message();

    // A file that does not exist is reported through the result like any other refusal.
    EXPECT_FALSE(readLightCurveFile(dir / "missing.csv").ok());
}

TEST(LightCurveFileTest, KnowsLightCurvesByTheirNameAndNamesFormsAndStamps) {
    // Case does not matter, and only the last extension counts: "c.csv.gz" is not a light curve,
    // nor is "csv", which has no extension at all.
    for (const char* name : {"a.csv", "b.CSV", "c.txt", "d.Dat", "e.tsv"}) EXPECT_TRUE(isLightCurveFileName(name));
    for (const char* name : {"a.ser", "b.avi", "csv", "c.csv.gz", "d.fits"}) EXPECT_FALSE(isLightCurveFileName(name));
    // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(lightCurveFormName(LightCurveForm::Timing), "timing CSV");
    EXPECT_STREQ(stampPointName(StampPoint::End), "end");
}

} // namespace
} // namespace orv

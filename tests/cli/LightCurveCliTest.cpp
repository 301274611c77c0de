// Light curves measured by another program, timed through reduce --light-curve.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <random>

#include "cli/CliRun.h"
#include "support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace clitest;
using test::TempDir;

// Text that does not parse gives an empty object rather than an error, so lookups on it read as 0
// or as empty arrays and a broken file shows up only in the checks that follow.
QJsonObject readJson(const fs::path& path) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(test::readBytes(path))).object();
}

// A run and its light curve exported, then the light curve timed on its own: the same events,
// the same bars; the run saved from the light curve is taken up again.
TEST(CliLightCurveInputTest, AnExportedLightCurveTimesAsItsRecordingDid) {
    TempDir dir;
    ASSERT_EQ(run(cliPath(),
                  {"simulate", (dir / "occ.ser").string(), "--width", "200", "--height", "150", "--frames", "400",
                   "--star", "80.3,70.2,150,2.2", "--seed", "7"},
                  dir.path())
                  .status,
              0);
    const QJsonObject truth = readJson(dir / "occ.truth.json");
    const QJsonArray truthFrames = truth["frames"].toArray();
    // The simulator's true times, in ticks, become frame numbers here, so the events handed to
    // reduce follow the simulated recording and are not fixed numbers.
    const int d = frameHolding(truthFrames, truth["disappearance"].toObject()["ticks"].toDouble());
    const int r = frameHolding(truthFrames, truth["reappearance"].toObject()["ticks"].toDouble());
    // The demo's prediction is of this event: it identifies it for the reports.
    const std::vector<std::string> events = {"--prediction", test::sourceFile("share/demo.prediction.xml").string(),
                                             "--event-frame", std::to_string(d), "--add", "--event-frame",
                                             std::to_string(r), "--add", "--json"};
    std::vector<std::string> video = {"reduce", (dir / "occ.ser").string(), "--object", "80,70", "--led-auto",
                                      "--export-lightcurve", (dir / "occ.csv").string()};
    // Both runs end with the same event arguments, so they differ in where the light comes from
    // and not in what is timed.
    video.insert(video.end(), events.begin(), events.end());
    const CliRun measured = run(cliPath(), video, dir.path());
    ASSERT_EQ(measured.status, 0) << measured.err;
    // Both outputs are needed further down: curve.ovx is loaded once the CSV is gone, and the
    // reports directory is searched for the source of the light curve.
    std::vector<std::string> curve = {"reduce", "--light-curve", (dir / "occ.csv").string(), "--save",
                                      (dir / "curve.ovx").string(), "--report-dir", (dir / "reports").string(),
                                      "--today", "2026-12-14"};
    curve.insert(curve.end(), events.begin(), events.end());
    const CliRun timed = run(cliPath(), curve, dir.path());
    ASSERT_EQ(timed.status, 0) << timed.err;

    const QJsonObject a = parse(measured.out), b = parse(timed.out);
    const QJsonObject described = b["lightCurve"].toObject();
    // Eight characters take in the name and its trailing space, so whatever follows them may
    // change without breaking this check.
    EXPECT_EQ(described["program"].toString().left(8), "Orvanta ");
    EXPECT_EQ(described["stamps"].toString(), "mid"); // the export says its times are the middles
    EXPECT_EQ(described["stampsSource"].toString(), "file");
    // A millisecond is 10,000 ticks, so a frame interval of 33.367 ms is about 333,667 ticks. The
    // 0.02 used below then lets the two event times differ by some 6,670 ticks, or 0.67 ms.
    const double intervalTicks = described["intervalMs"].toDouble() * 1e4;
    EXPECT_NEAR(described["intervalMs"].toDouble(), 1000 / 29.97, 0.01);
    // These two stop the test on a wrong count, because the loop indexes both arrays without
    // looking at their size.
    ASSERT_EQ(a["events"].toArray().size(), 2);
    ASSERT_EQ(b["events"].toArray().size(), 2);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const QJsonObject ea = a["events"].toArray()[k].toObject(), eb = b["events"].toArray()[k].toObject();
        EXPECT_EQ(ea["kind"], eb["kind"]);
        EXPECT_LT(std::fabs(ea["eventTime"].toDouble() - eb["eventTime"].toDouble()), 0.02 * intervalTicks);
        // The export keeps the correction's own error, so the bars carry it again.
        const QJsonObject sa = ea["simulatedErrorMs"].toObject(), sb = eb["simulatedErrorMs"].toObject();
        EXPECT_GT(sb["timeBaseMs"].toDouble(), 0);
        for (const char* side : {"minus", "plus"}) {
            // The tolerance is a tenth of the recording's own bar: a bar of 5 ms accepts 4.5 to
            // 5.5 from the light curve. Each side is compared by itself, as the bars need not be
            // symmetric.
            const double va = sa["sigma1"].toObject()[side].toDouble(), vb = sb["sigma1"].toObject()[side].toDouble();
            EXPECT_NEAR(vb, va, 0.1 * va) << side;
        }
    }
    // The reports say where the light curve came from.
    EXPECT_NE(test::readBytes(dir / "reports" / "email.txt").find("Light curve occ.csv measured in Orvanta"),
              std::string::npos);

    // The run saved from the light curve comes back without it.
    fs::remove(dir / "occ.csv");
    const CliRun loaded = run(cliPath(), {"reduce", "--load", (dir / "curve.ovx").string(), "--event-frame",
                                          std::to_string(d), "--json"},
                              dir.path());
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    const QJsonObject l = parse(loaded.out);
    // No tolerance here: the reloaded run has to give exactly the number that the light curve
    // gave. Only the disappearance was asked for, so it is compared with the first event of the
    // earlier run.
    EXPECT_EQ(l["events"].toArray()[0].toObject()["eventTime"], b["events"].toArray()[0].toObject()["eventTime"]);
}

// The light of a simulated 10 fps recording with 0.1 s exposures, written as PyMovie writes it.
struct ShortEvent {
    fs::path csv;
    double disappearance = 0, reappearance = 0; // ticks
    // The frames that hold the two times above. All four values stay 0 when the recording is made
    // without an event.
    int dFrame = 0, rFrame = 0;
};

// Simulates a recording, then builds the CSV from the light in its truth file, so no measuring of
// the video comes in between. The files are named after the given name, which must differ between
// calls that share a directory. A function that returns a value cannot use ASSERT, so a failed
// simulate is recorded and the function still runs on to the end.
ShortEvent writeShortEvent(const TempDir& dir, const std::string& name, bool event) {
    ShortEvent s;
    const fs::path ser = dir / (name + ".ser");
    std::vector<std::string> args = {"simulate", ser.string(), "--width", "48", "--height", "32", "--frames", "160",
                                     "--fps", "10", "--exposure", "100", "--star", "24.2,16.1,150,2", "--no-led",
                                     "--no-settings", "--jitter", "0", "--clock-offset", "0", "--seed", "5",
                                     "--start", "2024-03-05 12:34:50.15"};
    // The two times are 0.5 s apart, exactly five frames at 10 fps, so both edges fall at the same
    // point within their frames. Counted from the start, 7.5317 s lies in frame 75 and 8.0317 s in
    // frame 80.
    if (event) {
        for (const char* a : {"--disappear", "+7.5317", "--reappear", "+8.0317"}) args.push_back(a);
    } else {
        args.push_back("--no-event");
    }
    EXPECT_EQ(run(cliPath(), args, dir.path()).status, 0);
    const QJsonObject truth = readJson(dir / (name + ".truth.json"));
    const QJsonArray frames = truth["frames"].toArray();
    if (event) {
        s.disappearance = truth["disappearance"].toObject()["ticks"].toDouble();
        s.reappearance = truth["reappearance"].toObject()["ticks"].toDouble();
        s.dFrame = frameHolding(frames, s.disappearance);
        s.rFrame = frameHolding(frames, s.reappearance);
    }
    // The engine is seeded afresh in each call, so the files with and without the event carry the
    // same noise and differ only in the light beneath it.
    std::mt19937 engine(11);
    std::normal_distribution<double> noise(0.0, 50.0);
    // The rows hold times of day only, so the date has to come from the header.
    std::string text = "# PyMovie Version 3.8.2\n# source: short.avi\n# date at frame 0: 2024-03-05\n#\n"
                       "FrameNum,timeInfo,signal-target,appsum-target\n";
    for (const auto& value : frames) {
        const QJsonObject f = value.toObject();
        // The start of the exposure is what gets written as the row's time, which is why the test
        // expects these stamps to be read as "start".
        const auto start = static_cast<std::int64_t>(f["exposureStart"].toDouble());
        // A day is 864,000,000,000 ticks of 100 ns, so the remainder is the time since midnight.
        const std::int64_t ofDay = start % 864'000'000'000LL;
        char line[160];
        // The noise has a standard deviation of 50, which is 5% of the signal where targetLight is
        // 1.
        const double v = 1000 * f["targetLight"].toDouble() + noise(engine);
        // For 12:34:57.65, ofDay is 452,976,500,000: the divisions give 12, 754 % 60 = 34 and
        // 45,297 % 60 = 57, and the rest, 6,500,000 / 1000, prints as 6500. Digits beyond 0.1 ms
        // are cut off, not rounded. The second signal column is the first plus a constant 300.
        std::snprintf(line, sizeof line, "%d.00,[%02d:%02d:%02d.%04d],%.3f,%.3f\n", f["index"].toInt(),
                      int(ofDay / 36'000'000'000LL), int(ofDay / 600'000'000 % 60), int(ofDay / 10'000'000 % 60),
                      int(ofDay % 10'000'000 / 1000), v, v + 300);
        text += line;
    }
    s.csv = dir / (name + ".csv");
    test::writeBytes(s.csv, text);
    return s;
}

// A five-frame event: found, both edges fitted with ranges that stay between them, and timed;
// the same light without the event is a miss.
TEST(CliLightCurveInputTest, AFiveFrameEventIsFoundAndTimedAndNoiseIsAMiss) {
    TempDir dir;
    const ShortEvent s = writeShortEvent(dir, "short", true);
    // The fit ranges checked below rest on this distance: five frames between the edges leave four
    // wholly dark ones.
    ASSERT_EQ(s.rFrame - s.dFrame, 5);
    const CliRun found = run(cliPath(),
                             {"reduce", s.csv.string(), "--distance-km", "3e8", "--velocity", "8", "--find-events",
                              "--add", "--json"},
                             dir.path());
    ASSERT_EQ(found.status, 0) << found.err;
    const QJsonObject o = parse(found.out);
    EXPECT_TRUE(o["eventSearch"].toObject()["found"].toBool());
    EXPECT_LT(o["eventSearch"].toObject()["falsePositiveProbability"].toDouble(), 0.01);
    EXPECT_FALSE(o["defaultModelGeometry"].toBool());
    EXPECT_EQ(o["lightCurve"].toObject()["stamps"].toString(), "start");
    // The header names the program but does not say what its times mark, so the meaning comes from
    // the default for that program.
    EXPECT_EQ(o["lightCurve"].toObject()["stampsSource"].toString(), "program default");
    const QJsonArray events = o["events"].toArray();
    ASSERT_EQ(events.size(), 2);
    const double truths[] = {s.disappearance, s.reappearance};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const QJsonObject e = events[k].toObject();
        EXPECT_EQ(e["kind"].toString(), k == 0 ? "D" : "R");
        ASSERT_TRUE(e["fitted"].toBool());
        // Within a frame, and within the fit's own reach of the truth.
        const double offMs = (e["eventTime"].toDouble() - truths[k]) / 1e4;
        // Times are in ticks, hence the division by 1e4 to get milliseconds. Both limits must
        // hold, and 100 ms is one frame.
        EXPECT_LT(std::fabs(offMs), 4 * e["errorMs"].toDouble());
        EXPECT_LT(std::fabs(offMs), 100);
        // The dark side of each edge is the four frames between them.
        const QJsonObject ranges = e["fitRanges"].toObject();
        // Ranges count from the event's own frame. With edges in frames 75 and 80, +1 to +4 after
        // the first and -4 to -1 before the second are the same frames, 76 to 79.
        if (k == 0) {
            EXPECT_EQ(ranges["postInner"].toInt(), 1);
            EXPECT_EQ(ranges["postOuter"].toInt(), 4);
            EXPECT_EQ(e["levels"].toObject()["postCount"].toInt(), 4);
        } else {
            EXPECT_EQ(ranges["preOuter"].toInt(), -4);
            EXPECT_EQ(ranges["preInner"].toInt(), -1);
        }
    }
    EXPECT_EQ(o["resultsList"].toArray().size(), 2);

    // The event given by its time of day, in the file's own frame numbers too.
    const CliRun byTime = run(cliPath(),
                              {"reduce", "--light-curve", s.csv.string(), "--event-time", "12:34:57.73",
                               "--event-frame", std::to_string(s.rFrame), "--json"},
                              dir.path());
    ASSERT_EQ(byTime.status, 0) << byTime.err;
    const QJsonArray given = parse(byTime.out)["events"].toArray();
    ASSERT_EQ(given.size(), 2);
    // 12:34:57.73 is not the true time, but it falls in the same exposure, 57.65 to 57.75, and so
    // has to resolve to the same frame.
    EXPECT_EQ(given[0].toObject()["eventFrame"].toInt(), s.dFrame);
    EXPECT_EQ(given[1].toObject()["eventFrame"].toInt(), s.rFrame);

    const ShortEvent none = writeShortEvent(dir, "none", false);
    const CliRun miss = run(cliPath(), {"reduce", none.csv.string(), "--find-events", "--json"}, dir.path());
    ASSERT_EQ(miss.status, 0) << miss.err;
    const QJsonObject m = parse(miss.out);
    EXPECT_FALSE(m["eventSearch"].toObject()["found"].toBool());
    // A miss still has to say how deep a drop the search could have found in this noise.
    EXPECT_GT(m["eventSearch"].toObject()["smallestDetectableDrop"].toDouble(), 0);
    EXPECT_TRUE(m["events"].toArray().isEmpty());
}

// Faulty files and options are refused in one line that names the file and the line.
TEST(CliLightCurveInputTest, FaultyLightCurvesAreRefusedWithTheirLine) {
    TempDir dir;
    const fs::path bad = dir / "bad.csv";
    // The times run forward to .0400 and then back to .0300 in the sixth line of the file, header
    // lines included, which is the number the message must give.
    test::writeBytes(bad, "# PyMovie Version 3.8.2\n# date at frame 0: 2024-03-05\nFrameNum,timeInfo,signal-target\n"
                          "0.00,[12:00:00.0000],100\n1.00,[12:00:00.0400],101\n2.00,[12:00:00.0300],99\n");
    const CliRun backwards = run(cliPath(), {"reduce", "--light-curve", bad.string(), "--event-frame", "1"}, dir.path());
    EXPECT_EQ(backwards.status, 2);
    EXPECT_NE(backwards.err.find("bad.csv"), std::string::npos) << backwards.err;
    EXPECT_NE(backwards.err.find("line 6"), std::string::npos) << backwards.err;
    // Exactly one newline means the message stands alone, with no usage text after it.
    EXPECT_EQ(std::count(backwards.err.begin(), backwards.err.end(), '\n'), 1);

    const fs::path table = dir / "table.txt";
    // Midnight falls between the third and fourth rows, and nothing in the file gives a date.
    test::writeBytes(table, "# time flux\n[23:59:59.9000] 1.01\n[23:59:59.9400] 0.99\n[23:59:59.9800] 1.00\n"
                            "[00:00:00.0200] 0.12\n[00:00:00.0600] 1.02\n");
    const CliRun undated = run(cliPath(), {"reduce", "--light-curve", table.string(), "--event-frame", "3"}, dir.path());
    EXPECT_EQ(undated.status, 2);
    EXPECT_NE(undated.err.find("gives no date"), std::string::npos) << undated.err;
    // With the date, the times after midnight fall on the next day.
    const CliRun dated = run(cliPath(), {"reduce", "--light-curve", table.string(), "--date", "2024-12-31", "--json"},
                             dir.path());
    ASSERT_EQ(dated.status, 0) << dated.err;
    const QJsonArray frames = parse(dated.out)["frames"].toArray();
    ASSERT_EQ(frames.size(), 5);
    // These are 23:59:59.98 and 00:00:00.02. Put on the same date, the later row would land almost
    // a day before the earlier one.
    EXPECT_LT(frames[2].toObject()["exposureMidTime"].toDouble(), frames[3].toObject()["exposureMidTime"].toDouble());

    struct Usage {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // The cases for --column and --event-frame supply a date, so that the missing one is not what
    // gets refused. Those for --stamps and --object do not, so these options must be refused ahead
    // of it, with status 1 where the undated file gave 2. 2024-02-30 is well formed but no such
    // day exists, and frame 9 is beyond the table's five rows.
    for (const Usage& u : {Usage{{"info", bad.string()}, 1, "is a light curve"},
                           Usage{{"reduce", "--light-curve", table.string(), "--stamps", "sideways"}, 1, "--stamps"},
                           Usage{{"reduce", "--light-curve", table.string(), "--date", "2024-02-30"}, 1, "--date"},
                           Usage{{"reduce", "--light-curve", table.string(), "--date", "2024-12-31", "--column", "moon"},
                                 2, "no column \"moon\""},
                           Usage{{"reduce", "--light-curve", table.string(), "--date", "2024-12-31", "--event-frame", "9"},
                                 1, "not a frame of the light curve"},
                           Usage{{"reduce", "--light-curve", table.string(), "--object", "3,4"}, 1, "measures a video"}}) {
        const CliRun r = run(cliPath(), u.args, dir.path());
        EXPECT_EQ(r.status, u.status) << u.args[0] << " " << r.err;
        EXPECT_NE(r.err.find(u.says), std::string::npos) << r.err;
    }
}

} // namespace
} // namespace orv

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/ByteOrder.h"
#include "reports/ResultFile.h"
#include "reports/TimingLightCurve.h"
#include "support/TestSupport.h"
#include "simulation/RecordingSimulator.h"
#include "ui/OrvantaWindows.h"

namespace orv {
namespace {

using ui::TForm1;

// A short recording with a GPS LED, a target and a base star.
RecordingSpec smallRecording() {
    RecordingSpec spec = defaultRecordingSpec();
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = 90;
    spec.stars = {{16, 24, 150, 1.5}, {32, 34, 200, 1.5}};
    spec.seed = 7;
    return spec;
}

struct Program {
    test::TempDir programFolder;
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows{port, programFolder.path()};
    TForm1& f = windows.form1;
};

// Opens `video`, places both stars, corrects the times from the LED and measures every frame.
void measure(Program& p, const std::filesystem::path& video) {
    TForm1& f = p.f;
    f.openVideo(video);
    ASSERT_TRUE(f.state().videoLoaded);
    f.Image1MouseDown(TForm1::MouseButton::Left, 16, 24);
    f.Image1MouseDown(TForm1::MouseButton::Right, 32, 34);
    f.AddStar1Click();
    ASSERT_TRUE(f.state().isDefined(2));
    f.Button1Click();
    ASSERT_NE(f.autoCorrectLed().applied.kind, CorrectionKind::None);
    const int last = f.state().source.frameCount - 1;
    p.port.onProcessEvents = [&] {
        if (f.ScrollBar1.position == last && f.state().stopRequest == 0) f.SpeedButton2Click();
    };
    f.ScrollBar1.position = 0;
    f.ScrollBar1Change();
    f.SpeedButton4Click();
    p.port.onProcessEvents = nullptr;
    ASSERT_EQ(f.state().measureMode, MeasureMode::Measured);
}

void save(Program& p, const std::filesystem::path& file) {
    p.port.fileAnswers = {file};
    p.f.Button25Click();
}

bool load(Program& p, const std::filesystem::path& file) {
    p.port.fileAnswers = {file};
    const std::size_t before = p.port.messages.size();
    p.f.Button33Click();
    return p.f.state().measureMode == MeasureMode::Measured && p.port.messages.size() == before;
}

// The recording and its capture settings, copied into `folder` as NAME.ser.
void copyRecording(const std::filesystem::path& from, const std::filesystem::path& folder, const std::string& name) {
    std::filesystem::copy(from / "occ.ser", folder / (name + ".ser"));
    std::filesystem::copy(from / "occ.CameraSettings.txt", folder / (name + ".CameraSettings.txt"));
}

std::vector<std::array<std::uint8_t, frameRecordBytes>> recordBytes(const MeasurementState& s) {
    std::vector<std::array<std::uint8_t, frameRecordBytes>> out(s.frames.size());
    for (std::size_t i = 0; i < s.frames.size(); ++i) encodeFrameRecord(s.frames[i], out[i]);
    return out;
}

class MainFormFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        videos_ = new test::TempDir;
        ASSERT_TRUE(writeSimulatedRecording(*videos_ / "occ.ser", smallRecording(), {true, {}}));
    }
    static void TearDownTestSuite() {
        delete videos_;
        videos_ = nullptr;
    }
    static test::TempDir* videos_;
};
test::TempDir* MainFormFilesTest::videos_ = nullptr;

TEST_F(MainFormFilesTest, SavingAsksForTheLedStepAndTheMeasurementFirst) {
    Program p;
    p.f.openVideo(*videos_ / "occ.ser");
    save(p, *videos_ / "early.ovx");
    ASSERT_EQ(p.port.messages.size(), 1u);
    EXPECT_EQ(p.port.messages[0].text, "This function required [LED Time correction[ and [light measurement] ");
    EXPECT_TRUE(p.port.fileRequests.empty()) << "no dialog before the warning is answered";
    EXPECT_FALSE(std::filesystem::exists(*videos_ / "early.ovx"));
}

// A run saved and loaded in a fresh program comes back bit for bit, and saving it again gives the
// same file.
TEST_F(MainFormFilesTest, ASavedRunLoadsBackBitForBitAndSavesAgainUnchanged) {
    test::TempDir out;
    copyRecording(videos_->path(), out.path(), "occ");
    Program first;
    measure(first, out / "occ.ser");
    first.f.eventFrameTime = 638452388993453649;
    save(first, out / "first.ovx");
    ASSERT_TRUE(first.port.messages.empty()) << first.port.messages[0].text;
    const ui::FileDialogRequest& asked = first.port.fileRequests.back();
    EXPECT_EQ(asked.initialName, "occ.ovx");
    EXPECT_EQ(asked.initialFolder, out.path());
    EXPECT_EQ(asked.filter, "Orvanta mesurement result (*.ovx)");
    const MeasurementState& s1 = first.f.state();

    Program second;
    ASSERT_TRUE(load(second, out / "first.ovx"));
    const MeasurementState& s2 = second.f.state();
    EXPECT_EQ(s2.source.videoPath, out / "occ.ser");
    EXPECT_EQ(recordBytes(s2), recordBytes(s1));
    EXPECT_EQ(s2.runRange.runStart, s1.runRange.runStart);
    EXPECT_EQ(s2.runRange.runEnd, s1.runRange.runEnd);
    EXPECT_EQ(s2.runRange.eventFrame, s1.runRange.eventFrame);
    EXPECT_EQ(s2.timeState, TimeState::Corrected);
    EXPECT_EQ(s2.fittedIntervalMs, s1.fittedIntervalMs);
    EXPECT_EQ(second.f.rawIntervalMs, first.f.rawIntervalMs);
    EXPECT_EQ(second.f.correctedIntervalMs, first.f.correctedIntervalMs);
    EXPECT_EQ(second.f.eventFrameTime, 638452388993453649);
    EXPECT_EQ(second.f.Edit7.text, first.f.Edit7.text);
    EXPECT_TRUE(s2.stepFlags.ledPartial);
    EXPECT_TRUE(s2.stepFlags.measureDone);
    EXPECT_EQ(second.f.PageControl1.activePageIndex, TForm1::MeasureTab);
    EXPECT_EQ(second.f.ScrollBar1.position, s2.runRange.eventFrame);
    EXPECT_TRUE(second.windows.identifire.visible);
    // Nothing was identified before the save, so nothing counts as identified after the load.
    EXPECT_FALSE(second.windows.identifire.identificationApplied);
    for (int k : {1, 2}) {
        EXPECT_TRUE(s2.isDefined(k)) << k;
        EXPECT_EQ(s2.object(k).apertureRadius, s1.object(k).apertureRadius) << k;
    }
    EXPECT_FALSE(s2.isDefined(3));
    EXPECT_EQ(s2.currentObject(), 1);

    save(second, out / "second.ovx");
    EXPECT_EQ(test::readBytes(out / "second.ovx"), test::readBytes(out / "first.ovx"));
}

// A result file named on the command line, as a file manager hands it over, is loaded as the
// "Load" button loads it, whatever the case of its extension; a missing one is refused in words
// and never tried as a video.
TEST_F(MainFormFilesTest, AResultFileOnTheCommandLineIsLoadedAsTheLoadButtonLoadsIt) {
    test::TempDir out;
    copyRecording(videos_->path(), out.path(), "occ");
    Program first;
    measure(first, out / "occ.ser");
    save(first, out / "run.OVX");

    Program second;
    EXPECT_FALSE(second.f.handleCommandLine({(out / "run.OVX").string()}));
    ASSERT_TRUE(second.port.messages.empty()) << second.port.messages[0].text;
    EXPECT_EQ(second.f.state().source.videoPath, out / "occ.ser");
    EXPECT_EQ(second.f.state().measureMode, MeasureMode::Measured);
    EXPECT_EQ(recordBytes(second.f.state()), recordBytes(first.f.state()));

    Program third;
    EXPECT_FALSE(third.f.handleCommandLine({(out / "missing.ovx").string()}));
    ASSERT_EQ(third.port.messages.size(), 1u);
    EXPECT_EQ(third.port.messages[0].kind, ui::MessageKind::Error);
    EXPECT_NE(third.port.messages[0].text.find("missing.ovx"), std::string::npos) << third.port.messages[0].text;
    EXPECT_FALSE(third.f.state().videoLoaded);
}

// After loading, the event frame is the middle of the run rounded half to even, and only the
// objects measured on the stored event frame come back.
TEST_F(MainFormFilesTest, TheEventFrameIsTheRunsMiddleAndObjectsComeBackFromItsResults) {
    test::TempDir out;
    copyRecording(videos_->path(), out.path(), "occ");
    Program first;
    measure(first, out / "occ.ser");
    save(first, out / "run.ovx");
    const std::string saved = test::readBytes(out / "run.ovx");

    struct Case {
        std::int32_t start, end, event;
    };
    for (const Case& c : {Case{10, 13, 12}, Case{10, 15, 12}, Case{11, 16, 14}, Case{0, 89, 44}}) {
        std::string bytes = saved;
        auto* b = reinterpret_cast<std::uint8_t*>(bytes.data());
        storeLeI32(b + 1604, c.start);
        storeLeI32(b + 1612, c.end);
        // Object 2 measured nothing on the stored event frame (frame 20).
        storeLeI32(b + 1600, 20);
        const std::size_t slot2 = resultHeaderBytes + 20 * frameRecordBytes + 336 + 136;
        storeLeF64(b + slot2 + 24, 0.0);
        test::writeBytes(out / "edited.ovx", bytes);
        Program p;
        ASSERT_TRUE(load(p, out / "edited.ovx"));
        const MeasurementState& s = p.f.state();
        EXPECT_EQ(s.runRange.eventFrame, c.event) << c.start << ".." << c.end;
        EXPECT_EQ(s.runRange.runCentre, c.event);
        EXPECT_EQ(s.graphRange.firstFrame, c.start);
        EXPECT_EQ(s.graphRange.lastFrame, c.end);
        EXPECT_TRUE(s.isDefined(1));
        EXPECT_FALSE(s.isDefined(2)) << "object 2 was measured elsewhere, not on the event frame";
    }
}

// A file that cannot be used is refused with a message and the program keeps what it had.
TEST_F(MainFormFilesTest, AnUnusableFileIsRefusedAndTheOpenRunStays) {
    test::TempDir out;
    std::filesystem::create_directories(out / "a");
    std::filesystem::create_directories(out / "b");
    copyRecording(videos_->path(), out / "a", "occ");
    copyRecording(videos_->path(), out / "b", "other");
    Program first;
    measure(first, out / "a" / "occ.ser");
    save(first, out / "a" / "run.ovx");
    const std::string saved = test::readBytes(out / "a" / "run.ovx");
    const auto named = [&](const std::string& name) {
        std::string bytes = saved;
        const ResultVideoName field = resultVideoNameField(name);
        std::memcpy(bytes.data() + 4, field.data(), field.size());
        return bytes;
    };
    std::string moreFrames = saved + std::string(2240 * 5, '\0');
    storeLeI32(reinterpret_cast<std::uint8_t*>(moreFrames.data()), 95);

    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"cut short", saved.substr(0, saved.size() - 100), "the file has"},
        {"a stray byte", saved + "\n", "the file has"},
        {"only a header's start", saved.substr(0, 1000), "shorter than the 1672-byte header"},
        {"no name", named(""), "names no video"},
        {"a parent folder", named(".."), "names no video"},
        // The name is reduced to "other.ser", which is not in the result file's folder.
        {"a path out of the folder", named("../b/other.ser"), "other.ser"},
        {"more frames than the video", moreFrames, "has only 90"},
    };
    Program p;
    measure(p, out / "b" / "other.ser");
    const auto before = recordBytes(p.f.state());
    for (const Case& c : cases) {
        test::writeBytes(out / "a" / "bad.ovx", c.bytes);
        p.port.messages.clear();
        p.port.fileAnswers = {out / "a" / "bad.ovx"};
        p.f.Button33Click();
        ASSERT_EQ(p.port.messages.size(), 1u) << c.what;
        EXPECT_EQ(p.port.messages[0].kind, ui::MessageKind::Error) << c.what;
        EXPECT_NE(p.port.messages[0].text.find(c.says), std::string::npos) << c.what << ": " << p.port.messages[0].text;
        EXPECT_EQ(p.f.state().source.videoPath, out / "b" / "other.ser") << c.what;
        EXPECT_EQ(p.f.state().measureMode, MeasureMode::Measured) << c.what;
        EXPECT_TRUE(recordBytes(p.f.state()) == before) << c.what;
    }
}

// ---- The light curve for other timing programs ----

// A number as Python's float() reads one: surrounding white space is dropped, the rest must be
// the whole number.
std::optional<double> pythonFloat(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// What PyOTE's reader takes from a light-curve CSV, found by its rules and written here anew: the
// file is read as text with universal line ends; its first line decides the kind (a line naming
// Tangra, Limovie or PyMovie is another program's, one starting with "#" is this form); every line
// before the first one that holds "FrameNum" is a header line; every line after it is a frame,
// split at commas without quoting: the frame number, the time, the target's value and, where the
// fields are there and not empty, up to three reference values. The times are read as
// "[hh:mm:ss.ssss]" into seconds of the day, the numbers as floats.
struct TimingReading {
    std::string problem; // why the reader would refuse the file; empty when it reads it
    std::vector<std::string> headers;
    std::vector<double> frame, seconds, value;
    std::vector<std::vector<double>> refs = std::vector<std::vector<double>>(3);
};

TimingReading refused(std::string why) {
    TimingReading r;
    r.problem = std::move(why);
    return r;
}

TimingReading readAsTimingProgram(const std::string& bytes) {
    TimingReading r;
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back().push_back(bytes[i]);
        }
    }
    if (lines.back().empty()) lines.pop_back(); // the end of the file, not an empty line
    if (lines.empty()) return refused("empty");
    for (const char* other : {"Tangra", "Limovie", "PyMovie"})
        if (lines[0].find(other) != std::string::npos) return refused("read as another program's file");
    if (!lines[0].starts_with('#') && lines[0].find("R-OTE") == std::string::npos) return refused("not a known kind");
    std::size_t i = 0;
    while (i < lines.size() && lines[i].find("FrameNum") == std::string::npos && lines[i].find("BinNo") == std::string::npos)
        r.headers.push_back(lines[i++]);
    if (i == lines.size()) return refused("FrameNum not found as first column header");
    for (++i; i < lines.size(); ++i) {
        std::vector<std::string> part(1);
        for (char c : lines[i]) {
            if (c == ',')
                part.emplace_back();
            else
                part.back().push_back(c);
        }
        if (part.size() < 3) return refused("a frame line without a value: " + lines[i]);
        const std::string& t = part[1];
        std::vector<std::optional<double>> hms;
        if (t.starts_with('[') && t.ends_with(']')) {
            std::string_view inner(t.data() + 1, t.size() - 2);
            for (std::size_t at = 0;;) {
                const std::size_t colon = inner.find(':', at);
                hms.push_back(pythonFloat(inner.substr(at, colon - at)));
                if (colon == std::string_view::npos) break;
                at = colon + 1;
            }
        }
        const auto frame = pythonFloat(part[0]);
        const auto value = pythonFloat(part[2]);
        if (!frame || !value || hms.size() < 3 || !hms[0] || !hms[1] || !hms[2])
            return refused("cannot read the frame line " + lines[i]);
        r.frame.push_back(*frame);
        r.seconds.push_back(*hms[0] * 3600 + *hms[1] * 60 + *hms[2]);
        r.value.push_back(*value);
        for (std::size_t k = 3; k < 6 && k < part.size(); ++k) {
            if (part[k].empty()) continue;
            const auto ref = pythonFloat(part[k]);
            if (!ref) return refused("cannot read the frame line " + lines[i]);
            r.refs[k - 3].push_back(*ref);
        }
    }
    return r;
}

// A recording with exposures lost on the way to the file, corrected from the LED and measured,
// saved for the timing programs and read back as their reader reads it: every measured frame of
// the run with its number, its corrected time and both stars' values, the frames after the gaps
// at their true times.
TEST_F(MainFormFilesTest, TheLightCurveForTimingProgramsReadsBackAsTheirReaderReadsIt) {
    test::TempDir out;
    RecordingSpec spec = smallRecording();
    spec.frameCount = 150; // five seconds: flashes far enough from the gaps to be timed
    spec.droppedSlots = {45, 70, 71, 72};
    ASSERT_TRUE(writeSimulatedRecording(out / "gaps.ser", spec, {true, {}}));
    const auto plan = planRecording(spec);
    ASSERT_TRUE(plan);

    Program p;
    p.f.openVideo(out / "gaps.ser");
    p.port.fileAnswers = {out / "early.csv"};
    p.f.Button43Click();
    ASSERT_EQ(p.port.messages.size(), 1u);
    EXPECT_EQ(p.port.messages[0].text, "There is not any measured data");
    EXPECT_TRUE(p.port.fileRequests.empty()) << "no dialog before there is something to save";
    p.port.messages.clear();

    ASSERT_NO_FATAL_FAILURE(measure(p, out / "gaps.ser"));
    p.port.fileAnswers = {out / "gaps.csv"};
    p.f.Button43Click();
    ASSERT_TRUE(p.port.messages.empty()) << p.port.messages[0].text;
    ASSERT_EQ(p.port.fileRequests.size(), 1u);
    EXPECT_EQ(p.port.fileRequests[0].initialName, "gaps.csv");
    EXPECT_EQ(p.port.fileRequests[0].filter, "CSV (*.csv)");

    const std::string bytes = test::readBytes(out / "gaps.csv");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], '#') << "no byte-order mark";
    const TimingReading read = readAsTimingProgram(bytes);
    ASSERT_TRUE(read.problem.empty()) << read.problem;
    for (const std::string& h : read.headers) EXPECT_TRUE(h.starts_with('#')) << h;
    const auto said = [&](const std::string& start) {
        return std::count_if(read.headers.begin(), read.headers.end(),
                             [&](const std::string& h) { return h.starts_with(start); });
    };
    EXPECT_EQ(said("# Time base: UTC, LED-corrected"), 1);
    EXPECT_EQ(said("# Missing exposures: 1 between frames 44 and 45, 3 between frames 68 and 69 (4 in all)"), 1);
    EXPECT_NE(bytes.find("\r\nFrameNum,timeInfo,signal-target,signal-base\r\n"), std::string::npos);

    const MeasurementState& s = p.f.state();
    std::vector<double> frames;
    for (int i = s.runRange.runStart; i <= s.runRange.runEnd; ++i)
        if (s.frameRecord(i).measured) frames.push_back(i);
    ASSERT_GT(frames.size(), 80u);
    EXPECT_EQ(read.frame, frames);
    ASSERT_EQ(read.value.size(), frames.size());
    ASSERT_EQ(read.refs[0].size(), frames.size()) << "every frame carries the base star";
    EXPECT_TRUE(read.refs[1].empty());
    std::vector<double> offTruthMs;
    for (std::size_t n = 0; n < frames.size(); ++n) {
        const FrameRecord& f = s.frameRecord(static_cast<std::int32_t>(frames[n]));
        EXPECT_EQ(read.value[n], f.object(1).netSignal) << frames[n];
        EXPECT_EQ(read.refs[0][n], f.object(2).netSignal) << frames[n];
        const double secondsOfDay = double(f.exposureMidTime % ticksPerDay) / double(ticksPerSecond);
        EXPECT_NEAR(read.seconds[n], secondsOfDay, 0.00005 + 1e-9) << frames[n];
        // The frame's true middle, the gaps' frames included.
        const SimulatedFrame& truth = plan->frames[static_cast<std::size_t>(frames[n])];
        const double trueMid = double((truth.exposureStart + (truth.exposureEnd - truth.exposureStart) / 2) % ticksPerDay) /
                               double(ticksPerSecond);
        offTruthMs.push_back((read.seconds[n] - trueMid) * 1000);
    }
    // The frames after the gaps are as far from the truth as the others; and the times are the
    // LED-corrected ones, not the stamps of a clock 42.7 ms ahead.
    const auto [lo, hi] = std::minmax_element(offTruthMs.begin(), offTruthMs.end());
    EXPECT_LT(*hi - *lo, 0.5);
    EXPECT_LT(std::abs(*lo), 10.0);
}

} // namespace
} // namespace orv

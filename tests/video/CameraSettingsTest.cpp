/*
 * Checks how the text of a camera settings file is turned into fields, how the file itself is
 * found and read, and how a camera is preselected from the result. Parsing works on top of an
 * existing settings object: the first line gives the model, known keys overwrite their fields, and
 * whatever the text lacks keeps its earlier value. Many tests therefore start from one complete
 * sample text and apply a short second text over it. Starting values are chosen to differ from the
 * expected ones, so that a reset can be told from a field left alone.
 */
#include "video/CameraSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/FileIo.h"
#include "support/TestSupport.h"

namespace orv {

// Gives gtest readable dates in failure messages. It stands in orv and not in the unnamed
// namespace below, because gtest finds it by argument-dependent lookup in the namespace of
// DateTimeFields.
static void PrintTo(const DateTimeFields& f, std::ostream* os) {
    *os << f.year << '-' << f.month << '-' << f.day << ' ' << f.hour << ':' << f.minute << ':' << f.seconds;
}

namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A settings file as the capture program leaves it beside a SER recording, with a line the
// program does not know and a key that occurs twice.
constexpr std::string_view sharpCapText = "[ZWO ASI290MM Mini]\r\n"
                                          "Debayer Preview=Off\r\n"
                                          "Pan=12\r\n"
                                          "Tilt=-4\r\n"
                                          "Output Format=SER file (*.ser)\r\n"
                                          "Binning=2\r\n"
                                          "Capture Area=1936x1096 pixels\r\n"
                                          "Colour Space=MONO16 (16 bits per pixel)\r\n"
                                          "Temperature= 23.4 \r\n"
                                          "High Speed Mode=On\r\n"
                                          "Turbo USB=Automatic maximum 100\r\n"
                                          "Flip=Horizontal\r\n"
                                          "Frame Rate Limit=Maximum \r\n"
                                          "Gain=100\r\n"
                                          "Exposure=33.333ms\r\n"
                                          "Timestamp Frames=On\r\n"
                                          "Brightness=  10\r\n"
                                          "Timestamp=2024-03-05T12:34:56\r\n"
                                          "SharpCapVersion=4.1.11756.0\r\n"
                                          "StartCapture=2024-03-05T12:34:56.25\r\n"
                                          "MidCapture=2024-03-05T12:35:01.2500000\r\n"
                                          "EndCapture=2024-03-05T12:35:06.2550000\r\n"
                                          "Duration=10.005s\r\n"
                                          "FrameCount=300\r\n"
                                          "ActualFrameRate=29.97fps\r\n"
                                          "TimeZone=+9\r\n"
                                          "Gain=300\r\n";

// Starts from a default object, so fields the text does not mention show their defaults.
CameraSettings fromText(std::string_view text, VideoKind kind = VideoKind::SER) {
    CameraSettings s;
    applyCameraSettingsText(s, text, kind);
    return s;
}

TEST(CameraSettingsTest, EveryKeyOfARealFileIsTaken) {
    const CameraSettings s = fromText(sharpCapText);
    EXPECT_EQ(s.cameraModel, "ZWO ASI290MM Mini");
    EXPECT_EQ(s.pan, 12);
    EXPECT_EQ(s.tilt, -4);
    EXPECT_EQ(s.outputFormat, "SER file (*.ser)");
    EXPECT_EQ(s.binning, 2);
    // Three of the texts are cut to 14 characters: this one, the colour space and the turbo
    // setting. The output format keeps its 16 characters and the model its 17, so the limit
    // belongs to the field.
    EXPECT_EQ(s.captureArea, "1936x1096 pixe");
    EXPECT_EQ(s.colourSpace, "MONO16 (16 bit");
    // Decimal values may have blanks on both sides. Whole numbers are stricter: "Pan=12 " gives 0
    // in the fallback test.
    EXPECT_DOUBLE_EQ(s.temperature, 23.4);
    EXPECT_TRUE(s.highSpeedMode);
    EXPECT_EQ(s.turboUsb, "Automatic maxi");
    // "Horizontal" counts as a flip because it is not "None"; the direction is not kept in this
    // flag.
    EXPECT_TRUE(s.flipApplied);
    EXPECT_EQ(s.frameRateLimit, "Maximum "); // texts are taken as they are, trailing blank too
    EXPECT_EQ(s.gain, 300);                  // the last occurrence wins
    EXPECT_DOUBLE_EQ(s.exposureMs, 33.333);
    EXPECT_TRUE(s.timestampFrames);
    EXPECT_EQ(s.brightness, 10);
    EXPECT_EQ(s.timestampText, "2024-03-05T12:34:56");
    EXPECT_EQ(s.captureVersion, (std::array<std::int32_t, 4>{4, 1, 11756, 0}));
    // Build 11756 is the last one before the change at 4.1.11757, so the stamps still mark the
    // end.
    EXPECT_TRUE(s.stampsMarkEnd);
    EXPECT_EQ(s.startCapture, (DateTimeFields{2024, 3, 5, 12, 34, 56.25}));
    EXPECT_EQ(s.midCapture, (DateTimeFields{2024, 3, 5, 12, 35, 1.25}));
    EXPECT_EQ(s.endCapture, (DateTimeFields{2024, 3, 5, 12, 35, 6.255}));
    EXPECT_DOUBLE_EQ(s.captureDuration, 10.005);
    EXPECT_EQ(s.captureFrameCount, 300);
    EXPECT_DOUBLE_EQ(s.actualFrameRate, 29.97);
    EXPECT_DOUBLE_EQ(s.timeZoneHours, 9.0);
}

TEST(CameraSettingsTest, AnyLineBreakSeparatesLines) {
    std::string lf(sharpCapText), cr(sharpCapText);
    std::erase(lf, '\r');
    std::erase(cr, '\n');
    // The third variant starts with a UTF-8 byte order mark. It has to be skipped before the first
    // line is taken, or its three bytes would become part of the camera model.
    for (const std::string& text : {lf, cr, "\xEF\xBB\xBF" + lf}) {
        const CameraSettings s = fromText(text);
        EXPECT_EQ(s.cameraModel, "ZWO ASI290MM Mini");
        EXPECT_EQ(s.frameRateLimit, "Maximum ");
        EXPECT_EQ(s.gain, 300);
        EXPECT_DOUBLE_EQ(s.timeZoneHours, 9.0);
    }
}

// A value that does not parse resets its field to the fallback, even after a good earlier value.
TEST(CameraSettingsTest, UnparsableNumbersTakeTheirFallback) {
    struct Case {
        const char* line;
        // Returning double lets integer and decimal fields share one table; a 32-bit integer fits
        // a double exactly.
        std::function<double(const CameraSettings&)> field;
        double expected;
    };
    const auto pan = [](const CameraSettings& s) { return double(s.pan); };
    const auto binning = [](const CameraSettings& s) { return double(s.binning); };
    const auto temperature = [](const CameraSettings& s) { return s.temperature; };
    const auto exposure = [](const CameraSettings& s) { return s.exposureMs; };
    const auto duration = [](const CameraSettings& s) { return s.captureDuration; };
    const auto rate = [](const CameraSettings& s) { return s.actualFrameRate; };
    // Whole numbers must fit 32 bits: 2147483648 is one too large and gives 0, while -2147483648
    // is the lowest value and is kept. Binning is then reduced to one byte, so 258 becomes 258 -
    // 256 = 2 and -1 becomes 255. Decimals reject a comma, "nan" and an overflow such as 1e999. A
    // unit is removed before parsing, and a different unit such as "sec" or "Hz" makes the number
    // invalid.
    const std::vector<Case> cases = {
        {"Pan=abc", pan, 0},
        {"Pan=", pan, 0},
        {"Pan=12abc", pan, 0},
        {"Pan=12 ", pan, 0}, // only leading blanks are skipped
        {"Pan=3.5", pan, 0},
        {"Pan=2147483648", pan, 0},
        {"Pan=-2147483648", pan, -2147483648.0},
        {"Pan=+7", pan, 7},
        {"Pan=+-7", pan, 0},
        {"Tilt=x", [](const CameraSettings& s) { return double(s.tilt); }, 0},
        {"Gain=high", [](const CameraSettings& s) { return double(s.gain); }, 0},
        {"Brightness=0x10", [](const CameraSettings& s) { return double(s.brightness); }, 0},
        {"FrameCount=many", [](const CameraSettings& s) { return double(s.captureFrameCount); }, 0},
        {"Binning=258", binning, 2},
        {"Binning=-1", binning, 255},
        {"Binning=two", binning, 0},
        {"Temperature=23,4", temperature, 0},
        {"Temperature=", temperature, 0},
        {"Temperature=nan", temperature, 0},
        {"Temperature=1e999", temperature, 0},
        {"Temperature=-1.5e1", temperature, -15},
        {"Exposure=20.5 ms", exposure, 20.5},
        {"Exposure=1.5msms", exposure, 0}, // only the first unit is removed
        {"Exposure=fast", exposure, 0},
        {"Duration=10.005 sec", duration, 0},
        {"ActualFrameRate=25 fps", rate, 25},
        {"ActualFrameRate=29.97Hz", rate, 0},
        {"TimeZone=UTC", [](const CameraSettings& s) { return s.timeZoneHours; }, 0},
    };
    for (const Case& c : cases) {
        CameraSettings s = fromText(sharpCapText);
        // The sample text already has binning 2, the very result expected from "Binning=258"; 99
        // makes sure the value comes from the line under test. The decimal fields keep their
        // non-zero sample values, so a 0 there proves a reset.
        s.pan = s.tilt = s.gain = s.brightness = s.captureFrameCount = s.binning = 99;
        // The bracket line is needed in front, since the first line is taken as the model and a
        // key there would be ignored.
        applyCameraSettingsText(s, std::string("[ASI290]\n") + c.line, VideoKind::SER);
        EXPECT_DOUBLE_EQ(c.field(s), c.expected) << c.line;
    }
}

TEST(CameraSettingsTest, DatesThatDoNotParseFallBackToZero) {
    CameraSettings s = fromText(sharpCapText);
    // An empty value and a word both overwrite the good sample dates with zeros. A date without a
    // time is valid and means midnight.
    applyCameraSettingsText(s, "[x]\nStartCapture=\nMidCapture=yesterday\nEndCapture=2024-03-05",
                            VideoKind::SER);
    EXPECT_EQ(s.startCapture, DateTimeFields{});
    EXPECT_EQ(s.midCapture, DateTimeFields{});
    EXPECT_EQ(s.endCapture, (DateTimeFields{2024, 3, 5, 0, 0, 0.0}));
}

TEST(CameraSettingsTest, SwitchesAndKeysCompareExactly) {
    struct Case {
        const char* line;
        // Expected values after one line has been applied. Each row touches one switch at most, so
        // the other flags must stay true.
        bool highSpeed, flip, timestampFrames;
    };
    // The base text sets all three to true; "Flip=None" is the one way to clear flipApplied.
    const Case cases[] = {
        {"High Speed Mode=on", false, true, true},
        {"High Speed Mode=On ", false, true, true},
        {"High Speed Mode=Off", false, true, true},
        {"Flip=None", true, false, true},
        {"Flip=none", true, true, true},
        {"Flip=", true, true, true},
        {"Timestamp Frames=Off", true, true, false},
        {"Timestamp Frames=ON", true, true, false},
        {"high speed mode=Off", true, true, true}, // a key in other case is no key
    };
    for (const Case& c : cases) {
        CameraSettings s = fromText(sharpCapText);
        applyCameraSettingsText(s, std::string("[x]\n") + c.line, VideoKind::SER);
        EXPECT_EQ(s.highSpeedMode, c.highSpeed) << c.line;
        EXPECT_EQ(s.flipApplied, c.flip) << c.line;
        EXPECT_EQ(s.timestampFrames, c.timestampFrames) << c.line;
    }
    // Neither another case nor a leading blank is accepted in a key. " Gain" is spelled correctly
    // but still does not match, so the gain stays at its default of 0.
    const CameraSettings s = fromText("[x]\ngain=5\n GAIN=6\n Gain=7");
    EXPECT_EQ(s.gain, 0);
}

TEST(CameraSettingsTest, VersionDecidesWhichEndTheStampsMark) {
    struct Case {
        const char* value;
        std::array<std::int32_t, 4> parts;
        bool stampsMarkEnd;
    };
    const Case cases[] = {
        {"4.1.11757.0", {4, 1, 11757, 0}, false},   {"4.1.11756.0", {4, 1, 11756, 0}, true},
        {"4.0.9000.0", {4, 0, 9000, 0}, true},      {"5.0.100.0", {5, 0, 100, 0}, true},
        {"4.2.12000", {4, 2, 12000, 0}, false},     {"3.2.6482.0", {3, 2, 6482, 0}, true},
        {"4.x.11757.0", {4, 0, 11757, 0}, true},    {"4.1.11757.0.9", {4, 1, 11757, 0}, false},
        {"4.1.11757.15", {4, 1, 11757, 15}, false}, {"", {0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        // Both starting values are tried, so that the result must come from the version line and
        // not from what the flag held before. This covers the empty value too, which sets the flag
        // to true.
        for (bool before : {false, true}) {
            CameraSettings s;
            s.stampsMarkEnd = before;
            applyCameraSettingsText(s, std::string("[x]\r\nSharpCapVersion=") + c.value + "\r\n",
                                    VideoKind::SER);
            EXPECT_EQ(s.captureVersion, c.parts) << c.value;
            EXPECT_EQ(s.stampsMarkEnd, c.stampsMarkEnd) << c.value;
            EXPECT_EQ(versionStampsExposureEnd(c.parts), c.stampsMarkEnd) << c.value;
        }
    }
}

TEST(CameraSettingsTest, KeysAFileLacksKeepTheEarlierValues) {
    const CameraSettings first = fromText(sharpCapText);
    CameraSettings s = first;
    // A missing key differs from a bad value: here the pan of 12 survives, whereas "Pan=abc" would
    // reset it to 0. Settings reused for another file thus carry over what that file does not
    // state.
    applyCameraSettingsText(s, "[QHY174M]\nGain=5\n", VideoKind::SER);
    EXPECT_EQ(s.cameraModel, "QHY174M");
    EXPECT_EQ(s.gain, 5);
    EXPECT_TRUE(s.stampsMarkEnd); // no version line: the earlier decision stays
    EXPECT_EQ(s.captureVersion, first.captureVersion);
    EXPECT_EQ(s.pan, first.pan);
    EXPECT_EQ(s.captureArea, first.captureArea);
    EXPECT_DOUBLE_EQ(s.exposureMs, first.exposureMs);
    EXPECT_EQ(s.startCapture, first.startCapture);
    EXPECT_EQ(s.captureFrameCount, first.captureFrameCount);
    EXPECT_DOUBLE_EQ(s.timeZoneHours, first.timeZoneHours);

    // An empty text has no first line either, so even the model stays.
    applyCameraSettingsText(s, "", VideoKind::SER);
    EXPECT_EQ(s.cameraModel, "QHY174M");
}

TEST(CameraSettingsTest, FrameCountIsTakenOnlyForSer) {
    for (VideoKind kind : {VideoKind::AVI, VideoKind::FITS}) {
        CameraSettings s;
        // 42 must survive for AVI and FITS, while the gain of 7 shows that the rest of the text
        // was applied.
        s.captureFrameCount = 42;
        applyCameraSettingsText(s, "[x]\nFrameCount=1000\nGain=7", kind);
        EXPECT_EQ(s.captureFrameCount, 42);
        EXPECT_EQ(s.gain, 7);
    }
    EXPECT_EQ(fromText("[x]\nFrameCount=1000", VideoKind::SER).captureFrameCount, 1000);
}

TEST(CameraSettingsTest, FirstLineLosesOnlyItsFirstBrackets) {
    // The first "[" and the first "]" are removed independently, whatever their order: "]x[y]"
    // loses its leading "]" and the "[" and becomes "xy]". Later brackets stay, as in "QHY174M
    // [GPS]".
    const std::pair<const char*, const char*> cases[] = {
        {"[ASI290]", "ASI290"},   {"ASI290MM", "ASI290MM"}, {"[QHY174M] [GPS]", "QHY174M [GPS]"},
        {"]x[y]", "xy]"},         {"[ASI290", "ASI290"},    {"", ""},
        {"Gain=300", "Gain=300"}, // the first line is never a key
    };
    for (const auto& [line, model] : cases) {
        CameraSettings s;
        // In the row with an empty line this value must be replaced by an empty model, because the
        // line break makes a first line. An entirely empty text has none and would leave the model
        // as it was.
        s.cameraModel = "earlier";
        applyCameraSettingsText(s, std::string(line) + "\r\n", VideoKind::SER);
        EXPECT_EQ(s.cameraModel, model) << line;
        EXPECT_EQ(s.gain, 0) << line;
    }
}

TEST(CameraSettingsTest, SettingsPathReplacesTheVideoExtension) {
    // The last extension of the file name is replaced, so "a.b.ser" keeps "a.b". A dot in a folder
    // name does not count: "run.v2/clip" has no extension and just gets the suffix added.
    const std::pair<fs::path, fs::path> cases[] = {
        {"/cap/10_00_00.ser", "/cap/10_00_00.CameraSettings.txt"},
        {"/cap/clip.avi", "/cap/clip.CameraSettings.txt"},
        {"/cap/a.b.ser", "/cap/a.b.CameraSettings.txt"},
        {"/cap/clip", "/cap/clip.CameraSettings.txt"},
        {"/cap/run.v2/clip", "/cap/run.v2/clip.CameraSettings.txt"},
        {"/cap/run.v2/clip.ser", "/cap/run.v2/clip.CameraSettings.txt"},
        {"clip.ser", "clip.CameraSettings.txt"},
    };
    for (const auto& [video, settings] : cases) EXPECT_EQ(cameraSettingsPathFor(video), settings) << video;
}

TEST(CameraSettingsTest, ReadingTellsMissingFromUnusable) {
    TempDir dir;
    CameraSettings s = fromText(sharpCapText);
    const CameraSettings before = s;
    // Captures s by reference, so each call checks its current state; a failed read must leave the
    // settings as they were.
    auto unchanged = [&] {
        EXPECT_EQ(s.cameraModel, before.cameraModel);
        EXPECT_EQ(s.gain, before.gain);
        EXPECT_EQ(s.stampsMarkEnd, before.stampsMarkEnd);
    };

    auto missing = readCameraSettings(s, dir / "none.CameraSettings.txt", VideoKind::SER);
    EXPECT_EQ(missing.outcome, CameraSettingsOutcome::Missing);
    unchanged();

    // A folder bearing the expected name exists but cannot be read as a file, so it counts as
    // unusable and not as missing.
    fs::create_directory(dir / "folder.CameraSettings.txt");
    // 16 bytes of valid settings plus 1 MiB of blanks, 16 bytes over the limit. The valid start
    // matters: if a part of the file were applied before the size was refused, the model would
    // change to ASI120 and unchanged() would notice.
    const std::string huge = "[ASI120]\nGain=1\n" + std::string(1024 * 1024, ' ');
    test::writeBytes(dir / "huge.CameraSettings.txt", huge);
    for (const char* name : {"folder.CameraSettings.txt", "huge.CameraSettings.txt"}) {
        auto r = readCameraSettings(s, dir / name, VideoKind::SER);
        EXPECT_EQ(r.outcome, CameraSettingsOutcome::Unusable) << name;
        EXPECT_NE(r.message.find(pathText(dir / name)), std::string::npos) << r.message;
        unchanged();
    }

    // Exactly 1 MiB is still read.
    test::writeBytes(dir / "full.CameraSettings.txt", huge.substr(0, 1024 * 1024));
    auto full = readCameraSettings(s, dir / "full.CameraSettings.txt", VideoKind::SER);
    EXPECT_EQ(full.outcome, CameraSettingsOutcome::Read);
    EXPECT_EQ(s.cameraModel, "ASI120");
    EXPECT_EQ(s.gain, 1);

    const fs::path video = dir / "10_00_00.ser";
    // Writing and reading both use the path derived from the video name. Build 11757 must turn the
    // flag to false, which the sample text had set to true.
    test::writeBytes(cameraSettingsPathFor(video),
                     "[QHY174M]\r\nSharpCapVersion=4.1.11757.0\r\nFrameCount=9\r\n");
    auto read = readCameraSettings(s, cameraSettingsPathFor(video), VideoKind::SER);
    EXPECT_EQ(read.outcome, CameraSettingsOutcome::Read);
    EXPECT_TRUE(read.message.empty());
    EXPECT_EQ(s.cameraModel, "QHY174M");
    EXPECT_FALSE(s.stampsMarkEnd);
    EXPECT_EQ(s.captureFrameCount, 9);
}

TEST(CameraSettingsTest, PreselectionFindsTheCameraOfTheModel) {
    // Results are indices into this list, with "Undefined" at 0. A search for 174 meets ASI174MM
    // at 2 before QHY174M at 5, which is why the QHY camera yields 2.
    const std::vector<std::string> list = {"Undefined", "ASI120MM", "ASI174MM",
                                           "ASI290MM",  "ASI290MC", "QHY174M"};
    const std::vector<std::string> without = {"Undefined", "ASI120MM", "Watec 910HX"};
    // The instrument text of a SER header: stored bytes, zero-padded to 40.
    std::string instrument = "ZWO ASI290MM";
    // The padding zeros are part of the string, so the search has to cope with them, and 40 zeros
    // alone must count as no name.
    instrument.resize(40, '\0');

    struct Case {
        const char* what;
        std::string model, instrument;
        // Points to one of the lists above, which must therefore outlive the table.
        const std::vector<std::string>* list;
        // Zero and nullopt differ: 0 means a known model was named but no later item matches it,
        // so "Undefined" is chosen; nullopt means no rule applied or the list has no item to
        // choose.
        std::optional<int> expected;
    };
    const std::vector<std::string> empty;
    const std::vector<std::string> onlyUndefined = {"Undefined"};
    // Item 0 contains 290 as well, yet the search begins at item 1 and finds ASI290MC at 2.
    const std::vector<std::string> firstHas290 = {"ASI290 (default)", "ASI120MM", "ASI290MC"};
    // The instrument text is consulted when the model is empty. A model that matches no rule, such
    // as ASI120MM, still blocks it, even though the instrument names a 290.
    const Case cases[] = {
        {"first item with 290", "ASI290", "", &list, 3},
        {"none found", "ZWO ASI290MM", "", &without, 0},
        {"QHY174 looks for 174", "QHY174M-GPS", "", &list, 2},
        {"ASI290 rule comes first", "QHY174 ASI290", "", &list, 3},
        {"search starts at item 1", "ASI290", "", &firstHas290, 2},
        {"other camera", "ASI120MM", "", &list, std::nullopt},
        {"case matters", "asi290", "", &list, std::nullopt},
        {"instrument when no model", "", instrument, &list, 3},
        {"model before instrument", "ASI120MM", instrument, &list, std::nullopt},
        {"nothing named", "", std::string(40, '\0'), &list, std::nullopt},
        {"empty list", "ASI290", "", &empty, std::nullopt},
        {"only Undefined", "ASI290", "", &onlyUndefined, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preselectCamera(c.model, c.instrument, *c.list), c.expected) << c.what;
}

} // namespace
} // namespace orv

/*
 * Pins down the two text columns of the file information window. fileInfoLeft turns a FrameSource
 * into 13 lines about the video, and fileInfoRight turns CameraSettings, filled directly or
 * through applyCameraSettingsText, into 26 lines about the capture. The lines come in a fixed
 * order, and several tests pick a line by its index, so adding or moving a line shifts the indexes
 * used further down.
 */
#include "video/FileInfoText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orv {
namespace {

// Header texts as a SER file stores them: fixed widths, zero-padded.
std::string stored(std::string text, std::size_t width) {
    // Pads with zero bytes up to the field width, and would cut a text longer than that.
    text.resize(width, '\0');
    return text;
}

TEST(FileInfoTextTest, LeftColumnShowsTheVideoHeaderLineForLine) {
    FrameSource source;
    source.width = 1936;
    source.height = 1096;
    source.bitDepth = 16;
    source.frameCount = 300;
    // Bound by reference, since a copy would leave the source without the values set below.
    SerHeader& h = source.serHeader;
    h.fileId = "LUCAM-RECORDER";
    h.cameraSeriesId = 7;
    h.colorId = 100;
    h.littleEndian = 1;
    h.imageWidth = 640; // the window shows the opened video's sizes, not the header's
    h.imageHeight = 480;
    h.pixelDepthPerPlane = 8;
    h.frameCount = 12;
    // The single byte FC has to come out as the two UTF-8 bytes C3 BC.
    h.observer = stored("J\xFCrgen M\xFCller", 40);                       // Latin-1 bytes
    // The length 21 counts 12 characters, the zero and 8 more. Without it the string would end at
    // the zero and nothing would be left to cut off.
    h.instrument = stored(std::string("ZWO ASI290MM\0old text", 21), 40); // a text box ends at a zero
    h.telescope = std::string("C11 SCT") + std::string(33, ' ');          // blanks are kept
    h.startTimeLocal = partsToTicks(2024, 3, 5, 12, 34, 56.25);
    // One added tick is 100 ns, the smallest step seven decimals can show, so the UTC line has to
    // end in 5.0000001.
    h.startTimeUtc = partsToTicks(2024, 3, 5, 3, 4, 5.0) + 1;

    const std::vector<std::string> expected = {
        "LUCAM-RECORDER",
        "Lumenera camera series ID: 7",
        "ColorID: 100",
        "LittleEndian: 1",
        "Image width: 1936",
        "Image height: 1096",
        "PixelDepthPerPlane: 16",
        "FrameCount: 300",
        "J\xC3\xBCrgen M\xC3\xBCller",
        "ZWO ASI290MM",
        "C11 SCT" + std::string(33, ' '),
        "Time (Local): 2024. 3. 5   12:34:56.2500000",
        "Time (UTC)  : 2024. 3. 5   3:4:5.0000001",
    };
    EXPECT_EQ(fileInfoLeft(source), expected);
}

TEST(FileInfoTextTest, LeftColumnOfAVideoWithoutSerHeader) {
    FrameSource source;
    source.videoKind = VideoKind::AVI;
    source.width = 720;
    source.height = 480;
    source.bitDepth = 8;
    source.frameCount = 1500;
    const auto lines = fileInfoLeft(source);
    // Ends the test here if lines are absent, so that the indexes below cannot run past the end.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[4], "Image width: 720");
    EXPECT_EQ(lines[7], "FrameCount: 1500");
    EXPECT_EQ(lines[9], "");
    // Zero ticks are the first instant of year 1, hence 1. 1. 1 and not zeros.
    EXPECT_EQ(lines[11], "Time (Local): 1. 1. 1   0:0:0.0000000");
}

TEST(FileInfoTextTest, RightColumnShowsTheSettingsLineForLine) {
    CameraSettings s;
    applyCameraSettingsText(
        s,
        "[ZWO ASI290MM Mini]\r\n"
        "Pan=12\r\nTilt=-4\r\nOutput Format=SER file (*.ser)\r\nBinning=2\r\n"
        "Capture Area=1936x1096 pixels\r\nColour Space=MONO16\r\nTemperature=23.46\r\n"
        "High Speed Mode=On\r\nTurbo USB=80\r\nFlip=Horizontal\r\n"
        "Frame Rate Limit=Maximum\r\nGain=300\r\nExposure=33.333ms\r\n"
        "Timestamp Frames=On\r\nBrightness=10\r\nTimestamp=2024-03-05T01:02:03\r\n"
        "SharpCapVersion=4.1.11757.0\r\nStartCapture=2024-03-05T01:02:03.5\r\n"
        "MidCapture=2024-03-05T01:02:08.5025\r\nEndCapture=2024-03-05T01:02:13.505\r\n"
        "Duration=10.005s\r\nFrameCount=300\r\nActualFrameRate=29.97fps\r\nTimeZone=9\r\n",
        VideoKind::SER);
    // Some values are shown differently from the way they were read: the temperature 23.46 is
    // rounded to 23.5, a flip direction becomes "Applied", the exposure loses its unit and gets
    // four decimals, and time zone 9 gains a sign. The stamp line at index 18 has no entry of its
    // own in the settings text; it is derived from the version.
    const std::vector<std::string> expected = {
        "ZWO ASI290MM Mini",
        "Pan=12",
        "Tilt=-4",
        "Output Format=SER file (*.ser)",
        "Binning=2",
        "Capture Area=1936x1096 pixe",
        "Colour Space=MONO16",
        "Temperature=23.5",
        "High Speed Mode=On",
        "Turbo USB=80",
        "Flip=Applied",
        "Frame Rate Limit=Maximum",
        "Gain=300",
        "Exposure=33.3330",
        "Timestamp Frames=On",
        "Brightness=10",
        "Timestamp=2024-03-05T01:02:03",
        "SharpCapVersion=4.1.11757.0",
        "This version stamps exposure START time to flame image.",
        "Start Time= 2024.3.5.1:2:3.5000000",
        "Mid Time= 2024.3.5.1:2:8.5025000",
        "End Time= 2024.3.5.1:2:13.5050000",
        "Duration=10.005 sec",
        "FrameCount=300",
        "Actual Frame Rate=29.9700 fps",
        "TimeZone=+9.00",
    };
    EXPECT_EQ(fileInfoRight(s), expected);
}

TEST(FileInfoTextTest, UntouchedSettingsShowTheirDefaults) {
    const std::vector<std::string> expected = {
        "",
        "Pan=0",
        "Tilt=0",
        "Output Format=",
        "Binning=0",
        "Capture Area=",
        "Colour Space=",
        "Temperature=0.0",
        "High Speed Mode=Off",
        "Turbo USB=",
        "Flip=None",
        "Frame Rate Limit=",
        "Gain=0",
        "Exposure=0.0000",
        "Timestamp Frames=Off",
        "Brightness=0",
        "Timestamp=",
        "SharpCapVersion=0.0.0.0",
        "This version stamps exposure START time to flame image.",
        "Start Time= 0.0.0.0:0:0.0000000",
        "Mid Time= 0.0.0.0:0:0.0000000",
        "End Time= 0.0.0.0:0:0.0000000",
        "Duration=0.000 sec",
        "FrameCount=0",
        "Actual Frame Rate=0.0000 fps",
        "TimeZone=0.00",
    };
    EXPECT_EQ(fileInfoRight(CameraSettings{}), expected);
}

TEST(FileInfoTextTest, StampLineFollowsTheCaptureVersion) {
    CameraSettings s;
    // The two versions lie on either side of the switch: 11756 is the last build number that gives
    // END and 11757 the first that gives START. Applying both to the same settings also shows that
    // the second text replaces the first one's result.
    applyCameraSettingsText(s, "[x]\nSharpCapVersion=4.1.11756.0", VideoKind::SER);
    EXPECT_EQ(fileInfoRight(s)[18], "This version stamps exposure END time to flame image.");
    applyCameraSettingsText(s, "[x]\nSharpCapVersion=4.1.11757.0", VideoKind::SER);
    EXPECT_EQ(fileInfoRight(s)[18], "This version stamps exposure START time to flame image.");
}

// Numbers are rounded to the field's significant digits before its decimals are written.
TEST(FileInfoTextTest, NumbersRoundToTheirFieldPrecision) {
    struct Case {
        std::function<void(CameraSettings&)> set;
        std::size_t line;
        const char* expected;
    };
    // The inner lambda copies v, because the outer call's parameter is gone by the time the setter
    // runs.
    const auto temperature = [](double v) { return [v](CameraSettings& s) { s.temperature = v; }; };
    const auto exposure = [](double v) { return [v](CameraSettings& s) { s.exposureMs = v; }; };
    const auto zone = [](double v) { return [v](CameraSettings& s) { s.timeZoneHours = v; }; };
    // Temperature keeps five significant digits: 12345.67 becomes 12346 and then gets its one
    // decimal as 12346.0, while 123456.7 has more integer digits than that and switches to
    // exponent form. Exposure keeps nine, so 123456.78951 becomes 123456.79 before it is padded to
    // 123456.7900. A value that rounds to zero loses its minus sign.
    const Case cases[] = {
        {temperature(123.456), 7, "Temperature=123.5"},
        {temperature(-12.34), 7, "Temperature=-12.3"},
        {temperature(9.96), 7, "Temperature=10.0"},
        {temperature(12345.67), 7, "Temperature=12346.0"},
        {temperature(-0.04), 7, "Temperature=0.0"},
        {temperature(123456.7), 7, "Temperature=1.2346E+05"},
        {exposure(33.333), 13, "Exposure=33.3330"},
        {exposure(123456.78951), 13, "Exposure=123456.7900"},
        {exposure(12345678.9), 13, "Exposure=12345678.9000"},
        {exposure(0.00004), 13, "Exposure=0.0000"},
        {[](CameraSettings& s) { s.captureDuration = 3600.0004; }, 22, "Duration=3600.000 sec"},
        {[](CameraSettings& s) { s.actualFrameRate = 59.94006; }, 24, "Actual Frame Rate=59.9401 fps"},
        {zone(9), 25, "TimeZone=+9.00"},
        {zone(-5), 25, "TimeZone=-5.00"},
        {zone(0), 25, "TimeZone=0.00"},
        {zone(-0.0), 25, "TimeZone=0.00"},
        {zone(5.75), 25, "TimeZone=+5.75"},
        {zone(-9.5), 25, "TimeZone=-9.50"},
    };
    for (const Case& c : cases) {
        // Fresh settings for every case, so a value set by an earlier one cannot leak in.
        CameraSettings s;
        c.set(s);
        const auto lines = fileInfoRight(s);
        ASSERT_EQ(lines.size(), 26u);
        EXPECT_EQ(lines[c.line], c.expected);
    }
}

} // namespace
} // namespace orv

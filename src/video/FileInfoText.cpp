#include "video/FileInfoText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace orv {

namespace {

// x rounded to `precision` significant digits (or to `decimals` decimals, whichever is coarser)
// and written with exactly `decimals` decimals, so long values do not show noise digits beyond
// what the field is meant to hold. A value with more integer digits than `precision` is written
// in exponent form instead.
std::string fixedPrecision(double x, int precision, int decimals) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
    if (precision < 1) precision = 1;
    if (decimals < 0) decimals = 0;

    char buf[400];
    // The decimal exponent after rounding to `precision` digits (9.99996 at 5 digits is 1.0000e+01).
    auto sci = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, precision - 1);
    const std::string_view sciText(buf, static_cast<std::size_t>(sci.ptr - buf));
    const int exponent = std::atoi(std::string(sciText.substr(sciText.find('e') + 1)).c_str());
    if (exponent >= precision) {
        std::string out(sciText);
        out[out.find('e')] = 'E';
        return out;
    }

    const int kept = std::min(decimals, precision - 1 - exponent);
    auto fix = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, kept);
    std::string out(buf, fix.ptr);
    if (decimals > kept) {
        if (kept == 0) out += '.';
        out.append(static_cast<std::size_t>(decimals - kept), '0');
    }
    // A value that rounds to zero is shown without a sign ("-0.0" reads like a real reading).
    if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

// A stored header text as a text box shows it: up to the first zero byte, each byte a Latin-1
// character, written as UTF-8.
std::string storedText(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0) break;
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string n(std::int64_t value) {
    return std::to_string(value);
}

// "2024. 3. 5   12:34:56.2500000"
std::string stampText(TickTime t) {
    const CalendarTime c = ticksToParts(t);
    return n(c.year) + ". " + n(c.month) + ". " + n(c.day) + "   " + n(c.hour) + ":" + n(c.minute) + ":" +
           fixedPrecision(c.seconds(), 10, 7);
}

// "2024.3.5.1:2:3.5000000"
std::string captureTimeText(const DateTimeFields& f) {
    return n(f.year) + "." + n(f.month) + "." + n(f.day) + "." + n(f.hour) + ":" + n(f.minute) + ":" +
           fixedPrecision(f.seconds, 10, 7);
}

} // namespace

std::vector<std::string> fileInfoLeft(const FrameSource& source) {
    const SerHeader& h = source.serHeader;
    std::vector<std::string> lines = {
        storedText(h.fileId),
        "Lumenera camera series ID: " + n(h.cameraSeriesId),
        "ColorID: " + n(h.colorId),
        "LittleEndian: " + n(h.littleEndian),
        "Image width: " + n(source.width),
        "Image height: " + n(source.height),
        "PixelDepthPerPlane: " + n(source.bitDepth),
        "FrameCount: " + n(source.frameCount),
        storedText(h.observer),
        storedText(h.instrument),
        storedText(h.telescope),
        "Time (Local): " + stampText(h.startTimeLocal),
        "Time (UTC)  : " + stampText(h.startTimeUtc),
    };
    if (source.unusableStamps > 0)
        lines.push_back("Frames whose time stamp is not a time: " + n(source.unusableStamps));
    return lines;
}

std::vector<std::string> fileInfoRight(const CameraSettings& s) {
    const auto& v = s.captureVersion;
    return {
        s.cameraModel,
        "Pan=" + n(s.pan),
        "Tilt=" + n(s.tilt),
        "Output Format=" + s.outputFormat,
        "Binning=" + n(s.binning),
        "Capture Area=" + s.captureArea,
        "Colour Space=" + s.colourSpace,
        "Temperature=" + fixedPrecision(s.temperature, 5, 1),
        s.highSpeedMode ? "High Speed Mode=On" : "High Speed Mode=Off",
        "Turbo USB=" + s.turboUsb,
        s.flipApplied ? "Flip=Applied" : "Flip=None",
        "Frame Rate Limit=" + s.frameRateLimit,
        "Gain=" + n(s.gain),
        "Exposure=" + fixedPrecision(s.exposureMs, 9, 4),
        s.timestampFrames ? "Timestamp Frames=On" : "Timestamp Frames=Off",
        "Brightness=" + n(s.brightness),
        "Timestamp=" + s.timestampText,
        "SharpCapVersion=" + n(v[0]) + "." + n(v[1]) + "." + n(v[2]) + "." + n(v[3]),
        s.stampsMarkEnd ? "This version stamps exposure END time to flame image."
                        : "This version stamps exposure START time to flame image.",
        "Start Time= " + captureTimeText(s.startCapture),
        "Mid Time= " + captureTimeText(s.midCapture),
        "End Time= " + captureTimeText(s.endCapture),
        "Duration=" + fixedPrecision(s.captureDuration, 9, 3) + " sec",
        "FrameCount=" + n(s.captureFrameCount),
        "Actual Frame Rate=" + fixedPrecision(s.actualFrameRate, 9, 4) + " fps",
        (s.timeZoneHours > 0 ? "TimeZone=+" : "TimeZone=") + fixedPrecision(s.timeZoneHours, 5, 2),
    };
}

} // namespace orv

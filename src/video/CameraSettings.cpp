#include "video/CameraSettings.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "base/FileIo.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

// A settings file is a few dozen short lines; anything far larger is not one.
constexpr std::uint64_t maxSettingsBytes = 1024 * 1024;

// Texts the window shows in narrow fields are cut to this many characters.
constexpr std::size_t shortTextChars = 14;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// from_chars takes a '-' but not a '+'; a '+' must still be followed by the number itself.
bool dropPlusSign(std::string_view& s) {
    if (s.empty() || s.front() != '+') return true;
    s.remove_prefix(1);
    return !s.empty() && s.front() != '-';
}

// A decimal integer after leading blanks; anything else (trailing text, overflow) gives the fallback.
std::int32_t parseIntOr(std::string_view s, std::int32_t fallback) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    if (!dropPlusSign(s)) return fallback;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    if (ec != std::errc{} || end != s.data() + s.size()) return fallback;
    return value;
}

// A decimal number with '.' as separator, blanks trimmed on both sides. from_chars ignores the
// locale, so a German "23,4" is not a number here either.
double parseDecimalOr(std::string_view s, double fallback) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    if (!dropPlusSign(s)) return fallback;
    double value = 0.0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) return fallback;
    return value;
}

// The value with the first occurrence of a unit removed ("33.333ms" -> "33.333").
std::string withoutFirst(std::string_view value, std::string_view unit) {
    std::string s(value);
    if (auto at = s.find(unit); at != std::string::npos) s.erase(at, unit.size());
    return s;
}

// The first `count` characters; a UTF-8 sequence counts as one character and is never split.
std::string firstChars(std::string_view s, std::size_t count) {
    std::size_t end = 0;
    std::size_t seen = 0;
    for (; end < s.size(); ++end) {
        const bool continuation = (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80;
        if (continuation) continue;
        if (seen == count) break;
        ++seen;
    }
    return std::string(s.substr(0, end));
}

// Version text cut at its first three points; the rest after the third is the last part.
std::array<std::int32_t, 4> parseVersion(std::string_view value) {
    std::array<std::int32_t, 4> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string_view part = value;
        if (i + 1 < parts.size()) {
            auto dot = value.find('.');
            part = value.substr(0, dot);
            value = dot == std::string_view::npos ? std::string_view{} : value.substr(dot + 1);
        }
        parts[i] = parseIntOr(part, 0);
    }
    return parts;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

struct KeyRule {
    std::string_view key;
    void (*apply)(CameraSettings&, std::string_view value, VideoKind videoKind);
};

// Matched against each line in this order; the first key the line starts with is taken.
const KeyRule keyRules[] = {
    {"Pan=", [](CameraSettings& s, std::string_view v, VideoKind) { s.pan = parseIntOr(v, 0); }},
    {"Tilt=", [](CameraSettings& s, std::string_view v, VideoKind) { s.tilt = parseIntOr(v, 0); }},
    {"Output Format=", [](CameraSettings& s, std::string_view v, VideoKind) { s.outputFormat = v; }},
    {"Binning=", [](CameraSettings& s, std::string_view v,
                    VideoKind) { s.binning = static_cast<std::uint8_t>(parseIntOr(v, 0) & 0xFF); }},
    {"Capture Area=",
     [](CameraSettings& s, std::string_view v, VideoKind) { s.captureArea = firstChars(v, shortTextChars); }},
    {"Colour Space=",
     [](CameraSettings& s, std::string_view v, VideoKind) { s.colourSpace = firstChars(v, shortTextChars); }},
    {"Temperature=",
     [](CameraSettings& s, std::string_view v, VideoKind) { s.temperature = parseDecimalOr(v, 0.0); }},
    {"High Speed Mode=",
     [](CameraSettings& s, std::string_view v, VideoKind) { s.highSpeedMode = v == "On"; }},
    {"Turbo USB=",
     [](CameraSettings& s, std::string_view v, VideoKind) { s.turboUsb = firstChars(v, shortTextChars); }},
    {"Flip=", [](CameraSettings& s, std::string_view v, VideoKind) { s.flipApplied = v != "None"; }},
    {"Frame Rate Limit=", [](CameraSettings& s, std::string_view v, VideoKind) { s.frameRateLimit = v; }},
    {"Gain=", [](CameraSettings& s, std::string_view v, VideoKind) { s.gain = parseIntOr(v, 0); }},
    {"Exposure=", [](CameraSettings& s, std::string_view v,
                     VideoKind) { s.exposureMs = parseDecimalOr(withoutFirst(v, "ms"), 0.0); }},
    {"Timestamp Frames=",
     [](CameraSettings& s, std::string_view v, VideoKind) { s.timestampFrames = v == "On"; }},
    {"Brightness=",
     [](CameraSettings& s, std::string_view v, VideoKind) { s.brightness = parseIntOr(v, 0); }},
    {"Timestamp=", [](CameraSettings& s, std::string_view v, VideoKind) { s.timestampText = v; }},
    {"SharpCapVersion=",
     [](CameraSettings& s, std::string_view v, VideoKind) {
         s.captureVersion = parseVersion(v);
         s.stampsMarkEnd = versionStampsExposureEnd(s.captureVersion);
     }},
    {"StartCapture=", [](CameraSettings& s, std::string_view v,
                         VideoKind) { s.startCapture = parseTimeText(v, cameraSettingsDateDefaults); }},
    {"MidCapture=", [](CameraSettings& s, std::string_view v,
                       VideoKind) { s.midCapture = parseTimeText(v, cameraSettingsDateDefaults); }},
    {"EndCapture=", [](CameraSettings& s, std::string_view v,
                       VideoKind) { s.endCapture = parseTimeText(v, cameraSettingsDateDefaults); }},
    {"Duration=", [](CameraSettings& s, std::string_view v,
                     VideoKind) { s.captureDuration = parseDecimalOr(withoutFirst(v, "s"), 0.0); }},
    {"FrameCount=",
     [](CameraSettings& s, std::string_view v, VideoKind kind) {
         // Only a SER recording's count is comparable with the frames the reader finds.
         if (kind == VideoKind::SER) s.captureFrameCount = parseIntOr(v, 0);
     }},
    {"ActualFrameRate=", [](CameraSettings& s, std::string_view v,
                            VideoKind) { s.actualFrameRate = parseDecimalOr(withoutFirst(v, "fps"), 0.0); }},
    {"TimeZone=",
     [](CameraSettings& s, std::string_view v, VideoKind) { s.timeZoneHours = parseDecimalOr(v, 0.0); }},
};

} // namespace

fs::path cameraSettingsPathFor(const fs::path& videoPath) {
    auto name = videoPath.filename().native();
    if (auto dot = name.rfind(fs::path::value_type('.')); dot != decltype(name)::npos) name.erase(dot);
    fs::path result = videoPath;
    result.replace_filename(fs::path(name).concat(".CameraSettings.txt"));
    return result;
}

void applyCameraSettingsText(CameraSettings& settings, std::string_view text, VideoKind videoKind) {
    // Editors on Windows like to put a byte-order mark in front; it is not part of the model name.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const auto lines = splitLines(text);
    if (lines.empty()) return;

    std::string model(lines.front());
    if (auto open = model.find('['); open != std::string::npos) model.erase(open, 1);
    if (auto close = model.find(']'); close != std::string::npos) model.erase(close, 1);
    settings.cameraModel = std::move(model);

    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        for (const KeyRule& rule : keyRules) {
            if (line.starts_with(rule.key)) {
                rule.apply(settings, line.substr(rule.key.size()), videoKind);
                break;
            }
        }
    }
}

bool versionStampsExposureEnd(const std::array<std::int32_t, 4>& version) {
    // Builds from 4.1.11757 on stamp the exposure start. Each part is compared on its own, not as
    // a version number, so 5.0.x also counts as stamping the exposure end.
    return version[0] < 4 || version[1] < 1 || version[2] < 11757;
}

CameraSettingsReading readCameraSettings(CameraSettings& settings, const fs::path& path,
                                         VideoKind videoKind) {
    const std::string shown = quotedPath(path);
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) return {CameraSettingsOutcome::Missing, {}};
    if (ec)
        return {CameraSettingsOutcome::Unusable,
                "The camera settings file " + shown + " cannot be examined: " + ec.message()};
    if (!fs::is_regular_file(status))
        return {CameraSettingsOutcome::Unusable,
                "The camera settings file " + shown + " is not a regular file"};

    auto text = readWholeFile(path, maxSettingsBytes);
    if (!text) {
        if (text.error().kind == ErrorKind::BadFormat)
            return {CameraSettingsOutcome::Unusable,
                    "The camera settings file " + shown + " is larger than 1 MiB and was not read"};
        return {CameraSettingsOutcome::Unusable,
                "The camera settings file could not be read: " + text.message()};
    }
    applyCameraSettingsText(settings, *text, videoKind);
    return {CameraSettingsOutcome::Read, {}};
}

std::optional<int> preselectCamera(const std::string& cameraModel, const std::string& instrument,
                                   const std::vector<std::string>& cameraList) {
    // Nothing to select in an empty list. A list of one entry holds only the "Undefined" item 0,
    // which is what a search that finds nothing selects anyway, so it needs no guard of its own.
    if (cameraList.empty()) return std::nullopt;
    const std::string& model = cameraModel.empty() ? instrument : cameraModel;

    // Item 0 is the "Undefined" entry, so the search starts after it.
    auto firstContaining = [&](std::string_view part) {
        for (std::size_t i = 1; i < cameraList.size(); ++i)
            if (cameraList[i].find(part) != std::string::npos) return static_cast<int>(i);
        return 0;
    };
    if (model.find("ASI290") != std::string::npos) return firstContaining("290");
    if (model.find("QHY174") != std::string::npos) return firstContaining("174");
    return std::nullopt;
}

} // namespace orv

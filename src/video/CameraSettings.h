#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "video/FrameSource.h"
#include "video/TickTime.h"

namespace orv {

// Values the capture program wrote beside the recording. A reading overwrites only the fields
// whose keys occur, so values of an earlier video stay when a key (or the whole file) is missing.
struct CameraSettings {
    std::string cameraModel;
    std::int32_t pan = 0;
    std::int32_t tilt = 0;
    std::string outputFormat;
    std::uint8_t binning = 0;
    std::string captureArea;
    std::string colourSpace;
    double temperature = 0;
    bool highSpeedMode = false;
    std::string turboUsb;
    bool flipApplied = false;
    std::string frameRateLimit;
    std::int32_t gain = 0;
    double exposureMs = 0;
    bool timestampFrames = false;
    std::int32_t brightness = 0;
    std::string timestampText;
    std::array<std::int32_t, 4> captureVersion{};
    DateTimeFields startCapture;
    DateTimeFields midCapture;
    DateTimeFields endCapture;
    double captureDuration = 0;
    std::int32_t captureFrameCount = 0;
    double actualFrameRate = 0;
    double timeZoneHours = 0;

    // True when the frame stamps mark the end of each exposure, false for its start. Decided by
    // the capture program's version; kept when a file names no version.
    bool stampsMarkEnd = false;
};

// Where the settings of `videoPath` are: the video's name with its extension replaced by
// ".CameraSettings.txt".
std::filesystem::path cameraSettingsPathFor(const std::filesystem::path& videoPath);

// Applies the text of a settings file (any line breaks) to `settings`. captureFrameCount is only
// taken for SER videos.
void applyCameraSettingsText(CameraSettings& settings, std::string_view text, VideoKind videoKind);

// True when a capture program of this version stamps the end of each exposure. Each component is
// compared on its own.
bool versionStampsExposureEnd(const std::array<std::int32_t, 4>& version);

// What reading the settings file came to.
enum class CameraSettingsOutcome { Read, Missing, Unusable };
struct CameraSettingsReading {
    CameraSettingsOutcome outcome = CameraSettingsOutcome::Read;
    std::string message; // why an existing file could not be used
};

// Reads the settings file at `path` into `settings`. A missing file leaves `settings` as it was
// (the caller shows the notice); an unreadable or oversized file also leaves them and says why.
CameraSettingsReading readCameraSettings(CameraSettings& settings, const std::filesystem::path& path,
                                         VideoKind videoKind);

// The camera of the spectral-sensitivity list that fits the camera model (or, when the settings
// named none, the SER header's instrument text). nullopt leaves the selection as it is.
std::optional<int> preselectCamera(const std::string& cameraModel, const std::string& instrument,
                                   const std::vector<std::string>& cameraList);

} // namespace orv

// The input is a capture program's settings file (".CameraSettings.txt").

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzScratch.h"
#include "video/CameraSettings.h"
#include "video/FileInfoText.h"

namespace {

using namespace orv;

using fuzz::require;

// The reader refuses larger files unread.
constexpr std::size_t largestSettingsFile = 1024 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Only a SER recording takes the frame count; everything else reads the same for any video.
    CameraSettings forAvi;
    applyCameraSettingsText(forAvi, text, VideoKind::AVI);
    require(forAvi.captureFrameCount == 0, "a frame count was taken for a video that is not SER");

    // The file reader gives what the text gives.
    const auto path = fuzz::writeScratchFile("video.CameraSettings.txt", data, size);
    CameraSettings settings;
    const CameraSettingsReading reading = readCameraSettings(settings, path, VideoKind::SER);
    if (size > largestSettingsFile) {
        require(reading.outcome == CameraSettingsOutcome::Unusable, "an oversized settings file was read");
        return 0;
    }
    require(reading.outcome == CameraSettingsOutcome::Read, "a settings file was not read");
    require(settings.cameraModel == forAvi.cameraModel && settings.captureVersion == forAvi.captureVersion &&
                settings.stampsMarkEnd == forAvi.stampsMarkEnd,
            "the file and its text read differently");

    // What the file information window and the camera choice make of it.
    (void)fileInfoRight(settings);
    static const std::vector<std::string> cameras = {"Undefined", "ZWO ASI290MM", "QHY174M-GPS"};
    (void)preselectCamera(settings.cameraModel, "", cameras);
    return 0;
}

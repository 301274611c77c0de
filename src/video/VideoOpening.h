#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "state/MeasurementState.h"
#include "video/FrameTiming.h"

namespace orv {

// The reader a file goes to, by the spelling of its extension: ".ser"/".SER" and ".fits"/".FITS";
// everything else goes to the media decoder.
VideoKind videoKindFromPath(const std::filesystem::path& path);

// The reader for `path` opened on it, without touching any state (frame count, size, kind).
Result<FrameSource> openFrameSource(const std::filesystem::path& path);

enum class VideoOpenOutcome {
    Opened,  // the video is open and the state reset for it
    Stopped, // a file the program cannot take (an unsupported sample depth): no message is shown
    Failed,  // the file could not be used; `message` says why
};

// What an opening did, for the window to show and apply.
struct VideoOpening {
    VideoOpenOutcome outcome = VideoOpenOutcome::Failed;
    std::string message; // why it stopped or failed
    std::string notice;  // to tell the observer although the video opened
    bool settingsFileMissing = false;
    std::string settingsProblem; // an existing settings file that could not be used
    std::optional<int> cameraListSelection;
    FitRanges fitRanges;
    std::vector<std::string> diagnostics; // lines for the diagnostics memo
};

// Opens the video at `path` into `state`: reads the header, the capture program's settings,
// allocates one record per frame, resets the objects and the run, and measures the frame
// interval. When the opening stops or fails the previous video stays open and untouched.
// `cameraList` is the spectral-sensitivity camera list used for the preselection.
VideoOpening openVideo(MeasurementState& state, const std::filesystem::path& path,
                       const std::vector<std::string>& cameraList);

} // namespace orv

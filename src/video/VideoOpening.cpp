/*
 * Chooses a reader from the file extension and opens a video into the shared MeasurementState.
 * openVideo() first does the two steps that can fail it, opening the source and measuring its
 * frame interval, on local objects. Only then does it move the source into the state and reset
 * what belonged to the previous video. Problems with the settings file are reported in the result
 * and do not fail the opening.
 */
#include "video/VideoOpening.h"

#include "base/FileIo.h"

namespace orv {

VideoKind videoKindFromPath(const std::filesystem::path& path) {
    // The last dot decides, so "a.ser.avi" is AVI, and so are "clip.Ser" and a name without a dot.
    const std::string name = pathText(path.filename());
    const auto dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    if (extension == ".ser" || extension == ".SER") return VideoKind::SER;
    if (extension == ".fits" || extension == ".FITS") return VideoKind::FITS;
    return VideoKind::AVI;
}

namespace {

VideoOpening failed(VideoOpenOutcome outcome, std::string message) {
    VideoOpening result;
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

// The objects as a newly opened video has them: only the target defined and selected, placed
// at a default spot until the observer clicks the star.
void resetObjectsForNewVideo(MeasurementState& state) {
    state.resetObjects();
    state.setDefined(true, 1);
    state.selectObject(1);
    MeasureObject& target = state.object(1);
    target.anchorX = target.x = 100;
    target.anchorY = target.y = 100;
    MeasureObject& base = state.object(2);
    base.anchorX = base.x = 110;
    base.anchorY = base.y = 110;
    state.initialisePositions = true;
    state.noStarYet = true;
}

} // namespace

Result<FrameSource> openFrameSource(const std::filesystem::path& path) {
    switch (videoKindFromPath(path)) {
    case VideoKind::SER: return FrameSource::openSer(path);
    case VideoKind::FITS: return FrameSource::openFitsSet(path);
    default: return FrameSource::openMedia(path);
    }
}

VideoOpening openVideo(MeasurementState& state, const std::filesystem::path& path,
                       const std::vector<std::string>& cameraList) {
    const VideoKind kind = videoKindFromPath(path);
    auto opened = openFrameSource(path);
    if (!opened)
        return failed(opened.error().kind == ErrorKind::Unsupported ? VideoOpenOutcome::Stopped
                                                                    : VideoOpenOutcome::Failed,
                      opened.message());
    // The stamps of the first and last frames must be readable before the old video is let go.
    auto interval = measureOpenInterval(*opened);
    if (!interval) return failed(VideoOpenOutcome::Failed, interval.message());

    VideoOpening result;
    result.outcome = VideoOpenOutcome::Opened;
    if (opened->fitsSetIncomplete) result.notice = "This FITS data set is missing some member files.";
    // From here on the previous source is replaced and `opened` is moved from, so its
    // fitsSetIncomplete flag is read above and later lines go through `source`.
    state.source = std::move(*opened);
    const FrameSource& source = state.source;

    // For a 640 x 480 frame the numbers are 628, 236, 8, 8: centred vertically and ending four
    // pixels short of the right edge.
    state.ledArea = LedArea{source.width - 12, source.height / 2 - 4, 8, 8, true};

    std::filesystem::path settingsPath = cameraSettingsPathFor(path);
    if (!state.settingsPathOverride.empty()) {
        settingsPath = state.settingsPathOverride;
        // The override serves one successful opening; left set, it would give the next video this
        // one's settings file. A failed opening returns earlier and keeps it.
        state.settingsPathOverride.clear();
    }
    CameraSettingsReading reading = readCameraSettings(state.cameraSettings, settingsPath, kind);
    result.settingsFileMissing = reading.outcome == CameraSettingsOutcome::Missing;
    if (reading.outcome == CameraSettingsOutcome::Unusable) result.settingsProblem = reading.message;
    state.cameraSettingsRead = reading.outcome == CameraSettingsOutcome::Read;
    state.exposureMs = 0;
    // Must follow readCameraSettings(), since the camera model is taken from the settings.
    result.cameraListSelection =
        preselectCamera(state.cameraSettings.cameraModel, source.serHeader.instrument, cameraList);

    state.allocateFrames(source.frameCount);
    state.cloudCorrected = false;
    state.runRange = RunRange{};
    result.diagnostics.push_back("Width=" + std::to_string(source.width));
    resetObjectsForNewVideo(state);
    state.videoLoaded = true;
    state.timeState = TimeState::StampsOnly;
    state.measureMode = MeasureMode::Idle;
    // Measured before the source was moved; it has to be stored before resetFitRanges() reads it
    // below.
    state.openIntervalMs = interval->intervalMs;
    state.openFrameRate = interval->frameRate;
    result.fitRanges = resetFitRanges(state.openIntervalMs);
    return result;
}

} // namespace orv

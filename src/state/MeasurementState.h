#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/LargeBlockAllocator.h"
#include "state/FixedTables.h"
#include "state/FrameRecord.h"
#include "state/MeasureObject.h"
#include "state/RunState.h"
#include "video/CameraSettings.h"
#include "video/FrameSource.h"

namespace orv {

// One record per frame of the open video.
using FrameArray = std::vector<FrameRecord, LargeBlockAllocator<FrameRecord>>;

// The one state of a measurement, owned by the main window for the whole run of the program.
class MeasurementState {
public:
    MeasurementState();

    // The opened video and one record per frame.
    FrameSource source;
    FrameArray frames;

    // What the capture program's settings file said, and a settings file named on the command
    // line that replaces the one beside the next video opened.
    CameraSettings cameraSettings;
    std::filesystem::path settingsPathOverride;
    bool cameraSettingsRead = false; // the open video's own settings file was read

    // The exposure when it is shorter than the frame interval, found by the LED reading (the
    // capture settings, or a FITS set's header times); 0 when each exposure fills its interval.
    double exposureMs = 0;

    // Frame interval from the first and last stamps at opening, and from the stamp regression.
    double openIntervalMs = 0;
    double openFrameRate = 0;
    double fittedIntervalMs = 0;
    double fittedIntervalSeMs = 0; // its standard error from the stamps' scatter; 0 when not known

    // Fixed tables, computed once.
    DistanceTable distances;
    PsfTemplateSet psfTemplates;

    // Run state.
    bool videoLoaded = false;
    MeasureMode measureMode = MeasureMode::Idle;
    std::int32_t stopRequest = 1;
    RunRange runRange;
    GraphRange graphRange;
    TimeState timeState = TimeState::StampsOnly;
    GraphContent graphContent = GraphContent::LightCurve;
    std::int32_t ledGraphState = 0;
    bool initialisePositions = false;
    bool noStarYet = true;
    double psfWidth = 3.0;
    double referencePsfWidth = 3.0;
    double lastPsfWidth = 1.5;
    bool widthSearchOn = true;
    std::array<bool, objectCount + 1> firstMeasurement{}; // index 1..10
    std::int32_t peakSearchRadius = 0;
    LedArea ledArea;
    StepFlags stepFlags;
    // Object 1's results are corrected for thin cloud, their earlier values kept in slot 11.
    bool cloudCorrected = false;

    // Objects 1..10.
    MeasureObject& object(int k) { return objects_[static_cast<std::size_t>(k - 1)]; }
    const MeasureObject& object(int k) const { return objects_[static_cast<std::size_t>(k - 1)]; }

    // The lowest-numbered selected object, or 0 when none is.
    int currentObject() const;
    void selectObject(int k);
    bool isDefined(int k) const { return object(k).defined; }
    // Ignored for k outside 1..10.
    void setDefined(bool flag, int k);
    // Leading defined objects counted from 1 among objects 1..9, at least 1.
    int definedObjectCount() const;
    // Every object back to its defaults, masks cleared.
    void resetObjects();

    FrameRecord& frameRecord(int i) { return frames[static_cast<std::size_t>(i)]; }
    const FrameRecord& frameRecord(int i) const { return frames[static_cast<std::size_t>(i)]; }
    // Zero-filled records for frameCount frames, frameIndex set.
    void allocateFrames(std::int32_t frameCount);
    // Forgets what the last run measured on frame i; times and LED flags stay.
    void clearFrameResults(int i);

private:
    std::array<MeasureObject, objectCount> objects_{};
};

} // namespace orv

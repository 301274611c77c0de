#include <algorithm>

#include "base/FileIo.h"
#include "base/Numeric.h"
#include "photometry/Placement.h"
#include "reports/ResultFile.h"
#include "reports/TimingLightCurve.h"
#include "tools/ThinCloud.h"
#include "ui/Identifire1.h"
#include "ui/MainForm.h"

namespace orv::ui {

namespace {

// The geometry an object is rebuilt from, as its slot on the event frame stored it. The masks
// cover 25 pixels around the centre, so no radius beyond that can mean anything.
ApertureControls storedGeometry(const ObjectFrameResult& slot, const ApertureControls& current) {
    ApertureControls c = current;
    c.apertureRadius = std::clamp(slot.apertureRadius, 0, maskHalf);
    c.innerRadius = std::clamp(slot.innerRadius, 0, maskHalf);
    c.outerRadius = std::clamp(slot.outerRadius, 0, maskHalf);
    c.limbAngle = std::clamp(slot.limbAngle, -90, 90);
    c.limbHalfWidth = std::clamp(slot.limbHalfWidth, 0, maskHalf);
    c.backgroundShape = slot.backgroundShape == static_cast<std::int32_t>(BackgroundShape::LunarLimb)
                            ? BackgroundShape::LunarLimb
                            : BackgroundShape::Standard;
    return c;
}

bool isIdentifiedEvent(const PredictionEvent& e) {
    return !e.starName.empty() || !e.asteroidName.empty() || e.asteroidNumber != 0 || e.distance != 0;
}

} // namespace

void TForm1::Button25Click() {
    const StepFlags& flags = state_.stepFlags;
    if (!(flags.ledPartial || flags.ledDone) || !flags.measureDone) {
        port_.showMessage(MessageKind::Warning, "This function required [LED Time correction[ and [light measurement] ",
                          MessageButtons::Ok);
        return;
    }
    PredictionEvent event;
    if (satellites_.identifire) {
        satellites_.identifire->selectedEvent.timeState = static_cast<std::int32_t>(state_.timeState);
        event = satellites_.identifire->selectedEvent;
    } else {
        event.timeState = static_cast<std::int32_t>(state_.timeState);
    }

    const FrameSource& source = state_.source;
    const RunRange& run = state_.runRange;
    ResultFileHeader header;
    header.recordCount = static_cast<std::int32_t>(state_.frames.size());
    header.videoName = resultVideoNameField(pathText(source.videoPath.filename()));
    header.selectedEvent = encodePredictionEvent(event);
    // The graph snapshot stays zero: no reader uses it, and a file saved again after loading then
    // comes out the same.
    header.eventFrame = run.eventFrame;
    header.runStart = run.runStart;
    header.runCentre = run.runCentre;
    header.runEnd = run.runEnd;
    header.runCount = run.runCount();
    header.reservedWord = resultReservedWord_;
    header.rawIntervalMs = rawIntervalMs;
    header.fittedIntervalMs = state_.fittedIntervalMs;
    header.correctedIntervalMs = correctedIntervalMs;
    header.reservedByte = resultReservedByte_;
    header.eventFrameTime = eventFrameTime;

    FileDialogRequest request;
    request.title = "Save measurement data";
    request.filter = "Orvanta mesurement result (*.ovx)";
    request.initialFolder = source.videoPath.parent_path();
    request.initialName = defaultResultName(source.videoPath);
    auto chosen = port_.chooseSaveFile(request);
    if (!chosen) return;
    if (auto s = writeResultFile(*chosen, header, state_.frames); !s)
        port_.showMessage(MessageKind::Error, "The measurement data could not be saved. " + s.message(),
                          MessageButtons::Ok);
}

void TForm1::Button33Click() {
    FileDialogRequest request;
    request.title = "Load measurement data";
    request.filter = "Orvanta measurement result (*.ovx)";
    if (!configDir_.videoFolder.empty()) request.initialFolder = configDir_.videoFolder;
    auto chosen = port_.chooseOpenFile(request);
    if (!chosen) return;
    loadResultFile(*chosen);
}

bool TForm1::loadResultFile(const std::filesystem::path& path) {
    const auto refuse = [this](const std::string& why) {
        port_.showMessage(MessageKind::Error, why, MessageButtons::Ok);
        return false;
    };
    // Everything the file says is checked before anything is changed.
    auto read = readResultHeader(path);
    if (!read) return refuse(read.message());
    const ResultFileHeader header = *read;
    auto name = plainVideoName(resultVideoNameText(header.videoName));
    if (!name) return refuse(quotedPath(path) + " is not a usable measurement result file: " + name.message());
    const std::filesystem::path videoPath = path.parent_path() / *name;
    const bool fromLightCurve = isLightCurveFileName(*name);
    if (fromLightCurve) {
        if (!loadLightCurveResult(path, header, *name)) return false;
    } else if (auto probe = openFrameSource(videoPath); probe && probe->frameCount < header.recordCount)
        return refuse(quotedPath(path) + " holds the results of " + std::to_string(header.recordCount) +
                      " frames, but the video " + quotedPath(videoPath) + " has only " +
                      std::to_string(probe->frameCount) + ".");

    if (!fromLightCurve) {
        // The opening reports a video it cannot open and then leaves the previous one as it was;
        // one it stops at without a word is reported here.
        const VideoOpenOutcome opened = openVideo(videoPath).outcome;
        if (opened == VideoOpenOutcome::Stopped)
            return refuse("The video " + quotedPath(videoPath) + " named by " + quotedPath(path) +
                          " cannot be opened.");
        if (opened != VideoOpenOutcome::Opened) return false;
        if (state_.frames.size() < static_cast<std::size_t>(header.recordCount))
            return refuse(quotedPath(videoPath) + " has fewer frames than the result file holds.");
        if (auto s = readResultRecords(path, header, state_.frames); !s) {
            // Back to the freshly opened video: no frame keeps a part of the file.
            openVideo(videoPath);
            return refuse(s.message());
        }
    }
    // From here the records are the file's: nothing may measure over them.
    state_.measureMode = MeasureMode::Measured;

    RunRange& run = state_.runRange;
    run.eventFrame = header.eventFrame;
    run.runStart = header.runStart;
    run.runCentre = header.runCentre;
    run.runEnd = header.runEnd;
    resultReservedWord_ = header.reservedWord;
    rawIntervalMs = header.rawIntervalMs;
    state_.fittedIntervalMs = header.fittedIntervalMs;
    state_.fittedIntervalSeMs = 0; // the result file does not keep it
    // The frame interval box shows the stamps' fitted interval, as it did after the LED reading,
    // so that a fit of the loaded run is the fit it had before it was saved.
    if (state_.fittedIntervalMs > 0 && state_.fittedIntervalMs < 1e6) Edit7.text = fixed(state_.fittedIntervalMs, 4);
    correctedIntervalMs = header.correctedIntervalMs;
    resultReservedByte_ = header.reservedByte;
    eventFrameTime = header.eventFrameTime;
    // A light curve saved corrected for thin cloud can still be restored after loading.
    state_.cloudCorrected = cloudCorrectionHolds(state_);
    const PredictionEvent event = decodePredictionEvent(header.selectedEvent);
    state_.timeState = static_cast<TimeState>(event.timeState);

    if (!fromLightCurve) {
        // The objects come back where they stood on the event frame, measured there.
        state_.resetObjects();
        if (auto s = state_.source.loadFramePixels(run.eventFrame); !s) return refuse(s.message());
        const FrameRecord& eventRecord = state_.frameRecord(run.eventFrame);
        const ApertureControls current = measureContext().controls;
        for (int k = 1; k <= objectCount; ++k) {
            state_.setDefined(false, k);
            const ObjectFrameResult& slot = eventRecord.object(k);
            if (slot.netSignal == 0) continue;
            state_.setDefined(true, k);
            state_.selectObject(k);
            // A position off the frame cannot come from a measurement; it is brought to its edge.
            const int x = std::clamp(slot.x, 0, state_.source.width - 1);
            const int y = std::clamp(slot.y, 0, state_.source.height - 1);
            placeObject(state_, x, y, storedGeometry(slot, current));
        }
        ComboBox3.itemIndex = 1; // "Linked tracking"
        state_.initialisePositions = true;
        state_.selectObject(1);
        ComboBox1.itemIndex = 0;
        loadControlsFromObject(1);
    }

    state_.graphContent = GraphContent::LightCurve;
    run.eventFrame = static_cast<std::int32_t>(nearest((run.runStart + run.runEnd) * 0.5));
    run.runCentre = run.eventFrame;
    state_.graphRange.firstFrame = run.runStart;
    state_.graphRange.lastFrame = run.runEnd;
    state_.graphRange.centreFrame = run.eventFrame;
    const auto half = static_cast<std::int32_t>(nearest(double(run.runCount()) / 2.0));
    ScrollBar4 = ScrollBar{-half, half, 0, false};
    graph_.shownOffset = 0;
    ScrollBar3.position = 10; // the whole run, as after a run's end
    ScrollBar1.enabled = false;
    setRunControlsEnabled(false, false, true);
    setGraphControlsEnabled(true);

    // A run saved before any event was identified stores a cleared event; taking that as applied
    // would give the fit a distance and velocity of 0, so it stays unidentified.
    if (satellites_.identifire) {
        satellites_.identifire->selectedEvent = event;
        satellites_.identifire->identificationApplied = isIdentifiedEvent(event);
    }
    state_.stepFlags.ledPartial = true;
    state_.stepFlags.measureDone = true;
    stepFlagsChanged();
    drawGraph(true);
    ScrollBar1.position = run.eventFrame;
    refreshFrame();
    goToTab(MeasureTab);
    if (satellites_.identifire) satellites_.identifire->show();
    return true;
}

void TForm1::Button43Click() {
    if (!state_.stepFlags.measureDone) {
        port_.showMessage(MessageKind::Information, "There is not any measured data", MessageButtons::Ok);
        return;
    }
    const FrameSource& source = state_.source;
    TimingLightCurveInputs in;
    in.frames = state_.frames;
    in.run = state_.runRange;
    in.videoName = pathText(source.videoPath.filename());
    if (const ReportFields* r = reportFields()) in.fields = *r;
    if (state_.timeState == TimeState::Corrected && lines_.count() > 0) {
        in.timeBase = TimingTimeBase::LedCorrected;
        in.correctionLines = lines_.count();
        in.timeBaseFrame = state_.runRange.eventFrame;
        in.timeBaseMs = timeBaseMsAt(in.timeBaseFrame);
    } else if (state_.timeState == TimeState::Corrected) {
        // Corrected without lines: a FITS set's exact times, or a loaded run whose lines were not
        // kept with it.
        // A light curve read from a file keeps that file's times, like a FITS set's.
        in.timeBase = source.videoKind == VideoKind::FITS || lightCurve_ ? TimingTimeBase::FileTimes
                                                                         : TimingTimeBase::LedCorrected;
    } else {
        in.timeBase = TimingTimeBase::Stamps;
        // A FITS frame's stamp is the end of its exposure (its header's end time).
        in.stampsMarkEnd = source.videoKind == VideoKind::FITS || state_.cameraSettings.stampsMarkEnd;
    }
    const TimingLightCurve curve = buildTimingLightCurve(in);
    if (!curve.message.empty()) {
        port_.showMessage(MessageKind::Information, curve.message, MessageButtons::Ok);
        return;
    }

    FileDialogRequest request;
    request.title = Button43.caption;
    request.filter = "CSV (*.csv)";
    request.initialFolder = source.videoPath.parent_path();
    request.initialName = pathText(source.videoPath.stem()) + ".csv";
    auto chosen = port_.chooseSaveFile(request);
    if (!chosen) return;
    if (auto s = writeTimingLightCurve(*chosen, curve); !s)
        port_.showMessage(MessageKind::Error, "The light curve could not be saved. " + s.message(), MessageButtons::Ok);
}

} // namespace orv::ui

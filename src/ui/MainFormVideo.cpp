/*
 * Opens a video picked in a file dialog, puts the main window into its starting state for it, and
 * later steps by a second or fits the time stamps. SpeedButton5Click hands the path to openVideo,
 * which lets orv::openVideo work on state_ first and resets the controls only if that neither
 * failed nor was stopped. The stepping and analysis handlers then read the frames, rate and
 * intervals from state_, so they build on an earlier opening.
 */
#include "base/FileIo.h"
#include "base/Numeric.h"
#include "photometry/Placement.h"
#include "ui/Identifire1.h"
#include "ui/MainForm.h"
#include "video/VideoOpening.h"

namespace orv::ui {

// Each control gets only its outer bound and position here; UpDown16.max and UpDown17.min keep
// their values. Both a new opening and a finished stamp regression come through here.
void TForm1::applyFitRanges(const FitRanges& ranges) {
    UpDown16.min = ranges.beforeMin;
    UpDown16.position = ranges.beforePosition;
    UpDown17.max = ranges.afterMax;
    UpDown17.position = ranges.afterPosition;
}

void TForm1::SpeedButton5Click() {
    FileDialogRequest request;
    request.title = "Open a video";
    request.filter = "SER / AVI image (*.ser *.avi)|FITS (*.fits)|All files (*)";
    if (!configDir_.videoFolder.empty()) request.initialFolder = configDir_.videoFolder;
    auto chosen = port_.chooseOpenFile(request);
    // A cancelled dialog returns before the image is switched off, so the current video stays
    // usable.
    if (!chosen) return;
    imageClickable_ = false;
    Image1.enabled = false;
    openVideo(*chosen);
    // A failed opening must not leave the image dead.
    Image1.enabled = true;
    // This has the last word over the value openVideo sets, so after a failed or stopped opening
    // the image is clickable only if state_ still reports a loaded video.
    imageClickable_ = state_.videoLoaded;
}

VideoOpening TForm1::openVideo(const std::filesystem::path& path) {
    VideoOpening opening = orv::openVideo(state_, path, ComboBox4.items);
    if (opening.outcome == VideoOpenOutcome::Failed) {
        port_.showMessage(MessageKind::Error, opening.message, MessageButtons::Ok);
        return opening;
    }
    // A stop returns without a message, and like a failure it leaves the light curve and the
    // controls below untouched.
    if (opening.outcome == VideoOpenOutcome::Stopped) return opening;
    if (!opening.notice.empty()) port_.showMessage(MessageKind::Information, opening.notice, MessageButtons::Ok);
    lightCurve_.reset();

    const FrameSource& source = state_.source;
    StringGrid1.cells = {{pathText(path)}};
    Image1.bitmap.resize(source.width, source.height, Rgb{255, 255, 255});
    if (opening.settingsFileMissing)
        port_.showMessage(MessageKind::Information, "Camera setting file is not found", MessageButtons::Ok);
    if (!opening.settingsProblem.empty())
        port_.showMessage(MessageKind::Warning, opening.settingsProblem, MessageButtons::Ok);
    // The test is on the optional, not the number: a selection of item 0 is still applied, while
    // no selection keeps the current item.
    if (opening.cameraListSelection) ComboBox4.itemIndex = *opening.cameraListSelection;

    ScrollBar1 = ScrollBar{0, source.frameCount - 1, 0, true};
    // The LED position bar; moving it here does not move the LED area.
    ScrollBar2 = ScrollBar{0, source.width - 1, source.width - 14, true};
    for (const auto& line : opening.diagnostics) Memo3.lines.push_back(line);

    PageControl1.activePageIndex = PreliminaryTab;
    refreshFrame();
    const MeasureContext context = measureContext();
    placeObject(state_, 100, 100, context.controls);
    state_.initialisePositions = true;
    imageClickable_ = true;
    Edit7.text = fixed(state_.openIntervalMs, 4);

    clearStrip();
    ScrollBar1.enabled = RadioGroup1.enabled = SpeedButton6.enabled = SpeedButton7.enabled = true;
    ScrollBar6.enabled = ComboBox1.enabled = true;
    UpDown1.enabled = UpDown2.enabled = UpDown3.enabled = UpDown4.enabled = UpDown8.enabled =
        UpDown11.enabled = true;
    Button13.enabled = Button14.enabled = TrackBar1.enabled = TrackBar2.enabled = true;
    PageControl1.pages[DiffractionTab].enabled = false;
    Panel13.visible = false;
    for (ComboBox* box : {&ComboBox8, &ComboBox9, &ComboBox10, &ComboBox11})
        box->colour = Colour{255, 255, 0};
    Panel38.colour = Panel5.colour;
    Panel39.colour = Panel29.colour;
    Panel40.colour = Panel28.colour;
    Edit54.text.clear();
    Edit55.text.clear();
    Edit58.text.clear();

    applyFitRanges(opening.fitRanges);
    // The first two ranges are negative and the last two mirror them, so none of the four can
    // reach 0: they start at -30, -11, 11 and 30.
    UpDown12 = UpDown{-110, -1, -30, true, true};
    UpDown13 = UpDown{-110, -1, -11, true, true};
    UpDown14 = UpDown{1, 110, 11, true, true};
    UpDown15 = UpDown{1, 110, 30, true, true};

    stepFlagsChanged();
    Image1.enabled = true;
    CheckBox11.checked = false;
    state_.measureMode = MeasureMode::Idle;
    StringGrid3.cells = {{""}};
    StringGrid3.row = 0;
    // The satellite pointers stay null until attachSatellites has run, so each use is guarded.
    if (satellites_.identifire) satellites_.identifire->clearReportFields();
    ComboBox2.itemIndex = 0;
    // Counting starts at 2, so the defined flag of object 1 is not cleared here.
    for (int k = 2; k <= objectCount; ++k) state_.setDefined(false, k);
    state_.noStarYet = true;
    nonLedZone_.clear();
    flashSelected_ = false;
    Edit61.text.clear();
    Edit62.text.clear();
    eventFrameTime = 0;
    reportPrepared_ = false;
    StringGrid5.cells.clear();
    // True only if the settings file was found and gave no problem; either condition alone is not
    // enough.
    cameraSettingsRead_ = !opening.settingsFileMissing && opening.settingsProblem.empty();
    resultReservedWord_ = 0;
    resultReservedByte_ = 0;
    // Drawn last, after the curve, the object flags and the event fields have been reset.
    drawGraph(false);
    return opening;
}

void TForm1::Button13Click() {
    ScrollBar1.position =
        stepOneSecondTarget(ScrollBar1.position, state_.source.frameCount, state_.openFrameRate, -1);
    refreshFrame();
}

void TForm1::Button14Click() {
    ScrollBar1.position =
        stepOneSecondTarget(ScrollBar1.position, state_.source.frameCount, state_.openFrameRate, +1);
    refreshFrame();
}

// The "Tools" tab's small up-down steps one second of frames either way, like the -1sec and
// +1sec buttons, and then rests at 0 again.
void TForm1::UpDown11Click(int direction) {
    // A direction of 0 is no step, and without a video there are no frames to move through.
    if (!state_.videoLoaded || direction == 0) return;
    UpDown11.position = 0;
    if (direction < 0)
        Button13Click();
    else
        Button14Click();
}

void TForm1::SpeedButton3Click() {
    // Besides a loaded video this needs the file information window to be attached; FormActivate
    // is then called directly after making it visible.
    if (!state_.videoLoaded || !satellites_.fileInfo) return;
    satellites_.fileInfo->visible = true;
    satellites_.fileInfo->FormActivate();
}

void TForm1::analyseFrameStamps() {
    Memo3.lines = frameDropAnalysis(state_.frames).memo;
    StampRegression regression = timeStampRegression(state_.frames);
    // The memo has already been replaced at this point, but without a finished regression the
    // interval field and the fit ranges keep their values.
    if (!regression.done) return;
    // Must run before the next line, which shows the fittedIntervalMs held in state_.
    keepFittedInterval(state_, regression);
    Edit7.text = fixed(state_.fittedIntervalMs, 4);
    applyFitRanges(resetFitRanges(state_.openIntervalMs));
}

} // namespace orv::ui

#include <algorithm>

#include "base/Numeric.h"
#include "photometry/MeasurementRun.h"
#include "ui/MainForm.h"

namespace orv::ui {

namespace {
constexpr Colour runningRed{255, 0, 0};
} // namespace

void TForm1::SpeedButton4Click() {
    if (!state_.videoLoaded || refuseWithoutVideo("there are no frames to measure")) return;
    drawGraph(false);
    Panel11.colour = runningRed;
    startRun(state_, ScrollBar1.position);
    unloadedRunFrames_.clear();
    unloadedRunProblem_.clear();
    ScrollBar4.position = 0;
    Panel43.caption.clear();
    Panel43.visible = false;
    CheckBoxEventView.checked = false;
    chosenRowFrame_ = -1;
    setRunControlsEnabled(false, false, false);
    setGraphControlsEnabled(false);
    // The run starts at the frame shown: starting cleared its results, so it is measured again
    // before the first step, or it would stay in the run with no measurement.
    refreshFrame();
    // Each step moves the frame scroll bar and measures and stores the frame, exactly as a refresh
    // does. The picture, the fields and the window's events follow only when the port says so (or
    // at every frame when a playback delay slows the run down on purpose): painting every frame
    // of a fast run would take longer than measuring it. The frame the run stops on is shown.
    bool behind = false; // the frame measured last is not shown yet
    // The light curve grows with the run, redrawn at the display's pace but no more than about a
    // hundred times in all: each drawing goes over every frame measured so far.
    const std::int32_t graphStep = std::max<std::int32_t>(1, (ScrollBar1.max - ScrollBar1.position) / 100);
    std::int32_t graphDrawnAt = ScrollBar1.position;
    while (ScrollBar1.position < ScrollBar1.max && state_.stopRequest == 0) {
        ++ScrollBar1.position;
        if (ScrollBar10.position >= 1 || port_.progressDue()) {
            ScrollBar1Change();
            if (ScrollBar1.position - graphDrawnAt >= graphStep) {
                drawGraphSoFar();
                graphDrawnAt = ScrollBar1.position;
            }
            port_.processEvents();
            behind = false;
        } else {
            behind = measureCurrentFrame();
            if (behind) drawRunStrip(Image2.canvas, state_, ScrollBar1.position, stripColumn_);
        }
    }
    if (behind) showMeasuredFrame();
    // A run that reached the last frame ends there as Stop would end it.
    if (state_.stopRequest == 0 && state_.measureMode == MeasureMode::Measuring &&
        ScrollBar1.position >= ScrollBar1.max) {
        SpeedButton2Click();
        Panel43.caption = "The run reached the last frame (" + std::to_string(ScrollBar1.position) +
                          ") and was ended there.";
        Panel43.visible = true;
    }
}

void TForm1::SpeedButton2Click() {
    const StopOutcome outcome = stopRun(state_, ScrollBar1.position);
    if (!outcome.runEnded) return;
    ScrollBar4 = ScrollBar{-outcome.graphHalfRange, outcome.graphHalfRange, 0, false};
    ScrollBar1.enabled = false;
    Panel11.colour = defaultPanelColour;
    setRunControlsEnabled(false, false, true);
    stepFlagsChanged();
    ScrollBar4.position = 0;
    graph_.shownOffset = 0;
    ScrollBar3.position = 10;
    drawGraph(true);
    setGraphControlsEnabled(true);
    reportUnloadedRunFrames();
}

// Said once, when the run ends, rather than in a message box for every frame on the way.
void TForm1::reportUnloadedRunFrames() {
    if (unloadedRunFrames_.empty()) return;
    const std::size_t count = unloadedRunFrames_.size();
    std::string text = count == 1 ? "1 frame could not be loaded and is left unmeasured: "
                                  : std::to_string(count) + " frames could not be loaded and are left unmeasured: ";
    constexpr std::size_t listed = 10;
    for (std::size_t i = 0; i < count && i < listed; ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(unloadedRunFrames_[i]);
    }
    if (count > listed) text += ", ...";
    text += ".\n" + unloadedRunProblem_;
    port_.showMessage(MessageKind::Warning, text, MessageButtons::Ok);
}

void TForm1::SpeedButton1Click() {
    if (!state_.videoLoaded || refuseWithoutVideo("there are no frames to play")) return;
    clearStrip();
    state_.stopRequest = 0;
    setGraphControlsEnabled(false);
    while (ScrollBar1.position < ScrollBar1.max && state_.stopRequest == 0) {
        ++ScrollBar1.position;
        ScrollBar1Change();
        drawRunStrip(Image2.canvas, state_, ScrollBar1.position, stripColumn_);
        port_.processEvents();
        port_.sleepMs(10);
    }
}

void TForm1::SpeedButton6Click() {
    // Erasing a light curve from a file would leave nothing to measure again.
    if (refuseWithoutVideo("its values cannot be measured again")) return;
    if (port_.showMessage(MessageKind::Confirmation, "Do you wish to Erase data?", MessageButtons::YesNo) !=
        MessageAnswer::Yes)
        return;
    eraseRun(state_);
    ScrollBar1.enabled = true;
    setRunControlsEnabled(true, true, true);
    drawGraph(false);
    StringGrid3.cells = {{""}};
    StringGrid3.row = 0;
    UpDown12 = UpDown{-110, -1, -30, true, true};
    UpDown13 = UpDown{-110, -1, -11, true, true};
    UpDown14 = UpDown{1, 110, 11, true, true};
    UpDown15 = UpDown{1, 110, 30, true, true};
    stepFlagsChanged();
}

void TForm1::SpeedButton8Click() {
    clearStrip();
}

// The strip keeps every bar drawn since it was last cleared; clearing starts a new picture.
void TForm1::clearStrip() {
    Image2.canvas.clear();
    clearRunStrip(Image2.canvas);
    stripColumn_ = RunStripColumn{};
}

} // namespace orv::ui

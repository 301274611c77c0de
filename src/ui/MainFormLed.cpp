/*
 * Takes a recording from LED brightness to corrected frame times. Button1Click reads the
 * brightness and shows the LED graph; drawLedGraphNow redraws it, takes over the flash analysis
 * and, when a fit was requested, adds the fitted line to lines_. Button7Click or autoCorrectLed
 * then turns those lines into a correction, and afterCorrection brings the graphs, the video and
 * the controls up to date. The steps share lines_, nonLedZone_ and the flash selection.
 */
#include <algorithm>

#include "base/Numeric.h"
#include "ledtime/LedReading.h"
#include "ledtime/TimeCorrection.h"
#include "ui/MainForm.h"

namespace orv::ui {

// The grid is rebuilt whole from lines_, so this is run again after a line is added or deleted.
void TForm1::showCorrectionTable() {
    const auto cells = lines_.tableCells();
    StringGrid2.cells.assign(cells.size(), {});
    for (std::size_t r = 0; r < cells.size(); ++r)
        StringGrid2.cells[r] = std::vector<std::string>(cells[r].begin(), cells[r].end());
}

// CheckBox11 marks a finished reading, so another click does nothing until it is cleared.
void TForm1::Button1Click() {
    if (!state_.videoLoaded || CheckBox11.checked) return;
    if (refuseWithoutVideo("there is no LED to read")) return;
    TWaitInfo* wait = satellites_.waitInfo;
    const std::int32_t last = state_.source.frameCount - 1;
    if (wait) {
        wait->Edit1.text = "Reading All LED brightness now";
        wait->ProgressBar1 = ProgressBar{0, last, 0};
        wait->visible = true;
    }
    // Lets the wait window appear before the long pass begins.
    port_.processEvents();
    const LedReading reading = readLedBrightness(state_, lines_, [&](std::int32_t position, std::int32_t) {
        if (!wait) return;
        wait->ProgressBar1.position = position;
        // Let the progress bar move now and then without slowing the pass.
        if (position % 256 == 0) port_.processEvents();
    });
    // Hidden before the result is looked at, so that it goes away after a failure too. A failed
    // reading leaves CheckBox11 clear and can be tried again.
    if (wait) wait->visible = false;
    if (!reading.done) {
        port_.showMessage(MessageKind::Error, reading.status.message(), MessageButtons::Ok);
        return;
    }
    if (reading.rawIntervalMs) rawIntervalMs = *reading.rawIntervalMs;
    Memo3.lines.insert(Memo3.lines.end(), reading.diagnostics.begin(), reading.diagnostics.end());
    if (!reading.exposureNote.empty()) Memo3.lines.push_back(reading.exposureNote);
    // The reading refits the stamps and keeps the fitted interval in the state.
    Edit7.text = fixed(state_.fittedIntervalMs, 4);
    applyFitRanges(reading.fitRanges);

    Button6.enabled = ButtonAutoLed.enabled = true;
    ScrollBar3.enabled = ScrollBar4.enabled = true;
    UpDown6.visible = UpDown7.visible = true;
    graph_.graphReady = true;
    drawLedGraphNow();
    // At least 1, because a recording of a single frame would otherwise divide by zero below.
    const int frames = std::max(state_.source.frameCount - 1, 1);
    // Chooses the zoom that spreads the frames over the canvas less 100 pixels, times ten: 900
    // pixels and 401 frames give 800 / 400 * 10 = 20. The graph is drawn again afterwards to use
    // it.
    ScrollBar3.position = std::clamp(static_cast<int>(nearest((Image4.canvas.width() - 100.0) / frames * 10)),
                                     ScrollBar3.min, ScrollBar3.max);
    drawLedGraphNow();
    CheckBox11.checked = true;
    stepFlagsChanged();
    refreshFrame();
}

// The outcome of the drawing feeds back into the form: bar limits, range controls, diagnostics and
// perhaps a new correction line.
void TForm1::drawLedGraphNow() {
    Image4.canvas.clear();
    // A first value of -1 stands for no selected flash.
    const LedSelection selection{flashSelected_ ? state_.runRange.eventFrame : -1, UpDown6.position,
                                 UpDown7.position};
    const LedGraphOutcome outcome = drawLedGraph(Image4.canvas, state_, graphSettings(), ScrollBar4.position,
                                                 nonLedZone_, selection, fitRequested_);
    // Cleared straight after the draw, so one request gives one fit and later redraws add no
    // further lines.
    fitRequested_ = false;
    ledAnalysis_ = outcome.analysis;
    graph_.graphDrawn = true;
    ScrollBar4.min = -outcome.positionHalfRange;
    ScrollBar4.max = outcome.positionHalfRange;
    // The range controls follow the flashes found, without running their change handling.
    suppressRangeControls_ = true;
    // The limits go in before the positions, which are then set against the new limits.
    UpDown6.min = outcome.analysis.beforeMin;
    UpDown7.max = outcome.analysis.afterMax;
    UpDown6.position = outcome.analysis.beforePosition;
    UpDown7.position = outcome.analysis.afterPosition;
    suppressRangeControls_ = false;
    Memo3.lines.insert(Memo3.lines.end(), outcome.analysis.diagnostics.begin(),
                       outcome.analysis.diagnostics.end());
    if (outcome.fit && outcome.fit->fitted) {
        if (lines_.add(outcome.fit->line) == CorrectionLineStore::AddOutcome::Full)
            port_.showMessage(MessageKind::Warning, std::string(correctionTableFullMessage),
                              MessageButtons::Ok);
        state_.stepFlags.ledPartial = true;
        showCorrectionTable();
    }
    // The video moves only once a flash has been picked on the graph; before that a redraw leaves
    // it where it is.
    if (followSelection_ && flashSelected_ && state_.videoLoaded) {
        ScrollBar1.position = std::clamp(state_.runRange.eventFrame, ScrollBar1.min, ScrollBar1.max);
        ScrollBar1Change();
    }
}

void TForm1::ScrollBar2Change() {
    if (!state_.videoLoaded) return;
    state_.ledArea.x = ScrollBar2.position;
    refreshFrame();
}

void TForm1::Button40Click() {
    if (!state_.videoLoaded) return;
    nonLedZone_.setFrom(ScrollBar1.position);
    // Both texts are read back from the zone after either end is set, so the boxes show what it
    // holds.
    Edit61.text = nonLedZone_.fromText();
    Edit62.text = nonLedZone_.toText();
}

void TForm1::Button41Click() {
    if (!state_.videoLoaded) return;
    nonLedZone_.setTo(ScrollBar1.position);
    Edit61.text = nonLedZone_.fromText();
    Edit62.text = nonLedZone_.toText();
}

void TForm1::Button42Click() {
    nonLedZone_.clear();
    Edit61.text.clear();
    Edit62.text.clear();
}

void TForm1::UpDown6Click() {
    if (suppressRangeControls_) return;
    if (state_.graphContent == GraphContent::LedBrightness) drawLedGraphNow();
}

void TForm1::UpDown7Click() {
    UpDown6Click();
}

void TForm1::Button6Click() {
    if (!state_.stepFlags.ledPartial) return;
    // If another graph is on show, the request stays pending until the LED graph is next drawn.
    fitRequested_ = true;
    if (state_.graphContent == GraphContent::LedBrightness) drawLedGraphNow();
}

void TForm1::Button15Click() {
    if (lines_.deleteRow(StringGrid2.row)) showCorrectionTable();
}

// No lines means a refusal, and a single line needs the person's consent. Cancelling leaves the
// times as they were.
void TForm1::Button7Click() {
    const auto cells = lines_.frameCells();
    switch (correctionPrompt(cells)) {
    case CorrectionPrompt::NoLines:
        port_.showMessage(MessageKind::Warning, std::string(noCorrectionLinesMessage), MessageButtons::Ok);
        return;
    case CorrectionPrompt::ConfirmSingleLine:
        if (port_.showMessage(MessageKind::Confirmation, std::string(singleLineQuestion),
                              MessageButtons::OkCancel) != MessageAnswer::Ok)
            return;
        break;
    case CorrectionPrompt::None:
        break;
    }
    afterCorrection(applyCorrection(state_, lines_));
}

// A refusal is logged, shown and returned to the caller, with no table update or redraw. Otherwise
// the log names the method used, flash onsets or ramps, with its uncertainty.
AutoCorrection TForm1::autoCorrectLed(AutoMethod only) {
    AutoCorrection result = runAutoCorrection(state_, lines_, nonLedZone_, {}, {}, only);
    if (result.method == AutoMethod::None) {
        Memo3.lines.push_back("Automatic correction refused: " + result.refusal);
        port_.showMessage(MessageKind::Warning,
                          "The times were not corrected: " + result.refusal + ".", MessageButtons::Ok);
        return result;
    }
    const EdgeTiming& e = result.edges;
    if (result.method == AutoMethod::Edges)
        Memo3.lines.push_back("Automatic correction from " + std::to_string(e.usedEdges) +
                              " flash onsets within their exposures: " + fixed(e.correctionMs, 3) + " ms +/- " +
                              fixed(result.uncertaintyMs, 3) + " ms");
    else
        Memo3.lines.push_back("Automatic correction from " + std::to_string(lines_.count()) + " ramps: +/- " +
                              fixed(result.uncertaintyMs, 3) + " ms");
    showCorrectionTable();
    afterCorrection(result.applied);
    return result;
}

void TForm1::ButtonAutoLedClick() {
    if (!state_.stepFlags.ledPartial || refuseWithoutVideo("there is no LED to read")) return;
    autoCorrectLed();
}

// Both graphs use Image4, so the light curve drawn second is the one left on show.
void TForm1::afterCorrection(const AppliedCorrection& applied) {
    if (applied.kind == CorrectionKind::None) return;
    if (applied.correctedIntervalMs) correctedIntervalMs = *applied.correctedIntervalMs;
    drawLedGraphNow();
    drawGraph(true);
    // Set after the two draws because either of them can move the video to the event frame.
    ScrollBar1.position = std::clamp(applied.centreFrame, ScrollBar1.min, ScrollBar1.max);
    refreshFrame();
    stepFlagsChanged();
    if (CheckBox7.checked && state_.videoLoaded) goToTab(MeasureTab);
}

} // namespace orv::ui

/*
 * Draws the graph in Image4 and answers the controls around it. Settings are gathered from the
 * form, handed with the measurement state to the drawing routines, and the finished canvas can be
 * copied or saved. state_.graphContent decides which of three graphs a redraw produces, while
 * graph_ keeps what must survive between draws, such as readiness and the offset. A click on the
 * graph becomes a flash selection or a new event frame, which moves the fit ranges and leads to
 * another draw. The last two handlers export the video frame instead.
 */
#include <algorithm>
#include <cstdlib>

#include "base/Numeric.h"
#include "display/FittedCurve.h"
#include "ui/Identifire1.h"
#include "ui/MainForm.h"

namespace orv::ui {

// Read afresh from the controls for a draw, so a caller may alter its own copy, as paintGraph and
// drawGraphSoFar do with the window.
GraphSettings TForm1::graphSettings() const {
    GraphSettings s;
    s.zoom = ScrollBar3.position;
    s.gain = UpDown9.position;
    s.extraBottomMargin = UpDown21.position;
    s.fontSize = UpDown20.position;
    s.psf = RadioGroup2.itemIndex == 0;
    s.rangesShown = RadioGroup3.itemIndex == 1;
    s.fitRangeShown = CheckBox6.checked;
    s.plotted = CheckListBox1.checked;
    if (satellites_.identifire) {
        // The title names the event as it was applied: date and UT hour as the event list shows them.
        const ReportFields& r = satellites_.identifire->reportFields;
        if (!r.eventDateText.empty()) {
            s.title.dateTime = r.eventDateText;
            s.title.dateTime += ' ';
            // Only leading blanks of the hour are dropped: an hour text of "  7.5" ends the line
            // as "7.5h UT".
            const std::size_t hour = r.eventHourText.find_first_not_of(' ');
            if (hour != std::string::npos) s.title.dateTime += r.eventHourText.substr(hour);
            s.title.dateTime += "h UT";
        }
        s.title.asteroidNumber = r.asteroidNumberText;
        s.title.asteroidName = r.asteroidNameText;
        s.title.starName = r.starNameText;
        s.title.observer = r.observerText;
    }
    return s;
}

ExportNameParts TForm1::exportNameParts() const {
    ExportNameParts parts;
    if (satellites_.identifire) {
        const ReportFields& r = satellites_.identifire->reportFields;
        parts.eventDate = r.eventDateYmd;
        parts.asteroidNumber = r.asteroidNumberText;
        parts.asteroidName = r.asteroidNameText;
        parts.observer = r.observerText;
    }
    // Both the grid and its first row are tested, since either may be empty and then has no cell
    // to index.
    if (!StringGrid4.cells.empty() && !StringGrid4.cells[0].empty())
        parts.resultCell = StringGrid4.cells[0][0];
    return parts;
}

// The curve is overlaid only when a fit was asked for and also succeeded; the results text needs
// only the request, together with CheckBox8 or resultsText.
void TForm1::paintGraph(Canvas& canvas, GraphState& graph, bool withRun, bool withFit, bool resultsText) {
    GraphSettings settings = graphSettings();
    const bool fitted = withFit && fit_.outcome.fitted;
    // eventWindow may come back empty, when there is no event frame or no frames; the window then
    // stays unset.
    if (CheckBoxEventView.checked && withRun) settings.window = eventWindow();
    if (withFit && (CheckBox8.checked || resultsText))
        settings.resultsText = resultsTextLines(settings.resultsEventLines);
    PlotOverlay overlay;
    // A chosen result row of another event shows its frames, not this fit.
    if (fitted && !(settings.window && chosenRowFrame_ >= 0))
        overlay = [this](Canvas& plot) {
            drawFittedCurve(plot, state_, fit_.outcome, fit_.model, state_.runRange.eventFrame,
                            fitSettings().frameIntervalMs, CheckBox5.checked, fit_.levels, fit_.ends);
        };
    drawLightCurve(canvas, state_, graph, settings, withRun, overlay);
}

// Records in fitOverlayShown_ whether the fit was asked for, so that redrawGraph, Image4Resize and
// CheckBoxEventViewClick can repeat the same view later.
void TForm1::drawGraph(bool withRun, bool withFit) {
    Image4.canvas.clear();
    paintGraph(Image4.canvas, graph_, withRun, withFit, false);
    fitOverlayShown_ = withFit;
    // A chosen event frame is kept in view in the video as well.
    if (withRun && graph_.followEventFrame && state_.videoLoaded) {
        ScrollBar1.position = std::clamp(state_.runRange.eventFrame, ScrollBar1.min, ScrollBar1.max);
        ScrollBar1Change();
    }
}

// Draws the run from its first frame to the top of the frame bar, without a fit and without moving
// the video. It overwrites state_.graphRange and clears fitOverlayShown_, so a later redrawGraph
// leaves the fit out as well.
void TForm1::drawGraphSoFar() {
    const RunRange& run = state_.runRange;
    const std::int32_t end = ScrollBar1.max;
    if (state_.frames.empty() || end < run.runStart) return;
    GraphRange& g = state_.graphRange;
    g.firstFrame = run.runStart;
    g.lastFrame = end;
    GraphSettings settings = graphSettings();
    settings.window = GraphSettings::FrameWindow{run.runStart, end};
    Image4.canvas.clear();
    drawLightCurve(Image4.canvas, state_, graph_, settings, true);
    fitOverlayShown_ = false;
}

// A chosen result row goes before the run's own event frame; a negative number in either means
// that there is none.
std::optional<GraphSettings::FrameWindow> TForm1::eventWindow() const {
    const std::int32_t e = chosenRowFrame_ >= 0 ? chosenRowFrame_ : state_.runRange.eventFrame;
    if (e < 0 || state_.frames.empty()) return std::nullopt;
    // The ranges the fit reads, with a frame to spare on either side.
    const std::int32_t from = std::min({UpDown12.position, UpDown16.position, -1}) - 2;
    // The -1 above and the 1 here leave at least three frames on either side of the event,
    // whatever the controls hold.
    const std::int32_t to = std::max({UpDown15.position, UpDown17.position, 1}) + 2;
    // With the lowest range start at -30, the highest end at 30 and the event at frame 200, the
    // window is 168 to 232. It is not cut to the run here.
    return GraphSettings::FrameWindow{e + from, e + to};
}

// Switching the view off also forgets the chosen row, so switching it on again centres on the
// run's event frame.
void TForm1::CheckBoxEventViewClick() {
    if (!CheckBoxEventView.checked) chosenRowFrame_ = -1;
    if (state_.measureMode == MeasureMode::Measured && state_.graphContent == GraphContent::LightCurve)
        drawGraph(true, fitOverlayShown_);
}

void TForm1::redrawGraph() {
    switch (state_.graphContent) {
    case GraphContent::LightCurve:
        drawGraph(true, fitOverlayShown_);
        break;
    case GraphContent::TimeStampResiduals:
        Button2Click();
        break;
    case GraphContent::LedBrightness:
        if (graph_.graphReady) drawLedGraphNow(); // the zoom and position bars move it
        break;
    }
}

// A size below 1 is raised to 1, and an unchanged size returns before the canvas is touched.
void TForm1::Image4Resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    const int oldWidth = Image4.canvas.width();
    const int oldHeight = Image4.canvas.height();
    if (width == oldWidth && height == oldHeight) return;
    Image4.canvas.resize(width, height);
    // A loop that is running (a run, playback, the LED reading) or a fit draws with the new size on
    // its next step; drawing from here would move what it works on.
    if (!graph_.graphDrawn || state_.stopRequest != 1 || fit_.inProgress) return;
    switch (state_.graphContent) {
    case GraphContent::LightCurve: {
        // Drawn without following the event frame: a new size moves no video.
        const bool follow = graph_.followEventFrame;
        graph_.followEventFrame = false;
        drawGraph(true, fitOverlayShown_);
        graph_.followEventFrame = follow;
        break;
    }
    case GraphContent::TimeStampResiduals:
        Button2Click();
        break;
    case GraphContent::LedBrightness:
        if (graph_.graphReady) drawLedGraphNow();
        break;
    }
}

// A click counts only when a graph is drawn, no loop is running and there is a measured run or an
// active LED graph. On the LED graph it selects a flash. Otherwise the frame becomes the event
// frame, the range limits are fitted to the run around it, the frame records are marked again and
// the graph is drawn.
void TForm1::Image4MouseUp(int x, int y) {
    const bool graphActive = state_.measureMode == MeasureMode::Measured || state_.ledGraphState == 1;
    if (!graph_.graphDrawn || state_.stopRequest != 1 || !graphActive) return;
    const int b = frameAtPoint(state_, graph_, x, y, &Memo3.lines);
    if (b < 0) return;
    if (state_.graphContent == GraphContent::LedBrightness) {
        // A flash edge becomes the selected flash; the video follows the selection from now on.
        if (selectFlash(state_, b)) {
            flashSelected_ = true;
            // UpDown6Click returns at once while this is set, so resetting the positions starts no
            // draw of its own; one draw follows below.
            suppressRangeControls_ = true;
            UpDown6.enabled = UpDown7.enabled = true;
            UpDown6.position = UpDown7.position = 0;
            suppressRangeControls_ = false;
        }
        followSelection_ = true;
        drawLedGraphNow();
        return;
    }

    RunRange& run = state_.runRange;
    run.eventFrame = b;
    // A new event frame: the earlier fit and the chosen row are not about it.
    chosenRowFrame_ = -1;
    // l is the distance to the end of the run. With the end at 100 and a click at 90, l is 10: an
    // UpDown15 at 30 drops to 9 with its maximum, and an UpDown14 at 11 is then pulled down to 9,
    // so that the range does not start after its end.
    const int l = std::abs(b - run.runEnd);
    if (l < UpDown15.position) {
        UpDown15.position = l - 1;
        UpDown15.max = UpDown15.position;
        if (UpDown15.position < UpDown14.position) {
            UpDown14.position = UpDown15.position;
            UpDown14.max = UpDown15.position;
            UpDown15.min = UpDown14.position;
        }
    } else {
        // With room enough the limit opens again, up to 100 frames: 250 frames left give 100, 60
        // give 60.
        UpDown15.max = std::min(l, 100);
    }
    const int e = std::abs(run.runStart - b);
    if (e < UpDown12.position) {
        UpDown12.position = 1 - e;
        UpDown12.min = UpDown12.position;
        if (UpDown13.position < UpDown12.position) {
            UpDown13.position = UpDown12.position;
            UpDown13.min = UpDown12.position;
            UpDown12.max = UpDown13.position;
        }
    } else {
        // The lower limit reaches back to the start of the run, by 100 frames at the most: 40
        // frames before the event give -40, 250 give -100.
        UpDown12.min = e <= 100 ? -e : -100;
    }
    // This has to come before the loop below, which turns the control positions into marks on the
    // frames.
    if (lightCurve_) keepRangesInShortEvent(b);
    // Every record is rewritten, so marks of an earlier click vanish. Both ends belong to a range:
    // event frame 200 with UpDown12 at -30 and UpDown13 at -11 marks 170 to 189 as the pre range.
    for (std::size_t i = 0; i < state_.frames.size(); ++i) {
        FrameRecord& f = state_.frames[i];
        const int frame = static_cast<int>(i);
        f.inFitRange = frame == b;
        f.inFitWindow = b + UpDown16.position <= frame && frame <= b + UpDown17.position;
        f.inPreRange = b + UpDown12.position <= frame && frame <= b + UpDown13.position;
        f.inPostRange = b + UpDown14.position <= frame && frame <= b + UpDown15.position;
    }
    Panel23.enabled = true;

    if (state_.graphContent == GraphContent::TimeStampResiduals) {
        Button2Click();
        return;
    }
    if (CheckBox4.checked) {
        // The bar and graph_.shownOffset go to zero together so that they agree; followEventFrame
        // makes drawGraph move the video too.
        graph_.followEventFrame = true;
        state_.graphRange.centreFrame = run.eventFrame;
        ScrollBar4.position = 0;
        graph_.shownOffset = 0;
    }
    drawGraph(true);
}

void TForm1::ScrollBar3Change() {
    if (state_.videoLoaded) redrawGraph();
}

void TForm1::ScrollBar4Change() {
    if (!state_.videoLoaded || !graph_.graphReady) return;
    if (state_.ledGraphState != 1 && state_.measureMode != MeasureMode::Measured) return;
    // The light curve gets the offset through graph_, while the other two graphs are passed the
    // bar position itself.
    graph_.shownOffset = ScrollBar4.position;
    redrawGraph();
}

void TForm1::UpDown9Click() {
    if (state_.graphContent == GraphContent::LightCurve) drawGraph(true);
}

void TForm1::RadioGroup2Click() {
    UpDown9Click();
}

void TForm1::UpDown21Click() {
    if (state_.stepFlags.measureDone) drawGraph(true);
}

// The size is stored at once, and a failure only brings a warning. The graph takes the new size at
// its next draw.
void TForm1::UpDown20Click() {
    Edit56.text = std::to_string(UpDown20.position);
    if (config_) {
        if (auto s = config_->storeGraphFontSize(Edit56.text); !s)
            port_.showMessage(MessageKind::Warning, s.message(), MessageButtons::Ok);
        Memo8.lines = config_->lines();
    }
}

void TForm1::RadioGroup3Click() {
    drawGraph(true);
}

// Also serves as the redraw of the time stamp graph for the other handlers. The bar limits are
// known only after drawing: a returned half of 50 gives -50 to 50.
void TForm1::Button2Click() {
    if (!state_.videoLoaded) return;
    Image4.canvas.clear();
    const int half = drawTimeStampGraph(Image4.canvas, state_, graph_, graphSettings(), ScrollBar4.position);
    ScrollBar4.min = -half;
    ScrollBar4.max = half;
    graph_.graphDrawn = true;
}

namespace {
bool graphExportAllowed(const MeasurementState& s) {
    return s.stepFlags.ledPartial && s.stepFlags.identifyDone && s.measureMode == MeasureMode::Measured;
}
} // namespace

void TForm1::Button24Click() {
    if (graphExportAllowed(state_)) port_.setClipboardPicture(Image4.canvas);
}

// Only two tabs can save the graph, and which of them is open changes the suggested name. A
// cancelled dialog ends without a message.
void TForm1::Button26Click() {
    if (!graphExportAllowed(state_)) return;
    const int tab = PageControl1.activePageIndex;
    if (tab != DiffractionTab && tab != MeasureTab) return;
    FileDialogRequest request;
    request.title = "Save the graph";
    request.filter = "png (*.png)";
    request.initialFolder = state_.source.videoFolder;
    request.initialName = graphFileName(exportNameParts(), tab == DiffractionTab);
    auto chosen = port_.chooseSaveFile(request);
    if (!chosen) return;
    if (auto s = port_.savePicturePng(*chosen, Image4.canvas); !s)
        port_.showMessage(MessageKind::Error, s.message(), MessageButtons::Ok);
}

// While CheckBox12 is checked, a frame is drawn without its LED area and object regions. The first
// refresh makes that plain picture for the clipboard; afterwards the box is cleared and the marks
// are drawn back.
void TForm1::Button5Click() {
    if (CheckBox12.checked) refreshFrame();
    port_.setClipboardImage(Image1.bitmap, Image1.shownWidth, Image1.shownHeight);
    if (CheckBox12.checked) {
        CheckBox12.checked = false;
        refreshFrame();
    }
}

void TForm1::Button37Click() {
    if (!state_.videoLoaded) return;
    if (CheckBox12.checked) refreshFrame();
    FileDialogRequest request;
    request.title = "Save the frame";
    request.filter = "png (*.png)";
    request.initialFolder = state_.source.videoFolder;
    request.initialName = frameFileName(exportNameParts());
    if (auto chosen = port_.chooseSaveFile(request)) {
        if (auto s = port_.saveImagePng(*chosen, Image1.bitmap, Image1.shownWidth, Image1.shownHeight); !s)
            port_.showMessage(MessageKind::Error, s.message(), MessageButtons::Ok);
    }
    // Reached after a cancelled dialog or a failed save too, so the marks come back in every case.
    if (CheckBox12.checked) {
        CheckBox12.checked = false;
        refreshFrame();
    }
}

} // namespace orv::ui

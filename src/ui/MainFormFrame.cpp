#include "base/Numeric.h"
#include "photometry/MeasurementRun.h"
#include "ui/MainForm.h"
#include "ui/ThreeD.h"

namespace orv::ui {

namespace {

constexpr Colour provisionalTimeColour{255, 255, 170};
constexpr Colour correctedTimeColour{170, 255, 255};


// Seconds with four decimals, with a leading 0 below ten.
std::string secondsText(double seconds) {
    std::string text = seconds < 10 ? "0" : "";
    text += fixed(seconds, 4);
    return text;
}

std::string secondsOf(TickTime t) {
    return secondsText(ticksToParts(t).seconds());
}

} // namespace

MeasureContext TForm1::measureContext() {
    MeasureContext c;
    c.frame = ScrollBar1.position;
    c.controls.apertureRadius = UpDown1.position;
    c.controls.innerRadius = UpDown2.position;
    c.controls.outerRadius = UpDown3.position;
    c.controls.trackingRadius = UpDown4.position;
    c.controls.tolerance = UpDown19.position;
    c.controls.limbAngle = ScrollBar5.position;
    c.controls.limbHalfWidth = UpDown8.position;
    c.controls.backgroundShape = std::nullopt;
    if (RadioGroup1.itemIndex == 0) c.controls.backgroundShape = BackgroundShape::Standard;
    if (RadioGroup1.itemIndex == 1) c.controls.backgroundShape = BackgroundShape::LunarLimb;
    c.options.linked = ComboBox3.itemIndex == 1;
    c.options.trackToImage = CheckBox1.checked;
    c.options.smoothing = CheckBox15.checked;
    c.log = &Memo1.lines;
    return c;
}

DisplaySettings TForm1::displaySettings() const {
    return DisplaySettings{TrackBar1.position, TrackBar2.position, UpDown5.position, ScrollBar7.position};
}

void TForm1::refreshFrame() {
    if (!measureCurrentFrame()) return;
    showMeasuredFrame();
    if (ScrollBar10.position >= 1) {
        port_.processEvents();
        port_.sleepMs(ScrollBar10.position);
    }
}

bool TForm1::measureCurrentFrame() {
    if (!state_.videoLoaded) return false;
    const int pos = ScrollBar1.position;
    FrameSource& source = state_.source;
    // A light curve read from a file has rows but no pictures: the pane says so, quietly.
    if (source.videoKind == VideoKind::LightCurve) {
        showUnloadedFrame(pos, "A light curve read from a file: no frame pictures");
        return false;
    }
    if (auto s = source.loadFramePixels(pos); !s) {
        showUnloadedFrame(pos, s.message());
        if (state_.measureMode == MeasureMode::Measuring && state_.stopRequest == 0) {
            // A run leaves the frame unmeasured and goes on; the stop says which frames were left.
            if (unloadedRunFrames_.empty()) unloadedRunProblem_ = s.message();
            unloadedRunFrames_.push_back(pos);
            Memo1.lines.push_back("Frame " + std::to_string(pos) + " could not be loaded and is not measured");
            return false;
        }
        // A person moving through the video is told at once, and playback stops here.
        state_.stopRequest = 1;
        port_.showMessage(MessageKind::Error, s.message(), MessageButtons::Ok);
        return false;
    }
    frameLoadProblem_.clear();
    measureAllObjects(state_, measureContext());
    storeFrameTime(pos);
    return true;
}

void TForm1::showMeasuredFrame() {
    const int pos = ScrollBar1.position;
    const FrameSource& source = state_.source;
    if (source.videoKind == VideoKind::FITS) showFitsHeaderLog();
    grey_.build(source.bitDepth, displaySettings(),
                source.videoKind == VideoKind::FITS && source.bitDepth == 8);
    buildFrameImage(source, grey_, Image1.bitmap);
    if (state_.currentObject() != 0 && state_.widthSearchOn) Edit53.text = fixed(2 * state_.psfWidth, 2);

    if (state_.ledArea.shown && !CheckBox12.checked) drawLedArea(Image1.bitmap, state_.ledArea);
    if (!CheckBox12.checked)
        drawObjectRegions(Image1.bitmap, state_, pos, state_.graphContent != GraphContent::LightCurve);
    const Point shown = scaledImageSize(source.width, source.height, ScrollBar7.position);
    Image1.shownWidth = shown.x;
    Image1.shownHeight = shown.y;

    drawRunStrip(Image2.canvas, state_, pos, stripColumn_);
    const int current = state_.currentObject();
    Image3.canvas.clear();
    if (current != 0) drawProfile(Image3.canvas, state_, current, pos);
    // The 3D view follows the frames while it is live; hidden, it is drawn when it is shown.
    if (satellites_.threeD && satellites_.threeD->threeDLive && satellites_.threeD->visible)
        satellites_.threeD->ThreeDGraphDraw();
    showFrameTime(pos);
    Edit13.text = std::to_string(pos);
    if (PageControl1.activePageIndex == PreliminaryTab) {
        Image5.canvas.clear();
        drawHistogram(Image5.canvas, source);
    }
}

// A frame without pixels is shown black, with its number and no time, profile or histogram, so
// that nothing of the frame before it passes for this one.
void TForm1::showUnloadedFrame(int pos, const std::string& problem) {
    frameLoadProblem_ = problem;
    const FrameSource& source = state_.source;
    Image1.bitmap.resize(source.width, source.height, Rgb{0, 0, 0});
    const Point shown = scaledImageSize(source.width, source.height, ScrollBar7.position);
    Image1.shownWidth = shown.x;
    Image1.shownHeight = shown.y;
    Image3.canvas.clear();
    if (PageControl1.activePageIndex == PreliminaryTab) Image5.canvas.clear();
    for (Edit* e : {&Edit3, &Edit4, &Edit5, &Edit6, &Edit14, &Edit15}) e->text.clear();
    Edit13.text = std::to_string(pos);
}

// Whether the frame shown has pixels to act on; without them the person is told why `action`
// cannot be done.
bool TForm1::refuseWithoutFrame(const char* action) {
    if (state_.source.hasFramePixels()) return false;
    std::string text = "Frame " + std::to_string(ScrollBar1.position) + " could not be loaded, so ";
    text += action;
    text += ". Choose a frame that can be read.";
    if (!frameLoadProblem_.empty()) text += "\n" + frameLoadProblem_;
    port_.showMessage(MessageKind::Warning, text, MessageButtons::Ok);
    return true;
}

// The "Files" tab shows the header of the member read last below the command line.
void TForm1::showFitsHeaderLog() {
    std::vector<std::string> lines = commandLineLines_;
    lines.insert(lines.end(), state_.source.fitsHeaderLog.begin(), state_.source.fitsHeaderLog.end());
    Memo4.lines = std::move(lines);
}

// Until the LED is read, every frame shown takes its time from the frame itself, as loaded now.
void TForm1::storeFrameTime(int pos) {
    if (pos < 0 || pos >= state_.source.frameCount || state_.frames.empty()) return;
    if (state_.timeState != TimeState::StampsOnly) return;
    FrameRecord& record = state_.frameRecord(pos);
    // A FITS frame has no stamp of its own; its times are the header dates of the loaded member.
    if (state_.source.videoKind == VideoKind::FITS)
        storeFitsTimes(record, fitsHeaderTimes(state_.source.fitsHeader));
    else
        storeStampValue(record, state_.source.stampOfLoadedFrame(), state_.cameraSettings.stampsMarkEnd);
}

void TForm1::showFrameTime(int pos) {
    if (pos < 0 || pos >= state_.source.frameCount || state_.frames.empty()) {
        for (Edit* e : {&Edit3, &Edit4, &Edit5, &Edit6}) e->text.clear();
        return;
    }
    const FrameRecord& record = state_.frameRecord(pos);
    const bool markEnd = state_.cameraSettings.stampsMarkEnd;
    const bool fits = state_.source.videoKind == VideoKind::FITS;
    if (record.dropFlag) {
        Edit6.text = "Frm Drop";
        return;
    }
    TickTime main = record.stampTime;
    if (state_.timeState == TimeState::StampsOnly && fits) {
        main = record.exposureStartTime;
        Edit14.text = secondsOf(record.exposureMidTime);
        Edit15.text = secondsOf(record.exposureEndTime);
        const FitsFrameTimes fitsTimes = fitsHeaderTimes(state_.source.fitsHeader);
        Edit7.text = fixed(double(tickDifference(fitsTimes.end, fitsTimes.start)) / double(ticksPerMillisecond), 4);
    } else switch (state_.timeState) {
    case TimeState::LedRead:
        main = record.exposureStartTime;
        Edit14.text = secondsOf(record.exposureMidTime);
        Edit15.text = secondsOf(record.sequenceTime);
        for (Edit* e : {&Edit3, &Edit4, &Edit5, &Edit6}) e->colour = provisionalTimeColour;
        break;
    case TimeState::Corrected:
        main = record.exposureStartTime;
        Edit14.text = secondsOf(record.exposureMidTime);
        Edit15.text = secondsOf(record.exposureEndTime);
        for (Edit* e : {&Edit3, &Edit4, &Edit5, &Edit6}) e->colour = correctedTimeColour;
        break;
    case TimeState::StampsOnly:
        if (!markEnd) {
            Edit14.text.clear();
            Edit15.text.clear();
            for (Edit* e : {&Edit3, &Edit4, &Edit5, &Edit6}) e->colour = white;
        }
        break;
    }
    const CalendarTime c = ticksToParts(main);
    Edit3.text = std::to_string(c.year) + "." + twoDigits(c.month) + "." + twoDigits(c.day);
    Edit4.text = twoDigits(c.hour);
    Edit5.text = twoDigits(c.minute);
    Edit6.text = secondsText(c.seconds());
    if (state_.timeState == TimeState::StampsOnly && markEnd && !fits) {
        // The stamp is the end of the exposure: its seconds go beside the main time.
        Edit14.text.clear();
        Edit15.text = secondsText(c.seconds());
        Edit6.text.clear();
    }
}

void TForm1::ScrollBar1Change() {
    refreshFrame();
}

void TForm1::TrackBar1Change() {
    if (TrackBar1.position >= TrackBar2.position - 100) TrackBar1.position = TrackBar2.position - 100;
    Memo3.lines.push_back("TR1=" + std::to_string(TrackBar1.position));
}

void TForm1::TrackBar2Change() {
    if (TrackBar1.position + 100 < TrackBar2.position)
        refreshFrame();
    else
        TrackBar2.position = TrackBar1.position + 100;
    Memo3.lines.push_back("TR2=" + std::to_string(TrackBar2.position));
}

void TForm1::TrackBar1MouseUp() {
    refreshFrame();
}
void TForm1::TrackBar2MouseUp() {
    refreshFrame();
}

void TForm1::UpDown5Click() {
    Edit43.text = fixed(UpDown5.position / 10.0, 1);
    if (state_.videoLoaded) refreshFrame();
}

void TForm1::ScrollBar7Change() {
    if (state_.videoLoaded) refreshFrame();
}

} // namespace orv::ui

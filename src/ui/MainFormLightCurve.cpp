// A light curve measured by another program (PyMovie, Tangra, a table of time and flux) taken in
// as the run: no video, the frames are the file's rows, their times the file's own.

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/FileIo.h"
#include "base/Numeric.h"
#include "ui/Identifire1.h"
#include "ui/MainForm.h"

namespace orv::ui {

namespace {

// Strips blanks and tabs only, and gives an empty text when nothing else is there. In "  12 " the
// first kept place is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
std::string trimmed(const std::string& text) {
    const std::size_t from = text.find_first_not_of(" \t");
    if (from == std::string::npos) return {};
    return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

std::optional<double> numberText(const std::string& text) {
    const std::string t = trimmed(text);
    double v = 0;
    // std::from_chars does not take a leading plus sign, so it is stepped over.
    const char* first = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
    const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), v);
    // The whole text has to be a number: "12.5ms" fails because reading stops before the end, and
    // "inf" is read but turned away as not finite.
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace

// Returns true when it has refused, so a caller simply leaves. The action text completes the
// sentence shown, as in "there is no LED to read".
bool TForm1::refuseWithoutVideo(const char* action) {
    if (state_.source.videoKind != VideoKind::LightCurve) return false;
    port_.showMessage(MessageKind::Information,
                      std::string("The run is a light curve read from a file, without a video, so ") + action +
                          ". Open the recording to do it.",
                      MessageButtons::Ok);
    return true;
}

void TForm1::Button44Click() {
    FileDialogRequest request;
    request.title = "Open a light curve";
    request.filter = "Light curve (*.csv *.txt *.dat *.tsv)|All files (*)";
    if (!configDir_.videoFolder.empty()) request.initialFolder = configDir_.videoFolder;
    auto chosen = port_.chooseOpenFile(request);
    if (!chosen) return;
    openLightCurve(*chosen);
}

// Turns the boxes on the form into options for the other overload. An empty box leaves its option
// at the default, and a text that cannot be read refuses before the file is opened.
bool TForm1::openLightCurve(const std::filesystem::path& path) {
    const auto refuse = [this](const std::string& why) {
        port_.showMessage(MessageKind::Warning, why, MessageButtons::Ok);
        return false;
    };
    LightCurveReadOptions read;
    LightCurveLoadOptions load;
    if (const std::string date = trimmed(Edit63.text); !date.empty()) {
        const auto day = parseDateText(date);
        if (!day) return refuse("The date \"" + date + "\" is not a date written YYYY-MM-DD.");
        read.date = *day;
    }
    static constexpr StampPoint points[] = {StampPoint::Start, StampPoint::Mid, StampPoint::End};
    // Entry 0, or no entry, leaves the option alone; 1, 2 and 3 pick the start, middle and end,
    // hence the - 1.
    if (ComboBox12.itemIndex >= 1 && ComboBox12.itemIndex <= 3) load.stamps = points[ComboBox12.itemIndex - 1];
    if (!trimmed(Edit64.text).empty()) {
        const auto v = numberText(Edit64.text);
        if (!v) return refuse("The exposure \"" + trimmed(Edit64.text) + "\" is not a number of milliseconds.");
        load.exposureMs = *v;
    }
    if (!trimmed(Edit65.text).empty()) {
        const auto v = numberText(Edit65.text);
        if (!v) return refuse("The offset \"" + trimmed(Edit65.text) + "\" is not a number of milliseconds.");
        load.offsetMs = *v;
    }
    if (const std::string column = trimmed(Edit66.text); !column.empty()) load.column = column;
    return openLightCurve(path, read, load);
}

bool TForm1::openLightCurve(const std::filesystem::path& path, const LightCurveReadOptions& read,
                            const LightCurveLoadOptions& load) {
    const auto refuse = [this](const std::string& why) {
        port_.showMessage(MessageKind::Warning, why, MessageButtons::Ok);
        return false;
    };
    // Everything is read and checked before anything changes.
    auto file = readLightCurveFile(path, read);
    if (!file) return refuse(file.message());
    // A date typed in the box reaches the reader through read.date, which is why the message can
    // ask for one and a second try.
    if (!file->datedTimes)
        return refuse(quotedPath(path) +
                      " gives no date for its times: type the date of its first line (YYYY-MM-DD) in the date "
                      "box beside \"" + Button44.caption + "\" and open it again.");
    auto prepared = prepareLightCurve(*file, pathText(path.filename()), load);
    if (!prepared) return refuse(quotedPath(path) + ": " + prepared.message());
    showLightCurve(path, *prepared);
    return true;
}

// Puts the series in place of whatever was open. A running loop is told to stop first, then the
// state is filled, because the bars and ranges below are set from the run it holds. What belonged
// to the earlier recording is cleared before the new graph is drawn.
void TForm1::showLightCurve(const std::filesystem::path& path, const LightCurveSeries& series) {
    state_.stopRequest = 1;
    installLightCurve(state_, series, path);
    lightCurve_ = series;
    // Both belong to the earlier curve; keepRangesInShortEvent would otherwise go on using its
    // drop and its saved ranges.
    lightCurveDrop_.reset();
    rangesBeforeShrink_.reset();
    lines_.clear();
    const auto n = static_cast<std::int32_t>(series.rows());
    RunRange& run = state_.runRange;

    StringGrid1.cells = {{pathText(path)}};
    Image1.bitmap.resize(1, 1, Rgb{255, 255, 255});
    imageClickable_ = false;
    // One bar position for each row, from 0 to n - 1, starting at the event frame.
    ScrollBar1 = ScrollBar{0, n - 1, run.eventFrame, false};
    ScrollBar2.enabled = false;
    Edit7.text = fixed(series.intervalMs, 4);
    // The interval of the series stands for both the raw and the corrected one.
    rawIntervalMs = correctedIntervalMs = series.intervalMs;
    clearStrip();
    PageControl1.pages[DiffractionTab].enabled = false;
    Panel13.visible = false;
    Edit54.text.clear();
    Edit55.text.clear();
    Edit58.text.clear();
    applyFitRanges(resetFitRanges(series.intervalMs));
    // The ranges start at 30 to 11 frames before the event and 11 to 30 after it: for event frame
    // 200 that is 170 to 189 and 211 to 230.
    UpDown12 = UpDown{-110, -1, -30, true, true};
    UpDown13 = UpDown{-110, -1, -11, true, true};
    UpDown14 = UpDown{1, 110, 11, true, true};
    UpDown15 = UpDown{1, 110, 30, true, true};
    CheckBox11.checked = false;
    StringGrid3.cells = {{""}};
    StringGrid3.row = 0;
    if (satellites_.identifire) satellites_.identifire->clearReportFields();
    nonLedZone_.clear();
    flashSelected_ = false;
    Edit61.text.clear();
    Edit62.text.clear();
    eventFrameTime = 0;
    reportPrepared_ = false;
    StringGrid5.cells.clear();
    cameraSettingsRead_ = false;
    resultReservedWord_ = 0;
    resultReservedByte_ = 0;

    // The times, as the file gives them, stand for the LED step; the rows for the run.
    Memo3.lines.push_back(series.description());
    // A gap names rows by index; the log gives the line numbers of those rows, which a person can
    // find in the file.
    for (const LightCurveGap& g : series.gaps)
        Memo3.lines.push_back(std::to_string(g.count) + " exposures are missing between lines " +
                              std::to_string(series.lineNumbers[std::size_t(g.before)]) + " and " +
                              std::to_string(series.lineNumbers[std::size_t(g.after)]));
    state_.selectObject(1);
    ComboBox1.itemIndex = 0;
    // The position bar reaches half the run to each side: 200 frames give -100 to 100.
    const auto half = static_cast<std::int32_t>(nearest(double(run.runCount()) / 2.0));
    ScrollBar4 = ScrollBar{-half, half, 0, false};
    graph_.shownOffset = 0;
    ScrollBar3.position = 10; // the whole run
    setRunControlsEnabled(false, false, false);
    setGraphControlsEnabled(true);
    stepFlagsChanged();
    drawGraph(true);
    // With a light curve as the source nothing is measured: the picture is blanked and only the
    // row number is put in its box.
    refreshFrame();
    goToTab(MeasureTab);
    // The event's geometry comes from a prediction or is typed into the identification window.
    if (satellites_.identifire) satellites_.identifire->show();
}

// When the click is at one edge of a short drop, keeps the fit ranges from running across its
// other edge.
void TForm1::keepRangesInShortEvent(std::int32_t clicked) {
    std::array<UpDown*, 6> ranges = {&UpDown12, &UpDown13, &UpDown14, &UpDown15, &UpDown16, &UpDown17};
    // Ranges narrowed for an earlier click are put back first, so that narrowing does not build up
    // from click to click.
    if (rangesBeforeShrink_) {
        for (std::size_t k = 0; k < ranges.size(); ++k) *ranges[k] = (*rangesBeforeShrink_)[k];
        rangesBeforeShrink_.reset();
    }
    const RunRange& run = state_.runRange;
    // The search runs once for a curve and is kept until showLightCurve resets it.
    if (!lightCurveDrop_) {
        std::vector<double> values;
        for (std::int32_t i = run.runStart; i <= run.runEnd; ++i) values.push_back(state_.frameRecord(i).object(1).netSignal);
        EventSearchSettings where;
        where.draws = 0;
        lightCurveDrop_ = searchEvent(values, where);
    }
    const EventSearch& drop = *lightCurveDrop_;
    // Without a drop there is no other edge to respect, and the ranges stay as they are.
    if (!drop.done || drop.last < drop.first) return;
    // d is the first frame of the drop and r the first one after it: a run starting at 0 with a
    // drop from 40 to 44 gives 40 and 45.
    const std::int32_t d = run.runStart + drop.first, r = run.runStart + drop.last + 1;
    // Copied before the ranges can change, and kept at the end only if they did.
    const std::array<UpDown, 6> before = {UpDown12, UpDown13, UpDown14, UpDown15, UpDown16, UpDown17};
    bool shrunk = false;
    // The first edge is tried first. For a drop of one frame, d = 40 and r = 41, clicks on 39 to
    // 41 count as d and only 42 as r.
    if (std::abs(clicked - d) <= 1)
        shrunk = keepRangesBetweenEdges(std::nullopt, r);
    else if (std::abs(clicked - r) <= 1)
        shrunk = keepRangesBetweenEdges(d, std::nullopt);
    if (shrunk) rangesBeforeShrink_ = before;
}

// Rebuilds a series from the stored records so that showLightCurve can set up the form as for a
// newly opened file. A failed read or too few records returns false before the open run is
// touched.
bool TForm1::loadLightCurveResult(const std::filesystem::path& path, const ResultFileHeader& header,
                                  const std::string& name) {
    // The run came from a light curve: the records are the whole of it, and the file they were read
    // from is not needed again.
    FrameArray records(static_cast<std::size_t>(header.recordCount));
    if (auto s = readResultRecords(path, header, records); !s) {
        port_.showMessage(MessageKind::Error, s.message(), MessageButtons::Ok);
        return false;
    }
    if (records.size() < 2) {
        port_.showMessage(MessageKind::Error, quotedPath(path) + " holds fewer than two frames of a light curve.",
                          MessageButtons::Ok);
        return false;
    }
    LightCurveSeries series;
    series.fileName = name;
    series.targetName = "target";
    // An interval that is not above 0 and below 1e7 is replaced by 1; a NaN fails the comparisons
    // and is replaced too.
    series.intervalMs = header.fittedIntervalMs > 0 && header.fittedIntervalMs < 1e7 ? header.fittedIntervalMs : 1;
    const FrameRecord& first = records.front();
    series.exposureMs = double(tickDifference(first.exposureEndTime, first.exposureStartTime)) / 1e4;
    // An exposure counts as given only when it is positive and shorter than the interval. With
    // both at 40 it is not, and the interval stands in for it.
    series.exposureGiven = series.exposureMs > 0 && series.exposureMs < series.intervalMs;
    if (!series.exposureGiven) series.exposureMs = series.intervalMs;
    series.stampsFromFile = true;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const FrameRecord& f = records[i];
        series.start.push_back(f.exposureStartTime);
        series.mid.push_back(f.exposureMidTime);
        series.end.push_back(f.exposureEndTime);
        series.place.push_back(f.sequenceNumber);
        series.target.push_back(f.object(1).netSignal);
        // Frames count from 0 and lines from 1, both taken from the order of the records.
        series.frameNumbers.push_back(double(i));
        series.lineNumbers.push_back(std::int32_t(i) + 1);
    }
    // Has to run before the records are moved into state_.frames, since it installs the series in
    // that same state.
    showLightCurve(path.parent_path() / name, series);
    // The stored records stand as they were saved, to the byte.
    state_.frames = std::move(records);
    // Object 1 is the curve itself. The others count as defined when the first frame has aperture
    // pixels for them; this reads state_.frames because records has been moved from.
    for (int k = 2; k <= objectCount; ++k) state_.setDefined(state_.frames.front().object(k).apertureCount > 0, k);
    return true;
}

} // namespace orv::ui

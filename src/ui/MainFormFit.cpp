// The "Diffraction fit" tab: ranges around the event, the model's settings, the fit with its
// automatic searches, and the results list.

#include <algorithm>
#include <charconv>
#include <cmath>

#include "display/ChiSquareMap.h"
#include "display/FittedCurve.h"
#include "eventfit/EventResults.h"
#include "photometry/MeasurementRun.h"
#include "ui/Identifire1.h"
#include "ledtime/TimeCorrection.h"
#include "ui/kaisqr.h"
#include "ui/MainForm.h"

#include "base/Numeric.h"

namespace orv::ui {

namespace {

// Turns the fit page's controls into frame ranges and model inputs, times the event against a
// diffraction model and keeps the results. Range clicks pass through recomputeRanges, which
// refills the ends, kind and levels in fit_; fitOnce does the same after building the model, then
// stores the outcome. Button18Click wraps fitOnce in coarse-to-fine searches and hands the last
// outcome to simulateErrorBars, which works on copies because window events run between its draws.
// While fit_.inProgress is set, neither a second fit nor a miss can start. The result grids are
// storage as well as display: adding, deleting and reporting rows read them back through rowsOf.
std::optional<double> numberIn(const std::string& text) {
    std::size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) return std::nullopt;
    std::size_t to = text.find_last_not_of(' ');
    double v = 0;
    const char* first = text.data() + from;
    const char* last = text.data() + to + 1;
    // std::from_chars takes a minus sign but no plus, so a plus is stepped over by hand: " +2.5 "
    // reads as 2.5.
    if (*first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    // The whole trimmed text has to be used up, so "2.5s" is refused although 2.5 was read. The
    // words inf and nan, which from_chars accepts, are turned away by the finite test.
    if (ec != std::errc() || ptr != last || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Reads into 64 bits so that a value just past the 32-bit range, such as 2147483648, is parsed and
// then refused by the comparison. "12.5" is refused because parsing stops at the point.
std::optional<std::int32_t> integerIn(const std::string& text) {
    std::size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) return std::nullopt;
    std::size_t to = text.find_last_not_of(' ');
    std::int64_t v = 0;
    const char* first = text.data() + from;
    const char* last = text.data() + to + 1;
    if (*first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

// A typical main-belt event when nothing has been identified: 2 AU away, the shadow at 8 km/s.
constexpr double defaultDistanceKm = 3.0e8;
// In metres per second, while the distance above is in kilometres.
constexpr double defaultShadowVelocity = 8000;

std::vector<std::vector<std::string>> gridOf(const std::vector<EventResult>& rows) {
    std::vector<std::vector<std::string>> cells;
    for (const EventResult& r : rows) cells.emplace_back(r.begin(), r.end());
    return cells;
}

// The inverse of gridOf. Reading starts at row "from", which lets callers skip a header row. A
// short row leaves its remaining fields empty, and cells beyond the size of an EventResult are
// dropped.
std::vector<EventResult> rowsOf(const std::vector<std::vector<std::string>>& cells, std::size_t from) {
    std::vector<EventResult> rows;
    for (std::size_t i = from; i < cells.size(); ++i) {
        EventResult r;
        for (std::size_t k = 0; k < r.size() && k < cells[i].size(); ++k) r[k] = cells[i][k];
        rows.push_back(r);
    }
    return rows;
}

} // namespace

// The positions are frame offsets from the event frame: negative on the pre side, positive on the
// post side.
FitRanges6 TForm1::fitRanges6() const {
    return FitRanges6{UpDown12.position, UpDown13.position, UpDown14.position, UpDown15.position,
                      UpDown16.position, UpDown17.position, CheckBox6.checked};
}

// Rebuilds what the fit needs from the control positions, so it has to run after any change to
// them and before fit_.ends, fit_.kind or fit_.levels is used. Each call also adds a line to
// Memo5.
void TForm1::recomputeRanges() {
    if (state_.frames.empty()) return;
    const std::int32_t e = state_.runRange.eventFrame;
    fit_.ends = computeRanges(state_.frames, e, fitRanges6());
    Edit54.text = std::to_string(fit_.ends.preCount);
    Edit55.text = std::to_string(fit_.ends.postCount);
    Memo5.lines.push_back(fit_.ends.memoLine());
    fit_.kind = decideEventKind(state_.frames, e, fitRanges6());
    Edit58.text = std::string(1, fit_.kind == EventKind::D ? 'D' : 'R');
    // A drop of 1.0 is assumed unless the identification window exists and its magnitude drop
    // reads as a number.
    double drop = 1.0;
    if (satellites_.identifire)
        if (auto v = numberIn(satellites_.identifire->reportFields.magDropText)) drop = *v;
    // When no levels can be computed, the former ones stay in place.
    if (auto levels = computeLevels(state_.frames, fit_.ends, drop)) fit_.levels = *levels;
}

// The pre and post ranges keep their order and the fit range stays inside the statistics ranges.
void TForm1::keepRangesOrdered() {
    // The side before a disappearance, or after a reappearance, must span at least two frames, the
    // count Button18Click insists on. On a D with the inner pre end at -3, an outer end at -2 is
    // moved to -4; the other side may shrink to a single frame. Since fit_.kind decides this,
    // recomputeRanges has to run first.
    const bool d = fit_.kind == EventKind::D;
    const int preGap = d ? 1 : 0, postGap = d ? 0 : 1;
    if (UpDown12.position > UpDown13.position - preGap) UpDown12.position = UpDown13.position - preGap;
    if (UpDown15.position < UpDown14.position + postGap) UpDown15.position = UpDown14.position + postGap;
    // Each control's limit follows its neighbour, so the next click cannot carry one end past the
    // other.
    UpDown12.max = UpDown13.position;
    UpDown13.min = UpDown12.position;
    UpDown15.min = UpDown14.position;
    UpDown14.max = UpDown15.position;
    if (UpDown16.position < UpDown12.position) UpDown16.position = UpDown12.position;
    if (UpDown17.position > UpDown15.position) UpDown17.position = UpDown15.position;
}

// Shrinks the ranges so that they do not reach into a neighbouring event, and returns true when
// any of the six settings moved. An edge that is not given, or lies on the wrong side of the event
// frame, puts no limit on its side.
bool TForm1::keepRangesBetweenEdges(std::optional<std::int32_t> previousEdge, std::optional<std::int32_t> nextEdge) {
    const std::int32_t e = state_.runRange.eventFrame;
    const FitRanges6 before = fitRanges6();
    // The frames strictly between this edge and the other; a range may hold up to 20 of them and
    // keeps as far from the edges as they allow.
    if (nextEdge && *nextEdge > e) {
        // With the event at 100 and the next edge at 131 the room is 30 frames. Adjacent edges
        // would give 0, so one frame is kept at the least.
        const std::int32_t room = std::max(1, *nextEdge - e - 1);
        if (room < UpDown15.position) {
            UpDown15.position = room;
            // Holds the range to 20 frames, pushed outwards: room 30 with the inner end at 25
            // gives 11 to 30. With room 10 the subtraction goes negative and the inner end becomes
            // 1.
            UpDown14.position = std::clamp(room - 19, 1, UpDown14.position);
            UpDown14.max = UpDown15.position;
            UpDown15.min = UpDown14.position;
        }
        if (room < UpDown17.position) UpDown17.position = room;
    }
    if (previousEdge && *previousEdge < e) {
        const std::int32_t room = std::max(1, e - *previousEdge - 1);
        // The pre offsets are negative, so they are negated for the comparison and the result is
        // negated back: room 10 turns an outer end of -20 into -10.
        if (room < -UpDown12.position) {
            UpDown12.position = -room;
            UpDown13.position = -std::clamp(room - 19, 1, -UpDown13.position);
            UpDown12.max = UpDown13.position;
            UpDown13.min = UpDown12.position;
        }
        if (room < -UpDown16.position) UpDown16.position = -room;
    }
    // Runs even when nothing was shortened, so the ends, kind and levels match the controls on
    // return.
    recomputeRanges();
    const FitRanges6 after = fitRanges6();
    return before.preOuter != after.preOuter || before.preInner != after.preInner ||
           before.postInner != after.postInner || before.postOuter != after.postOuter ||
           before.fitStart != after.fitStart || before.fitEnd != after.fitEnd;
}

// Speeds up an arrow button that is held down. From the sixth change on, two more steps are added
// in the direction of travel, so a control moving from -10 to -11 lands on -13, within its limits.
void TForm1::holdStep(UpDown& control, MouseHold& hold) {
    if (!hold.held) return;
    const int direction = control.position > hold.last ? 1 : control.position < hold.last ? -1 : 0;
    if (++hold.changes > 5 && direction != 0)
        control.position = std::clamp(control.position + 2 * direction, control.min, control.max);
    // Stored after the extra steps; otherwise they would count as movement when the next direction
    // is worked out.
    hold.last = control.position;
}

void TForm1::UpDown12MouseDown() {
    // A new press starts with a count of zero and the present position as the base for the
    // direction.
    hold12_ = MouseHold{true, 0, UpDown12.position};
}

void TForm1::UpDown12MouseUp() {
    hold12_.held = false;
}

void TForm1::UpDown15MouseDown() {
    hold15_ = MouseHold{true, 0, UpDown15.position};
}

void TForm1::UpDown15MouseUp() {
    hold15_.held = false;
}

// The held-button steps come first so that the ranges see the final position. The first
// recomputeRanges refreshes the event kind that keepRangesOrdered depends on, and the second takes
// in whatever the ordering moved.
void TForm1::UpDown12Click() {
    holdStep(UpDown12, hold12_);
    recomputeRanges();
    keepRangesOrdered();
    Memo5.lines.push_back("Pre-Outer large limit= " + std::to_string(UpDown12.position));
    recomputeRanges();
    drawGraph(true);
}

// Follows the same recompute, order, recompute sequence as the outer ends, but without the
// held-button speed-up.
void TForm1::UpDown13Click() {
    recomputeRanges();
    keepRangesOrdered();
    recomputeRanges();
    drawGraph(true);
}

void TForm1::UpDown14Click() {
    UpDown13Click();
}

void TForm1::UpDown15Click() {
    holdStep(UpDown15, hold15_);
    recomputeRanges();
    keepRangesOrdered();
    Memo5.lines.push_back("Post-Outer large limit= " + std::to_string(UpDown15.position));
    recomputeRanges();
    drawGraph(true);
}

// Redoes the ranges without the ordering step; the fit range is pulled inside the outer ends by
// keepRangesOrdered when a pre or post control is clicked.
void TForm1::UpDown16Click() {
    recomputeRanges();
    drawGraph(true);
}

void TForm1::UpDown17Click() {
    UpDown16Click();
}

// The bar counts tenths of a degree but the text shows whole degrees. Model and fit read the bar,
// so the tenths still count there.
void TForm1::ScrollBar6Change() {
    Edit18.text = fixed(ScrollBar6.position / 10.0, 0);
}

// Carries a typed angle to the bar, with unreadable text taken as 0. The text is then rewritten
// from the bar, so 27.4 sets position 274 and shows as 27.
void TForm1::Edit18Enter() {
    const double v = numberIn(Edit18.text).value_or(0);
    ScrollBar6.position = std::clamp(static_cast<int>(nearest(v * 10)), ScrollBar6.min, ScrollBar6.max);
    ScrollBar6Change();
}

// The control counts tenths of a mas: position 5 shows as 0.5.
void TForm1::UpDown18Click() {
    Edit45.text = fixed(UpDown18.position / 10.0, 1);
}

// The bar runs opposite to the percentage: position 30 shows as 70.
void TForm1::ScrollBar9Change() {
    Edit46.text = std::to_string(100 - ScrollBar9.position);
}

// Leaving the field with unreadable text falls back to an even 50 %, whereas Edit46Enter falls
// back to 0.
void TForm1::Edit46Exit() {
    auto v = integerIn(Edit46.text);
    if (!v) {
        v = 50;
        Edit46.text = "50";
    }
    ScrollBar9.position = std::clamp(100 - *v, ScrollBar9.min, ScrollBar9.max);
}

void TForm1::Edit46Enter() {
    auto v = integerIn(Edit46.text);
    if (!v) {
        v = 0;
        Edit46.text = std::string(1, '0');
    }
    ScrollBar9.position = std::clamp(100 - *v, ScrollBar9.min, ScrollBar9.max);
}

void TForm1::ScrollBar8Change() {
    Edit47.text = std::to_string(ScrollBar8.position);
}

// Unreadable text becomes 0 and anything above 2000 is cut to 2000, in the text as well. The bar's
// own limits then apply to its position.
void TForm1::Edit47Commit() {
    auto v = integerIn(Edit47.text);
    if (!v) {
        v = 0;
        Edit47.text = std::string(1, '0');
    }
    if (*v > 2000) {
        v = 2000;
        Edit47.text = "2000";
    }
    ScrollBar8.position = std::clamp(*v, ScrollBar8.min, ScrollBar8.max);
}

ModelInputs TForm1::modelInputs() const {
    ModelInputs in;
    const TIdentifire* id = satellites_.identifire;
    const bool identified = id && id->identificationApplied;
    in.distanceKm = identified ? id->selectedEvent.distance : defaultDistanceKm;
    in.shadowVelocity = identified ? id->selectedEvent.shadowVelocity : defaultShadowVelocity;
    in.colourBV = identified ? id->selectedEvent.colourBV : -1;
    // The bar positions are read rather than the texts beside them, because the text of the angle
    // is rounded.
    in.contactAngleDeg = ScrollBar6.position / 10.0;
    in.diameterMas = UpDown18.position / 10.0;
    in.stepHeightPct = 100 - ScrollBar9.position;
    in.timeDifferenceMs = ScrollBar8.position;
    // An unreadable interval counts as 100 ms.
    in.frameIntervalMs = numberIn(Edit7.text).value_or(100);
    // A light curve whose exposures are shorter than their interval is averaged over the exposure.
    if (lightCurve_ && lightCurve_->exposureGiven && state_.exposureMs > 0) in.frameIntervalMs = state_.exposureMs;
    const SpectralArray sensitivity = spectral_.modelSensitivity();
    std::copy(sensitivity.begin(), sensitivity.end(), in.sensitivity.begin());
    return in;
}

// Differs from modelInputs in the interval: the text's value is used here even for a light curve
// whose exposure is shorter.
FitSettings TForm1::fitSettings() const {
    FitSettings s;
    s.frameIntervalMs = numberIn(Edit7.text).value_or(100);
    s.intervalText = Edit7.text;
    s.usePredictedDrop = CheckBox10.checked;
    s.contactAngleDeg = ScrollBar6.position / 10.0;
    s.stepHeightPct = 100 - ScrollBar9.position;
    // A text of "0" means no time difference whatever the bar says, so code that moves the bar has
    // to refresh the text too.
    s.timeDifferenceMs = Edit47.text == "0" ? 0 : ScrollBar8.position;
    return s;
}

// Does one complete fit at the present settings and returns false if the model cannot be built or
// no time was found. The searches call it once per trial, and Button18Click once more at the
// chosen setting.
bool TForm1::fitOnce() {
    const TIdentifire* id = satellites_.identifire;
    fit_.defaultGeometry = !(id && id->identificationApplied);
    // Comes before modelInputs, which takes the sensitivity from spectral_.
    loadSensitivity();
    if (fit_.model.buildModel(modelInputs()) != ModelBuild::Built) return false;
    recomputeRanges();
    // The address of fit_.scores goes along so that the fit can leave its score under the current
    // index, where scoreTrial picks it up.
    fit_.outcome = fitEventTime(state_.frames, state_.runRange.eventFrame, fit_.kind, fit_.ends, fit_.levels,
                                fit_.model, fitSettings(), &fit_.scores);
    if (!fit_.outcome.fitted) return false;
    // Reached after a successful fit; the event time and the result rows are left alone when the
    // fit fails.
    eventFrameTime = fit_.outcome.referenceTime;
    StringGrid4.cells = gridOf(currentResultRows(fit_.outcome, fit_.levels, Edit18.text));
    return true;
}

// Runs one trial of a search and returns its score. The index has to be set before the fit, since
// it decides which slot is filled. Window events are let through first to keep the page alive,
// which is why Button18Click needs its inProgress guard.
double TForm1::scoreTrial(std::int32_t index) {
    fit_.scores.current = index;
    port_.processEvents();
    port_.sleepMs(10);
    fitOnce();
    // While the search runs every drawing of the light curve shows the trial's model.
    drawGraph(true, true);
    return fit_.scores.at(index);
}

// Finds the index with the lowest score, both ends included. On a tie the lower index wins, and if
// no score is finite the result is "from". Indices skipped by the search are compared as well, so
// resetting the scores must leave them with values that cannot win.
std::int32_t TForm1::bestTrial(std::int32_t from, std::int32_t to) const {
    std::int32_t best = from;
    double bestScore = std::numeric_limits<double>::infinity();
    for (std::int32_t k = from; k <= to; ++k)
        if (fit_.scores.at(k) < bestScore) {
            bestScore = fit_.scores.at(k);
            best = k;
        }
    return best;
}

// Checks the ranges, runs the search chosen in RadioGroup4, fits once more at the best setting and
// then simulates the error bars. The modes 1 to 4 search the contact angle, the step height, the
// time difference and the star's diameter; with another choice, or mode 2 without a time
// difference, the present settings are fitted as they are.
void TForm1::Button18Click() {
    // A fit already running (its search, or its draws letting the window's events run) finishes
    // first; a second one inside it would pull its state from under it.
    if (fit_.inProgress) return;
    if (!state_.videoLoaded || state_.frames.empty()) return;
    // Cleared at the start, or a cancel left over from an earlier run would stop this run's draws
    // at once.
    drawsCancel_ = false;
    // A step height of 0 or 100 % leaves one step carrying the whole drop, so a time difference
    // between two steps has no meaning. The difference goes to 0 and the height to 50 %.
    if (ScrollBar8.position > 0 && (ScrollBar9.position == 0 || ScrollBar9.position == 100)) {
        ScrollBar8.position = 0;
        ScrollBar8Change();
        ScrollBar9.position = 50;
        ScrollBar9Change();
    }
    recomputeRanges();
    // The count was written by recomputeRanges just above, so it belongs to the ranges about to be
    // fitted.
    if (fit_.kind == EventKind::D && Edit54.text == "1") {
        port_.showMessage(MessageKind::Warning, "On Disappearance, the number of Green points should be set to 2 or more",
                          MessageButtons::Ok);
        return;
    }
    if (fit_.kind == EventKind::R && Edit55.text == "1") {
        port_.showMessage(MessageKind::Warning, "On Reappearance, the number of Orange points should be set to 2 or more",
                          MessageButtons::Ok);
        return;
    }
    // Two blank rows replace the last result, so a fit that fails does not leave old figures on
    // the page.
    StringGrid4.cells = gridOf(std::vector<EventResult>(2));
    CheckBox8.checked = false;
    // The fit is watched close up: its frames across the whole graph.
    CheckBoxEventView.checked = true;
    // No row of the results list is chosen, so the graph belongs to the present fit.
    chosenRowFrame_ = -1;
    // Set after the early returns, which would otherwise leave it on and block later fits.
    fit_.inProgress = true;
    fit_.trials.clear();
    // Keeps each setting with its score, in degrees, percent, milliseconds or mas depending on the
    // mode. The list runs through both coarse and fine passes, while the scores are reset between
    // them.
    const auto trial = [&](std::int32_t index, double setting) {
        const double score = scoreTrial(index);
        fit_.trials.emplace_back(setting, score);
    };
    const int mode = RadioGroup4.itemIndex;
    if (mode == 1) {
        fit_.scores.reset();
        // The coarse pass takes 0 to 85 degrees in steps of 5, 18 trials in all. If index 6 wins,
        // the fine pass looks at 25 to 35 degrees in single degrees, and a best offset of -2 gives
        // 28 degrees, bar position 280.
        for (std::int32_t d = 0; d <= 17; ++d) {
            ScrollBar6.position = 50 * d;
            ScrollBar6Change();
            ProgressBar1.position = 3 * d;
            trial(d, 5.0 * d);
        }
        const std::int32_t coarse = bestTrial(0, 17);
        // The fine pass reuses indices from the coarse one, whose old scores would compete with
        // the new ones if they were kept.
        fit_.scores.reset();
        for (std::int32_t d = -5; d <= 5; ++d) {
            const std::int32_t angle = 5 * coarse + d;
            // Angles outside 0 to 89 are skipped, so fewer than eleven trials run near the ends.
            if (angle < 0 || angle > 89) continue;
            ScrollBar6.position = angle * 10;
            ScrollBar6Change();
            ProgressBar1.position = 5 * d + 75;
            trial(d, angle);
        }
        const std::int32_t fine = bestTrial(-5, 5);
        // The last trial is seldom the best one, so the bar is set back to the winner before the
        // final fit.
        ScrollBar6.position = std::clamp(5 * coarse + fine, 0, 89) * 10;
        ScrollBar6Change();
    } else if (mode == 2 && ScrollBar8.position > 0) {
        fit_.scores.reset();
        for (std::int32_t k = 1; k <= 10; ++k) {
            // Steps the height from 15 to 95 % in tens, then takes 100 %: k = 1 gives bar 85 and
            // so 15 %, while k = 10 would give -5 and is held at 0.
            ScrollBar9.position = std::max(0, 95 - 10 * k);
            ScrollBar9Change();
            ProgressBar1.position = 3 * k;
            trial(k, 100 - ScrollBar9.position);
        }
        const std::int32_t coarse = bestTrial(1, 10);
        fit_.scores.reset();
        for (std::int32_t e = -5; e <= 5; ++e) {
            // Starts from the same formula without the limit at 0. A coarse winner of 3 gives bars
            // 60 to 70, heights of 40 down to 30 %; a winner of 10 leaves just bar 0, reached at e
            // = 5.
            const std::int32_t bar = 95 - 10 * coarse + e;
            if (bar < 0 || bar > 99) continue;
            ScrollBar9.position = bar;
            ScrollBar9Change();
            ProgressBar1.position = 5 * e + 75;
            trial(e, 100 - bar);
        }
        const std::int32_t fine = bestTrial(-5, 5);
        ScrollBar9.position = std::clamp(95 - 10 * coarse + fine, 0, 99);
        ScrollBar9Change();
    } else if (mode == 3) {
        // Refreshes the text along with the bar, because fitSettings takes a text of "0" as no
        // difference.
        const auto setDifference = [&](std::int32_t ms) {
            ScrollBar8.position = std::clamp(ms, ScrollBar8.min, ScrollBar8.max);
            ScrollBar8Change();
        };
        fit_.scores.reset();
        // Three passes narrow the difference: hundreds from 0 to 1000 ms, then tens within 50 ms,
        // then single milliseconds within 5. A best of 300, then +2 tens, then -3 gives 317 ms.
        for (std::int32_t k = 0; k <= 10; ++k) {
            setDifference(100 * k);
            ProgressBar1.position = 3 * k + 3;
            trial(k, 100 * k);
        }
        const std::int32_t coarse = 100 * bestTrial(0, 10);
        fit_.scores.reset();
        for (std::int32_t e = -5; e <= 5; ++e) {
            const std::int32_t v = coarse + 10 * e;
            // Values below zero are skipped, which happens when the pass before settled at or near
            // 0.
            if (v < 0 || v >= 10000) continue;
            setDifference(v);
            ProgressBar1.position = 3 * e + 51;
            trial(e, v);
        }
        const std::int32_t middle = coarse + 10 * bestTrial(-5, 5);
        fit_.scores.reset();
        for (std::int32_t f = -5; f <= 5; ++f) {
            const std::int32_t v = middle + f;
            if (v < 0 || v >= 10000) continue;
            setDifference(v);
            ProgressBar1.position = 3 * f + 81;
            trial(f, v);
        }
        setDifference(middle + bestTrial(-5, 5));
    } else if (mode == 4) {
        // The star's diameter: every tenth of a mas the page offers, the edge's smoothing told
        // from the fringes and the exposure.
        fit_.scores.reset();
        // The control's position itself serves as the score index, so bestTrial returns a position
        // that can be put straight back. One pass is enough because each position is tried.
        for (std::int32_t k = UpDown18.min; k <= UpDown18.max; ++k) {
            UpDown18.position = k;
            UpDown18Click();
            // The divisor is kept at 1 or more in case both limits are equal.
            ProgressBar1.position = 90 * (k - UpDown18.min) / std::max(1, UpDown18.max - UpDown18.min);
            trial(k, k / 10.0);
        }
        UpDown18.position = bestTrial(UpDown18.min, UpDown18.max);
        UpDown18Click();
    }
    fit_.scores.current = 0;
    // The outcome in fit_ belongs to the last trial until this fit replaces it with the one at the
    // chosen setting. The error bars and the graph below build on it.
    fitOnce();
    simulateErrorBars();
    ProgressBar1.position = 100;
    drawGraph(true, true);
    // Cleared after the simulation and the drawing, because window events still run during those.
    fit_.inProgress = false;
}

// Tests how well the model fits, decides which colours and disks the star might have, draws
// simulated events to get the error bars, and finally asks how often noise alone gives such a dip.
// Each result is stored in fit_ after a check for cancelling, so a cancel keeps the finished parts
// and leaves the later ones blank.
void TForm1::simulateErrorBars() {
    fit_.simulated = SimulatedErrors{};
    fit_.falseAlarm = FalseAlarm{};
    fit_.modelFit = ModelFitTest{};
    fit_.edge = EdgeSmoothing{};
    Panel41.caption.clear();
    Panel41.visible = false;
    Panel42.caption.clear();
    Panel42.visible = false;
    // The old results and both warning panels are already cleared here, so a failed fit shows no
    // error figures from an earlier one.
    if (!fit_.outcome.fitted) return;
    ProgressBar1.position = 0;
    port_.processEvents();
    // The draws run on other threads while this one lets the window's events run between them:
    // they work on their own copy of the fit, so nothing a handler changes meanwhile reaches them.
    const MeasuredNoise noise = measuredNoise();
    const std::int32_t e = state_.runRange.eventFrame;
    const FitSettings settings = fitSettings();
    const EventKind kind = fit_.kind;
    const RangeEnds ends = fit_.ends;
    const LevelStatistics levels = fit_.levels;
    const FitOutcome outcome = fit_.outcome;
    const DiffractionModel model = fit_.model;
    const FitRanges6 ranges = fitRanges6();
    const RunRange run = state_.runRange;
    ErrorDrawSettings draws = errorDraws;
    // The cancel flag is shared on purpose, unlike the copies above: the draws have to notice a
    // change made while they run.
    draws.cancel = &drawsCancel_;
    // Each part of the work fills its stretch of the progress bar.
    const auto progressOver = [this](int from, int to) {
        // Maps the work done onto one stretch of the bar. With 25 to 90 and 200 of 400 draws done
        // it gives 25 + 65 * 200 / 400 = 57 in whole numbers. A total of 0 is taken as 1 to avoid
        // dividing by zero.
        return [this, from, to](std::int32_t done, std::int32_t total) {
            ProgressBar1.position = from + (to - from) * done / std::max(total, 1);
            port_.processEvents();
        };
    };
    // Asked after each stage, because the result of a stage that was cut short may be incomplete
    // and must not be stored.
    const auto stopped = [this] { return drawsCancel_.load(); };

    const ModelFitTest modelFit = testModelFit(state_.frames, e, kind, ends, levels, model, settings, outcome,
                                               noise, draws, progressOver(0, 20));
    if (stopped()) return;
    fit_.modelFit = modelFit;
    const bool misfit = modelFit.fails();

    // What the star may be beside what the model says. Its colour: without one the model guessed a
    // solar-type star, and a catalogue's is rough; where the model does not fit, any.
    const ModelInputs& used = model.inputs();
    std::vector<double> colourTruths;
    if (model.defaultColourUsed() || misfit)
        colourTruths.assign(unknownColourSpread.begin(), unknownColourSpread.end());
    else
        colourTruths = {used.colourBV - catalogueColourError, used.colourBV, used.colourBV + catalogueColourError};
    const std::vector<DiffractionModel> colours = colourModels(used, colourTruths, draws);
    if (stopped()) return;
    // Its disk: where no diameter is given, any the magnitude and colour allow (the reddest colour
    // the truths take); where the model does not fit, any the page offers, the edge telling which.
    const TIdentifire* id = satellites_.identifire;
    const bool identified = id && id->identificationApplied;
    // Either source counts: a diameter set on the page, or one that came with the applied
    // identification.
    const bool diameterGiven = used.diameterMas > 0 || (identified && id->selectedEvent.starDiameter > 0);
    // Stays 0 when the model fits and a diameter is known; the measurement of the edge is then
    // skipped.
    double largest = 0;
    if (misfit) {
        largest = UpDown18.max / 10.0;
    } else if (!diameterGiven) {
        // At a given brightness a redder star is cooler and so has a larger disk, which makes the
        // reddest colour the one that bounds the diameter. Taking the last entry relies on the
        // colours being in ascending order.
        const double reddest = colourTruths.empty() ? used.colourBV : colourTruths.back();
        largest = std::min(UpDown18.max / 10.0,
                           largestStarDiameterMas(identified ? id->selectedEvent.magV : 0.0, reddest));
    }
    EdgeSmoothing edge;
    // Holds what the draws may vary besides the colour. Its noise factor is a square root because
    // chi-square grows with the square of the residuals: four times the expected value means noise
    // twice as large.
    DrawTruths truths;
    // A largest diameter below one step leaves no disk to try.
    if (largest >= edgeDiameterStepMas) {
        edge = measureEdgeSmoothing(state_.frames, e, kind, ends, levels, model, settings, outcome, noise, largest,
                                    draws);
        if (stopped()) return;
        fit_.edge = edge;
        // A pointer to the local edge, which therefore has to outlive the simulation below.
        truths.disk = &edge;
    }
    ProgressBar1.position = 25;
    port_.processEvents();
    if (stopped()) return;
    // Residuals that no disk explains either widen the noise by as much.
    if (misfit && modelFit.drawnMean > 0 && edge.bestWindowChi2 > modelFit.drawnLimit)
        truths.noiseFactor = std::sqrt(edge.bestWindowChi2 / modelFit.drawnMean);
    const SimulatedErrors simulated = simulateFitErrors(e, kind, ends, levels, model, settings, outcome, noise, draws,
                                                        progressOver(25, 90), colours, truths);
    if (stopped()) return;
    fit_.simulated = simulated;
    // The panel waits until the simulation is done, since its text says that the error bars allow
    // for the misfit.
    if (misfit) {
        Panel42.caption = "The model does not fit the edge: chi-square " + fixed(modelFit.chi2, 1) + " for " +
                          std::to_string(modelFit.dof) + " degrees of freedom, a chance of " +
                          fixed(100 * modelFit.probability, 1) + " %. The edge looks like a star of " +
                          fixed(edge.bestMas, 1) + " mas; the error bars allow for it.";
        Panel42.colour = Colour{255, 160, 64};
        Panel42.visible = true;
    }
    const FalseAlarm alarm = falseAlarmProbability(state_.frames, run.eventFrame, kind, ranges, run.runStart,
                                                   run.runEnd, noise, draws, progressOver(90, 100));
    if (stopped()) return;
    fit_.falseAlarm = alarm;
    // Warns above a chance of 1 %: a probability of 0.03 appears as 3.0 %.
    if (alarm.done && alarm.probability > 0.01) {
        Panel41.caption = "Noise alone gives a dip this deep with a chance of " + fixed(100 * alarm.probability, 1) +
                          " %: this may not be an event.";
        Panel41.colour = Colour{255, 96, 96};
        Panel41.visible = true;
    }
    // The results list carries the simulated error when asked to (a single star's event only).
    if (RadioGroup6.itemIndex == 1 && simulated.done && outcome.components.size() == 1) {
        // The simulated error goes into a copy, so the outcome in fit_ keeps the error from the
        // fit itself.
        FitOutcome shown = outcome;
        shown.errorMs = simulated.intervals[0].halfWidthMs();
        // Outcome and component each hold an error, and both are set so that the rows agree
        // whichever is read.
        shown.components[0].errorMs = shown.errorMs;
        StringGrid4.cells = gridOf(currentResultRows(shown, levels, Edit18.text));
    }
}

// Reads fit_.kind and the range controls, so recomputeRanges must have run since they last
// changed.
MeasuredNoise TForm1::measuredNoise() const {
    MeasuredNoise noise = measureNoise(state_.frames, state_.runRange.eventFrame, fit_.kind, fitRanges6(),
                                       state_.runRange.runStart, state_.runRange.runEnd);
    // The frame times carry the LED correction's own error when the lines made them.
    if (state_.timeState == TimeState::Corrected) noise.timeBaseMs = timeBaseMsAt(state_.runRange.eventFrame);
    return noise;
}

// Gives the uncertainty of the time base at a frame, in milliseconds. It is 0 without frames, or
// for a light curve that states none; a frame number outside the recording is moved to the nearest
// end.
double TForm1::timeBaseMsAt(std::int32_t frame) const {
    const std::int32_t count = static_cast<std::int32_t>(state_.frames.size());
    if (count == 0) return 0;
    // A light curve's times are as good as the file says, where it says.
    if (lightCurve_) return lightCurve_->timeBaseMs.value_or(0);
    const FrameRecord& f = state_.frameRecord(std::clamp<std::int32_t>(frame, 0, count - 1));
    return correctionUncertaintyMs(lines_, count, f.sequenceNumber, state_.fittedIntervalMs,
                                   state_.fittedIntervalSeMs);
}

// Adds a line for each check that was completed, so the list is empty when nothing was simulated.
// The first interval is the 1 sigma one and the second the 2 sigma one.
std::vector<std::string> TForm1::errorTextLines() const {
    std::vector<std::string> lines;
    if (fit_.simulated.done) {
        const SimulatedInterval& one = fit_.simulated.intervals[0];
        const SimulatedInterval& two = fit_.simulated.intervals[1];
        lines.push_back("Simulated 1\u03C3 " + intervalText(one, 1) + " ms, 2\u03C3 " + intervalText(two, 1) + " ms (" +
                        std::to_string(fit_.simulated.draws) + " draws)");
    }
    if (fit_.falseAlarm.done)
        lines.push_back("False alarm p=" + fixed(fit_.falseAlarm.probability, 4));
    if (fit_.modelFit.done)
        lines.push_back("Model fit \u03C7\u00B2=" + fixed(fit_.modelFit.chi2, 1) + "/" + std::to_string(fit_.modelFit.dof) +
                        " p=" + fixed(fit_.modelFit.probability, 4));
    // A drop of 0 means that none was worked out; Button21Click resets it to that before trying.
    if (fit_.missDrop > 0) lines.push_back("Smallest drop seen at 3\u03C3: " + fixed(fit_.missDrop, 1));
    return lines;
}

void TForm1::Button19Click() {
    Memo1.lines.clear();
    const auto lines = chi2Listing(fit_.outcome);
    Memo4.lines.insert(Memo4.lines.end(), lines.begin(), lines.end());
    if (!state_.videoLoaded || !satellites_.kai) return;
    TKAI& kai = *satellites_.kai;
    // The window gets a pointer to the outcome but the kind, range and interval as they stand now.
    // The outcome must therefore outlive its use there, and a later fit changes what the pointer
    // shows. The source is set before FormShow so that it is in place when the window opens.
    kai.source = TKAI::Source{&fit_.outcome, fit_.kind, UpDown16.position, UpDown17.position,
                              fitSettings().frameIntervalMs};
    kai.visible = true;
    kai.FormShow();
}

// Reads both grids back into rows, adds the present result to the list and rebuilds the list's
// grid from scratch. Row 0 of StringGrid3 is the header and is skipped, while StringGrid4 has
// none.
void TForm1::Button20Click() {
    std::vector<EventResult> list = rowsOf(StringGrid3.cells, 1);
    const std::vector<EventResult> current = rowsOf(StringGrid4.cells, 0);
    std::vector<EventResult> rows = current;
    // A result is handed over as exactly two rows, blank ones filling up if the grid holds fewer.
    rows.resize(2);
    const std::size_t selected = addToList(list, rows);
    std::vector<std::vector<std::string>> cells{std::vector<std::string>(eventResultHeader.begin(), eventResultHeader.end())};
    for (const auto& r : gridOf(list)) cells.push_back(r);
    StringGrid3.cells = std::move(cells);
    // List positions start at 0 below the header, hence the 1 added.
    StringGrid3.row = static_cast<int>(selected) + 1;
}

// Records that no event was seen: the result rows are filled from the time of the event frame
// without a fit.
void TForm1::Button21Click() {
    if (fit_.inProgress || state_.frames.empty()) return;
    const FrameRecord& f = state_.frameRecord(std::clamp<int>(state_.runRange.eventFrame, 0, int(state_.frames.size()) - 1));
    StringGrid4.cells = gridOf(missRows(missTime(f), Edit47.text == "0"));
    // How deep a drop would have had to be to be seen at 3 sigma, from the noise about this frame.
    fit_.missDrop = 0;
    // Brings the ranges and the event kind up to date, since measuredNoise below relies on both.
    recomputeRanges();
    const FalseAlarm alarm = falseAlarmProbability(state_.frames, state_.runRange.eventFrame, fit_.kind, fitRanges6(),
                                                   state_.runRange.runStart, state_.runRange.runEnd, measuredNoise(),
                                                   errorDraws);
    if (alarm.done) fit_.missDrop = alarm.smallestDetectableDrop;
}

void TForm1::Button22Click() {
    // Needs a row below the header, and the selection must not be the header itself.
    if (StringGrid3.cells.size() < 2 || StringGrid3.row < 1) return;
    std::vector<EventResult> list = rowsOf(StringGrid3.cells, 1);
    deleteRow(list, static_cast<std::size_t>(StringGrid3.row - 1));
    std::vector<std::vector<std::string>> cells{std::vector<std::string>(eventResultHeader.begin(), eventResultHeader.end())};
    for (const auto& r : gridOf(list)) cells.push_back(r);
    StringGrid3.cells = std::move(cells);
    // Keeps the selection inside the shortened grid. With a header and three rows, deleting row 3
    // selects row 2; deleting the last remaining row leaves the header selected.
    StringGrid3.row = std::min<int>(StringGrid3.row, static_cast<int>(StringGrid3.cells.size()) - 1);
}

void TForm1::CheckBox8Click() {
    drawGraph(true, true);
}

// Builds the text of the present result with its error lines. The caller also gets in eventLines
// the number of rows whose first cell is filled and does not begin with M; it is set even when the
// returned list is empty.
std::vector<std::string> TForm1::resultsTextLines(int& eventLines) const {
    const std::vector<EventResult> current = rowsOf(StringGrid4.cells, 0);
    eventLines = 0;
    for (const EventResult& r : current)
        if (!r[0].empty() && r[0][0] != 'M') ++eventLines;
    if (current.empty() || current[0][0].empty()) return {};
    const ModelInputs in = modelInputs();
    // The namespace is spelled out because this method has the same name and would otherwise hide
    // the free function.
    auto lines = orv::resultsTextLines(current, in.distanceKm, in.shadowVelocity, Edit18.text, Edit46.text, Edit47.text);
    for (auto& line : errorTextLines()) lines.push_back(std::move(line));
    return lines;
}

// Finds the frame that belongs to the clicked row and shows the graph around it. Clicks on the
// header, on rows without a usable time, or with no frames loaded change nothing.
void TForm1::StringGrid3Click() {
    const int row = StringGrid3.row;
    if (row < 1 || std::size_t(row) >= StringGrid3.cells.size() || state_.frames.empty()) return;
    const auto& cells = StringGrid3.cells[std::size_t(row)];
    std::int64_t t = 0;
    if (cells.size() <= 8) return;
    const std::string& text = cells[8];
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), t);
    // The cell has to be one whole positive number; blanks, stray characters or a time of 0 end
    // the click here.
    if (ec != std::errc() || ptr != text.data() + text.size() || t <= 0) return;
    // The measured frame of the run whose time lies nearest the row's.
    const RunRange& run = state_.runRange;
    std::int32_t best = -1;
    double bestGap = 0;
    // Takes in the last frame of the run, and stops early if the recording holds fewer frames than
    // the run claims.
    for (std::int32_t f = std::max(run.runStart, 0); f <= run.runEnd && std::size_t(f) < state_.frames.size(); ++f) {
        const FrameRecord& r = state_.frameRecord(f);
        if (!r.measured) continue;
        const double gap = std::fabs(double(fitReferenceTime(r, Edit7.text) - t));
        // The first measured frame is accepted whatever its gap, and on equal gaps the earlier
        // frame stays.
        if (best < 0 || gap < bestGap) {
            best = f;
            bestGap = gap;
        }
    }
    if (best < 0) return;
    // The row of the fit on the graph shows that fit; another row shows its own frames.
    bool currentFit = fit_.outcome.fitted && best == state_.runRange.eventFrame;
    // The value -1 stands for the present fit, as set in Button18Click; otherwise the frame found
    // here is shown.
    chosenRowFrame_ = currentFit ? -1 : best;
    CheckBoxEventView.checked = true;
    drawGraph(true, true);
}

// Clears the measured run and both result lists after a confirmation, and puts the window back to
// measuring. Any answer but yes leaves everything as it was.
void TForm1::Button36Click() {
    if (port_.showMessage(MessageKind::Confirmation, "Do you wish to Erase fitting result data?",
                          MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    StringGrid5.cells.clear();
    StringGrid5.row = 0;
    // The run is erased and its range and mode reset before drawGraph, so the graph is drawn from
    // the cleared state.
    eraseRun(state_);
    state_.runRange = RunRange{};
    state_.measureMode = MeasureMode::Idle;
    ScrollBar1.enabled = true;
    setRunControlsEnabled(true, true, true);
    drawGraph(false);
    // The header row stays, because the code that reads this grid skips row 0.
    StringGrid3.cells = {std::vector<std::string>(eventResultHeader.begin(), eventResultHeader.end())};
    StringGrid3.row = 0;
    for (int tab = 0; tab <= 3; ++tab) PageControl1.pages[std::size_t(tab)].enabled = true;
    goToTab(MeasureTab);
    // Comes after the loop and the change of tab, so the loop cannot switch the report page on
    // again and the page is no longer in front when it is disabled.
    PageControl1.pages[ReportTab].enabled = false;
}


} // namespace orv::ui

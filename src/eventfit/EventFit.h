#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "eventfit/DiffractionModel.h"
#include "state/FrameRecord.h"
#include "state/MeasurementState.h"
#include "video/TickTime.h"

namespace orv {

// The ranges around the event frame e, in frames relative to it: the unocculted and occulted
// levels are averaged over pre and post, the model is fitted over fitStart .. fitEnd (or over
// preOuter .. postOuter when the fit range is not shown).
struct FitRanges6 {
    std::int32_t preOuter = -30;
    std::int32_t preInner = -11;
    std::int32_t postInner = 11;
    std::int32_t postOuter = 30;
    std::int32_t fitStart = -20;
    std::int32_t fitEnd = 20;
    bool fitRangeShown = true; // "Fit range disp"
};

// The frames the ranges flag, over the whole video; -1 where a range holds no frame.
struct RangeEnds {
    std::int32_t preFirst = -1, preLast = -1;
    std::int32_t postFirst = -1, postLast = -1;
    std::int32_t fitFirst = -1, fitLast = -1;
    std::int32_t preCount = 0, postCount = 0; // frames flagged
    // "Pre=a,b Fol=c,d Com=f,g"
    std::string memoLine() const;
};

// Sets inPreRange, inPostRange and inFitRange of every frame and finds the ends.
RangeEnds computeRanges(FrameArray& frames, std::int32_t eventFrame, const FitRanges6& ranges);

enum class EventKind : std::int32_t { D = 0, R = 1 };

// D when the mean over the pre range is at least the mean over the post range.
EventKind decideEventKind(const FrameArray& frames, std::int32_t eventFrame, const FitRanges6& ranges);

struct LevelStatistics {
    std::int32_t preFirst = -1, preLast = -1, postFirst = -1, postLast = -1;
    double preMean = 0, postMean = 0;
    double preSigma = 0, postSigma = 0;
    std::int32_t preCount = 1, postCount = 1;
    double brightLevel = 0;
    double predictedDarkLevel = 0;
};

// Means and sample deviations of object 1's net signal over the two ranges; nothing when either
// range is empty. `predictedDropMag` is the predicted magnitude drop (1 when not known).
std::optional<LevelStatistics> computeLevels(const FrameArray& frames, const RangeEnds& ends,
                                             double predictedDropMag);

// The timing error in frames for a noise-to-signal ratio x: a polynomial fitted to simulated
// events (one for x up to 0.5, another above), never below x itself.
double errorPolynomial(double x);

inline constexpr std::int32_t maxShift = 10'000; // steps of 0.1 ms either way
inline constexpr std::size_t shiftCount = 2 * maxShift + 1;

// Scores of the trials of an automatic search, by trial index -100 .. 100. A score that was
// never set is +infinity, so that it never beats a trial that was run.
struct AutoFitScores {
    std::array<double, 201> scores{};
    std::int32_t current = 0;
    AutoFitScores() { reset(); }
    void reset() {
        scores.fill(std::numeric_limits<double>::infinity());
        current = 0;
    }
    double& at(std::int32_t index) { return scores[static_cast<std::size_t>(index + 100)]; }
    double at(std::int32_t index) const { return scores[static_cast<std::size_t>(index + 100)]; }
};

// What a fit reads from the page besides the ranges.
struct FitSettings {
    double frameIntervalMs = 100;  // Edit7 as a number (100 when it is not one)
    std::string intervalText;      // Edit7 as typed, for the stamp fallback of the reference time
    bool usePredictedDrop = false; // CheckBox10
    double contactAngleDeg = 0;
    std::int32_t stepHeightPct = 50;
    std::int32_t timeDifferenceMs = 0; // 0: a single star
};

// One component of the event: the whole event for a single star.
struct EventComponent {
    TickTime time = 0;
    std::int32_t sharePct = 100;
    double noiseToSignal = 0;
    double errorMs = 0;
    bool errorKnown = true; // false when the model has no slope to turn noise into time
};

struct FitOutcome {
    bool fitted = false;
    EventKind kind = EventKind::D;
    double hi = 0, lo = 0; // the levels the model was scaled to
    double sigma = 1;      // noise of the unocculted level used for chi-square
    std::int32_t bestShift = 0;
    TickTime referenceTime = 0;
    TickTime eventTime = 0;
    std::vector<double> chi2ByShift = std::vector<double>(shiftCount, 0.0); // index shift + maxShift
    double noiseToSignal = 0;
    double errorMs = 0;
    double snRatio = 0;
    bool noiseKnown = true; // false when the two levels are equal
    std::vector<EventComponent> components; // one for a single star, two for a double star

    double chi2At(std::int32_t shift) const { return chi2ByShift[static_cast<std::size_t>(shift + maxShift)]; }
};

// The reference time of the event frame: its exposure middle, or when the frame has neither a
// corrected end nor a regular time, its stamp less the whole milliseconds of `intervalText`.
TickTime fitReferenceTime(const FrameRecord& frame, const std::string& intervalText);

// Slides the model over object 1's net signal in the fit range, 0.1 ms at a time over ±1 s, and
// takes the shift with the smallest squared misfit (the lower shift on a tie). Each improvement is
// also written into `scores` at its current index when given.
FitOutcome fitEventTime(const FrameArray& frames, std::int32_t eventFrame, EventKind kind, const RangeEnds& ends,
                        const LevelStatistics& levels, const DiffractionModel& model, const FitSettings& settings,
                        AutoFitScores* scores = nullptr);

// The fitted model at the frames of the fit range, fitFirst .. fitLast: the exposure-integrated
// model at each frame's offset from the event frame, moved by the best shift and scaled to the
// two levels, as the fit compared it with the measured values. Empty when nothing was fitted.
std::vector<double> fittedValues(const FitOutcome& outcome, const DiffractionModel& model, std::int32_t eventFrame,
                                 const RangeEnds& ends, double frameIntervalMs);

} // namespace orv

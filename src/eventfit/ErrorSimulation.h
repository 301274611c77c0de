#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "eventfit/DrawPool.h"
#include "eventfit/EventFit.h"

namespace orv {

// Error bars from the noise actually measured, and how likely noise alone is to give the dip.
//
// Simulated error bars: light curves are drawn from the fitted model (its levels, model, frame
// times and ranges) with noise like the measured one — the two levels' sigmas and the lag-1
// correlation of the unocculted light — and each is fitted as the real one was: its own two
// levels from the same ranges, the same model slid over the same fit range. The spread of the
// fitted times about the draws' true time, widened by the frame times' own uncertainty where the
// LED correction gives one, gives the intervals. Where the star's colour is not known the truths
// take the patterns of several colours (`truthColours`), each draw one of them in turn, while
// every fit keeps the model's.
//
// False alarm: event-free curves with the same noise; the statistic is the largest drop between
// the two ranges (the drop a fit takes) as the event frame moves over the fit range, the way of
// the drop (disappearance or reappearance) decided on each curve as the fit decides it. Its share
// of draws at least as large as the measured one is the probability that noise alone gave the dip.

// Every draw takes its own generator, seeded from `seed` and its index, and its result is kept in
// its place, so the figures are the same to the bit on any number of threads.
struct ErrorDrawSettings {
    std::int32_t draws = 1000;
    std::uint64_t seed = 20261213; // the same curve gives the same bars
    int threads = 0;               // 0: every core
    // Set by another thread (or by the window while the draws let its events run) to stop the
    // draws; the work stopped gives no result (done stays false).
    const std::atomic<bool>* cancel = nullptr;
};

// Where the true time lies about the fitted one at one confidence: eventTime - minusMs ..
// eventTime + plusMs (either side may be negative when the draws are biased).
struct SimulatedInterval {
    double minusMs = 0;
    double plusMs = 0;
    // The larger side, never negative: the error the results list carries when asked to.
    double halfWidthMs() const;
};

// "+PLUS/-MINUS" in milliseconds with `decimals` decimals: each bound with the sign of its offset
// from the fitted time, so a lower bound after it reads "+", never "--".
std::string intervalText(const SimulatedInterval& interval, int decimals);

inline constexpr std::array<double, 3> confidenceLevels = {0.6827, 0.9545, 0.9973};

struct SimulatedErrors {
    bool done = false;
    std::int32_t draws = 0;
    double rho = 0;                            // lag-1 correlation of the noise used
    double timeBaseMs = 0;                     // the frame times' uncertainty folded in
    std::int32_t colours = 0;                  // star colours the truths were drawn over (0: the model's)
    double largestDiameterMas = 0;             // the truths' star disks reached this far (0: none)
    double noiseFactor = 1;                    // the draws' noise over the measured one
    std::array<SimulatedInterval, 3> intervals; // 1, 2 and 3 sigma
    std::vector<double> errorsMs;               // fitted minus true of every draw, in draw order
};

struct FalseAlarm {
    bool done = false;
    std::int32_t draws = 0;
    double probability = 1;          // (draws reaching the measured drop + 1) / (draws + 1)
    double observedDrop = 0;         // the largest measured drop over the event positions
    double smallestDetectableDrop = 0; // the drop noise alone exceeds in 0.135 % of draws (3 sigma)
};

// The noise the draws take, measured on the run.
struct MeasuredNoise {
    double rho = 0;                     // lag-1 correlation of the unocculted light
    // Lag-1 correlation of its slow part when it holds white noise beside one (decay > rho; the
    // slow part then holds rho / decay of the variance); 0: the noise is one autoregression of rho.
    double decay = 0;
    double rho2 = 0; // lag-2 correlation, the slow part's evidence
    std::int32_t frames = 0;            // how many frames it was measured on
    std::int32_t first = -1, last = -1; // the bright side it was measured over; -1: the two ranges
    // Standard error of the frame times at the event (from the LED correction lines), in ms;
    // 0 when not known.
    double timeBaseMs = 0;
};

// The correlations over the bright side — up to the pre range's inner end for a disappearance,
// from the post range's inner end for a reappearance, within first .. last (the run) and the
// frames about the event that hold a measurement,
// at most `noiseStretchFrames` frames — about its mean, corrected for the low bias of a short
// series' estimate. With less than twice a range's length there, the two ranges about
// their own levels give them. rho is kept within -0.9 .. 0.9, decay below 0.95.
inline constexpr std::int32_t noiseStretchFrames = 300;
// The slow part's lag-1 correlation from the lag-1 and lag-2 ones: rho2 / rho when the lag-2
// correlation is more than rho^2 and rho is at least 0.1 (below that the ratio is mostly the
// estimates' scatter), held below 0.95; 0 otherwise.
double slowPartDecay(double rho, double rho2);
MeasuredNoise measureNoise(const FrameArray& frames, std::int32_t eventFrame, EventKind kind,
                           const FitRanges6& ranges, std::int32_t first, std::int32_t last);

// Fits many curves over the same frames and model quickly: the model's values at every shift and
// frame are tabulated once, so each fit is one pass of sums.
class DrawFitter {
public:
    // `offsets` are the fit range's frames as model steps from the event frame (as the fit takes them).
    // The table is filled on `threads` threads (0: every core); it is the same on any number.
    DrawFitter(const DiffractionModel& model, std::span<const double> offsets, int threads = 1);
    // Any pattern (its value at a model step, callable from several threads at once), tried at the
    // shifts fromShift .. toShift only.
    DrawFitter(const std::function<double(std::int64_t)>& modelAt, std::span<const double> offsets,
               std::int32_t fromShift, std::int32_t toShift, int threads = 1);
    // The shift with the least squared misfit of lo + amplitude x model to lo + z (z = values - lo);
    // the lower shift on a tie.
    std::int32_t bestShift(std::span<const double> z, double amplitude) const;
    // The same for several curves at once (out[c] = bestShift(z[c], amplitude[c])), the table read
    // once for every four of them: the table is larger than a core's cache, and reading it is most
    // of a draw's time.
    void bestShifts(std::span<const std::span<const double>> z, std::span<const double> amplitude,
                    std::span<std::int32_t> out) const;
    std::size_t points() const { return points_; }

private:
    template <std::size_t N>
    void bestShiftsOf(const std::span<const double>* z, const double* amplitude, std::int32_t* out) const;

    std::int32_t from_ = -maxShift;
    std::size_t shifts_ = shiftCount, blocks_ = 0;
    std::size_t points_ = 0;
    // shiftCount x points, the model at each shift and frame; left uninitialised until filled, so
    // that each thread first touches the pages it fills
    std::unique_ptr<double[]> table_;
    std::vector<double> squares_; // per shift, the sum of squares of its row
};

// Whether the model draws the edge the light shows: the residuals of the frames across the event
// (those the fitted model has between 2 % and 98 % of the way from one level to the other, and
// `modelFitMargin` frames either side, within the fit range), each over the noise of its light
// interpolated between the two levels' sigmas, give a chi-square. Its probability is the share of
// light curves drawn from the fitted model itself (with the noise the draws of the error bars
// take, and each fitted and measured as the real one was) whose chi-square is at least as large:
// the frames' correlation and how loosely 20 frames fix a sigma are in it, as a table of the
// chi-square distribution would not have them.
inline constexpr std::int32_t modelFitMargin = 3;
// Below this chance the model is taken not to fit.
inline constexpr double modelFitLimit = 0.01;

struct ModelFitTest {
    bool done = false;
    double chi2 = 0;
    std::int32_t dof = 0; // frames tested less the fitted time
    double probability = 1;
    std::int32_t draws = 0;
    std::int32_t first = -1, last = -1; // the frames tested
    double drawnMean = 0;               // the mean chi-square of the draws
    double drawnLimit = 0;              // the chi-square the draws exceed with the chance modelFitLimit
    bool fails() const { return done && probability < modelFitLimit; }
};

ModelFitTest testModelFit(const FrameArray& frames, std::int32_t eventFrame, EventKind kind, const RangeEnds& ends,
                          const LevelStatistics& levels, const DiffractionModel& model, const FitSettings& settings,
                          const FitOutcome& outcome, const MeasuredNoise& noise, const ErrorDrawSettings& draws = {},
                          const DrawProgress& progress = {});

// How smooth the measured edge is: the model smoothed further by star disks of 0, 0.1, ... up to
// `largestMas` (2.0 at most, and none crossed in more than 2.5 s), each slid over the fit range with the fitted levels (the shift free within two
// frames of the fit's), its chi-square against the noise measured on the levels. Each diameter's
// weight is how well it fits, exp(-(chi2 - least) / 2), the difference taken over the factor by
// which the frames' correlation stretches it (1 + rho) / (1 - rho), under an even prior over the
// diameters.
struct EdgeSmoothing {
    std::vector<double> diametersMas;
    std::vector<double> weights; // summing to 1
    // Where the event fit would put each disk's model (shift, as the fit's: the least plain sum of
    // squares with the fitted levels): the instant a star of that diameter would have had, which
    // differs from the point model's by how the frames cut the edge.
    std::vector<std::int32_t> shifts;
    double bestMas = 0;          // the diameter that fits best
    double bestWindowChi2 = 0;   // its chi-square over the frames the model test takes
};
inline constexpr double edgeDiameterStepMas = 0.1;
// The diameters are tried side by side on the threads of `draws` (of which only the threads and
// the stop are read); an empty result when stopped.
EdgeSmoothing measureEdgeSmoothing(const FrameArray& frames, std::int32_t eventFrame, EventKind kind,
                                   const RangeEnds& ends, const LevelStatistics& levels, const DiffractionModel& model,
                                   const FitSettings& settings, const FitOutcome& outcome, const MeasuredNoise& noise,
                                   double largestMas, const ErrorDrawSettings& draws = {});

// The largest angular diameter (mas) a star of visual magnitude `magV` and colour `colourBV` may
// have: the Sun's diameter carried to the magnitude by the surface brightness at 550 nm of a black
// body of the colour's temperature (which gives 3.0 mas for Vega, 20 mas for Aldebaran), with half
// as much again for the catalogue's errors and the relation's scatter. Without a magnitude (0 or
// not a number) there is no limit: +infinity.
double largestStarDiameterMas(double magV, double colourBV);

// What the draws' truths may be beside the model's or the colours' patterns: each smoothed further
// by a star disk drawn from `disk` by its weights, standing where the fit would put that disk's
// model (`EdgeSmoothing::shifts`) and timed by that model's own fit, the point fit's offset from it
// on the measured edge added; and a factor on the noise where the residuals show more than any of
// these explains.
struct DrawTruths {
    const EdgeSmoothing* disk = nullptr;
    double noiseFactor = 1;
};

// Simulated error bars of a fit made by fitEventTime with these inputs.
SimulatedErrors simulateFitErrors(std::int32_t eventFrame, EventKind kind,
                                  const RangeEnds& ends, const LevelStatistics& levels, const DiffractionModel& model,
                                  const FitSettings& settings, const FitOutcome& outcome, const MeasuredNoise& noise,
                                  const ErrorDrawSettings& draws = {}, const DrawProgress& progress = {},
                                  std::span<const DiffractionModel> truthColours = {}, const DrawTruths& more = {});

// The star colours (B - V) whose patterns the draws' truths take when the colour is not known:
// occulted stars run from white to orange, and the model's solar-type guess can be off either
// way. The timing moves with the pattern's colour, so the bars carry that too.
inline constexpr std::array<double, 5> unknownColourSpread = {0.0, 0.4, 0.8, 1.2, 1.6};
// A catalogue's B - V of a faint star is good to about this much; the truths take the given colour
// and one this much bluer and redder.
inline constexpr double catalogueColourError = 0.2;

// The models of `inputs` with each colour of `coloursBV` in turn, built side by side on the draws'
// threads, in the order given; a colour whose model cannot be built or that gives no temperature is
// left out. Empty when cancelled.
std::vector<DiffractionModel> colourModels(const ModelInputs& inputs, std::span<const double> coloursBV,
                                           const ErrorDrawSettings& draws = {});

// The chance that noise alone gives a drop at least as large as the measured one anywhere the event
// frame could stand in the fit range. `ranges` are the page's ranges about the event frame;
// frames outside first .. last (the run), and beyond an unmeasured frame on either side of the
// event frame, take no part.
FalseAlarm falseAlarmProbability(const FrameArray& frames, std::int32_t eventFrame, EventKind kind,
                                 const FitRanges6& ranges, std::int32_t first, std::int32_t last,
                                 const MeasuredNoise& noise, const ErrorDrawSettings& draws = {},
                                 const DrawProgress& progress = {});

} // namespace orv

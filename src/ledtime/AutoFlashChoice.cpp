#include "ledtime/AutoFlashChoice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "ledtime/LineSums.h"
#include "ledtime/RobustStatistics.h"

namespace orv {

namespace {

// Levels that separate a dark frame, a frame the onset cuts, and a lit frame.
struct LevelBands {
    bool usable = false;
    double low = 0;
    double high = 0;
};

LevelBands levelBands(const MeasurementState& state, const NonLedZone& zone) {
    const std::int32_t n = static_cast<std::int32_t>(state.frames.size());
    std::vector<double> levels;
    levels.reserve(state.frames.size());
    for (std::int32_t i = 0; i < n; ++i)
        if (!zone.contains(i)) levels.push_back(state.frameRecord(i).ledLevel);
    if (levels.size() < 3) return {};
    // The LED is on for part of every second, so the top half-percent of the frames is lit, and
    // half of that level splits lit frames from dark ones.
    std::vector<double> sorted = levels;
    const auto top = sorted.begin() + std::ptrdiff_t(double(sorted.size() - 1) * 0.995);
    std::nth_element(sorted.begin(), top, sorted.end());
    const double split = 0.5 * *top;
    if (!(split > 0)) return {};
    std::vector<double> lit, dark, core;
    for (double v : levels) (v > split ? lit : dark).push_back(v);
    // Lit frames between lit frames are lit for the whole exposure; they give the full level and
    // its scatter without the frames the flash only partly covers.
    for (std::int32_t i = 1; i + 1 < n; ++i)
        if (!zone.contains(i - 1) && !zone.contains(i) && !zone.contains(i + 1) &&
            state.frameRecord(i - 1).ledLevel > split && state.frameRecord(i).ledLevel > split &&
            state.frameRecord(i + 1).ledLevel > split)
            core.push_back(state.frameRecord(i).ledLevel);
    const double full = median(core.empty() ? lit : core);
    const double darkSigma = robustSigma(dark);
    const double litSigma = core.size() >= 3 ? robustSigma(core) : darkSigma;
    // Clear of the noise on either side, a frame between dark and lit holds the onset; the ramp
    // is straight right up to the full level, so the bands can reach close to both ends.
    LevelBands bands;
    bands.low = std::max(0.02 * full, 5.0 * darkSigma);
    bands.high = full - std::max(0.02 * full, 5.0 * litSigma);
    bands.usable = full > 0 && bands.high - bands.low > 0.2 * full;
    return bands;
}

// Onsets a whole second apart in the same frame phase, and the straight line through their
// levels against the seconds.
struct Ramp {
    std::vector<std::int32_t> frames;
    LineFit line;
    double squares = 0; // of the levels' misses from the line
    double expectedErrorMs = std::numeric_limits<double>::infinity();
};

void fitLine(const MeasurementState& state, Ramp& r) {
    LineSums sums;
    for (std::size_t j = 0; j < r.frames.size(); ++j)
        sums.add(double(j), state.frameRecord(r.frames[j]).ledLevel);
    r.line = sums.fit();
    r.squares = 0;
    for (std::size_t j = 0; j < r.frames.size(); ++j) {
        const double miss =
            state.frameRecord(r.frames[j]).ledLevel - (r.line.slope * double(j) + r.line.intercept);
        r.squares += miss * miss;
    }
}

// The standard error, in ms, of where the ramp's line reaches zero, for levels scattered by
// `sigma`: the scatter read along the time axis, grown by how far beyond the points the zero lies.
double zeroCrossingErrorMs(const Ramp& r, double sigma, double residualMs) {
    const double m = double(r.frames.size());
    if (m < 3 || r.line.slope == 0) return std::numeric_limits<double>::infinity();
    const double meanX = (m - 1) / 2;
    const double spread = m * (m * m - 1) / 12; // sum of (j - meanX)^2
    const double zero = -r.line.intercept / r.line.slope;
    const double reach = std::sqrt(1 / m + (zero - meanX) * (zero - meanX) / spread);
    return sigma / std::fabs(r.line.slope) * reach * std::fabs(residualMs);
}

} // namespace

std::vector<FlashChoice> chooseFlashes(const MeasurementState& state, const LedTimingModel& model,
                                       const NonLedZone& zone, const AutoFlashOptions& options) {
    std::vector<FlashChoice> choices;
    const std::int32_t n = static_cast<std::int32_t>(state.frames.size());
    const std::int32_t w = model.wholeFrames;
    if (!model.valid || model.driftMode == 2 || w <= 0 || n < 3 || options.maxLines <= 0) return choices;
    const LevelBands bands = levelBands(state, zone);
    if (!bands.usable) return choices;

    // Frames in step with their neighbours: no drop flag, sequence numbers counting on by one.
    const auto inStep = [&](std::int32_t i) {
        const FrameRecord& f = state.frameRecord(i);
        return !f.dropFlag && !zone.contains(i) && f.sequenceNumber >= 0;
    };
    const auto level = [&](std::int32_t i) { return state.frameRecord(i).ledLevel; };
    std::vector<char> onset(std::size_t(n), 0);
    for (std::int32_t i = 1; i + 1 < n; ++i) {
        if (!inStep(i - 1) || !inStep(i) || !inStep(i + 1)) continue;
        const std::int32_t seq = state.frameRecord(i).sequenceNumber;
        if (state.frameRecord(i - 1).sequenceNumber != seq - 1 ||
            state.frameRecord(i + 1).sequenceNumber != seq + 1)
            continue;
        onset[std::size_t(i)] = level(i - 1) < bands.low && level(i) >= bands.low && level(i) <= bands.high &&
                                level(i + 1) > bands.high;
    }

    // Ramps: onsets one second (w frames and w sequence numbers) apart, in the same frame phase.
    std::vector<Ramp> ramps;
    std::vector<std::int32_t> rampOf(std::size_t(n), -1);
    for (std::int32_t i = 0; i < n; ++i) {
        if (!onset[std::size_t(i)]) continue;
        const std::int32_t p = i - w;
        const bool continues = p >= 0 && onset[std::size_t(p)] &&
                               state.frameRecord(i).sequenceNumber - state.frameRecord(p).sequenceNumber == w;
        if (!continues) ramps.emplace_back();
        rampOf[std::size_t(i)] = continues ? rampOf[std::size_t(p)] : std::int32_t(ramps.size() - 1);
        ramps[std::size_t(rampOf[std::size_t(i)])].frames.push_back(i);
    }
    // The levels scatter alike on every ramp; pooled over all of them the scatter is known well
    // enough that ramps are ranked by their length and how far their zero lies, not by chance.
    std::int32_t longest = 0;
    double squares = 0;
    double freedom = 0;
    for (Ramp& r : ramps) {
        longest = std::max(longest, std::int32_t(r.frames.size()));
        if (r.frames.size() < 3) continue;
        fitLine(state, r);
        squares += r.squares;
        freedom += double(r.frames.size()) - 2;
    }
    const double sigma = freedom > 0 ? std::sqrt(squares / freedom) : 0;
    for (Ramp& r : ramps) r.expectedErrorMs = zeroCrossingErrorMs(r, sigma, model.residualMs);
    const std::int32_t minPoints = std::max(3, std::min(options.minPoints, longest));
    double bestError = std::numeric_limits<double>::infinity();
    for (const Ramp& r : ramps)
        if (std::int32_t(r.frames.size()) >= minPoints) bestError = std::min(bestError, r.expectedErrorMs);
    if (!std::isfinite(bestError)) return choices;
    // Ramps far from their zero, or short, time the onset worse than the best ones; averaged in
    // with equal weight they would only spoil the correction. Below 10 microseconds the
    // difference no longer matters (and noiseless levels leave only rounding to compare).
    const double acceptedError = std::max(1.5 * bestError, 0.01);
    std::vector<char> good(ramps.size(), 0);
    for (std::size_t k = 0; k < ramps.size(); ++k)
        good[k] =
            std::int32_t(ramps[k].frames.size()) >= minPoints && ramps[k].expectedErrorMs <= acceptedError;

    // Evenly spaced aims; for each the nearest onset on a good ramp, once.
    const std::int32_t reach = std::max(0, options.maxSecondsEachSide);
    for (int m = 0; m < options.maxLines; ++m) {
        const double aim = (double(m) + 0.5) * double(n) / double(options.maxLines);
        std::int32_t best = -1;
        for (std::int32_t i = 0; i < n; ++i)
            if (onset[std::size_t(i)] && good[std::size_t(rampOf[std::size_t(i)])] &&
                (best < 0 || std::fabs(double(i) - aim) < std::fabs(double(best) - aim)))
                best = i;
        if (best < 0 || std::any_of(choices.begin(), choices.end(),
                                    [&](const FlashChoice& c) { return c.frame == best; }))
            continue;
        const Ramp& r = ramps[std::size_t(rampOf[std::size_t(best)])];
        const auto j = std::int32_t(std::find(r.frames.begin(), r.frames.end(), best) - r.frames.begin());
        const std::int32_t k = std::int32_t(r.frames.size()) - 1;
        choices.push_back({best, -std::min(j, reach), std::min(k - j, reach), r.expectedErrorMs});
    }
    std::sort(choices.begin(), choices.end(),
              [](const FlashChoice& a, const FlashChoice& b) { return a.frame < b.frame; });
    return choices;
}

} // namespace orv

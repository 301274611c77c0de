#include "eventfit/ErrorSimulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <tuple>
#include <utility>

#include "base/Numeric.h"

namespace orv {

namespace {

// Standard normal deviates from a fixed generator and the Box-Muller form, so that the same seed
// gives the same draws on every platform.
class Normal {
public:
    explicit Normal(std::uint64_t seed) : engine_(seed) {}
    double operator()() {
        if (spare_) {
            spare_ = false;
            return kept_;
        }
        double u1 = 0;
        while (u1 <= 0) u1 = uniform();
        const double u2 = uniform();
        const double r = std::sqrt(-2.0 * std::log(u1));
        kept_ = r * std::sin(2 * std::numbers::pi * u2);
        spare_ = true;
        return r * std::cos(2 * std::numbers::pi * u2);
    }

private:
    double uniform() { return double(engine_() >> 11) * (1.0 / 9007199254740992.0); }
    std::mt19937_64 engine_;
    bool spare_ = false;
    double kept_ = 0;
};

// Unit noise whose lag-1 correlation is `rho`: a first-order autoregression of lag-1
// correlation `decay` (u0 = n0, u(i) = decay u(i-1) + sqrt(1 - decay^2) n(i)) holding a share
// rho / decay of the variance, white noise the rest; a plain autoregression of `rho` when `decay`
// does not exceed it.
void correlatedNoise(Normal& normal, double rho, double decay, std::vector<double>& out) {
    const bool mixed = rho > 0 && decay > rho;
    const double phi = mixed ? decay : rho;
    const double share = mixed ? rho / decay : 1.0;
    const double keep = std::sqrt(std::max(0.0, 1 - phi * phi));
    const double slow = std::sqrt(share), white = std::sqrt(1 - share);
    double previous = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double n = normal();
        previous = i == 0 ? n : phi * previous + keep * n;
        out[i] = mixed ? slow * previous + white * normal() : previous;
    }
}

// Correlations the measured ones could have come from: each estimate's own scatter (about
// sqrt((1 - rho1^2) / n) for lag 1, sqrt((1 + 2 rho1^2) / n) for lag 2) drawn about it, and the
// slow part they give. Drawing the noise with them, rather than with the estimates alone, keeps a
// correlation measured low by chance from making the noise look too quiet.
struct DrawCorrelation {
    double rho = 0;
    double decay = 0;
};
DrawCorrelation plausibleCorrelation(Normal& normal, const MeasuredNoise& noise) {
    if (noise.frames < 3) return {noise.rho, noise.decay};
    const double n = double(noise.frames);
    const double r1 = noise.rho;
    const double rho = std::clamp(r1 + std::sqrt(std::max(0.0, 1 - r1 * r1) / n) * normal(), -0.9, 0.9);
    const double rho2 = std::clamp(noise.rho2 + std::sqrt((1 + 2 * r1 * r1) / n) * normal(), -0.9, 0.9);
    return {rho, slowPartDecay(rho, rho2)};
}

// A factor for a sigma measured on `count` frames: the true sigma over the measured one as the
// measurement allows it (s^2 (n - 1) / sigma^2 follows chi-square with n - 1 degrees of freedom).
double plausibleSigmaFactor(Normal& normal, std::int32_t count) {
    const std::int32_t dof = count - 1;
    if (dof < 2) return 1;
    double chi2 = 0;
    if (dof > 200) {
        chi2 = double(dof) + std::sqrt(2.0 * double(dof)) * normal();
    } else {
        for (std::int32_t k = 0; k < dof; ++k) {
            const double x = normal();
            chi2 += x * x;
        }
    }
    return chi2 > 0 ? std::sqrt(double(dof) / chi2) : 1.0;
}

// The q-quantile of sorted values, by linear interpolation between order statistics.
double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    const double at = q * double(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (at - double(below)) * (sorted[above] - sorted[below]);
}

// The frames around `anchor` within first .. last that hold a measurement, without a gap: frames
// the run did not measure hold zeros, not light. first > last when the anchor itself is not measured.
std::pair<std::int32_t, std::int32_t> measuredAround(const FrameArray& frames, std::int32_t anchor, std::int32_t first,
                                                     std::int32_t last) {
    const std::int32_t count = static_cast<std::int32_t>(frames.size());
    first = std::max(first, 0);
    last = std::min(last, count - 1);
    if (anchor < first || anchor > last || !frames[std::size_t(anchor)].measured) return {0, -1};
    std::int32_t a = anchor, b = anchor;
    while (a > first && frames[std::size_t(a - 1)].measured) --a;
    while (b < last && frames[std::size_t(b + 1)].measured) ++b;
    return {a, b};
}

double meanOver(const std::vector<double>& values, std::size_t first, std::size_t last) {
    double sum = 0;
    for (std::size_t i = first; i <= last; ++i) sum += values[i];
    return sum / double(last - first + 1);
}

} // namespace

double SimulatedInterval::halfWidthMs() const {
    return std::max({minusMs, plusMs, 0.0});
}

std::string intervalText(const SimulatedInterval& interval, int decimals) {
    // The bounds lie at +plusMs and -minusMs from the fitted time.
    std::string text;
    const auto offset = [&text, decimals](double ms) {
        text += ms < 0 ? '-' : '+';
        text += fixed(std::fabs(ms), decimals);
    };
    offset(interval.plusMs);
    text += '/';
    offset(-interval.minusMs);
    return text;
}

double slowPartDecay(double rho, double rho2) {
    // Below a lag-1 correlation of 0.1 the ratio is mostly the estimates' own scatter.
    if (!(rho >= 0.1) || !(rho2 > rho * rho)) return 0;
    return std::min(rho2 / rho, 0.95);
}

MeasuredNoise measureNoise(const FrameArray& frames, std::int32_t e, EventKind kind, const FitRanges6& r,
                           std::int32_t first, std::int32_t last) {
    MeasuredNoise out;
    std::tie(first, last) = measuredAround(frames, e, first, last);
    if (first > last) return out;
    const auto value = [&](std::int64_t i) { return frames[std::size_t(i)].object(1).netSignal; };

    // Lag-1 and lag-2 correlations about each stretch's mean, each corrected for the low bias of a
    // short series' estimate (about (1 + 4 rho) / n). Light whose lag-2 correlation is more than
    // the square of the lag-1 one holds a slower part (scintillation, haze) beside white noise: the
    // slow part's own lag-1 correlation is lag-2 / lag-1, its share of the variance lag-1 over that.
    const auto correlation = [&](std::initializer_list<std::pair<std::int64_t, std::int64_t>> stretches) {
        double lag1 = 0, lag2 = 0, var = 0;
        std::int64_t used = 0;
        for (auto [a, b] : stretches) {
            a = std::max<std::int64_t>(a, first);
            b = std::min<std::int64_t>(b, last);
            if (b - a < 2) continue;
            double mean = 0;
            for (std::int64_t i = a; i <= b; ++i) mean += value(i);
            mean /= double(b - a + 1);
            for (std::int64_t i = a; i <= b; ++i) {
                var += (value(i) - mean) * (value(i) - mean);
                if (i < b) lag1 += (value(i) - mean) * (value(i + 1) - mean);
                if (i + 1 < b) lag2 += (value(i) - mean) * (value(i + 2) - mean);
            }
            used += b - a + 1;
        }
        out.frames = static_cast<std::int32_t>(used);
        if (!(var > 0) || !std::isfinite(lag1 / var) || !std::isfinite(lag2 / var) || used == 0) return;
        const auto corrected = [&](double rho) { return std::clamp(rho + (1 + 4 * rho) / double(used), -0.9, 0.9); };
        out.rho = corrected(lag1 / var);
        out.rho2 = corrected(lag2 / var);
        out.decay = slowPartDecay(out.rho, out.rho2);
    };
    // The bright side: up to the pre range's inner end for a disappearance, from the post range's
    // inner end for a reappearance.
    const bool d = kind == EventKind::D;
    const std::int32_t window = d ? r.preInner - r.preOuter + 1 : r.postOuter - r.postInner + 1;
    std::int64_t a = 0, b = -1;
    if (d) {
        b = std::min<std::int64_t>(last, std::int64_t(e) + r.preInner);
        a = std::max<std::int64_t>(first, b - noiseStretchFrames + 1);
    } else {
        a = std::max<std::int64_t>(first, std::int64_t(e) + r.postInner);
        b = std::min<std::int64_t>(last, a + noiseStretchFrames - 1);
    }
    if (window >= 2 && b - a + 1 >= 2 * std::int64_t(window)) {
        correlation({{a, b}});
        out.first = std::int32_t(a);
        out.last = std::int32_t(b);
    } else {
        // Too short: both ranges about their own levels.
        correlation({{std::int64_t(e) + r.preOuter, std::int64_t(e) + r.preInner},
                     {std::int64_t(e) + r.postInner, std::int64_t(e) + r.postOuter}});
    }
    return out;
}

// Four shifts side by side: the table holds, per block of four shifts, each frame's four model
// values next to each other, so one pass over the frames sums four shifts at once.
typedef double Lanes __attribute__((vector_size(32)));
constexpr std::size_t lanes = 4;
constexpr std::size_t blocks = (shiftCount + lanes - 1) / lanes;

DrawFitter::DrawFitter(const DiffractionModel& model, std::span<const double> offsets)
    : points_(offsets.size()), table_(blocks * lanes * offsets.size(), 0.0),
      squares_(blocks * lanes, std::numeric_limits<double>::infinity()) {
    for (std::int32_t s = -maxShift; s <= maxShift; ++s) {
        const std::size_t k = std::size_t(s + maxShift);
        double* block = table_.data() + (k / lanes) * lanes * points_;
        double sq = 0;
        for (std::size_t p = 0; p < points_; ++p) {
            const double m = model.modelAt(nearest(double(s) + offsets[p]));
            block[p * lanes + k % lanes] = m;
            sq += m * m;
        }
        squares_[k] = sq;
    }
}

std::int32_t DrawFitter::bestShift(std::span<const double> z, double amplitude) const {
    // sum (z - a m)^2 = sum z^2 - 2 a sum z m + a^2 sum m^2; the first term is the same at every
    // shift. The padding after the last shift has an infinite square sum and never wins.
    std::int32_t best = -maxShift;
    double bestValue = std::numeric_limits<double>::infinity();
    const double a2 = amplitude * amplitude;
    for (std::size_t b = 0; b < blocks; ++b) {
        const double* block = table_.data() + b * lanes * points_;
        Lanes dot = {0, 0, 0, 0};
        for (std::size_t p = 0; p < points_; ++p) {
            Lanes m;
            __builtin_memcpy(&m, block + p * lanes, sizeof m);
            const double zp = z[p];
            dot += m * Lanes{zp, zp, zp, zp};
        }
        for (std::size_t l = 0; l < lanes; ++l) {
            const std::size_t k = b * lanes + l;
            const double value = a2 * squares_[k] - 2 * amplitude * dot[l];
            if (value < bestValue) {
                bestValue = value;
                best = static_cast<std::int32_t>(k) - maxShift;
            }
        }
    }
    return best;
}

SimulatedErrors simulateFitErrors(std::int32_t e, EventKind kind, const RangeEnds& ends,
                                  const LevelStatistics& levels, const DiffractionModel& model,
                                  const FitSettings& settings, const FitOutcome& outcome,
                                  const MeasuredNoise& measured, const ErrorDrawSettings& drawSettings,
                                  const DrawProgress& progress, std::span<const DiffractionModel> truthColours) {
    SimulatedErrors out;
    if (!outcome.fitted || ends.fitFirst < 0 || ends.preFirst < 0 || ends.postFirst < 0 || drawSettings.draws < 1)
        return out;
    const bool d = kind == EventKind::D;
    const std::int32_t first = std::min({ends.fitFirst, ends.preFirst, ends.postFirst});
    const std::int32_t last = std::max({ends.fitLast, ends.preLast, ends.postLast});
    const std::size_t n = std::size_t(last - first + 1);
    const double E = settings.frameIntervalMs;
    const auto offsetOf = [&](std::int32_t i) { return d ? E * double(i - e) * 10.0 : -E * double(i - e) * 10.0; };

    // The fitted curve on every frame and how far its noise is from the low level's to the high one's.
    const double hiSigma = d ? levels.preSigma : levels.postSigma;
    const double loSigma = d ? levels.postSigma : levels.preSigma;
    const std::int32_t hiCount = d ? levels.preCount : levels.postCount;
    const std::int32_t loCount = d ? levels.postCount : levels.preCount;
    const double amplitude = outcome.hi - outcome.lo;
    std::vector<double> share(n), sigma(n);
    const auto patternAt = [&](const DiffractionModel& m, std::size_t k) {
        return m.modelAt(nearest(double(outcome.bestShift) + offsetOf(first + std::int32_t(k))));
    };
    const auto curveOf = [&](const DiffractionModel& m) {
        std::vector<double> values(n);
        for (std::size_t k = 0; k < n; ++k) values[k] = outcome.lo + amplitude * patternAt(m, k);
        return values;
    };
    for (std::size_t k = 0; k < n; ++k) share[k] = std::clamp(patternAt(model, k), 0.0, 1.5);
    // The draws' true curves: the model's, or one per colour when the colour is not known.
    std::vector<std::vector<double>> truths;
    for (const DiffractionModel& m : truthColours)
        if (m.built()) truths.push_back(curveOf(m));
    out.colours = static_cast<std::int32_t>(truths.size());
    if (truths.empty()) truths.push_back(curveOf(model));
    out.rho = measured.rho;
    const double timeBase = std::isfinite(measured.timeBaseMs) ? std::max(measured.timeBaseMs, 0.0) : 0.0;
    out.timeBaseMs = timeBase;

    std::vector<double> offsets;
    for (std::int32_t i = ends.fitFirst; i <= ends.fitLast; ++i) offsets.push_back(offsetOf(i));
    const DrawFitter fitter(model, offsets);
    const double darkShare = levels.brightLevel != 0 ? levels.predictedDarkLevel / levels.brightLevel : 0;

    Normal normal(drawSettings.seed);
    std::vector<double> noise(n), curve(n), z(offsets.size());
    out.errorsMs.reserve(std::size_t(drawSettings.draws));
    for (std::int32_t draw = 0; draw < drawSettings.draws; ++draw) {
        // Each draw's noise is one the measurement could have come from: its two sigmas and its
        // correlation drawn about the measured ones by how well the ranges fix them.
        const double hiNoise = hiSigma * plausibleSigmaFactor(normal, hiCount);
        const double loNoise = loSigma * plausibleSigmaFactor(normal, loCount);
        for (std::size_t k = 0; k < n; ++k)
            sigma[k] = std::sqrt(std::max(0.0, loNoise * loNoise + (hiNoise * hiNoise - loNoise * loNoise) * share[k]));
        const DrawCorrelation c = plausibleCorrelation(normal, measured);
        correlatedNoise(normal, c.rho, c.decay, noise);
        const std::vector<double>& truth = truths[std::size_t(draw) % truths.size()];
        for (std::size_t k = 0; k < n; ++k) curve[k] = truth[k] + sigma[k] * noise[k];
        // The draw's own levels from the same ranges, as the real fit took them.
        const double preMean = meanOver(curve, std::size_t(ends.preFirst - first), std::size_t(ends.preLast - first));
        const double postMean =
            meanOver(curve, std::size_t(ends.postFirst - first), std::size_t(ends.postLast - first));
        double hi = d ? preMean : postMean;
        double lo = d ? postMean : preMean;
        if (settings.usePredictedDrop) {
            hi = std::max(preMean, postMean);
            lo = darkShare * hi;
        }
        for (std::size_t p = 0; p < z.size(); ++p) z[p] = curve[std::size_t(ends.fitFirst - first) + p] - lo;
        const std::int32_t shift = fitter.bestShift(z, hi - lo);
        // D: the event time is the reference less the shift; R: plus the shift.
        double errorMs = double(shift - outcome.bestShift) * 0.1 * (d ? -1.0 : 1.0);
        // The frame times' own error moves the event's UTC time with it.
        if (timeBase > 0) errorMs += timeBase * normal();
        out.errorsMs.push_back(errorMs);
        if (progress && (draw + 1) % 50 == 0) progress(draw + 1, drawSettings.draws);
    }
    std::vector<double> sorted = out.errorsMs;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t c = 0; c < confidenceLevels.size(); ++c) {
        const double tail = (1 - confidenceLevels[c]) / 2;
        // fitted - true lies in qLow .. qHigh, so true lies in fitted - qHigh .. fitted - qLow.
        out.intervals[c].minusMs = quantile(sorted, 1 - tail);
        out.intervals[c].plusMs = -quantile(sorted, tail);
    }
    out.draws = drawSettings.draws;
    out.done = true;
    return out;
}

FalseAlarm falseAlarmProbability(const FrameArray& frames, std::int32_t e, EventKind kind, const FitRanges6& r,
                                 std::int32_t first, std::int32_t last, const MeasuredNoise& noise,
                                 const ErrorDrawSettings& drawSettings) {
    FalseAlarm out;
    std::tie(first, last) = measuredAround(frames, e, first, last);
    if (first > last || drawSettings.draws < 1 || r.preOuter > r.preInner || r.postInner > r.postOuter) return out;
    // The event positions whose two ranges lie wholly inside first .. last; the event frame's own
    // two ranges must, too: they give the noise's scale.
    std::vector<std::int32_t> positions;
    for (std::int32_t at = e + std::min(r.fitStart, r.fitEnd); at <= e + std::max(r.fitStart, r.fitEnd); ++at)
        if (at + r.preOuter >= first && at + r.postOuter <= last) positions.push_back(at);
    if (positions.empty() || e + r.preOuter < first || e + r.postOuter > last || r.preInner - r.preOuter < 1 ||
        r.postOuter - r.postInner < 1)
        return out;
    const std::int32_t from = std::min(positions.front(), e) + r.preOuter;
    const std::int32_t to = std::max(positions.back(), e) + r.postOuter;
    const std::size_t n = std::size_t(to - from + 1);
    const auto at = [from](std::int32_t frame) { return std::size_t(frame - from); };

    // The largest drop between the two ranges over the positions, in units of the noise measured
    // about each level in the event frame's two ranges: a statistic whose spread under noise alone
    // does not depend on the noise's size, so a noise level that happens to be measured low or high
    // does not make the chance wrong. The fit takes the way of the drop from the curve (a
    // disappearance where the pre range's mean is at least the post range's), so a draw does too:
    // a fixed way would miss the half of the curves whose dip goes the other way and make the
    // chance too small.
    std::vector<double> prefix(n + 1);
    const auto scaledDrop = [&](const std::vector<double>& values, double& scale, std::optional<bool> disappearance) {
        prefix[0] = 0;
        for (std::size_t k = 0; k < n; ++k) prefix[k + 1] = prefix[k] + values[k];
        const auto mean = [&](std::int32_t a, std::int32_t b) {
            return (prefix[at(b) + 1] - prefix[at(a)]) / double(b - a + 1);
        };
        double sumSq = 0;
        std::int32_t dof = 0;
        for (auto [a, b] : {std::pair{e + r.preOuter, e + r.preInner}, std::pair{e + r.postInner, e + r.postOuter}}) {
            const double m = mean(a, b);
            for (std::int32_t i = a; i <= b; ++i) sumSq += (values[at(i)] - m) * (values[at(i)] - m);
            dof += b - a;
        }
        scale = std::sqrt(sumSq / double(std::max(dof, 1)));
        const bool d = disappearance.value_or(mean(e + r.preOuter, e + r.preInner) >= mean(e + r.postInner, e + r.postOuter));
        double best = -std::numeric_limits<double>::infinity();
        for (std::int32_t p : positions) {
            const double pre = mean(p + r.preOuter, p + r.preInner);
            const double post = mean(p + r.postInner, p + r.postOuter);
            best = std::max(best, d ? pre - post : post - pre);
        }
        return scale > 0 ? best / scale : (best > 0 ? std::numeric_limits<double>::infinity() : 0.0);
    };
    std::vector<double> measured(n);
    for (std::size_t k = 0; k < n; ++k) measured[k] = frames[std::size_t(from) + k].object(1).netSignal;
    double observedScale = 0;
    const double observed = scaledDrop(measured, observedScale, kind == EventKind::D);
    out.observedDrop = observed * observedScale;

    Normal normal(drawSettings.seed ^ 0x5bd1e995u);
    std::vector<double> draw(n), nullDrops;
    nullDrops.reserve(std::size_t(drawSettings.draws));
    std::int32_t reached = 0;
    for (std::int32_t k = 0; k < drawSettings.draws; ++k) {
        const DrawCorrelation c = plausibleCorrelation(normal, noise);
        correlatedNoise(normal, c.rho, c.decay, draw);
        double scale = 0;
        const double drop = scaledDrop(draw, scale, std::nullopt);
        nullDrops.push_back(drop);
        if (drop >= observed) ++reached;
    }
    std::sort(nullDrops.begin(), nullDrops.end());
    out.draws = drawSettings.draws;
    out.probability = double(reached + 1) / double(drawSettings.draws + 1);
    out.smallestDetectableDrop = quantile(nullDrops, 0.99865) * observedScale;
    out.done = true;
    return out;
}

} // namespace orv

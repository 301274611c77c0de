#include "eventfit/ErrorSimulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <tuple>
#include <utility>

#include "base/Numeric.h"
#include "eventfit/StarDisk.h"

namespace orv {

namespace {

// Standard normal deviates from a fixed generator and the Box-Muller form, so that the same seed
// gives the same draws on every platform.
class Normal {
public:
    explicit Normal(std::uint64_t seed = 0) : engine_(seed) {}
    void reseed(std::uint64_t seed) {
        engine_.seed(seed);
        spare_ = false;
    }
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

    double uniform() { return double(engine_() >> 11) * (1.0 / 9007199254740992.0); }

private:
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

DrawFitter::DrawFitter(const DiffractionModel& model, std::span<const double> offsets, int threads)
    : DrawFitter([&model](std::int64_t step) { return model.modelAt(step); }, offsets, -maxShift, maxShift, threads) {}

DrawFitter::DrawFitter(const std::function<double(std::int64_t)>& modelAt, std::span<const double> offsets,
                       std::int32_t fromShift, std::int32_t toShift, int threads)
    : from_(fromShift), shifts_(toShift >= fromShift ? std::size_t(toShift - fromShift + 1) : 0),
      blocks_((shifts_ + lanes - 1) / lanes), points_(offsets.size()),
      table_(new double[blocks_ * lanes * offsets.size()]),
      squares_(blocks_ * lanes, std::numeric_limits<double>::infinity()) {
    // Blocks of shifts in chunks; each value depends on its shift and frame alone. The padding
    // after the last shift holds zeros.
    constexpr std::size_t chunkBlocks = 128;
    const std::size_t chunks = (blocks_ + chunkBlocks - 1) / chunkBlocks;
    DrawRun run;
    run.threads = threads;
    forEachDraw(std::int32_t(chunks), run, [&](std::int32_t chunk, int) {
        const std::size_t firstBlock = std::size_t(chunk) * chunkBlocks;
        const std::size_t lastBlock = std::min(blocks_, firstBlock + chunkBlocks);
        for (std::size_t k = firstBlock * lanes; k < lastBlock * lanes; ++k) {
            double* block = table_.get() + (k / lanes) * lanes * points_;
            if (k >= shifts_) {
                for (std::size_t p = 0; p < points_; ++p) block[p * lanes + k % lanes] = 0;
                continue;
            }
            const std::int32_t s = from_ + std::int32_t(k);
            double sq = 0;
            for (std::size_t p = 0; p < points_; ++p) {
                const double m = modelAt(nearest(double(s) + offsets[p]));
                block[p * lanes + k % lanes] = m;
                sq += m * m;
            }
            squares_[k] = sq;
        }
    });
}

std::int32_t DrawFitter::bestShift(std::span<const double> z, double amplitude) const {
    // sum (z - a m)^2 = sum z^2 - 2 a sum z m + a^2 sum m^2; the first term is the same at every
    // shift. The padding after the last shift has an infinite square sum and never wins.
    std::int32_t best = from_;
    double bestValue = std::numeric_limits<double>::infinity();
    const double a2 = amplitude * amplitude;
    for (std::size_t b = 0; b < blocks_; ++b) {
        const double* block = table_.get() + b * lanes * points_;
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
                best = from_ + static_cast<std::int32_t>(k);
            }
        }
    }
    return best;
}

template <std::size_t N>
void DrawFitter::bestShiftsOf(const std::span<const double>* z, const double* amplitude, std::int32_t* out) const {
    // The same sums, term by term in the same order, as bestShift makes for each curve alone: the
    // table is read once for all N curves instead of once for each.
    std::array<double, N> bestValue, a2;
    for (std::size_t c = 0; c < N; ++c) {
        out[c] = from_;
        bestValue[c] = std::numeric_limits<double>::infinity();
        a2[c] = amplitude[c] * amplitude[c];
    }
    for (std::size_t b = 0; b < blocks_; ++b) {
        const double* block = table_.get() + b * lanes * points_;
        Lanes dot[N];
        for (std::size_t c = 0; c < N; ++c) dot[c] = Lanes{0, 0, 0, 0};
        for (std::size_t p = 0; p < points_; ++p) {
            Lanes m;
            __builtin_memcpy(&m, block + p * lanes, sizeof m);
            for (std::size_t c = 0; c < N; ++c) {
                const double zp = z[c][p];
                dot[c] += m * Lanes{zp, zp, zp, zp};
            }
        }
        for (std::size_t c = 0; c < N; ++c) {
            for (std::size_t l = 0; l < lanes; ++l) {
                const std::size_t k = b * lanes + l;
                const double value = a2[c] * squares_[k] - 2 * amplitude[c] * dot[c][l];
                if (value < bestValue[c]) {
                    bestValue[c] = value;
                    out[c] = from_ + static_cast<std::int32_t>(k);
                }
            }
        }
    }
}

void DrawFitter::bestShifts(std::span<const std::span<const double>> z, std::span<const double> amplitude,
                            std::span<std::int32_t> out) const {
    std::size_t c = 0;
    for (; c + 4 <= z.size(); c += 4) bestShiftsOf<4>(z.data() + c, amplitude.data() + c, out.data() + c);
    for (; c < z.size(); ++c) out[c] = bestShift(z[c], amplitude[c]);
}

namespace {

// The disks the edge is tried with and the truths take may be crossed more slowly than the model's
// own (whose smoothing stops at 0.5 s), up to a quarter of its span.
constexpr std::int64_t largestTruthDiskSteps = DiffractionModel::modelHalfSpan / 2;

// The model smoothed by `kernel` at every step from .. to.
std::vector<double> smoothedModel(const DiffractionModel& model, std::span<const double> kernel, std::int64_t from,
                                  std::int64_t to, CorrelationWork& work) {
    const std::int64_t r = std::int64_t(kernel.size() / 2);
    std::vector<double> signal(std::size_t(to - from + 1) + kernel.size() - 1), table(std::size_t(to - from + 1));
    for (std::size_t j = 0; j < signal.size(); ++j) signal[j] = model.modelAt(from - r + std::int64_t(j));
    slideKernel(signal, kernel, table, work);
    return table;
}

// Sample deviation over first..last of `values`, as the levels take it (1000 below three frames).
double sampleSigma(const std::vector<double>& values, std::size_t first, std::size_t last) {
    if (last < first + 2) return 1000.0;
    const double mean = meanOver(values, first, last);
    double squares = 0;
    for (std::size_t i = first; i <= last; ++i) squares += (values[i] - mean) * (values[i] - mean);
    return std::sqrt(squares / double(last - first));
}

// The frames of one fit and how to draw and fit light curves like its one: every curve runs over
// first .. last, the frames of the two ranges and of the fit range.
class DrawBench {
public:
    DrawBench(std::int32_t e, EventKind kind, const RangeEnds& ends, const LevelStatistics& levels,
              const DiffractionModel& model, const FitSettings& settings, const FitOutcome& outcome)
        : e_(e), d_(kind == EventKind::D), ends_(ends), settings_(settings), outcome_(outcome) {
        usable_ = outcome.fitted && ends.fitFirst >= 0 && ends.preFirst >= 0 && ends.postFirst >= 0;
        if (!usable_) return;
        first_ = std::min({ends.fitFirst, ends.preFirst, ends.postFirst});
        last_ = std::max({ends.fitLast, ends.preLast, ends.postLast});
        n_ = std::size_t(last_ - first_ + 1);
        hiSigma_ = d_ ? levels.preSigma : levels.postSigma;
        loSigma_ = d_ ? levels.postSigma : levels.preSigma;
        hiCount_ = d_ ? levels.preCount : levels.postCount;
        loCount_ = d_ ? levels.postCount : levels.preCount;
        amplitude_ = outcome.hi - outcome.lo;
        darkShare_ = levels.brightLevel != 0 ? levels.predictedDarkLevel / levels.brightLevel : 0;
        share_.resize(n_);
        for (std::size_t k = 0; k < n_; ++k) share_[k] = std::clamp(patternAt(model, k, outcome.bestShift), 0.0, 1.5);
        for (std::int32_t i = ends.fitFirst; i <= ends.fitLast; ++i) offsets_.push_back(offsetOf(i));
        // The frames across the event: where the fitted model is on its way between the levels,
        // the frame that holds the fitted instant, and a few either side.
        const double E = settings.frameIntervalMs;
        const double instant = E > 0 ? double(d_ ? -outcome.bestShift : outcome.bestShift) / (E * 10.0) : 0.0;
        std::int32_t a = e + std::int32_t(nearest(instant)), b = a;
        for (std::int32_t i = ends.fitFirst; i <= ends.fitLast; ++i) {
            const double m = share_[std::size_t(i - first_)];
            if (m > 0.02 && m < 0.98) {
                a = std::min(a, i);
                b = std::max(b, i);
            }
        }
        windowFirst_ = std::max(ends.fitFirst, a - modelFitMargin);
        windowLast_ = std::min(ends.fitLast, b + modelFitMargin);
        if (windowFirst_ > windowLast_) usable_ = false;
    }

    bool usable() const { return usable_; }
    std::int32_t first() const { return first_; }
    std::size_t size() const { return n_; }
    std::int32_t windowFirst() const { return windowFirst_; }
    std::int32_t windowLast() const { return windowLast_; }
    const std::vector<double>& offsets() const { return offsets_; }

    // The fitted levels and `m` at `shift` on every frame, the model smoothed further by `kernel`
    // (empty: none).
    std::vector<double> truthOf(const DiffractionModel& m, std::span<const double> kernel, std::int32_t shift) const {
        std::vector<double> values(n_);
        const std::int64_t r = kernel.empty() ? 0 : std::int64_t(kernel.size() / 2);
        for (std::size_t k = 0; k < n_; ++k) {
            const std::int64_t step = nearest(double(shift) + offsetOf(first_ + std::int32_t(k)));
            double v = 0;
            if (kernel.empty()) {
                v = m.modelAt(step);
            } else {
                for (std::size_t j = 0; j < kernel.size(); ++j) v += kernel[j] * m.modelAt(step + std::int64_t(j) - r);
            }
            values[k] = outcome_.lo + amplitude_ * v;
        }
        return values;
    }

    // What one draw writes as it goes: each thread has its own, made before the draws start.
    struct Scratch {
        std::vector<double> noise, curve, z;
    };
    Scratch scratch() const { return Scratch{std::vector<double>(n_), std::vector<double>(n_), std::vector<double>(offsets_.size())}; }

    // A drawn curve's fit: its own levels and their sigmas from the same ranges, and the shift.
    struct Drawn {
        std::int32_t shift = 0;
        double hi = 0, lo = 0, hiSigma = 0, loSigma = 0;
    };

    // Draws a curve about `truth` with noise the measurement allows and fits it as the real one.
    // The curve is left in scratch.curve, and over the fit range less its own low level (as its
    // fit takes it) in scratch.z; the shift is left to the fitter (drawBatch).
    Drawn drawCurve(Normal& normal, const std::vector<double>& truth, const MeasuredNoise& measured,
                    double noiseFactor, Scratch& scratch) const {
        // Each draw's noise is one the measurement could have come from: its two sigmas and its
        // correlation drawn about the measured ones by how well the ranges fix them.
        const double hiNoise = noiseFactor * hiSigma_ * plausibleSigmaFactor(normal, hiCount_);
        const double loNoise = noiseFactor * loSigma_ * plausibleSigmaFactor(normal, loCount_);
        std::vector<double>& curve = scratch.curve;
        const DrawCorrelation c = plausibleCorrelation(normal, measured);
        correlatedNoise(normal, c.rho, c.decay, scratch.noise);
        for (std::size_t k = 0; k < n_; ++k) {
            const double sigma =
                std::sqrt(std::max(0.0, loNoise * loNoise + (hiNoise * hiNoise - loNoise * loNoise) * share_[k]));
            curve[k] = truth[k] + sigma * scratch.noise[k];
        }
        // The draw's own levels from the same ranges, as the real fit took them.
        const auto at = [&](std::int32_t frame) { return std::size_t(frame - first_); };
        const double preMean = meanOver(curve, at(ends_.preFirst), at(ends_.preLast));
        const double postMean = meanOver(curve, at(ends_.postFirst), at(ends_.postLast));
        const double preSigma = sampleSigma(curve, at(ends_.preFirst), at(ends_.preLast));
        const double postSigma = sampleSigma(curve, at(ends_.postFirst), at(ends_.postLast));
        Drawn out;
        out.hi = d_ ? preMean : postMean;
        out.lo = d_ ? postMean : preMean;
        if (settings_.usePredictedDrop) {
            out.hi = std::max(preMean, postMean);
            out.lo = darkShare_ * out.hi;
        }
        out.hiSigma = d_ ? preSigma : postSigma;
        out.loSigma = d_ ? postSigma : preSigma;
        std::vector<double>& z = scratch.z;
        for (std::size_t p = 0; p < z.size(); ++p) z[p] = curve[at(ends_.fitFirst) + p] - out.lo;
        return out;
    }

    // Draws `count` (at most drawBatch) curves, draw k with `normals[k]` about truthOf(k), and fits
    // them together.
    static constexpr std::size_t drawBatch = 4;
    struct Batch {
        std::array<Scratch, drawBatch> scratch;
        std::array<Normal, drawBatch> normals;
        std::array<Drawn, drawBatch> drawn;
    };
    template <typename TruthOf>
    void drawBatchOf(Batch& batch, std::size_t count, const TruthOf& truthOf, const MeasuredNoise& measured,
                     double noiseFactor, const DrawFitter& fitter) const {
        std::array<std::span<const double>, drawBatch> z;
        std::array<double, drawBatch> amplitude;
        std::array<std::int32_t, drawBatch> shift;
        for (std::size_t k = 0; k < count; ++k) {
            batch.drawn[k] = drawCurve(batch.normals[k], truthOf(k), measured, noiseFactor, batch.scratch[k]);
            z[k] = batch.scratch[k].z;
            amplitude[k] = batch.drawn[k].hi - batch.drawn[k].lo;
        }
        fitter.bestShifts(std::span(z).first(count), std::span(amplitude).first(count), std::span(shift).first(count));
        for (std::size_t k = 0; k < count; ++k) batch.drawn[k].shift = shift[k];
    }
    Batch batch() const {
        Batch b;
        for (Scratch& s : b.scratch) s = scratch();
        return b;
    }

    // The chi-square of a curve over the frames across the event against lo + (hi - lo) x the
    // model at `shift`, each frame's sigma between the two levels' by the model's share.
    double windowChi2(const std::vector<double>& curve, double hi, double lo, double hiSigma, double loSigma,
                      std::int32_t shift, const std::function<double(std::int64_t)>& modelAt) const {
        double chi2 = 0;
        for (std::int32_t i = windowFirst_; i <= windowLast_; ++i) {
            const double m = modelAt(nearest(double(shift) + offsetOf(i)));
            const double share = std::clamp(m, 0.0, 1.0);
            const double var = loSigma * loSigma + (hiSigma * hiSigma - loSigma * loSigma) * share;
            const double r = curve[std::size_t(i - first_)] - (lo + (hi - lo) * m);
            if (var > 0) chi2 += r * r / var;
        }
        return chi2;
    }
    std::int32_t windowFrames() const { return windowLast_ - windowFirst_ + 1; }

    double offsetOf(std::int32_t i) const {
        const double E = settings_.frameIntervalMs;
        return d_ ? E * double(i - e_) * 10.0 : -E * double(i - e_) * 10.0;
    }
    double hiSigma() const { return hiSigma_; }
    double loSigma() const { return loSigma_; }

private:
    double patternAt(const DiffractionModel& m, std::size_t k, std::int32_t shift) const {
        return m.modelAt(nearest(double(shift) + offsetOf(first_ + std::int32_t(k))));
    }

    std::int32_t e_;
    bool d_;
    RangeEnds ends_;
    FitSettings settings_;
    const FitOutcome& outcome_;
    bool usable_ = false;
    std::int32_t first_ = 0, last_ = -1;
    std::size_t n_ = 0;
    double hiSigma_ = 0, loSigma_ = 0;
    std::int32_t hiCount_ = 1, loCount_ = 1;
    double amplitude_ = 0, darkShare_ = 0;
    std::vector<double> share_, offsets_;
    std::int32_t windowFirst_ = 0, windowLast_ = -1;
};

std::vector<double> measuredCurve(const FrameArray& frames, const DrawBench& bench) {
    std::vector<double> values(bench.size());
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = frames[std::size_t(bench.first()) + k].object(1).netSignal;
    return values;
}

// Each kind of draw has its own stream of seeds, so that the bars, the model test and the false
// alarm never share a draw's noise.
constexpr std::uint64_t barsStream = 1, diskPickStream = 2, modelTestStream = 3, falseAlarmStream = 4;

DrawRun drawRunOf(const ErrorDrawSettings& settings, const DrawProgress& progress) {
    DrawRun run;
    run.threads = settings.threads;
    run.cancel = settings.cancel;
    run.progress = progress;
    return run;
}

// Draws 0 .. count - 1 handed out DrawBench::drawBatch at a time: body(first, n, worker) draws
// first .. first + n - 1. The progress is still told in draws.
int batchWorkers(std::int32_t count, const DrawRun& run) {
    const auto size = std::int32_t(DrawBench::drawBatch);
    return drawWorkers((count + size - 1) / size, run);
}
bool forEachBatch(std::int32_t count, DrawRun run, const std::function<void(std::int32_t, std::size_t, int)>& body) {
    const auto size = std::int32_t(DrawBench::drawBatch);
    if (run.progress) {
        run.progress = [told = run.progress, count, size](std::int32_t done, std::int32_t) {
            told(std::min(count, done * size), count);
        };
        run.progressEvery = std::max(1, run.progressEvery / size);
    }
    return forEachDraw((count + size - 1) / size, run, [&](std::int32_t b, int worker) {
        const std::int32_t first = b * size;
        body(first, std::size_t(std::min(size, count - first)), worker);
    });
}

void fillIntervals(SimulatedErrors& out) {
    std::vector<double> sorted = out.errorsMs;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t c = 0; c < confidenceLevels.size(); ++c) {
        const double tail = (1 - confidenceLevels[c]) / 2;
        // fitted - true lies in qLow .. qHigh, so true lies in fitted - qHigh .. fitted - qLow.
        out.intervals[c].minusMs = quantile(sorted, 1 - tail);
        out.intervals[c].plusMs = -quantile(sorted, tail);
    }
}

} // namespace

ModelFitTest testModelFit(const FrameArray& frames, std::int32_t e, EventKind kind, const RangeEnds& ends,
                          const LevelStatistics& levels, const DiffractionModel& model, const FitSettings& settings,
                          const FitOutcome& outcome, const MeasuredNoise& measured,
                          const ErrorDrawSettings& drawSettings, const DrawProgress& progress) {
    ModelFitTest out;
    DrawBench bench(e, kind, ends, levels, model, settings, outcome);
    if (!bench.usable() || drawSettings.draws < 1 || std::int64_t(bench.first()) + std::int64_t(bench.size()) >
                                                         std::int64_t(frames.size()))
        return out;
    const auto modelAt = [&model](std::int64_t step) { return model.modelAt(step); };
    const std::vector<double> values = measuredCurve(frames, bench);
    out.chi2 = bench.windowChi2(values, outcome.hi, outcome.lo, bench.hiSigma(), bench.loSigma(), outcome.bestShift,
                                modelAt);
    out.dof = std::max(1, bench.windowFrames() - 1);
    out.first = bench.windowFirst();
    out.last = bench.windowLast();
    if (!std::isfinite(out.chi2)) return out;

    // Half as many draws as the error bars take: the chance matters near 1 %, where that is plenty.
    const std::int32_t count = std::max(100, drawSettings.draws / 2);
    const DrawRun run = drawRunOf(drawSettings, progress);
    const DrawFitter fitter(model, bench.offsets(), drawSettings.threads);
    const std::vector<double> truth = bench.truthOf(model, {}, outcome.bestShift);
    std::vector<DrawBench::Batch> batches(std::size_t(batchWorkers(count, run)), bench.batch());
    std::vector<double> drawn(static_cast<std::size_t>(count));
    const bool finished = forEachBatch(count, run, [&](std::int32_t first, std::size_t n, int worker) {
        DrawBench::Batch& b = batches[std::size_t(worker)];
        for (std::size_t k = 0; k < n; ++k) b.normals[k].reseed(drawSeed(drawSettings.seed, modelTestStream, first + std::int32_t(k)));
        bench.drawBatchOf(b, n, [&](std::size_t) -> const std::vector<double>& { return truth; }, measured, 1.0, fitter);
        for (std::size_t k = 0; k < n; ++k) {
            const DrawBench::Drawn& d = b.drawn[k];
            drawn[std::size_t(first) + k] =
                bench.windowChi2(b.scratch[k].curve, d.hi, d.lo, d.hiSigma, d.loSigma, d.shift, modelAt);
        }
    });
    if (!finished) return ModelFitTest{};
    std::int32_t reached = 0;
    for (double chi2 : drawn) reached += chi2 >= out.chi2;
    std::sort(drawn.begin(), drawn.end());
    double sum = 0;
    for (double v : drawn) sum += v;
    out.draws = count;
    out.drawnMean = sum / double(count);
    out.drawnLimit = quantile(drawn, 1 - modelFitLimit);
    out.probability = double(reached + 1) / double(count + 1);
    out.done = true;
    return out;
}

double largestStarDiameterMas(double magV, double colourBV) {
    if (!std::isfinite(magV) || magV == 0) return std::numeric_limits<double>::infinity();
    const StarTemperature t = starTemperatureFor(colourBV);
    const StarTemperature sun = starTemperatureFor(defaultColourBV);
    // Planck's law at 550 nm: the surface brightness goes as 1 / (exp(hc / (lambda k T)) - 1).
    constexpr double hcOverLambdaK = 1.438776877e7 / 550.0;
    const double brightnessRatio = std::expm1(hcOverLambdaK / double(t.kelvin)) / std::expm1(hcOverLambdaK / double(sun.kelvin));
    // The Sun: 1919 arcsec across at V = -26.76.
    const double diameter = 1.9193e6 * std::pow(10.0, -0.2 * (magV + 26.76)) * std::sqrt(brightnessRatio);
    return std::isfinite(diameter) ? 1.5 * diameter : std::numeric_limits<double>::infinity();
}

EdgeSmoothing measureEdgeSmoothing(const FrameArray& frames, std::int32_t e, EventKind kind, const RangeEnds& ends,
                                   const LevelStatistics& levels, const DiffractionModel& model,
                                   const FitSettings& settings, const FitOutcome& outcome, const MeasuredNoise& noise,
                                   double largestMas, const ErrorDrawSettings& drawSettings) {
    EdgeSmoothing out;
    DrawBench bench(e, kind, ends, levels, model, settings, outcome);
    if (!bench.usable() || !model.built() || std::int64_t(bench.first()) + std::int64_t(bench.size()) >
                                                 std::int64_t(frames.size()))
        return out;
    const std::vector<double> values = measuredCurve(frames, bench);
    const double E = settings.frameIntervalMs;
    const std::int32_t reach = std::int32_t(std::clamp(nearest(2 * E * 10), std::int64_t(1), std::int64_t(maxShift)));
    const std::int32_t fromShift = std::max(-maxShift, outcome.bestShift - reach);
    const std::int32_t toShift = std::min(maxShift, outcome.bestShift + reach);
    double lowOffset = 0, highOffset = 0;
    for (std::int32_t i = bench.first(); i < bench.first() + std::int32_t(bench.size()); ++i) {
        lowOffset = std::min(lowOffset, bench.offsetOf(i));
        highOffset = std::max(highOffset, bench.offsetOf(i));
    }
    const std::int64_t from = std::int64_t(fromShift) + std::int64_t(std::floor(lowOffset)) - 1;
    const std::int64_t to = std::int64_t(toShift) + std::int64_t(std::ceil(highOffset)) + 1;
    const std::vector<double> profile = StripProfile{}.samples();
    const double rho = std::clamp(noise.rho, 0.0, 0.9);
    const double stretch = (1 + rho) / (1 - rho);
    // The least chi-square over the shifts (how well the disk can fit the edge: its weight), and
    // the shift the event fit itself would take with that disk's model — the least plain sum of
    // squares, the lower shift on a tie — where its truth stands: a truth placed by another
    // criterion would stand off the fitted time by the two criteria's difference on this noise,
    // and widen the bars by it even where the disk changes nothing.
    const auto fitRangeChi2 = [&](const std::function<double(std::int64_t)>& at, std::int32_t& placedShift,
                                  std::int32_t& chi2Shift) {
        double best = std::numeric_limits<double>::infinity();
        double bestSquares = std::numeric_limits<double>::infinity();
        for (std::int32_t s = fromShift; s <= toShift; ++s) {
            double chi2 = 0, squares = 0;
            for (std::int32_t i = ends.fitFirst; i <= ends.fitLast; ++i) {
                const double m = at(nearest(double(s) + bench.offsetOf(i)));
                const double share = std::clamp(m, 0.0, 1.0);
                const double var = bench.loSigma() * bench.loSigma() +
                                   (bench.hiSigma() * bench.hiSigma() - bench.loSigma() * bench.loSigma()) * share;
                const double r = values[std::size_t(i - bench.first())] - (outcome.lo + (outcome.hi - outcome.lo) * m);
                if (var > 0) chi2 += r * r / var;
                squares += r * r;
            }
            if (chi2 < best) {
                best = chi2;
                chi2Shift = s;
            }
            if (squares < bestSquares) {
                bestSquares = squares;
                placedShift = s;
            }
        }
        return best;
    };
    // The diameters tried, up to the largest asked for whose crossing the truths can take.
    const ModelInputs& in = model.inputs();
    const double largest = std::min(largestMas, 2.0);
    std::vector<std::int64_t> radii;
    for (std::int32_t k = 0; double(k) * edgeDiameterStepMas <= largest + 1e-9; ++k) {
        const double diameter = double(k) * edgeDiameterStepMas;
        const std::int64_t r = diskCrossingSteps(in, diameter);
        if (r > largestTruthDiskSteps) break;
        out.diametersMas.push_back(diameter);
        radii.push_back(r);
    }
    // Each diameter on its own, each thread with its own smoothing tables.
    const std::size_t count = radii.size();
    std::vector<double> chi2s(count), windowChi2s(count);
    out.shifts.assign(count, outcome.bestShift);
    const DrawRun run = drawRunOf(drawSettings, {});
    struct Work {
        CorrelationWork work;
        std::vector<double> table;
    };
    std::vector<Work> works(std::size_t(drawWorkers(std::int32_t(count), run)));
    const bool finished = forEachDraw(std::int32_t(count), run, [&](std::int32_t k, int worker) {
        const std::int64_t r = radii[std::size_t(k)];
        std::function<double(std::int64_t)> at = [&model](std::int64_t step) { return model.modelAt(step); };
        if (r >= 1) {
            std::vector<double>& table = works[std::size_t(worker)].table;
            table = smoothedModel(model, diskKernel(profile, int(r)), from, to, works[std::size_t(worker)].work);
            at = [&table, from, to](std::int64_t step) { return table[std::size_t(std::clamp(step, from, to) - from)]; };
        }
        std::int32_t chi2Shift = outcome.bestShift;
        chi2s[std::size_t(k)] = fitRangeChi2(at, out.shifts[std::size_t(k)], chi2Shift);
        windowChi2s[std::size_t(k)] =
            bench.windowChi2(values, outcome.hi, outcome.lo, bench.hiSigma(), bench.loSigma(), chi2Shift, at);
    });
    if (!finished) return EdgeSmoothing{};
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < count; ++k) {
        if (chi2s[k] < least) {
            least = chi2s[k];
            out.bestMas = out.diametersMas[k];
            out.bestWindowChi2 = windowChi2s[k];
        }
    }
    double sum = 0;
    for (double chi2 : chi2s) {
        const double w = std::isfinite(chi2) && std::isfinite(least) ? std::exp(-(chi2 - least) / (2 * stretch)) : 0.0;
        out.weights.push_back(w);
        sum += w;
    }
    if (sum > 0) {
        for (double& w : out.weights) w /= sum;
    } else {
        out.weights.assign(out.weights.size(), 0.0);
        if (!out.weights.empty()) out.weights[0] = 1;
    }
    return out;
}

SimulatedErrors simulateFitErrors(std::int32_t e, EventKind kind, const RangeEnds& ends,
                                  const LevelStatistics& levels, const DiffractionModel& model,
                                  const FitSettings& settings, const FitOutcome& outcome,
                                  const MeasuredNoise& measured, const ErrorDrawSettings& drawSettings,
                                  const DrawProgress& progress, std::span<const DiffractionModel> truthColours,
                                  const DrawTruths& more) {
    SimulatedErrors out;
    DrawBench bench(e, kind, ends, levels, model, settings, outcome);
    if (!bench.usable() || drawSettings.draws < 1) return out;
    const bool d = kind == EventKind::D;

    // The draws' true curves: the model's, or one per colour when the colour is not known; each
    // with the star disks the edge allows, made when first drawn.
    std::vector<const DiffractionModel*> colours;
    for (const DiffractionModel& m : truthColours)
        if (m.built()) colours.push_back(&m);
    out.colours = static_cast<std::int32_t>(colours.size());
    if (colours.empty()) colours.push_back(&model);
    std::vector<double> diskWeights{1.0};
    std::vector<std::vector<double>> kernels(1);
    // Each disk's truth stands where that disk fits the edge.
    std::vector<std::int32_t> truthShifts{outcome.bestShift};
    if (more.disk && !more.disk->weights.empty()) {
        const std::vector<double> profile = StripProfile{}.samples();
        diskWeights = more.disk->weights;
        kernels.assign(diskWeights.size(), {});
        truthShifts.assign(diskWeights.size(), outcome.bestShift);
        if (more.disk->shifts.size() == diskWeights.size()) truthShifts = more.disk->shifts;
        for (std::size_t k = 0; k < diskWeights.size(); ++k) {
            const std::int64_t r = diskCrossingSteps(model.inputs(), more.disk->diametersMas[k]);
            if (r >= 1 && r <= largestTruthDiskSteps) kernels[k] = diskKernel(profile, int(r));
            // A disk too small to smooth is the model's point, which stands where the fit put it.
            if (kernels[k].empty()) truthShifts[k] = outcome.bestShift;
            if (diskWeights[k] > 1e-6) out.largestDiameterMas = std::max(out.largestDiameterMas, more.disk->diametersMas[k]);
        }
    }
    out.rho = measured.rho;
    const double timeBase = std::isfinite(measured.timeBaseMs) ? std::max(measured.timeBaseMs, 0.0) : 0.0;
    out.timeBaseMs = timeBase;
    out.noiseFactor = std::isfinite(more.noiseFactor) ? std::max(1.0, more.noiseFactor) : 1.0;

    // Each draw's disk, picked from a stream of its own, so that the noise of every draw is the
    // same with or without disks; its colour in turn.
    const std::int32_t count = drawSettings.draws;
    const std::size_t disks = diskWeights.size();
    std::vector<std::size_t> diskOf(std::size_t(count), 0);
    if (disks > 1) {
        for (std::int32_t draw = 0; draw < count; ++draw) {
            double u = Normal(drawSeed(drawSettings.seed, diskPickStream, draw)).uniform();
            std::size_t disk = 0;
            while (disk + 1 < disks && u >= diskWeights[disk]) u -= diskWeights[disk++];
            diskOf[std::size_t(draw)] = disk;
        }
    }
    // The truths (colour and disk) and the disks' own fitters the draws take, made before the
    // draws start: made on the way, they would be a cache the threads share.
    std::vector<char> truthUsed(colours.size() * disks, 0), fitterUsed(disks, 0);
    for (std::int32_t draw = 0; draw < count; ++draw) {
        const std::size_t disk = diskOf[std::size_t(draw)];
        truthUsed[(std::size_t(draw) % colours.size()) * disks + disk] = 1;
        if (!kernels[disk].empty()) fitterUsed[disk] = 1;
    }
    // With a disk, the time the draws check is that of its own model's fit: a star of that disk
    // would have been where its model fits the edge (truthShifts), give or take how well that fit
    // times such an edge, and the point model's time stands off it by what the measured edge
    // says (outcome.bestShift - truthShifts). Timing the draws with the point model instead
    // would measure how the point fit's bias changes with where the edge falls in its frame —
    // steeply for a smooth edge — at the one place the truth was put, a place only known as well
    // as the disk's own fit knows it.
    const auto makeDiskFitter = [&](std::size_t disk, CorrelationWork& work) {
        const double E = settings.frameIntervalMs;
        const std::int32_t reach = std::int32_t(std::clamp(nearest(3 * E * 10), std::int64_t(1), std::int64_t(maxShift)));
        const std::int32_t fromShift = std::max(-maxShift, truthShifts[disk] - reach);
        const std::int32_t toShift = std::min(maxShift, truthShifts[disk] + reach);
        double lowOffset = 0, highOffset = 0;
        for (double o : bench.offsets()) {
            lowOffset = std::min(lowOffset, o);
            highOffset = std::max(highOffset, o);
        }
        const std::int64_t from = std::int64_t(fromShift) + std::int64_t(std::floor(lowOffset)) - 1;
        const std::int64_t to = std::int64_t(toShift) + std::int64_t(std::ceil(highOffset)) + 1;
        const std::vector<double> table = smoothedModel(model, kernels[disk], from, to, work);
        return std::make_unique<DrawFitter>(
            [&table, from, to](std::int64_t step) { return table[std::size_t(std::clamp(step, from, to) - from)]; },
            bench.offsets(), fromShift, toShift);
    };
    struct Job {
        std::size_t truth;    // colour x disks + disk, or
        std::size_t fitter;   // the disk whose fitter is made
        bool isTruth = true;
    };
    std::vector<Job> jobs;
    for (std::size_t k = 0; k < truthUsed.size(); ++k)
        if (truthUsed[k]) jobs.push_back({k, 0, true});
    for (std::size_t k = 0; k < disks; ++k)
        if (fitterUsed[k]) jobs.push_back({0, k, false});
    std::vector<std::vector<double>> truths(colours.size() * disks);
    std::vector<std::unique_ptr<DrawFitter>> diskFitters(disks);
    DrawRun run = drawRunOf(drawSettings, {});
    std::vector<CorrelationWork> works(std::size_t(drawWorkers(std::int32_t(jobs.size()), run)));
    const bool prepared = forEachDraw(std::int32_t(jobs.size()), run, [&](std::int32_t j, int worker) {
        const Job& job = jobs[std::size_t(j)];
        if (job.isTruth) {
            const std::size_t colour = job.truth / disks, disk = job.truth % disks;
            truths[job.truth] = bench.truthOf(*colours[colour], kernels[disk], truthShifts[disk]);
        } else {
            diskFitters[job.fitter] = makeDiskFitter(job.fitter, works[std::size_t(worker)]);
        }
    });
    if (!prepared) return SimulatedErrors{};

    const DrawFitter fitter(model, bench.offsets(), drawSettings.threads);
    run.progress = progress;
    std::vector<DrawBench::Batch> batches(std::size_t(batchWorkers(count, run)), bench.batch());
    out.errorsMs.assign(std::size_t(count), 0.0);
    const auto truthOf = [&](std::int32_t draw) -> const std::vector<double>& {
        return truths[(std::size_t(draw) % colours.size()) * disks + diskOf[std::size_t(draw)]];
    };
    const bool finished = forEachBatch(count, run, [&](std::int32_t first, std::size_t n, int worker) {
        DrawBench::Batch& b = batches[std::size_t(worker)];
        for (std::size_t k = 0; k < n; ++k) b.normals[k].reseed(drawSeed(drawSettings.seed, barsStream, first + std::int32_t(k)));
        bench.drawBatchOf(b, n, [&](std::size_t k) -> const std::vector<double>& { return truthOf(first + std::int32_t(k)); },
                          measured, out.noiseFactor, fitter);
        for (std::size_t k = 0; k < n; ++k) {
            const std::int32_t draw = first + std::int32_t(k);
            const DrawBench::Drawn& drawn = b.drawn[k];
            const std::size_t disk = diskOf[std::size_t(draw)];
            // Fitted less true, in shifts.
            std::int32_t error = drawn.shift - truthShifts[disk];
            if (!kernels[disk].empty()) {
                const std::int32_t diskShift = diskFitters[disk]->bestShift(b.scratch[k].z, drawn.hi - drawn.lo);
                error = (outcome.bestShift - truthShifts[disk]) + (diskShift - truthShifts[disk]);
            }
            // D: the event time is the reference less the shift; R: plus the shift.
            double errorMs = double(error) * 0.1 * (d ? -1.0 : 1.0);
            // The frame times' own error moves the event's UTC time with it.
            if (timeBase > 0) errorMs += timeBase * b.normals[k]();
            out.errorsMs[std::size_t(draw)] = errorMs;
        }
    });
    if (!finished) return SimulatedErrors{};
    fillIntervals(out);
    out.draws = count;
    out.done = true;
    return out;
}

std::vector<DiffractionModel> colourModels(const ModelInputs& inputs, std::span<const double> coloursBV,
                                           const ErrorDrawSettings& drawSettings) {
    std::vector<DiffractionModel> built(coloursBV.size());
    std::vector<char> usable(coloursBV.size(), 0);
    const bool finished =
        forEachDraw(std::int32_t(coloursBV.size()), drawRunOf(drawSettings, {}), [&](std::int32_t k, int) {
            ModelInputs in = inputs;
            in.colourBV = coloursBV[std::size_t(k)];
            DiffractionModel& m = built[std::size_t(k)];
            usable[std::size_t(k)] = m.buildModel(in) == ModelBuild::Built && !m.defaultColourUsed();
        });
    std::vector<DiffractionModel> out;
    if (!finished) return out;
    for (std::size_t k = 0; k < built.size(); ++k)
        if (usable[k]) out.push_back(std::move(built[k]));
    return out;
}

FalseAlarm falseAlarmProbability(const FrameArray& frames, std::int32_t e, EventKind kind, const FitRanges6& r,
                                 std::int32_t first, std::int32_t last, const MeasuredNoise& noise,
                                 const ErrorDrawSettings& drawSettings, const DrawProgress& progress) {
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
    const auto scaledDrop = [&](const std::vector<double>& values, std::vector<double>& prefix, double& scale,
                                std::optional<bool> disappearance) {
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
    std::vector<double> measured(n), measuredPrefix(n + 1);
    for (std::size_t k = 0; k < n; ++k) measured[k] = frames[std::size_t(from) + k].object(1).netSignal;
    double observedScale = 0;
    const double observed = scaledDrop(measured, measuredPrefix, observedScale, kind == EventKind::D);
    out.observedDrop = observed * observedScale;

    struct Scratch {
        std::vector<double> draw, prefix;
    };
    const DrawRun run = drawRunOf(drawSettings, progress);
    std::vector<Scratch> scratch(std::size_t(drawWorkers(drawSettings.draws, run)),
                                 Scratch{std::vector<double>(n), std::vector<double>(n + 1)});
    std::vector<double> nullDrops(std::size_t(drawSettings.draws));
    const bool finished = forEachDraw(drawSettings.draws, run, [&](std::int32_t k, int worker) {
        Normal normal(drawSeed(drawSettings.seed, falseAlarmStream, k));
        Scratch& s = scratch[std::size_t(worker)];
        const DrawCorrelation c = plausibleCorrelation(normal, noise);
        correlatedNoise(normal, c.rho, c.decay, s.draw);
        double scale = 0;
        nullDrops[std::size_t(k)] = scaledDrop(s.draw, s.prefix, scale, std::nullopt);
    });
    if (!finished) return FalseAlarm{};
    std::int32_t reached = 0;
    for (double drop : nullDrops) reached += drop >= observed;
    std::sort(nullDrops.begin(), nullDrops.end());
    out.draws = drawSettings.draws;
    out.probability = double(reached + 1) / double(drawSettings.draws + 1);
    out.smallestDetectableDrop = quantile(nullDrops, 0.99865) * observedScale;
    out.done = true;
    return out;
}

} // namespace orv

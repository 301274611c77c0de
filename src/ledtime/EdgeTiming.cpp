#include "ledtime/EdgeTiming.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/Numeric.h"
#include "ledtime/LineSums.h"
#include "ledtime/RobustStatistics.h"
#include "ledtime/RampFit.h"

namespace orv {

namespace {

// The level of an exposure lit from start to end: a straight line through those of the
// recording against the frame number, so that an LED that brightens or fades slowly does not
// bias the shares. Every onset is read against the same line, fitted to all of them, so its
// error is shared by the onsets and does not average out; it is kept apart.
class FullLevel {
public:
    FullLevel(const std::vector<std::int32_t>& frames, const std::vector<double>& levels) {
        // A first line, then again without levels far from it (a frame the flash did not fill
        // after all, a cosmic ray in the area).
        std::vector<char> keep(frames.size(), 1);
        for (int pass = 0; pass < 2; ++pass) {
            LineSums sums;
            for (std::size_t k = 0; k < frames.size(); ++k)
                if (keep[k]) sums.add(double(frames[k]), levels[k]);
            line_ = sums.fit();
            std::vector<double> misses;
            for (std::size_t k = 0; k < frames.size(); ++k)
                if (keep[k]) misses.push_back(levels[k] - at(frames[k]));
            sigma_ = robustSigma(misses);
            for (std::size_t k = 0; k < frames.size(); ++k)
                keep[k] = std::fabs(levels[k] - at(frames[k])) <= std::max(5 * sigma_, 1e-9 * std::fabs(at(frames[k])));
        }
        count_ = double(std::count(keep.begin(), keep.end(), 1));
        double mean = 0;
        for (std::size_t k = 0; k < frames.size(); ++k) mean += keep[k] ? double(frames[k]) : 0;
        mean_ = count_ > 0 ? mean / count_ : 0;
        for (std::size_t k = 0; k < frames.size(); ++k)
            if (keep[k]) spread_ += (double(frames[k]) - mean_) * (double(frames[k]) - mean_);
    }

    double at(std::int32_t frame) const { return line_.slope * double(frame) + line_.intercept; }
    // Scatter of one level about the line, and the standard error of the line at a frame.
    double sigma() const { return sigma_; }
    double standardError(std::int32_t frame) const {
        if (!(count_ > 0)) return sigma_;
        const double d = double(frame) - mean_;
        return sigma_ * std::sqrt(1 / count_ + (spread_ > 0 ? d * d / spread_ : 0));
    }

private:
    LineFit line_;
    double sigma_ = 0;
    double count_ = 0;
    double mean_ = 0;
    double spread_ = 0;
};

// A run of frames above the dark threshold, one after another in the exposure sequence.
struct LitRun {
    std::int32_t first = 0;
    std::int32_t last = 0;
    bool darkBefore = false; // the exposure just before was read, and dark
    bool darkAfter = false;
};

EdgeTiming refuse(EdgeTiming t, EdgeRefusal why, std::string reason) {
    t.refusal = why;
    t.reason = std::move(reason);
    t.lines.clear();
    return t;
}

// Corrections are known only modulo a second: each is taken within half a second of `near`.
double unwrapNear(double correctionMs, double nearMs) {
    return correctionMs - 1000.0 * std::nearbyint((correctionMs - nearMs) / 1000.0);
}

struct WeightedMean {
    double mean = 0;
    double predictedSe = 0; // from the onsets' own sigmas
    double chiSquarePerFreedom = 0;
    double scatter = 0;
};

WeightedMean weightedMean(const std::vector<const TimedEdge*>& edges) {
    WeightedMean m;
    double sw = 0, swc = 0;
    for (const TimedEdge* e : edges) {
        const double w = 1 / (e->sigmaMs * e->sigmaMs);
        sw += w;
        swc += w * e->correctionMs;
    }
    if (!(sw > 0)) return m;
    m.mean = swc / sw;
    m.predictedSe = std::sqrt(1 / sw);
    if (edges.size() >= 2) {
        double chi = 0, squares = 0;
        for (const TimedEdge* e : edges) {
            const double d = e->correctionMs - m.mean;
            chi += d * d / (e->sigmaMs * e->sigmaMs);
            squares += d * d;
        }
        const double freedom = double(edges.size() - 1);
        m.chiSquarePerFreedom = chi / freedom;
        m.scatter = std::sqrt(squares / freedom);
    }
    return m;
}

} // namespace

std::string tooNoisyReason(double standardErrorMs) {
    return "the LED levels are too noisy to time the second: the correction would be uncertain by " +
           fixed(standardErrorMs, standardErrorMs < 10 ? 2 : 1) + " ms, more than a tenth of the exposure";
}

EdgeTiming timeFlashEdges(const MeasurementState& state, const NonLedZone& zone, double exposureMs,
                          const EdgeTimingOptions& options) {
    EdgeTiming t;
    const std::int32_t n = static_cast<std::int32_t>(state.frames.size());
    const double interval = state.fittedIntervalMs;
    // A frame interval of more than a few seconds comes from stamps that are no times.
    if (!(interval > 0) || !(interval < 1e5) || n < 3)
        return refuse(t, EdgeRefusal::NoInterval, "the frame interval is not known, so no flash can be timed");
    t.intervalMs = interval;
    // Exposures noticeably shorter than the interval leave a gap between them in which an onset
    // is seen by no exposure.
    t.deadTime = exposureMs > 0 && exposureMs < interval;
    t.exposureMs = t.deadTime ? exposureMs : interval;
    const double exposure = t.exposureMs;

    const auto usable = [&](std::int32_t i) {
        const FrameRecord& f = state.frameRecord(i);
        return !f.dropFlag && f.sequenceNumber >= 0 && !zone.contains(i) && std::isfinite(f.ledLevel);
    };
    // Frames i and i + 1 are two exposures one after the other.
    const auto adjacent = [&](std::int32_t i) {
        return i >= 0 && i + 1 < n && usable(i) && usable(i + 1) &&
               state.frameRecord(i + 1).sequenceNumber == state.frameRecord(i).sequenceNumber + 1;
    };
    const auto level = [&](std::int32_t i) { return state.frameRecord(i).ledLevel; };

    std::vector<double> levels;
    levels.reserve(std::size_t(n));
    for (std::int32_t i = 0; i < n; ++i)
        if (usable(i)) levels.push_back(level(i));
    if (levels.size() < 3) return refuse(t, EdgeRefusal::NoFlash, "too few frames were read to find the LED");
    // The LED is on for part of every second, so the top half-percent of the frames is lit, and
    // half of that level parts lit frames from dark ones.
    std::vector<double> sorted = levels;
    const auto top = sorted.begin() + std::ptrdiff_t(double(sorted.size() - 1) * 0.995);
    std::nth_element(sorted.begin(), top, sorted.end());
    const double split = 0.5 * *top;
    std::vector<double> dark, lit;
    for (double v : levels) (v > split ? lit : dark).push_back(v);
    if (!(split > 0) || lit.empty() || dark.size() < 3)
        return refuse(t, EdgeRefusal::NoFlash, "no flash of the LED stands out from its dark level");
    t.darkSigma = robustSigma(dark);
    const double roughFull = median(lit);
    // Below this a frame counts as dark; a sliver of flash below it is caught at the onset by
    // adding the frame before to the next one (see below), or lost.
    const double threshold = std::max(4 * t.darkSigma, 0.02 * roughFull);
    if (!(roughFull > 2 * threshold))
        return refuse(t, EdgeRefusal::NoFlash, "the LED is too faint to tell from the noise of its dark level");

    // Runs of lit exposures.
    std::vector<LitRun> runs;
    for (std::int32_t i = 0; i < n; ++i) {
        if (!usable(i) || level(i) <= threshold) continue;
        LitRun r{i, i, adjacent(i - 1) && level(i - 1) <= threshold, false};
        while (adjacent(r.last) && level(r.last + 1) > threshold) ++r.last;
        r.darkAfter = adjacent(r.last) && level(r.last + 1) <= threshold;
        runs.push_back(r);
        i = r.last;
    }
    // An exposure inside a run has lit neighbours on both sides, so the flash covered it from
    // start to end.
    std::vector<std::int32_t> fullFrames;
    std::vector<double> fullLevels;
    for (const LitRun& r : runs)
        for (std::int32_t i = r.first + 1; i < r.last; ++i) {
            fullFrames.push_back(i);
            fullLevels.push_back(level(i));
        }
    t.fullyLitFrames = std::int32_t(fullFrames.size());
    if (fullFrames.size() < 3)
        return refuse(t, EdgeRefusal::NeverFullyLit,
                      "no exposure is lit by the LED from its start to its end, so the level of a partly "
                      "lit one cannot be read as a share of it (a flash shorter than two frames?)");
    const FullLevel full(fullFrames, fullLevels);
    t.fullLevel = full.at(n / 2);
    t.litSigma = full.sigma();
    if (!(t.fullLevel > 2 * threshold))
        return refuse(t, EdgeRefusal::NoFlash, "the LED is too faint to tell from the noise of its dark level");
    const double darkVar = t.darkSigma * t.darkSigma;
    const double litVar = t.litSigma * t.litSigma;
    // A cut exposure must stand clear of a full one, or it may be a full one read low.
    const double clearOfFull = std::max(4 * t.litSigma, 0.02 * t.fullLevel);

    // The lit share of frame i and its variance (in squared levels), the level's noise growing
    // from the dark one to the lit one with the share.
    struct Share {
        double share = 0;
        double variance = 0;
    };
    const auto shareOf = [&](std::int32_t i, double fullHere) {
        const double s = level(i) / fullHere;
        const double w = std::clamp(s, 0.0, 1.0);
        return Share{s, (1 - w) * darkVar + w * litVar};
    };
    // The share of the exposures about an onset (or end) of a flash: the frame itself, and where
    // exposures fill their intervals and the frame is mostly lit, the dark neighbour too, which
    // then holds whatever sliver of the flash fell below the threshold. nullopt where the share
    // cannot be read: an exposure lit almost throughout with a gap before it.
    const auto borderShare = [&](std::int32_t frame, std::int32_t neighbour, double fullHere) -> std::optional<Share> {
        Share s = shareOf(frame, fullHere);
        if (s.share <= 0.5) return s;
        if (t.deadTime) {
            if (level(frame) > fullHere - clearOfFull) return std::nullopt;
            return s;
        }
        const Share other = shareOf(neighbour, fullHere);
        return Share{s.share + other.share, s.variance + darkVar};
    };

    std::int32_t borderOnsets = 0;
    std::vector<double> lengths;
    for (const LitRun& r : runs) {
        // A run of one exposure may hold the whole flash: its share says nothing of the onset.
        if (r.last == r.first || !r.darkBefore) continue;
        const std::int32_t i = r.first;
        const double fullHere = full.at(i);
        // The full level's line may run low far from its points; a share needs a clear level.
        if (!(fullHere > threshold)) continue;
        const auto onset = borderShare(i, i - 1, fullHere);
        if (!onset) {
            ++borderOnsets;
            continue;
        }
        TimedEdge e;
        e.frame = i;
        e.sequenceNumber = state.frameRecord(i).sequenceNumber;
        e.litShare = onset->share;
        e.offsetMs = -onset->share * exposure;
        e.sigmaMs = std::max(exposure * std::sqrt(onset->variance) / fullHere, 1e-4);
        const TickTime end = state.frameRecord(i).sequenceTime;
        e.correctionMs = correctionForOnset(addTicks(end, nearest(e.offsetMs * double(ticksPerMillisecond))));
        t.edges.push_back(e);
        // The flash's length, from its onset to the end of its last exposure's lit share.
        if (r.darkAfter) {
            const std::int32_t j = r.last;
            if (const auto off = full.at(j) > threshold ? borderShare(j, j + 1, full.at(j)) : std::nullopt) {
                const double endOfLast = double(tickDifference(state.frameRecord(j).sequenceTime, end)) /
                                         double(ticksPerMillisecond);
                lengths.push_back(endOfLast - exposure + off->share * exposure - e.offsetMs);
            }
        }
    }
    t.flashLengthMs = lengths.empty() ? 0 : median(lengths);
    if (t.edges.empty())
        return refuse(t, EdgeRefusal::NoCutExposure,
                      borderOnsets > 0 ? "every flash begins between two exposures or at the border of one, so no "
                                         "exposure says where the second began"
                                       : "no flash onset lies between a dark exposure and a lit one");

    // Corrections are known modulo a second; bring them together, then leave out onsets far
    // from the rest (a star or a satellite crossing the area, a frame read wrongly).
    std::vector<double> corrections;
    for (TimedEdge& e : t.edges) {
        e.correctionMs = unwrapNear(e.correctionMs, t.edges.front().correctionMs);
        corrections.push_back(e.correctionMs);
    }
    const double middle = median(corrections);
    for (TimedEdge& e : t.edges) e.correctionMs = unwrapNear(e.correctionMs, middle);
    corrections.clear();
    for (const TimedEdge& e : t.edges) corrections.push_back(e.correctionMs);
    const double spread = robustSigma(corrections);
    std::vector<const TimedEdge*> used;
    for (TimedEdge& e : t.edges) {
        e.used = std::fabs(e.correctionMs - middle) <= std::max({5 * spread, 5 * e.sigmaMs, 0.01});
        if (e.used) used.push_back(&e);
    }
    t.usedEdges = std::int32_t(used.size());
    if (t.usedEdges < std::max(options.minEdges, 1))
        return refuse(t, EdgeRefusal::TooFewEdges,
                      "only " + std::to_string(t.usedEdges) + " flash onset" + (t.usedEdges == 1 ? "" : "s") +
                          " could be timed within an exposure; at least " + std::to_string(options.minEdges) +
                          " are needed");

    const WeightedMean all = weightedMean(used);
    // Where the onsets scatter more than their levels' noise says, the scatter is the measure.
    const double inflation = std::sqrt(std::max(1.0, all.chiSquarePerFreedom));
    // The full level is shared by every onset: its error does not average out.
    double meanShare = 0;
    for (const TimedEdge* e : used) meanShare += e->litShare;
    meanShare /= double(used.size());
    const double common = meanShare * exposure * full.standardError(n / 2) / std::max(t.fullLevel, 1e-12);
    t.correctionMs = all.mean;
    t.scatterMs = all.scatter;
    t.standardErrorMs = std::hypot(all.predictedSe * inflation, common);
    if (!(t.standardErrorMs <= options.maxStandardErrorShare * exposure))
        return refuse(t, EdgeRefusal::TooNoisy, tooNoisyReason(t.standardErrorMs));

    // Lines for the table: the used onsets in frame order, pooled into groups of at least three.
    const std::size_t groups =
        std::size_t(std::clamp<std::int64_t>(t.usedEdges / 3, 1, std::max(options.maxLines, 1)));
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t from = g * used.size() / groups;
        const std::size_t to = (g + 1) * used.size() / groups;
        const std::vector<const TimedEdge*> part(used.begin() + std::ptrdiff_t(from), used.begin() + std::ptrdiff_t(to));
        const WeightedMean m = weightedMean(part);
        const TimedEdge& centre = *part[part.size() / 2];
        LedCorrectionLine line;
        line.frameIndex = centre.frame;
        line.sequenceNumber = centre.sequenceNumber;
        line.offsetMs = centre.offsetMs;
        line.correctionMs = m.mean;
        line.errorMs = std::hypot(m.predictedSe * inflation, common);
        line.offsetSeMs = line.errorMs;
        line.fromEdges = true;
        t.lines.push_back(line);
    }
    t.refusal = EdgeRefusal::None;
    return t;
}

} // namespace orv

/*
 * Times a disappearance or reappearance by sliding a diffraction model along the measured light
 * curve and keeping the shift with the least squared misfit. The ranges about the event frame come
 * first, since they flag the frames and give the ends that everything later reads. From them
 * follow the direction of the event, the two light levels with their scatter, and the fit itself,
 * which also turns noise and model slope into a timing error. The fitted curve is then rebuilt
 * from the stored outcome with the same step arithmetic. Model steps are 0.1 ms, and one step is
 * 1000 time ticks.
 */
#include "eventfit/EventFit.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/Numeric.h"

namespace orv {

namespace {

// Ranges, levels and fit all take their light from here, so they stay on one scale.
double signalOf(const FrameRecord& f) {
    return f.object(1).netSignal;
}

// Mean and sample deviation of object 1 over first..last; a deviation of fewer than three
// frames means nothing and is given as 1000.
void meanAndSigma(const FrameArray& frames, std::int32_t first, std::int32_t last, double& mean, double& sigma,
                  std::int32_t& count) {
    // The floor of 1 keeps the division below defined for a reversed range, which then gives a
    // mean of 0. The ends are used as indices unchecked, so callers must rule out negative ones
    // first.
    count = std::max(1, last - first + 1);
    double sum = 0;
    for (std::int32_t i = first; i <= last; ++i) sum += signalOf(frames[std::size_t(i)]);
    mean = sum / count;
    if (count < 3) {
        sigma = 1000.0;
        return;
    }
    double squares = 0;
    for (std::int32_t i = first; i <= last; ++i) {
        const double d = mean - signalOf(frames[std::size_t(i)]);
        squares += d * d;
    }
    sigma = std::sqrt(squares / (count - 1));
}

std::string endText(std::int32_t a, std::int32_t b) {
    return std::to_string(a) + "," + std::to_string(b);
}

} // namespace

// An example is "Pre=80,100 Fol=101,120 Com=80,120"; a range that caught no frame shows its
// negative ends.
std::string RangeEnds::memoLine() const {
    return "Pre=" + endText(preFirst, preLast) + " Fol=" + endText(postFirst, postLast) + " Com=" +
           endText(fitFirst, fitLast);
}

// Rewrites the three range flags of every frame, so flags of an earlier event frame don't linger.
// Ends are clipped to frames that exist, and an end below 0 marks an empty range.
RangeEnds computeRanges(FrameArray& frames, std::int32_t e, const FitRanges6& r) {
    RangeEnds ends;
    // Widened to 64 bits so that adding an offset to the frame number can't overflow.
    const std::int64_t event = e;
    // Without a fit range of its own the fit spans from the outer end of one level range to the
    // outer end of the other, the gap between them included.
    const std::int64_t fitFrom = event + (r.fitRangeShown ? r.fitStart : r.preOuter);
    const std::int64_t fitTo = event + (r.fitRangeShown ? r.fitEnd : r.postOuter);
    const auto note = [](std::int32_t i, std::int32_t& first, std::int32_t& last) {
        if (first < 0) first = i;
        last = i;
    };
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const std::int64_t i = std::int64_t(k);
        FrameRecord& f = frames[k];
        f.inPreRange = event + r.preOuter <= i && i <= event + r.preInner;
        // The event frame itself never counts as post, even with postInner at 0, so it can't enter
        // both levels. With event 100 and offsets -20, 0, 0, 20 the pre range is 80..100 and the
        // post range 101..120.
        f.inPostRange = i > event && event + r.postInner <= i && i <= event + r.postOuter;
        f.inFitRange = fitFrom <= i && i <= fitTo;
        if (f.inPreRange) {
            note(std::int32_t(k), ends.preFirst, ends.preLast);
            ++ends.preCount;
        }
        if (f.inPostRange) {
            note(std::int32_t(k), ends.postFirst, ends.postLast);
            ++ends.postCount;
        }
        if (f.inFitRange) note(std::int32_t(k), ends.fitFirst, ends.fitLast);
    }
    return ends;
}

// Needs the flags set by computeRanges for the same event frame and ranges, because a frame counts
// only if flagged. An empty range has mean 0, and equal means give a disappearance.
EventKind decideEventKind(const FrameArray& frames, std::int32_t e, const FitRanges6& r) {
    const auto meanOver = [&](std::int64_t from, std::int64_t to, bool pre) {
        double sum = 0;
        std::int64_t count = 0;
        for (std::int64_t i = std::max<std::int64_t>(0, from); i <= to && i < std::int64_t(frames.size()); ++i) {
            const FrameRecord& f = frames[std::size_t(i)];
            if (pre ? f.inPreRange : f.inPostRange) {
                sum += signalOf(f);
                ++count;
            }
        }
        return sum / double(std::max<std::int64_t>(count, 1));
    };
    const double pre = meanOver(std::int64_t(e) + r.preOuter, std::int64_t(e) + r.preInner, true);
    const double post = meanOver(std::int64_t(e) + r.postInner, std::int64_t(e) + r.postOuter, false);
    return pre >= post ? EventKind::D : EventKind::R;
}

std::optional<LevelStatistics> computeLevels(const FrameArray& frames, const RangeEnds& ends,
                                             double predictedDropMag) {
    // Both levels are needed for a fit, so one empty range means no statistics at all.
    if (ends.preFirst < 0 || ends.preLast < 0 || ends.postFirst < 0 || ends.postLast < 0) return std::nullopt;
    LevelStatistics s;
    s.preFirst = ends.preFirst;
    s.preLast = ends.preLast;
    s.postFirst = ends.postFirst;
    s.postLast = ends.postLast;
    meanAndSigma(frames, s.preFirst, s.preLast, s.preMean, s.preSigma, s.preCount);
    meanAndSigma(frames, s.postFirst, s.postLast, s.postMean, s.postSigma, s.postCount);
    s.brightLevel = std::max(s.preMean, s.postMean);
    // A prediction that isn't finite is replaced by 1 magnitude. A bright level of 1000 then gives
    // a dark level of 400, and a drop of 2 gives 160.
    const double drop = std::isfinite(predictedDropMag) ? predictedDropMag : 1.0;
    s.predictedDarkLevel = std::pow(0.4, drop) * s.brightLevel;
    return s;
}

// Timing error in frame intervals for a noise-to-signal ratio x, from one of two polynomials that
// meet at 0.5.
double errorPolynomial(double x) {
    static constexpr double low[] = {0.000861085973516832, 0.262693911737246, 10.6156500352604, -62.1345811519649,
                                     156.572146985533,     -57.7858223341369, -108.758169727983};
    static constexpr double high[] = {0.0305187343200233, -0.508930499520982, 7.51029253431152, -4.90320241926873,
                                      4.65091487833908,   -1.57333176862108,  -0.00573391971885274};
    const double* c = x <= 0.5 ? low : high;
    double value = 0;
    // Horner's scheme, so the coefficients are stored from the constant term upwards.
    for (int k = 6; k >= 0; --k) value = value * x + c[k];
    // The result is held to at least x: at x = 0.1 the polynomial gives about 0.086, so 0.1 is
    // returned. For large x the negative leading term would otherwise pull the error down.
    return std::max(value, x);
}

TickTime fitReferenceTime(const FrameRecord& f, const std::string& intervalText) {
    // The exposure's middle is used as soon as either the exposure end or the sequence time is
    // set; only with both below 1 is the stamp time used.
    if (!(f.exposureEndTime < 1 && f.sequenceTime < 1)) return f.exposureMidTime;
    std::int64_t whole = 0;
    const char* end = intervalText.data() + intervalText.size();
    const auto [ptr, ec] = std::from_chars(intervalText.data(), end, whole);
    // The whole text must be an integer: "40" moves the stamp back 40 ms, while "33.37" or an
    // empty text leaves it unmoved.
    if (ec != std::errc() || ptr != end) whole = 0;
    return addTicks(f.stampTime, -whole * ticksPerMillisecond);
}

// Expects ends and levels computed for this same event frame. When it returns early, levels and
// sigma are filled in but `fitted` is not set here, which fittedValues checks.
FitOutcome fitEventTime(const FrameArray& frames, std::int32_t e, EventKind kind, const RangeEnds& ends,
                        const LevelStatistics& levels, const DiffractionModel& model, const FitSettings& settings,
                        AutoFitScores* scores) {
    FitOutcome out;
    out.kind = kind;
    const bool d = kind == EventKind::D;
    if (settings.usePredictedDrop) {
        out.hi = levels.brightLevel;
        out.lo = levels.predictedDarkLevel;
    } else {
        out.hi = d ? levels.preMean : levels.postMean;
        out.lo = d ? levels.postMean : levels.preMean;
    }
    out.sigma = d ? levels.preSigma : levels.postSigma;
    // Keeps the chi-square finite on noiseless light.
    if (out.sigma == 0) out.sigma = 1;
    if (ends.fitFirst < 0 || e < 0 || std::size_t(e) >= frames.size()) return out;

    const double E = settings.frameIntervalMs;
    const double amplitude = out.hi - out.lo;
    // The frames of the fit range: their measured values and their offset from the event frame
    // in model steps (0.1 ms), signed so that later frames lie further into the event.
    struct Point {
        double value;
        double offset;
    };
    std::vector<Point> points;
    for (std::int32_t i = ends.fitFirst; i <= ends.fitLast; ++i) {
        // The time axis is mirrored for a reappearance, so one model serves both kinds. At 40 ms
        // per frame, the second frame after the event lies at +800 steps for a disappearance and
        // -800 for a reappearance.
        const double j = double(i - e);
        points.push_back({signalOf(frames[std::size_t(i)]), d ? E * j * 10.0 : -E * j * 10.0});
    }
    const double invSigma = 1.0 / out.sigma;
    double best = 999'999'999'999'999.0;
    for (std::int32_t s = -maxShift; s <= maxShift; ++s) {
        double sumSq = 0;
        double chi2 = 0;
        for (const Point& p : points) {
            const std::int64_t step = nearest(double(s) + p.offset);
            const double residual = p.value - (amplitude * model.modelAt(step) + out.lo);
            sumSq += residual * residual;
            const double r = residual * invSigma;
            chi2 += r * r;
        }
        out.chi2ByShift[std::size_t(s + maxShift)] = chi2;
        // The plain sum of squares decides; one sigma divides every residual, so chi-square would
        // rank the shifts alike. The strict comparison keeps the lowest shift on a tie, and the
        // score slot ends up holding the least sum.
        if (sumSq < best) {
            best = sumSq;
            out.bestShift = s;
            if (scores) scores->at(scores->current) = sumSq;
        }
    }

    out.referenceTime = fitReferenceTime(frames[std::size_t(e)], settings.intervalText);
    // A positive shift means the edge came before the reference time for a disappearance and after
    // it for a reappearance, because of the mirrored axis. A shift of 300 is 300,000 ticks, or 30
    // ms.
    const std::int64_t shiftTicks = std::int64_t(out.bestShift) * 1000;
    out.eventTime = d ? addTicks(out.referenceTime, -shiftTicks) : addTicks(out.referenceTime, shiftTicks);

    // How far the noise of the unocculted level reaches against the light change.
    const double change = d ? levels.preMean - levels.postMean : levels.postMean - levels.preMean;
    const double unocculted = d ? levels.preMean : levels.postMean;
    const double noise = d ? levels.preSigma : levels.postSigma;
    // Uses the measured levels even when the fit took the predicted drop. A fall from 100 to 40
    // with a sigma of 12 gives 0.2, hence a ratio of 5.
    double ns = 1;
    if (unocculted != 0) {
        if (change != 0) {
            ns = noise / change;
        } else {
            out.noiseKnown = false;
            ns = 1;
        }
    }
    // Noise of exactly zero would make the reciprocal below infinite.
    if (ns == 0) ns = 0.2;
    out.noiseToSignal = ns;
    out.snRatio = 1.0 / ns;

    const double cosAngle = std::cos(settings.contactAngleDeg * 3.14159265358979323846 / 180.0);
    const double slope = model.slopeAt(0);
    const double polynomialMs = errorPolynomial(ns) * E;
    const double slopeMs = slope > 0 ? ns / slope : 0;
    // The larger of two estimates counts. With ns 0.2, 40 ms frames and a slope of 0.02 per ms,
    // the polynomial gives about 8.2 ms and the slope 10 ms, so 10 ms stands; a contact angle of
    // 60 degrees doubles it to 20 ms.
    out.errorMs = std::max(polynomialMs, slopeMs) / (cosAngle > 0 ? cosAngle : 1.0);
    out.fitted = true;

    const std::int32_t h = std::clamp(settings.stepHeightPct, 0, 100);
    // A share of 0 or 100 leaves just one star, and stopping here also keeps the division by share
    // below from meeting zero.
    if (settings.timeDifferenceMs == 0 || h == 0 || h == 100) {
        out.components.push_back(EventComponent{out.eventTime, 100, ns, out.errorMs, true});
        return out;
    }
    // A double star: each component has its own share of the light change, its own noise against
    // that share, and the model's slope at its own instant.
    const std::int64_t half = nearest(double(settings.timeDifferenceMs) * 10000.0 * 0.5);
    // The same half separation as above, in model steps instead of ticks: 100 ms gives 500 steps
    // here and 500,000 ticks there.
    const std::int64_t c = nearest(double(settings.timeDifferenceMs) * 10.0 * 0.5);
    const std::int32_t firstShare = d ? 100 - h : h;
    const std::int32_t secondShare = 100 - firstShare;
    const auto component = [&](TickTime time, std::int32_t share, std::int64_t centre) {
        EventComponent k;
        k.time = time;
        k.sharePct = share;
        // A smaller share stands out less from the same noise: with ns 0.2, a 70 % share has about
        // 0.29 and a 30 % share about 0.67.
        k.noiseToSignal = ns * 100.0 / double(share);
        // The points lie 1 ms either side, so half their difference is the slope per ms. Where the
        // model is flat the error is marked unknown and rests on the polynomial alone.
        const double s = std::fabs(model.modelAt(centre + 10) - model.modelAt(centre - 10)) / 2.0;
        k.errorKnown = s > 0;
        k.errorMs = std::max(errorPolynomial(k.noiseToSignal) * E, s > 0 ? ns / s : 0.0);
        return k;
    };
    // The first component is the earlier event: for D it is the brighter part, for R the one
    // whose share is h; each takes the slope of the model where its own step lies.
    out.components.push_back(component(addTicks(out.eventTime, -half), firstShare, d ? -c : c));
    out.components.push_back(component(addTicks(out.eventTime, half), secondShare, d ? c : -c));
    return out;
}

// Gives one value per frame, the first belonging to ends.fitFirst. Event frame, ends and E must be
// those of the fit, or the stored shift places the curve wrongly.
std::vector<double> fittedValues(const FitOutcome& outcome, const DiffractionModel& model, std::int32_t e,
                                 const RangeEnds& ends, double E) {
    std::vector<double> values;
    if (!outcome.fitted || ends.fitFirst < 0 || ends.fitLast < ends.fitFirst) return values;
    const bool d = outcome.kind == EventKind::D;
    for (std::int32_t i = ends.fitFirst; i <= ends.fitLast; ++i) {
        const double j = double(i - e);
        const double offset = d ? E * j * 10.0 : -E * j * 10.0;
        const std::int64_t step = nearest(double(outcome.bestShift) + offset);
        values.push_back((outcome.hi - outcome.lo) * model.modelAt(step) + outcome.lo);
    }
    return values;
}

} // namespace orv

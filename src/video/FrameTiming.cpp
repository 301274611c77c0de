#include "video/FrameTiming.h"

#include "base/Numeric.h"
#include "state/TimeParts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace orv {

FitRanges resetFitRanges(double intervalMs) {
    const double v = intervalMs == 0.0 ? 0.1 : intervalMs;
    const auto f5 = static_cast<std::int32_t>(trunc(5000.0 / v));
    const auto f25 = static_cast<std::int32_t>(trunc(2500.0 / v));
    if (f5 <= 20) return {-f5, -f25, f5, f25};
    if (f5 <= 100) return {-f5, -20, f5, 20};
    return {-100, -20, 100, 20};
}

namespace {

// A FITS set's interval from the exposure ends in the headers of its first and last members. A
// set with gaps may lack either; the nearest members that are there are taken instead, and a set
// without two readable members has no interval.
OpenInterval fitsOpenInterval(const FrameSource& source) {
    constexpr std::int32_t tries = 16;
    std::optional<std::pair<std::int32_t, TickTime>> first, last;
    for (std::int32_t n = 0; n < std::min(tries, source.frameCount) && !first; ++n)
        if (auto t = source.fitsFrameTimes(n); t && isValidTickTime(t->end)) first = {{n, t->end}};
    for (std::int32_t n = source.frameCount - 1; n >= std::max(0, source.frameCount - tries) && !last; --n)
        if (auto t = source.fitsFrameTimes(n); t && isValidTickTime(t->end)) last = {{n, t->end}};
    OpenInterval result;
    if (first && last && last->first > first->first)
        result.intervalMs = double(last->second - first->second) / double(last->first - first->first) /
                            double(ticksPerMillisecond);
    result.frameRate = result.intervalMs > 0 ? 1000.0 / result.intervalMs : 1.0;
    return result;
}

} // namespace

Result<OpenInterval> measureOpenInterval(FrameSource& source) {
    if (source.videoKind == VideoKind::FITS) {
        source.unusableStamps = 0;
        return fitsOpenInterval(source);
    }
    auto a = source.readFrameStamp(0);
    if (!a) return a.error();
    auto b = source.readFrameStamp(source.frameCount - 1);
    if (!b) return b.error();
    TickTime first = *a, last = *b;
    std::int64_t frames = std::int64_t(source.frameCount) - 1;
    if (source.videoKind != VideoKind::SER) {
        // Decoding every frame of a long compressed video (or opening every member of a FITS
        // set) only to count damaged stamps would make opening slow; the LED reading finds them.
        source.unusableStamps = 0;
        OpenInterval result;
        if (frames > 0 && isValidTickTime(first) && isValidTickTime(last))
            result.intervalMs = double(last - first) / double(frames) / double(ticksPerMillisecond);
        result.frameRate = result.intervalMs > 0 ? 1000.0 / result.intervalMs : 1.0;
        return result;
    }
    // Every stamp is looked at once (eight bytes a frame), to count those that are not a time and
    // to measure between the outermost good ones when the first or last is such a stamp.
    auto stamps = source.readAllStamps();
    if (!stamps) return stamps.error();
    const auto good = [](TickTime t) { return isValidTickTime(t); };
    source.unusableStamps =
        static_cast<std::int32_t>(std::count_if(stamps->begin(), stamps->end(), [&](TickTime t) { return !good(t); }));
    if (!good(first) || !good(last)) {
        const auto from = std::find_if(stamps->begin(), stamps->end(), good);
        const auto to = std::find_if(stamps->rbegin(), stamps->rend(), good);
        frames = 0;
        if (from != stamps->end()) {
            first = *from;
            last = *to;
            frames = std::distance(from, to.base() - 1);
        }
    }
    OpenInterval result;
    if (frames > 0)
        result.intervalMs = double(last - first) / double(frames) / double(ticksPerMillisecond);
    result.frameRate = result.intervalMs > 0 ? 1000.0 / result.intervalMs : 1.0;
    return result;
}

void storeStampValue(FrameRecord& record, TickTime s, bool stampsMarkEnd) {
    record.stampFault = isValidTickTime(s) ? StampUsable : StampNotATime;
    if (!isValidTickTime(s)) s = 0;
    const TimeParts parts = makeTimeParts(s);
    record.stampTime = s;
    record.stampParts = parts;
    if (stampsMarkEnd) {
        record.stampCopyTime = s;
        record.copyParts = parts;
    } else {
        record.exposureStartTime = s;
        record.startParts = parts;
    }
}

void storeFitsTimes(FrameRecord& record, const FitsFrameTimes& times) {
    const auto valid = [](TickTime t) { return isValidTickTime(t) ? t : TickTime(0); };
    record.exposureStartTime = valid(times.start);
    record.startParts = makeTimeParts(record.exposureStartTime);
    record.exposureMidTime = valid(times.mid);
    record.midParts = makeTimeParts(record.exposureMidTime);
    record.stampFault = isValidTickTime(times.end) ? StampUsable : StampNotATime;
    const TickTime end = valid(times.end);
    const TimeParts parts = makeTimeParts(end);
    record.stampTime = record.stampCopyTime = record.exposureEndTime = end;
    record.stampParts = record.copyParts = parts;
}

Status storeFrameStamp(FrameSource& source, FrameRecord& record, std::int32_t n, bool stampsMarkEnd) {
    if (source.videoKind == VideoKind::FITS) {
        auto times = source.fitsFrameTimes(n);
        if (!times) return times.error();
        storeFitsTimes(record, *times);
        return {};
    }
    auto s = source.readFrameStamp(n);
    if (!s) return s.error();
    storeStampValue(record, *s, stampsMarkEnd);
    return {};
}

Status storeAllFrameStamps(const FrameSource& source, FrameArray& frames, bool stampsMarkEnd) {
    if (source.videoKind == VideoKind::FITS) {
        // Everything is read before anything is stored, so a member that cannot be read leaves
        // the records as they were.
        std::vector<FitsFrameTimes> all;
        for (std::int32_t n = 0; n < source.frameCount && std::size_t(n) < frames.size(); ++n) {
            auto times = source.fitsFrameTimes(n);
            if (!times) return times.error();
            all.push_back(*times);
        }
        for (std::size_t i = 0; i < all.size(); ++i) storeFitsTimes(frames[i], all[i]);
        return {};
    }
    auto stamps = source.readAllStamps();
    if (!stamps) return stamps.error();
    const std::size_t n = std::min(stamps->size(), frames.size());
    for (std::size_t i = 0; i < n; ++i) storeStampValue(frames[i], (*stamps)[i], stampsMarkEnd);
    return {};
}

namespace {

// How far a stamp difference may lie from a whole number of intervals and still count as that
// many frames: stamp jitter of a few milliseconds at 25-30 fps is a fifth of an interval at most.
constexpr double stepTolerance = 0.35;

// How many usable neighbours on either side vote on whether a stamp is in step.
constexpr int voteReach = 3;

// Beyond this many frames a jump of the stamps is taken for a step of the clock, not a gap.
constexpr double longestGap = 100'000'000.0;

bool usable(const FrameRecord& f) {
    return f.stampFault != StampNotATime;
}

// The typical interval: the median of the positive differences of neighbouring usable stamps,
// then the mean of those within half an interval of it (drops and outliers are rare and stay out).
double typicalInterval(const FrameArray& f) {
    std::vector<std::int64_t> steps;
    steps.reserve(f.size());
    for (std::size_t i = 1; i < f.size(); ++i)
        if (usable(f[i]) && usable(f[i - 1]) && f[i].stampTime > f[i - 1].stampTime)
            steps.push_back(f[i].stampTime - f[i - 1].stampTime);
    if (steps.empty()) return 0;
    auto middle = steps.begin() + std::ptrdiff_t(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    const double median = double(*middle);
    double sum = 0;
    std::size_t count = 0;
    for (std::int64_t d : steps)
        if (double(d) >= 0.5 * median && double(d) <= 1.5 * median) {
            sum += double(d);
            ++count;
        }
    return count ? sum / double(count) : median;
}

enum class Step { Exact, Gap, Wrong };

// How the stamps of stored frames a < b fit together: b lies a whole number of intervals after
// a, exactly as many as there are stored frames from a to b (Exact) or more (Gap: exposures are
// missing between them); anything else cannot be right for both (Wrong).
Step stepBetween(const FrameArray& f, std::size_t a, std::size_t b, double interval) {
    const double k = double(f[b].stampTime - f[a].stampTime) / interval;
    const double n = std::nearbyint(k);
    if (std::abs(k - n) > stepTolerance || n < double(b - a) || n > longestGap) return Step::Wrong;
    return n == double(b - a) ? Step::Exact : Step::Gap;
}

// A stamp is out of step when more of its usable neighbours contradict it than confirm it. Only
// an exact fit confirms: a stamp that is late by whole intervals also fits those before it as
// if exposures were missing, so such a fit neither confirms nor contradicts.
bool outOfStep(const FrameArray& f, std::size_t i, double interval) {
    int confirm = 0, contradict = 0;
    auto vote = [&](std::size_t a, std::size_t b) {
        const Step s = stepBetween(f, a, b, interval);
        if (s == Step::Exact) ++confirm;
        if (s == Step::Wrong) ++contradict;
    };
    int seen = 0;
    for (std::size_t j = i; j-- > 0 && seen < voteReach;)
        if (usable(f[j])) {
            vote(j, i);
            ++seen;
        }
    seen = 0;
    for (std::size_t j = i + 1; j < f.size() && seen < voteReach; ++j)
        if (usable(f[j])) {
            vote(i, j);
            ++seen;
        }
    return contradict > confirm;
}

std::string missingLine(std::int64_t missing) {
    return missing == 1 ? "1 exposure is missing in all"
                        : std::to_string(missing) + " exposures are missing in all";
}

} // namespace

DropAnalysis frameDropAnalysis(FrameArray& f) {
    DropAnalysis result;
    const std::size_t count = f.size();
    for (FrameRecord& r : f) {
        if (!isValidTickTime(r.stampTime)) {
            r.stampTime = 0;
            r.stampFault = StampNotATime;
        }
        if (r.stampFault == StampOutOfStep) r.stampFault = StampUsable;
        r.dropFlag = 0;
        r.stampInterval = 0;
        r.sequenceNumber = -1;
    }
    if (count == 0) return result;
    if (count == 1) {
        f[0].sequenceNumber = 0;
        return result;
    }
    for (std::size_t i = 1; i < count; ++i)
        if (usable(f[i]) && usable(f[i - 1])) f[i].stampInterval = f[i].stampTime - f[i - 1].stampTime;

    const double interval = typicalInterval(f);
    result.intervalTicks = interval;
    if (interval <= 0) {
        // Nothing to reckon with (no stamp follows another): the frames are taken as they come.
        for (std::size_t i = 0; i < count; ++i) f[i].sequenceNumber = static_cast<std::int32_t>(i);
    } else {
        std::vector<std::uint8_t> vote(count, 0);
        for (std::size_t i = 0; i < count; ++i)
            if (usable(f[i]) && outOfStep(f, i, interval)) vote[i] = 1;
        for (std::size_t i = 0; i < count; ++i)
            if (vote[i]) f[i].stampFault = StampOutOfStep;

        // Walk the frames whose stamps are in step; the frames between two of them (left-out
        // stamps) are numbered when exactly as many places are free as there are such frames.
        std::int64_t previous = -1; // index of the last numbered frame with a good stamp
        std::int64_t sequence = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (f[i].stampFault != StampUsable) continue;
            if (previous < 0) {
                sequence = std::int64_t(i); // frames before it taken as the first ones
                for (std::size_t j = 0; j < i; ++j) f[j].sequenceNumber = static_cast<std::int32_t>(j);
            } else {
                const std::size_t p = std::size_t(previous);
                const std::int64_t between = std::int64_t(i - p - 1);
                const double k = double(f[i].stampTime - f[p].stampTime) / interval;
                const double n = std::nearbyint(k);
                std::int64_t places = between + 1;
                bool abnormal = std::abs(k - n) > stepTolerance || n < double(places);
                if (n > double(places) && n <= longestGap) places = std::int64_t(n);
                else if (n > longestGap) abnormal = true; // a step of the clock, not a gap
                const std::int64_t missing = places - between - 1;
                if (missing == 0)
                    for (std::size_t j = p + 1; j < i; ++j)
                        f[j].sequenceNumber = static_cast<std::int32_t>(sequence + std::int64_t(j - p));
                sequence += places;
                if (missing > 0 || abnormal) {
                    f[i].dropFlag = 1;
                    if (result.firstDrop < 0) result.firstDrop = static_cast<std::int32_t>(i);
                }
                result.missingExposures += missing;
            }
            if (sequence > std::numeric_limits<std::int32_t>::max() - std::int64_t(count)) {
                sequence = std::int64_t(i); // no recording is this long: give up reckoning
            }
            f[i].sequenceNumber = static_cast<std::int32_t>(sequence);
            previous = std::int64_t(i);
        }
        if (previous < 0) {
            for (std::size_t i = 0; i < count; ++i) f[i].sequenceNumber = static_cast<std::int32_t>(i);
        } else {
            for (std::size_t j = std::size_t(previous) + 1; j < count; ++j)
                f[j].sequenceNumber = static_cast<std::int32_t>(sequence + std::int64_t(j) - previous);
        }
    }
    for (const FrameRecord& r : f)
        if (r.stampFault != StampUsable) ++result.unusableStamps;

    result.memo.push_back(result.firstDrop < 0
                              ? "There is not any frame drop"
                              : "At No." + std::to_string(result.firstDrop) + " Frame drop is found!");
    if (result.missingExposures > 0) result.memo.push_back(missingLine(result.missingExposures));
    if (result.unusableStamps > 0)
        result.memo.push_back(std::to_string(result.unusableStamps) +
                              (result.unusableStamps == 1 ? " frame has a time stamp that was not used"
                                                          : " frames have a time stamp that was not used"));
    return result;
}

void keepFittedInterval(MeasurementState& state, const StampRegression& regression) {
    if (!regression.done) return;
    state.fittedIntervalMs = regression.fittedIntervalMs;
    state.fittedIntervalSeMs = regression.intervalSeMs;
}

TickTime lineTime(const StampRegression& line, double sequenceNumber) {
    const long double t = (long double)line.reference + (long double)sequenceNumber * line.slope + line.intercept;
    if (!(t >= 0.0L)) return 0;
    if (t >= (long double)maxTickTime) return maxTickTime;
    // Whole ticks, halves to even, as nearest() does; a present-day tick count needs the long
    // double's 64-bit mantissa.
    return static_cast<TickTime>(std::nearbyint(t));
}

StampRegression timeStampRegression(FrameArray& f) {
    StampRegression r;
    auto fits = [](const FrameRecord& rec) { return rec.sequenceNumber >= 0 && rec.stampFault == StampUsable; };
    // Sums relative to the first fitted stamp: a present-day tick count is beyond a double's exact
    // integers, the offsets within a recording are not. The line is taken through the means so
    // that long recordings lose no precision to cancellation.
    long double n = 0, sx = 0, sy = 0;
    for (const FrameRecord& rec : f) {
        if (!fits(rec)) continue;
        if (n == 0) r.reference = rec.stampTime;
        n += 1;
        sx += rec.sequenceNumber;
        sy += (long double)(rec.stampTime - r.reference);
    }
    if (n == 0) {
        for (FrameRecord& rec : f) rec.sequenceTime = 0;
        return r;
    }
    const long double mx = sx / n, my = sy / n;
    long double sxy = 0, sxx = 0;
    for (const FrameRecord& rec : f) {
        if (!fits(rec)) continue;
        const long double dx = (long double)rec.sequenceNumber - mx;
        sxy += dx * ((long double)(rec.stampTime - r.reference) - my);
        sxx += dx * dx;
    }
    r.done = true;
    const long double slope = sxx != 0 ? sxy / sxx : 0.0L;
    r.slope = double(slope);
    r.intercept = double(my - slope * mx);
    r.fittedIntervalMs = r.slope / double(ticksPerMillisecond);
    if (n > 2 && sxx > 0) {
        long double squares = 0;
        for (const FrameRecord& rec : f) {
            if (!fits(rec)) continue;
            const long double residual = (long double)(rec.stampTime - r.reference) -
                                         ((long double)r.intercept + slope * (long double)rec.sequenceNumber);
            squares += residual * residual;
        }
        const double se = double(std::sqrt(squares / (n - 2) / sxx)) / double(ticksPerMillisecond);
        r.intervalSeMs = std::isfinite(se) ? se : 0.0;
    }
    for (FrameRecord& rec : f) rec.sequenceTime = rec.sequenceNumber >= 0 ? lineTime(r, rec.sequenceNumber) : 0;
    return r;
}

} // namespace orv

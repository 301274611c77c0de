#include "ledtime/TimeCorrection.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/Numeric.h"
#include "ledtime/ExposureTimes.h"
#include "ledtime/LedTimingModel.h"

namespace orv {

namespace {

// The frame number in a table cell: a decimal integer >= 0, nothing else.
std::optional<std::int64_t> frameInCell(std::string_view cell) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
    if (cell.empty() || ec != std::errc{} || end != cell.data() + cell.size() || v < 0) return std::nullopt;
    return v;
}

} // namespace

CorrectionPrompt correctionPrompt(std::span<const std::string> cells) {
    if (cells.empty() || cells[0].empty()) return CorrectionPrompt::NoLines;
    if (cells.size() < 2 || cells[1].empty()) return CorrectionPrompt::ConfirmSingleLine;
    return CorrectionPrompt::None;
}

CorrectionKind chooseCorrectionKind(std::span<const std::string> cells, std::int32_t frameCount) {
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
    std::int64_t largest = -1;
    int counted = 0;
    for (const std::string& cell : cells) {
        const auto frame = frameInCell(cell);
        if (!frame) continue;
        ++counted;
        smallest = std::min(smallest, *frame);
        largest = std::max(largest, *frame);
    }
    if (counted == 0) return CorrectionKind::None;
    if (counted == 1 || 2 * (largest - smallest) < std::int64_t(frameCount) - 1)
        return CorrectionKind::Constant;
    return CorrectionKind::Linear;
}

namespace {

// A frame's regular end moved by the correction, kept within the calendar; a frame without a
// place in the sequence has no time to correct.
TickTime correctedEnd(const FrameRecord& f, std::int64_t correction) {
    if (f.sequenceNumber < 0) return 0;
    return std::clamp(addTicks(f.sequenceTime, correction), TickTime{0}, maxTickTime);
}

} // namespace

AppliedCorrection applyCorrection(MeasurementState& state, const CorrectionLineStore& lines) {
    AppliedCorrection result;
    const std::int32_t frameCount = static_cast<std::int32_t>(state.frames.size());
    const std::vector<std::string> cells = lines.frameCells();
    result.kind = chooseCorrectionKind(cells, frameCount);
    if (result.kind == CorrectionKind::None) return result;

    FrameArray& frames = state.frames;
    if (result.kind == CorrectionKind::Constant) {
        double sum = 0;
        for (const LedCorrectionLine& l : lines.lines()) sum += l.correctionMs;
        result.constantMs = sum / double(lines.count());
        const std::int64_t ticks = nearest(result.constantMs * double(ticksPerMillisecond));
        for (FrameRecord& f : frames) f.exposureEndTime = correctedEnd(f, ticks);
    } else {
        LineSums sums;
        for (const LedCorrectionLine& l : lines.lines()) sums.add(double(l.sequenceNumber), l.correctionMs);
        result.linearMs = sums.fit();
        const LineFit c = result.linearMs;
        for (FrameRecord& f : frames)
            f.exposureEndTime = correctedEnd(
                f, nearest((c.slope * double(f.sequenceNumber) + c.intercept) * double(ticksPerMillisecond)));
        // Reckoned over the capture sequence, so that missing exposures do not stretch it. The
        // last frame is left out: with stamps at the exposure start its end was estimated.
        std::int32_t a = 0;
        std::int32_t b = frameCount - 2;
        while (a < frameCount && frames[std::size_t(a)].sequenceNumber < 0) ++a;
        while (b > a && frames[std::size_t(b)].sequenceNumber < 0) --b;
        if (b > a && frames[std::size_t(b)].sequenceNumber > frames[std::size_t(a)].sequenceNumber)
            result.correctedIntervalMs =
                double(tickDifference(frames[std::size_t(b)].exposureEndTime, frames[std::size_t(a)].exposureEndTime)) /
                double(frames[std::size_t(b)].sequenceNumber - frames[std::size_t(a)].sequenceNumber) /
                double(ticksPerMillisecond);
    }
    state.timeState = TimeState::Corrected;
    setStartAndMidFromEnds(frames, &FrameRecord::exposureEndTime,
                           state.fittedIntervalMs > 0 ? state.fittedIntervalMs : state.openIntervalMs,
                           state.exposureMs);
    state.ledGraphState = 2;
    state.stepFlags.ledDone = true;
    result.centreFrame = static_cast<std::int32_t>(nearest(double(frameCount) * 0.5));
    return result;
}

namespace {

bool allFromEdges(const std::vector<LedCorrectionLine>& all) {
    return !all.empty() && std::all_of(all.begin(), all.end(), [](const LedCorrectionLine& l) { return l.fromEdges; });
}

// Lines pooled from flash onsets are independent measurements, each with its standard error: the
// correction's own error is that of their (unweighted) mean, or of their straight line at this
// frame.
double independentLinesErrorMs(const std::vector<LedCorrectionLine>& all, CorrectionKind kind,
                               std::int32_t sequenceNumber) {
    const double n = double(all.size());
    double variance = 0, xMean = 0;
    for (const LedCorrectionLine& l : all) {
        variance += l.errorMs * l.errorMs;
        xMean += double(l.sequenceNumber);
    }
    variance /= n; // of one line
    xMean /= n;
    double reach = 1 / n;
    if (kind == CorrectionKind::Linear && all.size() >= 2) {
        double sxx = 0;
        for (const LedCorrectionLine& l : all) sxx += (double(l.sequenceNumber) - xMean) * (double(l.sequenceNumber) - xMean);
        const double dx = double(sequenceNumber) - xMean;
        if (sxx > 0) reach += dx * dx / sxx;
    }
    return std::sqrt(variance * reach);
}

// The lines' own part of the uncertainty: their scatter about the correction, or their error column.
double correctionScatterMs(const CorrectionLineStore& lines, CorrectionKind kind, std::int32_t sequenceNumber) {
    const std::vector<LedCorrectionLine>& all = lines.lines();
    const double n = double(all.size());
    if (kind == CorrectionKind::None || all.empty()) return 0;
    const bool independent = allFromEdges(all);
    // Each line's own figure: the ramp's scatter, or the standard error of its offset where the
    // ramp had to reach further than its points' scatter.
    double own = 0;
    for (const LedCorrectionLine& l : all) {
        const double e = std::max(std::abs(l.errorMs), l.offsetSeMs);
        own += e * e;
    }
    own = independent ? independentLinesErrorMs(all, kind, sequenceNumber) : std::sqrt(own / n);
    if (!std::isfinite(own)) own = 0;
    double result = 0;
    if (kind == CorrectionKind::Constant) {
        if (all.size() < 2) return own;
        double mean = 0;
        for (const LedCorrectionLine& l : all) mean += l.correctionMs;
        mean /= n;
        double sumSq = 0;
        for (const LedCorrectionLine& l : all) sumSq += (l.correctionMs - mean) * (l.correctionMs - mean);
        result = std::sqrt(sumSq / (n - 1) / n);
    } else {
        if (all.size() < 3) return own;
        LineSums sums;
        double xMean = 0;
        for (const LedCorrectionLine& l : all) {
            sums.add(double(l.sequenceNumber), l.correctionMs);
            xMean += double(l.sequenceNumber);
        }
        xMean /= n;
        const LineFit line = sums.fit();
        double sumSq = 0, sxx = 0;
        for (const LedCorrectionLine& l : all) {
            const double r = l.correctionMs - (line.slope * double(l.sequenceNumber) + line.intercept);
            sumSq += r * r;
            sxx += (double(l.sequenceNumber) - xMean) * (double(l.sequenceNumber) - xMean);
        }
        if (!(sxx > 0)) return own;
        const double dx = double(sequenceNumber) - xMean;
        result = std::sqrt(sumSq / (n - 2) * (1 / n + dx * dx / sxx));
    }
    return std::isfinite(result) ? std::max(result, own) : own;
}

// How much the corrected time of the frame `sequenceNumber` moves per ms of error in the frame
// interval the lines were read with. A line's onset is its frame's regular time plus the ramp's
// offset, offset = residual x q with residual = 1000 - W x interval, so a line's correction moves
// by -(its frame's place from the stamps' centre) + W q; the frame's own regular time moves by its
// place from that centre. A constant correction takes the lines' mean, a linear one their line,
// which takes the places up exactly and leaves W q.
double intervalSensitivity(const std::vector<LedCorrectionLine>& all, CorrectionKind kind,
                           std::int32_t sequenceNumber, double intervalMs) {
    // An onset timed within its exposure depends on the interval only through its frame's place:
    // a constant correction carries the error from the onsets' frames to this one, a line through
    // them follows it.
    if (allFromEdges(all)) {
        if (kind == CorrectionKind::Linear && all.size() >= 2) return 0;
        double places = 0;
        for (const LedCorrectionLine& l : all) places += double(l.sequenceNumber);
        return double(sequenceNumber) - places / double(all.size());
    }
    const LedTimingModel model = timingModel(intervalMs);
    if (!model.valid || model.residualMs == 0 || all.empty()) return 0;
    const double w = double(model.wholeFrames);
    const auto q = [&](const LedCorrectionLine& l) { return l.offsetMs / model.residualMs; };
    if (kind == CorrectionKind::Constant || all.size() < 2) {
        double places = 0, qs = 0;
        for (const LedCorrectionLine& l : all) {
            places += double(l.sequenceNumber);
            qs += q(l);
        }
        const double n = double(all.size());
        return double(sequenceNumber) - places / n + w * qs / n;
    }
    LineSums sums;
    for (const LedCorrectionLine& l : all) sums.add(double(l.sequenceNumber), q(l));
    const LineFit line = sums.fit();
    return w * (line.slope * double(sequenceNumber) + line.intercept);
}

} // namespace

double correctionUncertaintyMs(const CorrectionLineStore& lines, std::int32_t frameCount,
                                 std::int32_t sequenceNumber, double intervalMs, double intervalSeMs) {
    const CorrectionKind kind = chooseCorrectionKind(lines.frameCells(), frameCount);
    const double statistical = correctionScatterMs(lines, kind, sequenceNumber);
    if (!(intervalMs > 0) || !(intervalSeMs > 0) || !std::isfinite(intervalMs) || !std::isfinite(intervalSeMs))
        return statistical;
    const double k = intervalSensitivity(lines.lines(), kind, sequenceNumber, intervalMs);
    const double total = std::hypot(statistical, k * intervalSeMs);
    return std::isfinite(total) ? total : statistical;
}

} // namespace orv

#include "ledtime/LedReading.h"

#include <algorithm>

#include "base/Numeric.h"
#include "ledtime/ExposureTimes.h"
#include "state/TimeParts.h"

namespace orv {

namespace {

// Frames i and i + 1 were exposed one after the other (no exposure is missing between them).
bool consecutive(const FrameArray& f, std::size_t i) {
    return f[i].sequenceNumber >= 0 && f[i + 1].sequenceNumber == f[i].sequenceNumber + 1;
}

// A FITS set's times come from its headers: the start, middle and end of every exposure. They
// are checked for gaps and fitted like stamps; a set whose every header carries "DATE-OB2" was
// timed exactly by its capture program and needs no LED correction.
void readFitsTimes(MeasurementState& state, const std::vector<LedFrameSample>& samples, LedReading& reading) {
    FrameArray& frames = state.frames;
    bool exact = !frames.empty();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].ledBrightness = samples[i].brightness;
        storeFitsTimes(frames[i], samples[i].fitsTimes);
        exact = exact && samples[i].fitsTimes.endFromOb2;
    }
    if (frames.size() > 1)
        reading.rawIntervalMs = double(frames.back().stampTime - frames.front().stampTime) /
                                double(frames.size() - 1) / double(ticksPerMillisecond);
    const DropAnalysis ends = frameDropAnalysis(frames);
    reading.diagnostics = ends.memo;
    reading.missingExposures = ends.missingExposures;
    reading.unusableStamps = ends.unusableStamps;
    reading.regression = timeStampRegression(frames);
    keepFittedInterval(state, reading.regression);
    reading.fitRanges = resetFitRanges(state.openIntervalMs);
    // The headers give each exposure's start and end: their usual distance is the exposure.
    std::vector<double> lengths;
    for (const FrameRecord& f : frames)
        if (f.exposureStartTime > 0 && f.stampTime > f.exposureStartTime)
            lengths.push_back(double(f.stampTime - f.exposureStartTime) / double(ticksPerMillisecond));
    double headerExposure = 0;
    if (!lengths.empty()) {
        std::nth_element(lengths.begin(), lengths.begin() + std::ptrdiff_t(lengths.size() / 2), lengths.end());
        headerExposure = lengths[lengths.size() / 2];
    }
    reading.exposureMs = shortExposureMs(headerExposure, state.fittedIntervalMs);
    state.exposureMs = reading.exposureMs;
    reading.exposureNote = reading.exposureMs > 0
                               ? "Exposure " + fixed(reading.exposureMs, 3) + " ms from the headers, shorter than the " +
                                     fixed(state.fittedIntervalMs, 3) + " ms frame interval"
                               : "Exposure: the whole frame interval, by the headers";
    state.ledGraphState = 1;
    if (exact) {
        state.timeState = TimeState::Corrected;
        state.stepFlags.ledDone = true;
    } else {
        state.timeState = TimeState::LedRead;
        state.stepFlags.ledPartial = true;
    }
    reading.exactlyTimed = exact;
    reading.done = true;
}

} // namespace

double shortExposureMs(double exposureMs, double intervalMs) {
    // Settings round the exposure; a rest shorter than half a percent of the interval is none.
    return exposureMs > 0 && intervalMs > 0 && exposureMs < 0.995 * intervalMs ? exposureMs : 0;
}

void rebuildEndStamps(FrameArray& f, bool stampsMarkEnd, double intervalMs, double exposureMs) {
    const std::size_t n = f.size();
    if (n == 0) return;
    const bool shortExposures = exposureMs > 0;
    const std::int64_t interval = nearest((shortExposures ? exposureMs : intervalMs) * double(ticksPerMillisecond));
    if (stampsMarkEnd) {
        for (std::size_t i = 1; i < n; ++i) {
            FrameRecord& r = f[i];
            if (!shortExposures && consecutive(f, i - 1) && f[i - 1].stampFault == StampUsable) {
                r.exposureStartTime = f[i - 1].stampCopyTime;
                r.startParts = f[i - 1].copyParts;
            } else if (r.stampFault == StampUsable) {
                // After a gap (or a stamp left out) the frame before is not the exposure before.
                r.exposureStartTime = addTicks(r.stampCopyTime, -interval);
                r.startParts = makeTimeParts(r.exposureStartTime);
            } else {
                r.exposureStartTime = 0;
                r.startParts = makeTimeParts(0);
            }
        }
        // The first frame's start is unknown here; it is set with the provisional times.
        f[0].startParts = makeTimeParts(f[0].stampTime);
        if (shortExposures && f[0].stampFault == StampUsable) {
            f[0].exposureStartTime = addTicks(f[0].stampCopyTime, -interval);
            f[0].startParts = makeTimeParts(f[0].exposureStartTime);
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            FrameRecord& r = f[i];
            if (!shortExposures && i + 1 < n && consecutive(f, i) && f[i + 1].stampFault == StampUsable) {
                r.stampCopyTime = f[i + 1].exposureStartTime;
                r.copyParts = f[i + 1].startParts;
                r.stampFault = StampUsable;
            } else if (r.stampFault == StampUsable) {
                // The last frame, or the next stored frame is not the next exposure (or the
                // exposures are shorter than their intervals): one exposure after its own start.
                r.stampCopyTime = addTicks(r.exposureStartTime, interval);
                r.copyParts = makeTimeParts(r.stampCopyTime);
            } else {
                r.stampCopyTime = 0;
                r.copyParts = makeTimeParts(0);
                r.stampFault = StampNotATime;
            }
            if (!isValidTickTime(r.stampCopyTime)) {
                r.stampCopyTime = 0;
                r.copyParts = makeTimeParts(0);
                r.stampFault = StampNotATime;
            }
        }
    }
    for (FrameRecord& r : f) {
        r.stampTime = r.stampCopyTime;
        r.stampParts = r.copyParts;
    }
}

LedReading readLedBrightness(MeasurementState& state, CorrectionLineStore& lines,
                             const LedProgress& progress) {
    LedReading reading;
    if (!state.videoLoaded || state.frames.size() != std::size_t(std::max(0, state.source.frameCount))) {
        reading.status = makeError(ErrorKind::BadFormat, "No video is open");
        return reading;
    }
    // Everything is read before anything is changed, so a failed reading leaves the state alone.
    auto samples = readLedSamples(state.source, state.ledArea, progress);
    if (!samples) {
        reading.status = samples.error();
        return reading;
    }

    lines.clear();
    state.ledGraphState = 1;
    FrameArray& frames = state.frames;
    if (state.source.videoKind == VideoKind::FITS) {
        readFitsTimes(state, *samples, reading);
        return reading;
    }
    const bool markEnd = state.cameraSettings.stampsMarkEnd;
    // What the capture settings say of the exposure counts only when they belong to this video.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].ledBrightness = (*samples)[i].brightness;
        storeStampValue(frames[i], (*samples)[i].stamp, markEnd);
    }
    // The gaps are found on the stamps as read, so that an exposure end is never taken from a
    // stored frame that was not the next exposure; then the ends are analysed and fitted.
    const DropAnalysis asRead = frameDropAnalysis(frames);
    const double intervalMs =
        asRead.intervalTicks > 0 ? asRead.intervalTicks / double(ticksPerMillisecond) : state.openIntervalMs;
    const double settingsExposure = state.cameraSettingsRead ? state.cameraSettings.exposureMs : 0;
    reading.exposureMs = shortExposureMs(settingsExposure, intervalMs);
    state.exposureMs = reading.exposureMs;
    if (!state.cameraSettingsRead)
        reading.exposureNote = "Exposure: no capture settings file, so each exposure is taken to fill its " +
                               fixed(intervalMs, 3) + " ms frame interval";
    else if (reading.exposureMs > 0)
        reading.exposureNote = "Exposure " + fixed(reading.exposureMs, 3) + " ms by the capture settings, " +
                               fixed(intervalMs - reading.exposureMs, 3) + " ms shorter than the frame interval";
    else
        reading.exposureNote = "Exposure: the whole " + fixed(intervalMs, 3) + " ms frame interval";
    rebuildEndStamps(frames, markEnd, intervalMs, reading.exposureMs);
    if (frames.size() > 1)
        reading.rawIntervalMs = double(frames.back().stampTime - frames.front().stampTime) /
                                double(frames.size() - 1) / double(ticksPerMillisecond);

    const DropAnalysis ends = frameDropAnalysis(frames);
    reading.diagnostics = ends.memo;
    reading.missingExposures = ends.missingExposures;
    reading.unusableStamps = ends.unusableStamps;
    reading.regression = timeStampRegression(frames);
    keepFittedInterval(state, reading.regression);
    reading.fitRanges = resetFitRanges(state.openIntervalMs);

    setStartAndMidFromEnds(frames, &FrameRecord::sequenceTime,
                           reading.regression.done && reading.regression.fittedIntervalMs > 0
                               ? reading.regression.fittedIntervalMs
                               : state.openIntervalMs,
                           reading.exposureMs);
    state.timeState = TimeState::LedRead;
    state.ledGraphState = 1;
    state.stepFlags.ledPartial = true;
    reading.done = true;
    return reading;
}

} // namespace orv

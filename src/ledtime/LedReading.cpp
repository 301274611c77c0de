#include "ledtime/LedReading.h"

#include "base/Numeric.h"
#include "ledtime/ExposureTimes.h"
#include "state/TimeParts.h"

namespace orv {

void rebuildEndStamps(FrameArray& f, bool stampsMarkEnd, double openIntervalMs) {
    const std::size_t n = f.size();
    if (n == 0) return;
    if (stampsMarkEnd) {
        for (std::size_t i = 1; i < n; ++i) {
            f[i].exposureStartTime = f[i - 1].stampCopyTime;
            f[i].startParts = f[i - 1].copyParts;
        }
        // The first frame's start is unknown here; it is set with the provisional times.
        f[0].startParts = makeTimeParts(f[0].stampTime);
    } else {
        for (std::size_t i = 0; i + 1 < n; ++i) {
            f[i].stampCopyTime = f[i + 1].exposureStartTime;
            f[i].copyParts = f[i + 1].startParts;
        }
        FrameRecord& lastFrame = f[n - 1];
        lastFrame.stampCopyTime = lastFrame.stampTime + nearest(openIntervalMs * double(ticksPerMillisecond));
        lastFrame.copyParts = makeTimeParts(lastFrame.stampCopyTime);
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
    const bool markEnd = state.cameraSettings.stampsMarkEnd;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].ledBrightness = (*samples)[i].brightness;
        storeStampValue(frames[i], (*samples)[i].stamp, markEnd);
    }
    rebuildEndStamps(frames, markEnd, state.openIntervalMs);
    if (frames.size() > 1)
        reading.rawIntervalMs = double(frames.back().stampTime - frames.front().stampTime) /
                                double(frames.size() - 1) / double(ticksPerMillisecond);

    reading.diagnostics = frameDropAnalysis(frames);
    reading.regression = timeStampRegression(frames);
    if (reading.regression.done) state.fittedIntervalMs = reading.regression.fittedIntervalMs;
    reading.fitRanges = resetFitRanges(state.openIntervalMs);

    setStartAndMidFromEnds(frames, &FrameRecord::sequenceTime, state.openIntervalMs);
    state.timeState = TimeState::LedRead;
    state.ledGraphState = 1;
    state.stepFlags.ledPartial = true;
    reading.done = true;
    return reading;
}

} // namespace orv

#include "ledtime/ExposureTimes.h"

#include "base/Numeric.h"
#include "state/TimeParts.h"

namespace orv {

void setStartAndMidFromEnds(FrameArray& frames, TickTime FrameRecord::*end, double openIntervalMs) {
    if (frames.empty()) return;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        FrameRecord& f = frames[i];
        const TickTime previous = frames[i - 1].*end;
        f.exposureMidTime = previous + nearest(double(f.*end - previous) * 0.5);
        f.exposureStartTime = previous;
        f.midParts = makeTimeParts(f.exposureMidTime);
        f.startParts = makeTimeParts(f.exposureStartTime);
    }
    FrameRecord& f0 = frames.front();
    f0.exposureMidTime = f0.*end - nearest(openIntervalMs * 0.5 * double(ticksPerMillisecond));
    f0.exposureStartTime = f0.*end - nearest(openIntervalMs * double(ticksPerMillisecond));
    f0.midParts = makeTimeParts(f0.exposureMidTime);
    f0.startParts = makeTimeParts(f0.exposureStartTime);
}

} // namespace orv

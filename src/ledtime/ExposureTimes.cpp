#include "ledtime/ExposureTimes.h"

#include "base/Numeric.h"
#include "state/TimeParts.h"

namespace orv {

void setStartAndMidFromEnds(FrameArray& frames, TickTime FrameRecord::*end, double intervalMs) {
    if (frames.empty()) return;
    const std::int64_t interval = nearest(intervalMs * double(ticksPerMillisecond));
    const std::int64_t halfInterval = nearest(intervalMs * 0.5 * double(ticksPerMillisecond));
    auto set = [](FrameRecord& f, TickTime start, TickTime mid) {
        f.exposureStartTime = start;
        f.exposureMidTime = mid;
        f.midParts = makeTimeParts(mid);
        f.startParts = makeTimeParts(start);
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        FrameRecord& f = frames[i];
        const TickTime e = f.*end;
        if (f.sequenceNumber < 0) {
            set(f, 0, 0); // a frame without a place in the sequence has no time
        } else if (i > 0 && frames[i - 1].sequenceNumber >= 0 &&
                   f.sequenceNumber == frames[i - 1].sequenceNumber + 1) {
            const TickTime previous = frames[i - 1].*end;
            set(f, previous, previous + nearest(double(tickDifference(e, previous)) * 0.5));
        } else {
            // The first frame, or the first after a gap: reckon back from its own end.
            set(f, addTicks(e, -interval), addTicks(e, -halfInterval));
        }
    }
}

} // namespace orv

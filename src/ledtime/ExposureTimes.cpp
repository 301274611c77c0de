#include "ledtime/ExposureTimes.h"

#include "base/Numeric.h"
#include "state/TimeParts.h"

namespace orv {

void setStartAndMidFromEnds(FrameArray& frames, TickTime FrameRecord::*end, double intervalMs,
                            double exposureMs) {
    if (frames.empty()) return;
    const bool shortExposures = exposureMs > 0;
    const double reachMs = shortExposures ? exposureMs : intervalMs;
    const std::int64_t reach = nearest(reachMs * double(ticksPerMillisecond));
    const std::int64_t halfReach = nearest(reachMs * 0.5 * double(ticksPerMillisecond));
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
        } else if (!shortExposures && i > 0 && frames[i - 1].sequenceNumber >= 0 &&
                   f.sequenceNumber == frames[i - 1].sequenceNumber + 1) {
            const TickTime previous = frames[i - 1].*end;
            set(f, previous, previous + nearest(double(tickDifference(e, previous)) * 0.5));
        } else {
            // The first frame, the first after a gap, or any frame of exposures shorter than
            // their intervals: reckon back from its own end.
            set(f, addTicks(e, -reach), addTicks(e, -halfReach));
        }
    }
}

} // namespace orv

#include "ledtime/LedTimingModel.h"

#include <algorithm>
#include <limits>

#include "base/Numeric.h"

namespace orv {

LedTimingModel timingModel(double intervalMs) {
    LedTimingModel m;
    if (!(intervalMs > 0)) return m;
    m.valid = true;
    m.intervalMs = intervalMs;
    m.framesPerSecond = 1000.0 / intervalMs;
    // A nonsensically short interval must not wrap the frame count around.
    m.wholeFrames = static_cast<std::int32_t>(
        std::min<std::int64_t>(nearest(1000.0 / intervalMs), std::numeric_limits<std::int32_t>::max()));
    m.residualMs = 1000.0 - double(m.wholeFrames) * intervalMs;
    m.driftMode = m.residualMs < 0 ? 0 : (m.residualMs > 0 ? 1 : 2);
    return m;
}

} // namespace orv

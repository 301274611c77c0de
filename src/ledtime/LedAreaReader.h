#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/Result.h"
#include "state/RunState.h"
#include "video/FrameSource.h"
#include "video/TickTime.h"

namespace orv {

// What the LED reading takes from one frame: the mean of the LED area and the frame's stamp.
struct LedFrameSample {
    double brightness = 0; // on the 0..256 scale of 8-bit samples
    TickTime stamp = 0;    // for a FITS frame the exposure end of its header
    FitsFrameTimes fitsTimes; // a FITS frame's header times
};

// The pixels of the LED area that lie inside the image: columns x0..x1 and rows y0..y1. The
// area is (2 halfWidth - 1) x (2 halfHeight - 1) pixels around its centre.
struct LedAreaBounds {
    std::int32_t x0 = 0;
    std::int32_t x1 = -1;
    std::int32_t y0 = 0;
    std::int32_t y1 = -1;

    bool empty() const { return x1 < x0 || y1 < y0; }
    std::int64_t pixelCount() const { return empty() ? 0 : std::int64_t(x1 - x0 + 1) * (y1 - y0 + 1); }
};

LedAreaBounds ledAreaBounds(const LedArea& area, std::int32_t width, std::int32_t height);

// Told the frame being read (0 .. maximum) every so often, and once at the last frame.
using LedProgress = std::function<void(std::int32_t position, std::int32_t maximum)>;

// The mean of the LED area in the frame loaded into `source` (16-bit samples divided by 256);
// 0 when no pixel of the area lies inside the image.
double ledAreaMean(const FrameSource& source, const LedArea& area);

// The LED area mean and the stamp of every frame, in one pass over the file that reads only the
// stamp bytes and the rows of the LED area. Gives exactly what loading each frame in turn,
// starting from the frame loaded now, and taking ledAreaMean and its stamp would give, short
// reads at the end of the file included (missing bytes keep what the previous frame left).
// `source.pixelBuffer` is not touched. FITS sets and other videos are read frame by frame.
Result<std::vector<LedFrameSample>> readLedSamples(const FrameSource& source, const LedArea& area,
                                                   const LedProgress& progress = {});

} // namespace orv

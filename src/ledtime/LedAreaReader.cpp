#include "ledtime/LedAreaReader.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "base/ByteOrder.h"
#include "base/FileIo.h"

namespace orv {

namespace {

// Sum of the samples of the area in a buffer that starts at the area's first sample (row y0,
// column x0) and has rows `width` samples apart.
std::uint64_t areaSum(const std::uint8_t* first, const LedAreaBounds& b, std::int32_t width, bool wide) {
    const std::size_t rowSamples = std::size_t(b.x1 - b.x0 + 1);
    const std::size_t stride = std::size_t(width) * (wide ? 2 : 1);
    std::uint64_t sum = 0;
    for (std::int32_t y = b.y0; y <= b.y1; ++y, first += stride) {
        std::uint64_t row = 0;
        if (wide) {
            for (std::size_t k = 0; k < rowSamples; ++k)
                row += std::uint32_t(first[2 * k] | (first[2 * k + 1] << 8));
        } else {
            for (std::size_t k = 0; k < rowSamples; ++k) row += first[k];
        }
        sum += row;
    }
    return sum;
}

double meanOf(std::uint64_t sum, std::int64_t count, bool wide) {
    if (count == 0) return 0;
    // Integer sums are exact; dividing the 16-bit sum by 256 first is exact too, so this is the
    // mean of the samples divided by 256 without rounding on the way.
    const double total = wide ? double(sum) / 256.0 : double(sum);
    return total / double(count);
}

// The progress callback is told about every frame of a small video and about 256 evenly spaced
// frames of a large one: a progress bar cannot show more, and a window repaint per frame would
// cost more than reading the frame.
std::int32_t progressStep(std::int32_t frameCount) {
    return std::max<std::int32_t>(1, frameCount / 256);
}

// Bytes between the stamp and the LED rows up to which one read is cheaper than two.
constexpr std::size_t mergeGapBytes = 16384;

} // namespace

namespace {

// FITS members and decoded videos are loaded whole, into a copy of the source so that the
// frame the window shows stays loaded.
Result<std::vector<LedFrameSample>> readLedSamplesFrameByFrame(const FrameSource& source, const LedArea& area,
                                                               const LedProgress& progress) {
    FrameSource reader = source;
    const std::int32_t count = std::max(0, source.frameCount);
    std::vector<LedFrameSample> samples(static_cast<std::size_t>(count));
    const std::int32_t step = progressStep(count);
    for (std::int32_t n = 0; n < count; ++n) {
        if (progress && (n % step == 0 || n == count - 1)) progress(n, count - 1);
        if (auto s = reader.loadFramePixels(n); !s) {
            // A frame without pixels has no LED brightness: the reading stops and says which.
            std::string message = "The LED cannot be read: frame " + std::to_string(n) + " could not be loaded. ";
            message += s.message();
            return makeError(s.error().kind, message);
        }
        LedFrameSample& sample = samples[static_cast<std::size_t>(n)];
        sample.brightness = ledAreaMean(reader, area);
        if (reader.videoKind == VideoKind::FITS) {
            sample.fitsTimes = fitsHeaderTimes(reader.fitsHeader);
            sample.stamp = sample.fitsTimes.end;
        } else {
            sample.stamp = reader.stampOfLoadedFrame();
        }
    }
    return samples;
}

} // namespace

LedAreaBounds ledAreaBounds(const LedArea& area, std::int32_t width, std::int32_t height) {
    LedAreaBounds b;
    const std::int64_t rx = std::int64_t(area.halfWidth) - 1;
    const std::int64_t ry = std::int64_t(area.halfHeight) - 1;
    if (rx < 0 || ry < 0 || width <= 0 || height <= 0) return b;
    const std::int64_t x0 = std::max<std::int64_t>(0, area.x - rx);
    const std::int64_t x1 = std::min<std::int64_t>(width - 1, area.x + rx);
    const std::int64_t y0 = std::max<std::int64_t>(0, area.y - ry);
    const std::int64_t y1 = std::min<std::int64_t>(height - 1, area.y + ry);
    if (x1 < x0 || y1 < y0) return b;
    return {std::int32_t(x0), std::int32_t(x1), std::int32_t(y0), std::int32_t(y1)};
}

double ledAreaMean(const FrameSource& source, const LedArea& area) {
    const LedAreaBounds b = ledAreaBounds(area, source.width, source.height);
    if (b.empty() || !source.hasFramePixels()) return 0;
    const bool wide = source.bitDepth == 16;
    const std::size_t first =
        (std::size_t(b.y0) * std::size_t(source.width) + std::size_t(b.x0)) * (wide ? 2 : 1);
    return meanOf(areaSum(source.pixelBuffer.data() + first, b, source.width, wide), b.pixelCount(), wide);
}

Result<std::vector<LedFrameSample>> readLedSamples(const FrameSource& source, const LedArea& area,
                                                   const LedProgress& progress) {
    if (source.videoKind != VideoKind::SER) return readLedSamplesFrameByFrame(source, area, progress);
    const bool wide = source.bitDepth == 16;
    const std::size_t sampleBytes = wide ? 2 : 1;
    const std::size_t frameBytes = std::size_t(std::max(0, source.frameBytes));
    const LedAreaBounds b = ledAreaBounds(area, source.width, source.height);

    // Byte ranges of a frame to read: the stamp [0, stampBytes) and the LED rows
    // [spanStart, spanEnd), or both in one read [0, spanEnd) when they lie close together.
    const std::size_t stampBytes = std::min<std::size_t>(8, frameBytes);
    std::size_t spanStart = 0;
    std::size_t spanEnd = 0;
    if (!b.empty()) {
        spanStart = (std::size_t(b.y0) * std::size_t(source.width) + std::size_t(b.x0)) * sampleBytes;
        spanEnd = (std::size_t(b.y1) * std::size_t(source.width) + std::size_t(b.x1) + 1) * sampleBytes;
    }
    const bool oneRead = b.empty() || spanStart <= stampBytes + mergeGapBytes;
    const std::size_t areaFrom = oneRead ? 0 : spanStart;
    const std::size_t areaTo = oneRead ? std::max(spanEnd, stampBytes) : spanEnd;

    // What a frame load leaves where a short read stops: the bytes the loaded frame had there,
    // or zeros beyond what was ever loaded.
    const auto carried = [&](std::size_t from, std::size_t to) {
        std::vector<std::uint8_t> bytes(to - from, 0);
        for (std::size_t p = from; p < to && p < source.pixelBuffer.size(); ++p)
            bytes[p - from] = source.pixelBuffer[p];
        return bytes;
    };
    std::vector<std::uint8_t> areaBytes = carried(areaFrom, areaTo);
    std::vector<std::uint8_t> stampCarry = oneRead ? std::vector<std::uint8_t>() : carried(0, stampBytes);

    FileReader reader(source.videoPath);
    if (auto s = reader.open(); !s) return s.error();
    const std::int32_t count = std::max(0, source.frameCount);
    std::vector<LedFrameSample> samples(static_cast<std::size_t>(count));
    const std::int32_t step = progressStep(count);
    const std::int64_t pixels = b.pixelCount();
    for (std::int32_t n = 0; n < count; ++n) {
        if (progress && (n % step == 0 || n == count - 1)) progress(n, count - 1);
        const std::uint64_t base = source.frameOffset(n);
        if (!areaBytes.empty())
            if (auto got = reader.readAt(base + areaFrom, areaBytes); !got) return got.error();
        if (!oneRead)
            if (auto got = reader.readAt(base, stampCarry); !got) return got.error();
        const std::uint8_t* stampBytesAt = oneRead ? areaBytes.data() : stampCarry.data();
        std::array<std::uint8_t, 8> stamp{};
        std::copy_n(stampBytesAt, stampBytes, stamp.begin());
        LedFrameSample& sample = samples[static_cast<std::size_t>(n)];
        sample.stamp = loadLeI64(stamp.data());
        if (pixels > 0)
            sample.brightness = meanOf(
                areaSum(areaBytes.data() + (spanStart - areaFrom), b, source.width, wide), pixels, wide);
    }
    return samples;
}

} // namespace orv

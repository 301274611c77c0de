#include "display/FrameDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Numeric.h"

namespace orv {

namespace {

// The brightness mapping with its constants worked out once, shared by toDisplayGrey and the table.
struct GreyMapping {
    bool deep;
    bool unmapped;
    double top; // largest mapped value before the 16-bit high byte is taken
    double lo;
    double hi;
    double gamma;

    GreyMapping(int bitDepth, const DisplaySettings& settings, bool unmappedSamples)
        : deep(bitDepth == 16), unmapped(unmappedSamples), top(deep ? 65535.0 : 255.0),
          lo((deep ? 64.0 : 0.5) * settings.blackLevel), hi((deep ? 64.0 : 0.5) * settings.whiteLevel),
          gamma(settings.gammaTenths / 10.0) {}

    std::uint8_t operator()(std::uint16_t sample) const {
        if (unmapped) return static_cast<std::uint8_t>(std::min<std::uint16_t>(sample, 255));
        const double v = std::max(0.0, double(sample) - lo);
        double c;
        // The sliders keep the white level at least 100 above the black level; should the two meet
        // anyway, the ramp becomes a step at the black level instead of a division by zero.
        if (hi - lo <= 0)
            c = v > 0 ? top : 0.0;
        else
            c = std::clamp(top * std::pow(v / (hi - lo), gamma), 0.0, top);
        const std::int64_t n = nearest(c);
        return static_cast<std::uint8_t>(deep ? n >> 8 : n);
    }

    // Grey never falls as the sample rises, so a table can stop computing once it reaches white.
    bool rising() const { return unmapped || gamma >= 0 || hi - lo <= 0; }
};

bool isUndecodedColour(const FrameSource& source) {
    return source.videoKind == VideoKind::SER && source.serHeader.colorId != 0;
}

} // namespace

std::uint8_t toDisplayGrey(std::uint16_t sample, int bitDepth, const DisplaySettings& settings,
                           bool unmapped) {
    return GreyMapping(bitDepth, settings, unmapped)(sample);
}

void GreyTable::build(int bitDepth, const DisplaySettings& settings, bool unmapped) {
    // Only the levels and gamma enter the mapping; the stretch does not.
    DisplaySettings key = settings;
    key.stretch = 0;
    if (built_ && bitDepth == builtDepth_ && key == builtSettings_ && unmapped == builtUnmapped_) return;
    built_ = true;
    builtDepth_ = bitDepth;
    builtSettings_ = key;
    builtUnmapped_ = unmapped;

    const GreyMapping map(bitDepth, settings, unmapped);
    std::size_t s = 0;
    // Every sample at or below the black level has v = 0 and thus the same grey.
    if (!unmapped && map.lo >= 0) {
        const std::size_t dark = std::min<std::size_t>(table_.size() - 1, std::size_t(std::floor(map.lo)));
        std::fill_n(table_.begin(), dark + 1, map(0));
        s = dark + 1;
    }
    for (; s < table_.size(); ++s) {
        table_[s] = map(static_cast<std::uint16_t>(s));
        if (table_[s] == 255 && map.rising()) {
            std::fill(table_.begin() + std::ptrdiff_t(s), table_.end(), std::uint8_t(255));
            break;
        }
    }
}

void buildFrameImage(const FrameSource& source, const GreyTable& grey, RgbImage& image) {
    const int width = std::max(0, source.width);
    const int height = std::max(0, source.height);
    // Every pixel is written below, so the picture is only reallocated, not cleared.
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t(width) * std::size_t(height) * 3);

    const bool deep = source.bitDepth == 16;
    const std::size_t rowBytes = std::size_t(width) * (deep ? 2 : 1);
    int rows = 0;
    if (!isUndecodedColour(source) && rowBytes > 0)
        rows = int(std::min<std::size_t>(std::size_t(height), source.pixelBuffer.size() / rowBytes));

    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = source.pixelBuffer.data() + std::size_t(y) * rowBytes;
        std::uint8_t* out = image.row(y);
        if (deep) {
            for (int x = 0; x < width; ++x, in += 2, out += 3) {
                const std::uint8_t g = grey(static_cast<std::uint16_t>(in[0] | (in[1] << 8)));
                out[0] = g;
                out[1] = g;
                out[2] = g;
            }
        } else {
            for (int x = 0; x < width; ++x, ++in, out += 3) {
                const std::uint8_t g = grey(*in);
                out[0] = g;
                out[1] = g;
                out[2] = g;
            }
        }
    }
    // Colour frames, and rows the buffer does not hold, stay black.
    if (rows < height) std::memset(image.row(rows), 0, std::size_t(height - rows) * std::size_t(width) * 3);
}

void drawLedArea(RgbImage& image, const LedArea& area) {
    if (!area.shown) return;
    const Rgb colour{255, 136, 255};
    const int left = area.x - (area.halfWidth - 1);
    const int right = area.x + (area.halfWidth - 1);
    const int top = area.y - (area.halfHeight - 1);
    const int bottom = area.y + (area.halfHeight - 1);
    auto put = [&](int x, int y) {
        if (image.contains(x, y)) image.set(x, y, colour);
    };
    for (int x = left; x <= right; ++x) {
        put(x, top);
        put(x, bottom);
    }
    for (int y = top; y <= bottom; ++y) {
        put(left, y);
        put(right, y);
    }
}

void drawObjectRegions(RgbImage& image, const MeasurementState& state, int frame, bool useCurrentPositions) {
    static constexpr Rgb edgeColour{255, 136, 136};
    // Background outline colours of objects 1..6, as current object and as other object. Objects
    // 7..10 show their aperture edge only.
    static constexpr Rgb outlineColours[6][2] = {
        {{136, 255, 255}, {68, 170, 170}},  {{255, 255, 136}, {170, 170, 68}},
        {{255, 136, 255}, {170, 68, 170}},  {{136, 255, 136}, {68, 170, 68}},
        {{255, 255, 136}, {170, 170, 136}}, {{136, 136, 204}, {68, 68, 170}},
    };
    if (!useCurrentPositions && (frame < 0 || std::size_t(frame) >= state.frames.size())) return;

    const int current = state.currentObject();
    const int n = state.definedObjectCount();
    for (int k = 1; k <= n; ++k) {
        if (!state.isDefined(k)) continue;
        const MeasureObject& o = state.object(k);
        int cx = o.x;
        int cy = o.y;
        if (!useCurrentPositions) {
            cx = state.frameRecord(frame).object(k).x;
            cy = state.frameRecord(frame).object(k).y;
        }
        // A stored position (a loaded file may hold any) whose box misses the image draws nothing.
        if (cx < -maskHalf || cy < -maskHalf || cx > image.width + maskHalf || cy > image.height + maskHalf) continue;
        const Rgb* outline = k <= 6 ? &outlineColours[k - 1][k == current ? 0 : 1] : nullptr;
        for (int dy = -maskHalf; dy <= maskHalf; ++dy) {
            const int y = cy + dy;
            if (y < 0 || y >= image.height) continue;
            for (int dx = -maskHalf; dx <= maskHalf; ++dx) {
                const int x = cx + dx;
                if (x < 0 || x >= image.width) continue;
                if (o.apertureEdgeMask.at(dx, dy)) image.set(x, y, edgeColour);
                if (outline && o.backgroundOutlineMask.at(dx, dy)) image.set(x, y, *outline);
            }
        }
    }
}

Point scaledImageSize(int width, int height, int stretch) {
    return {static_cast<int>(nearest(double(width) * stretch / 10.0)),
            static_cast<int>(nearest(double(height) * stretch / 10.0))};
}

Point imagePixelAt(Point controlPoint, int stretch) {
    // The stretch bar never goes below 10; a zero would only come from a control not yet set up.
    if (stretch <= 0) stretch = 10;
    return {static_cast<int>(nearest(double(controlPoint.x) * 10.0 / stretch)),
            static_cast<int>(nearest(double(controlPoint.y) * 10.0 / stretch))};
}

} // namespace orv

/*
 * Renders noise-free star frames and hands them to the tests in two ways, directly into a
 * MeasurementState or as a SER video on disk. Both ways pack the samples with frameBytes. Samples
 * carries neither size nor depth, so the caller must pass the same width, height and depth at each
 * step.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "state/FixedTables.h"
#include "state/MeasurementState.h"
#include "video/SerWriter.h"

namespace orv::test {

// The centre may lie between pixels. The peak is the height above the sky, so a peak of 150 on a
// sky of 20 gives a sample of 170 at the centre.
struct Star {
    double x = 0;
    double y = 0;
    double peak = 100;
    double width = 2.5;
};

using Samples = std::vector<std::uint16_t>;

// A noise-free frame: sky plus Gaussian stars of the program's own point-spread shape, rounded
// and clipped to the sample range.
inline Samples renderFrame(int width, int height, int depth, double sky, const std::vector<Star>& stars) {
    Samples s(std::size_t(width) * std::size_t(height));
    const double top = depth == 16 ? 65535 : 255;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = sky;
            for (const Star& star : stars)
                v += star.peak * psfShape(std::hypot(x - star.x, y - star.y), star.width);
            // Clipping follows the sum of all stars, so a peak of 420 on a sky of 20 ends as a
            // flat top at 255 in 8 bits.
            s[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                static_cast<std::uint16_t>(std::clamp(std::round(v), 0.0, top));
        }
    return s;
}

// 16-bit samples are stored low byte first.
inline std::vector<std::uint8_t> frameBytes(const Samples& s, int depth) {
    std::vector<std::uint8_t> b(s.size() * (depth == 16 ? 2 : 1));
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (depth == 16) {
            b[2 * i] = static_cast<std::uint8_t>(s[i] & 0xFF);
            b[2 * i + 1] = static_cast<std::uint8_t>(s[i] >> 8);
        } else {
            b[i] = static_cast<std::uint8_t>(s[i]);
        }
    }
    return b;
}

// Puts one frame straight into the state as the loaded frame of a video of `frameCount` frames.
inline void loadFrameIntoState(MeasurementState& state, int width, int height, int depth, const Samples& s,
                               int frameCount = 1) {
    state.source.width = width;
    state.source.height = height;
    state.source.bitDepth = depth;
    state.source.frameCount = frameCount;
    state.source.frameBytes = width * height * (depth == 16 ? 2 : 1);
    state.source.pixelBuffer = frameBytes(s, depth);
    // Records are reallocated only when the frame count changes, so loading another frame of the
    // same count keeps earlier results.
    if (state.frames.size() != std::size_t(frameCount)) state.allocateFrames(frameCount);
    state.videoLoaded = true;
}

inline void writeSerFrames(const std::filesystem::path& path, int width, int height, int depth,
                           const std::vector<Samples>& frames) {
    SerHeader h;
    h.imageWidth = width;
    h.imageHeight = height;
    h.pixelDepthPerPlane = depth;
    h.frameCount = static_cast<std::int32_t>(frames.size());
    // Each failure throws, so a test cannot go on with an incomplete file.
    SerWriter writer(path, h);
    if (!writer.open()) throw std::runtime_error("cannot write test video");
    for (const Samples& s : frames)
        if (!writer.appendFrame(frameBytes(s, depth))) throw std::runtime_error("cannot write test video");
    if (!writer.finish()) throw std::runtime_error("cannot write test video");
}

} // namespace orv::test

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "base/Result.h"

namespace orv {

// Ffv1 and RawVideo keep every sample. Mpeg4 is lossy, with a key frame every 12 frames and
// B-frames between, as consumer cameras record; tests use it to check seeking in such files.
enum class MediaCodec { Ffv1, RawVideo, Mpeg4 };

// Writes a video through FFmpeg, for the tests and the recording simulator.
class MediaWriter {
public:
    ~MediaWriter();
    MediaWriter(const MediaWriter&) = delete;
    MediaWriter& operator=(const MediaWriter&) = delete;

    // The container follows the path's extension (".avi", ".mkv", ".mov", ".nut", ...). Any
    // positive frame rate is stored as a fraction close to it (29.97 as 2997/100), frame n at n
    // frame intervals. FFV1 stores 8-bit RGB (bgr0), raw video bgr24 and Mpeg4 yuv420p unless
    // `pixelFormat` names another FFmpeg pixel format ("gray", "rgba", "0bgr", "yuv420p", ...).
    // Raw video keeps its layout only where the container can name it: NUT names every layout,
    // AVI only bgr24, bgra, gray, yuyv422, uyvy422 and yuv420p (others are refused there), and
    // MOV and Matroska fewer than NUT. The file appears under its name only when finish()
    // succeeds. A codec or pixel format this FFmpeg cannot write gives ErrorKind::Unsupported.
    static Result<std::unique_ptr<MediaWriter>> create(const std::filesystem::path& path, std::int32_t width,
                                                       std::int32_t height, double frameRate,
                                                       MediaCodec codec, const std::string& pixelFormat = {});

    // One frame of width x height x 3 bytes, R, G, B per pixel, rows top to bottom. In an RGB
    // pixel format of 8-bit samples (and with Ffv1 or RawVideo) every sample is kept exactly;
    // other formats go through colour conversion.
    Status writeRgbFrame(std::span<const std::uint8_t> rgb);
    // One frame of width x height grey samples: R = G = B = the sample (exact in "gray" too).
    Status writeGreyFrame(std::span<const std::uint8_t> grey);
    // Writes what the encoder still holds and the container's index, then puts the file in place.
    Status finish();

private:
    struct Impl;
    explicit MediaWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace orv

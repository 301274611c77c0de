#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "base/Result.h"

namespace orv {

// Reads every video that is neither SER nor FITS (AVI from video cameras with a time inserter,
// and whatever container and compressor FFmpeg reads) one frame at a time. The decoder stays
// where the last request left it, so a sweep over all frames decodes each frame once; it seeks
// only for a step back or far ahead.
class MediaDecoder {
public:
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // Opens the file (always as a plain local file, whatever its name looks like) and its first
    // video stream, and decodes the first frame to prove the compressor works. On failure the
    // message is "Incorrect formated file or unknown compressor." followed by one sentence saying
    // what failed; the kind is ErrorKind::FileOpen when the file cannot be opened at all and
    // ErrorKind::BadFormat otherwise.
    static Result<std::unique_ptr<MediaDecoder>> open(const std::filesystem::path& path);

    std::int32_t width() const;
    std::int32_t height() const;
    // Frames per second: the stream's average frame rate, else its base rate.
    double frameRate() const;
    // Seconds: the stream's duration, else the container's.
    double duration() const;
    // duration() x frameRate() to the nearest whole number (halves away from zero), at most the
    // int32 maximum; opening refuses a video where that is 0.
    std::int32_t frameCount() const;

    // Frame n is the picture shown (n + 0.5) / frameRate() seconds after the stream's start, the
    // time of its first picture: the last picture in presentation order whose time is not later.
    // Past the end that is the last picture. Writes the red sample of every pixel of that picture, as it is
    // in RGB, into `red` (width x height bytes, rows top to bottom). A picture that cannot be decoded gives
    // an error and leaves `red` as it was; the decoder stays usable for other frames.
    Status readRed(std::int32_t n, std::span<std::uint8_t> red);

    // The same picture, but only the first red.size() (at most width) red samples of its top row,
    // where capture programs put a time stamp. Converts no more of the picture than it must.
    Status readRedPrefix(std::int32_t n, std::span<std::uint8_t> red);

private:
    struct Impl;
    explicit MediaDecoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace orv

// The input is a video file for FFmpeg (AVI, MKV, MP4, NUT, ...). It is opened and read as the
// program reads such videos: frames in order, a step back, a jump to the end and past it, and the
// cheap read of the stamp bytes, which must agree with the full frame. A short video is then used
// through the main window as a person uses it: the target clicked, a run over its first frames and
// the LED reading.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzWindow.h"
#include "base/FileIo.h"
#include "video/MediaDecoder.h"

namespace {

using namespace orv;

using fuzz::require;

// Whole frames are read only up to this size; larger ones are read by their top row.
constexpr std::int64_t maxPixelsRead = 4096 * 4096;

constexpr const char* unusableVideo = "Incorrect formated file or unknown compressor.";

// Videos of at most this many frames are used through the window (each frame is decoded a few
// times there); the run stops after the fifth frame.
constexpr std::int32_t maxFramesUsed = 32;
constexpr std::int32_t lastRunFrame = 4;

std::filesystem::path programFolder_;

fuzz::Windows& windows() {
    static fuzz::Windows w(programFolder_);
    return w;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    programFolder_ = programFolder(*argc > 0 ? (*argv)[0] : nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = fuzz::writeScratchFile("video.avi", data, size);
    auto opened = MediaDecoder::open(path);
    if (!opened) {
        const std::string& message = opened.message();
        require(message.rfind(unusableVideo, 0) == 0 && message.size() > std::strlen(unusableVideo) + 2,
                "a refused video gives no reason");
        return 0;
    }
    MediaDecoder& video = **opened;
    const std::int64_t pixels = std::int64_t(video.width()) * video.height();
    require(video.width() > 0 && video.height() > 0 && pixels <= std::numeric_limits<std::int32_t>::max(),
            "an opened video has an impossible size");
    require(video.frameCount() > 0, "an opened video has no frames");
    require(video.frameRate() > 0 && video.duration() > 0, "an opened video has no rate or duration");

    const std::int32_t last = video.frameCount() - 1;
    const std::int32_t order[] = {0,
                                  1,
                                  2,
                                  1,
                                  last / 2,
                                  last,
                                  last,
                                  0,
                                  std::min(last, 3) + 1,
                                  last == std::numeric_limits<std::int32_t>::max() ? last : last + 1};
    const bool whole = pixels <= maxPixelsRead;
    std::vector<std::uint8_t> red(whole ? std::size_t(pixels) : 0);
    std::vector<std::uint8_t> prefix(std::size_t(std::min(video.width(), 8)));
    for (std::int32_t n : order) {
        const Status top = video.readRedPrefix(n, prefix);
        require(top.ok() || !top.message().empty(), "a failed read gives no reason");
        if (!whole) continue;
        const Status full = video.readRed(n, red);
        require(full.ok() || !full.message().empty(), "a failed read gives no reason");
        // The same frame twice in a row: the stamp bytes are the start of the frame's top row.
        if (top.ok() && full.ok())
            require(std::equal(prefix.begin(), prefix.end(), red.begin()),
                    "the stamp bytes differ from the frame's top row");
    }

    if (whole && video.frameCount() <= maxFramesUsed) {
        opened->reset(); // the window opens the file itself
        const std::uint16_t click = std::uint16_t(data[size - 1] | (data[size / 2] << 8));
        fuzz::useVideo(windows(), path, click, lastRunFrame, maxFramesUsed);
    }
    return 0;
}

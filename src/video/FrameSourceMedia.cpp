// The side of FrameSource for every video that is neither SER nor FITS: frames decoded by the
// media decoder, the red component of each pixel taken as its sample.

#include <array>

#include "base/ByteOrder.h"
#include "base/FileIo.h"
#include "video/FrameSource.h"
#include "video/MediaDecoder.h"

namespace orv {

Result<FrameSource> FrameSource::openMedia(const std::filesystem::path& path) {
    auto decoder = MediaDecoder::open(path);
    if (!decoder) {
        std::string message = quotedPath(path);
        message += ": ";
        message += decoder.message();
        return makeError(decoder.error().kind, message);
    }
    MediaDecoder& d = **decoder;
    const std::int64_t bytes = std::int64_t(d.width()) * d.height();
    if (d.width() <= 0 || d.height() <= 0 || bytes > INT32_MAX || d.frameRate() <= 0 || d.duration() <= 0) {
        std::string message = quotedPath(path);
        message += " cannot be read as a video: it gives a picture of " + std::to_string(d.width()) + " x " +
                   std::to_string(d.height()) + " pixels";
        return makeError(ErrorKind::BadFormat, message);
    }
    if (d.frameCount() <= 0) {
        std::string message = quotedPath(path);
        message += " cannot be read as a video: it holds no frame";
        return makeError(ErrorKind::BadFormat, message);
    }
    FrameSource source;
    source.videoKind = VideoKind::AVI;
    source.videoPath = path;
    source.videoFolder = folderOf(path);
    source.width = d.width();
    source.height = d.height();
    source.bitDepth = 8;
    source.frameCount = d.frameCount();
    source.frameBytes = static_cast<std::int32_t>(bytes);
    source.mediaFrameRate = d.frameRate();
    source.mediaDuration = d.duration();
    source.media = std::shared_ptr<MediaDecoder>(std::move(*decoder));
    return source;
}

Status FrameSource::loadMediaFrame(std::int32_t n) {
    if (!media) return makeError(ErrorKind::BadFormat, "The video is not open");
    scratch_.resize(std::size_t(frameBytes));
    if (auto s = media->readRed(n, scratch_); !s) return s;
    pixelBuffer.swap(scratch_);
    loadedFrame = n;
    return {};
}

Result<TickTime> FrameSource::readMediaStamp(std::int32_t n) const {
    if (!media) return makeError(ErrorKind::BadFormat, "The video is not open");
    // The stamp's eight bytes are the red bytes of the first eight pixels of the top row.
    std::array<std::uint8_t, 8> bytes{};
    const std::size_t count = std::min<std::size_t>(bytes.size(), std::size_t(std::max(0, width)));
    if (auto s = media->readRedPrefix(n, std::span(bytes.data(), count)); !s) return s.error();
    return loadLeI64(bytes.data());
}

} // namespace orv

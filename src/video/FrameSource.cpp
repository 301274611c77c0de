/*
 * Opens a SER recording by checking its header against the file, then serves frames and their
 * eight-byte stamps for every kind of video. loadFramePixels() wraps loadFrame(), which branches
 * on videoKind, and both keep pixelBuffer and loadedFrame in step. Reading a single SER stamp goes
 * through that same load and so replaces the loaded frame, while FITS and decoded videos get
 * theirs without it. readAllStamps() reproduces the SER results in one pass and leaves the loaded
 * frame alone.
 */
#include "video/FrameSource.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/ByteOrder.h"
#include "base/FileIo.h"

namespace orv {

namespace {

// The explicit length keeps zero bytes inside the field, so the result has exactly n bytes,
// padding included.
std::string storedText(const std::uint8_t* p, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

// All n bytes are written, so nothing old survives in the destination. A text of n bytes or more
// fills the field and leaves no closing zero byte.
void putText(std::uint8_t* p, std::size_t n, const std::string& text) {
    for (std::size_t i = 0; i < n; ++i) p[i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

Error badSer(const std::filesystem::path& path, const std::string& what) {
    return makeError(ErrorKind::BadFormat, quotedPath(path) + " is not a usable SER video: " + what);
}

} // namespace

// `b` must point to at least 178 bytes: the last field starts at 170 and takes eight. The fields
// are packed without alignment gaps (the first integer starts at 14), so each is loaded from its
// own offset instead of laying a struct over the bytes.
SerHeader decodeSerHeader(const std::uint8_t* b) {
    SerHeader h;
    h.fileId = storedText(b, 14);
    h.cameraSeriesId = loadLeI32(b + 14);
    h.colorId = loadLeI32(b + 18);
    h.littleEndian = loadLeI32(b + 22);
    h.imageWidth = loadLeI32(b + 26);
    h.imageHeight = loadLeI32(b + 30);
    h.pixelDepthPerPlane = loadLeI32(b + 34);
    h.frameCount = loadLeI32(b + 38);
    h.observer = storedText(b + 42, 40);
    h.instrument = storedText(b + 82, 40);
    h.telescope = storedText(b + 122, 40);
    h.startTimeLocal = loadLeI64(b + 162);
    h.startTimeUtc = loadLeI64(b + 170);
    return h;
}

// The offsets mirror decodeSerHeader(); a change to one must be made in the other, or a header no
// longer survives being decoded and encoded again.
void encodeSerHeader(const SerHeader& h, std::uint8_t* b) {
    putText(b, 14, h.fileId);
    storeLeI32(b + 14, h.cameraSeriesId);
    storeLeI32(b + 18, h.colorId);
    storeLeI32(b + 22, h.littleEndian);
    storeLeI32(b + 26, h.imageWidth);
    storeLeI32(b + 30, h.imageHeight);
    storeLeI32(b + 34, h.pixelDepthPerPlane);
    storeLeI32(b + 38, h.frameCount);
    putText(b + 42, 40, h.observer);
    putText(b + 82, 40, h.instrument);
    putText(b + 122, 40, h.telescope);
    storeLeI64(b + 162, h.startTimeLocal);
    storeLeI64(b + 170, h.startTimeUtc);
}

Result<FrameSource> FrameSource::openSer(const std::filesystem::path& path) {
    auto size = fileSize(path);
    if (!size) return size.error();
    // Checked before the subtraction that gives dataBytes below, which is unsigned and would wrap
    // to a huge number for a shorter file.
    if (*size < serHeaderBytes)
        return badSer(path, "the file has " + std::to_string(*size) + " bytes, fewer than the " +
                                std::to_string(serHeaderBytes) + " of a header");

    std::array<std::uint8_t, serHeaderBytes> bytes{};
    auto got = readFileAt(path, 0, bytes);
    if (!got) return got.error();
    // A short read arrives as a smaller count, not as an error. Without this check the zeros left
    // in `bytes` would be decoded as header fields.
    if (*got < serHeaderBytes) return badSer(path, "the header could not be read completely");
    SerHeader header = decodeSerHeader(bytes.data());

    if (header.imageWidth <= 0 || header.imageHeight <= 0)
        return badSer(path, "the header gives an image of " + std::to_string(header.imageWidth) + " x " +
                                std::to_string(header.imageHeight) + " pixels");
    if (header.pixelDepthPerPlane != 8 && header.pixelDepthPerPlane != 16) {
        std::string message = quotedPath(path);
        message += " has " + std::to_string(header.pixelDepthPerPlane);
        message += " bits per sample; only 8 and 16 bits can be read";
        return makeError(ErrorKind::Unsupported, message);
    }
    const std::int64_t bytesPerSample = header.pixelDepthPerPlane == 16 ? 2 : 1;
    // Two positive 32-bit sizes times two still fit in 64 bits, so this product cannot overflow.
    // It is also never zero, which the division by frameBytes further down relies on.
    const std::int64_t frameBytes = std::int64_t(header.imageWidth) * header.imageHeight * bytesPerSample;
    // For example, 40000 x 30000 samples pass at 8 bits (1.2 billion bytes) but not at 16 bits
    // (2.4 billion, above 2147483647).
    if (frameBytes > std::numeric_limits<std::int32_t>::max())
        return badSer(path, "a frame of " + std::to_string(header.imageWidth) + " x " +
                                std::to_string(header.imageHeight) +
                                " samples exceeds the largest frame size");
    if (header.frameCount <= 0)
        return badSer(path, "the header gives " + std::to_string(header.frameCount) + " frames");

    // A frame is always loaded whole, so the file must hold at least one whole frame: a header
    // whose frames are larger than the file is damaged, not cut short, and believing it would
    // allocate up to 2 GiB for a file of a few bytes.
    const std::uint64_t dataBytes = *size - serHeaderBytes;
    if (dataBytes < std::uint64_t(frameBytes))
        return badSer(path, "the file holds " + std::to_string(dataBytes) +
                                " bytes after the header, less than one frame of " +
                                std::to_string(header.imageWidth) + " x " +
                                std::to_string(header.imageHeight) + " samples (" +
                                std::to_string(frameBytes) + " bytes)");

    // Frames at least partly present in the file. One more frame than that is accepted (a
    // recording cut short while its last frame was written); a count far beyond it is a damaged
    // header and would make every later per-frame allocation absurd.
    const std::uint64_t present = (dataBytes + std::uint64_t(frameBytes) - 1) / std::uint64_t(frameBytes);
    // With frames of 1000 bytes and 2500 bytes of data, present is (2500 + 999) / 1000 = 3, so a
    // header giving 4 frames is accepted and one giving 5 is refused.
    if (std::uint64_t(header.frameCount) > present + 1)
        return badSer(path, "the header gives " + std::to_string(header.frameCount) +
                                " frames but the file holds " + std::to_string(present));

    // No pixels are read while opening: pixelBuffer stays empty and loadedFrame stays -1, so
    // hasFramePixels() is false until the first load.
    FrameSource source;
    source.videoKind = VideoKind::SER;
    source.videoPath = path;
    source.videoFolder = folderOf(path);
    source.width = header.imageWidth;
    source.height = header.imageHeight;
    source.bitDepth = header.pixelDepthPerPlane;
    source.frameCount = header.frameCount;
    source.frameBytes = static_cast<std::int32_t>(frameBytes);
    source.serHeader = std::move(header);
    return source;
}

Status FrameSource::loadFramePixels(std::int32_t n) {
    Status loaded = loadFrame(n);
    if (!loaded) {
        // clear() keeps the capacity, so the next load that works does not allocate again.
        pixelBuffer.clear();
        // Without this, readFrameStamp() could take the emptied buffer for the frame it is asked
        // for and return a stamp of zero.
        loadedFrame = -1;
    }
    return loaded;
}

Status FrameSource::loadFrame(std::int32_t n) {
    // Since this check runs inside loadFramePixels(), asking for a frame outside the video also
    // empties the buffer.
    if (n < 0 || n >= frameCount)
        return makeError(ErrorKind::BadFormat, "Frame " + std::to_string(n) + " is outside the video");
    if (videoKind == VideoKind::FITS) return loadFitsFrame(n);
    if (videoKind == VideoKind::AVI) return loadMediaFrame(n);
    if (videoKind == VideoKind::LightCurve)
        return makeError(ErrorKind::Unsupported, "A light curve has no frame pictures");
    // resize() keeps the existing bytes, so a short read leaves the previous frame's tail in place.
    pixelBuffer.resize(static_cast<std::size_t>(frameBytes));
    auto got = readFileAt(videoPath, frameOffset(n), pixelBuffer);
    if (!got) return got.error();
    loadedFrame = n;
    return {};
}

// Bytes are combined low byte first: 01 02 followed by six zeros gives 513. In a 16-bit frame the
// eight bytes are the first four samples.
TickTime FrameSource::stampOfLoadedFrame() const {
    std::array<std::uint8_t, 8> b{};
    for (std::size_t i = 0; i < b.size() && i < pixelBuffer.size(); ++i) b[i] = pixelBuffer[i];
    return loadLeI64(b.data());
}

Result<TickTime> FrameSource::readFrameStamp(std::int32_t n) {
    if (videoKind == VideoKind::SER) {
        // The frame is read again even if it is already loaded, and it replaces the pixels held so
        // far. The range of n is checked by loadFrame().
        if (auto s = loadFramePixels(n); !s) return s.error();
        return stampOfLoadedFrame();
    }
    // The branches below do not pass through loadFrame(), so the range has to be checked here for
    // them.
    if (n < 0 || n >= frameCount)
        return makeError(ErrorKind::BadFormat, "Frame " + std::to_string(n) + " is outside the video");
    if (videoKind == VideoKind::FITS) {
        auto times = fitsFrameTimes(n);
        if (!times) return times.error();
        return times->end;
    }
    // The loaded frame already holds the stamp bytes, which saves decoding it again. A loadedFrame
    // of -1 cannot match, because n is not negative here.
    if (n == loadedFrame) return stampOfLoadedFrame();
    return readMediaStamp(n);
}

Result<std::vector<TickTime>> FrameSource::readAllStamps() const {
    if (videoKind != VideoKind::SER) {
        // A negative frameCount would turn into an enormous size without the max().
        std::vector<TickTime> stamps(static_cast<std::size_t>(std::max(0, frameCount)));
        for (std::int32_t n = 0; n < frameCount; ++n) {
            Result<TickTime> stamp = videoKind == VideoKind::FITS ? fitsEndTime(n) : readMediaStamp(n);
            // One unreadable stamp ends the whole call with its error; no partial list is
            // returned.
            if (!stamp) return stamp.error();
            stamps[static_cast<std::size_t>(n)] = *stamp;
        }
        return stamps;
    }
    // One reader stays open for the whole pass, where loading frame by frame would open the file
    // each time.
    FileReader reader(videoPath);
    if (auto s = reader.open(); !s) return s.error();
    // The first eight bytes as a full load would leave them: a short read keeps what was there.
    std::array<std::uint8_t, 8> carry{};
    for (std::size_t i = 0; i < carry.size() && i < pixelBuffer.size(); ++i) carry[i] = pixelBuffer[i];
    // A 2 x 2 frame of 8 bits has only four bytes. Reading eight would take in the start of the
    // next frame, so four are read and the upper four stay zero, as in stampOfLoadedFrame().
    const std::size_t want = std::min<std::size_t>(carry.size(), static_cast<std::size_t>(frameBytes));
    std::vector<TickTime> stamps(static_cast<std::size_t>(frameCount));
    for (std::int32_t n = 0; n < frameCount; ++n) {
        // `carry` lives outside the loop on purpose of the short read: if only three bytes remain
        // for the last frame, bytes 3 to 7 are still those of the frame before it.
        auto got = reader.readAt(frameOffset(n), std::span(carry.data(), want));
        if (!got) return got.error();
        stamps[static_cast<std::size_t>(n)] = loadLeI64(carry.data());
    }
    return stamps;
}

} // namespace orv

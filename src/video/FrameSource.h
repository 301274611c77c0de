#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Result.h"
#include "video/TickTime.h"

namespace orv {

enum class VideoKind : std::int32_t { SER = 0, FITS = 1, AVI = 2 };

// The 178-byte SER header as stored. Texts keep every stored byte (spaces and zero bytes too).
struct SerHeader {
    std::string fileId; // 14 bytes
    std::int32_t cameraSeriesId = 0;
    std::int32_t colorId = 0;
    std::int32_t littleEndian = 0;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    std::int32_t pixelDepthPerPlane = 0;
    std::int32_t frameCount = 0;
    std::string observer;   // 40 bytes
    std::string instrument; // 40 bytes
    std::string telescope;  // 40 bytes
    TickTime startTimeLocal = 0;
    TickTime startTimeUtc = 0;
};

inline constexpr std::size_t serHeaderBytes = 178;

// Decodes the 178 header bytes; no field is checked here.
SerHeader decodeSerHeader(const std::uint8_t* bytes);
// Encodes a header; texts are cut or zero-padded to their stored lengths.
void encodeSerHeader(const SerHeader& header, std::uint8_t* bytes);

// The opened video: sizes, the frame loaded last, and the way to load others. No file handle is
// held between calls; every load opens, reads and closes.
class FrameSource {
public:
    VideoKind videoKind = VideoKind::SER;
    std::filesystem::path videoPath;
    std::filesystem::path videoFolder;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitDepth = 0;
    std::int32_t frameCount = 0;
    std::int32_t frameBytes = 0;
    // Frames whose stamp is not a time (before year 1 or after 9999), counted at opening.
    std::int32_t unusableStamps = 0;
    std::vector<std::uint8_t> pixelBuffer;
    SerHeader serHeader;

    // Reads a SER header and checks it against the file before anything is allocated: sizes must
    // be positive, a frame must fit a signed 32-bit byte count, and the file must hold at least
    // one whole frame and the frames the header claims (a last frame that is cut short or missing
    // is tolerated). Depths other than 8 and 16 are reported as ErrorKind::Unsupported.
    static Result<FrameSource> openSer(const std::filesystem::path& path);

    // Loads frame n (0 <= n < frameCount) into pixelBuffer. Bytes beyond the end of the file keep
    // the buffer's previous contents.
    Status loadFramePixels(std::int32_t n);

    // Sample at column x, row y of the loaded frame (caller keeps them inside the image).
    std::uint16_t sampleAt(std::int32_t x, std::int32_t y) const {
        std::size_t k =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
        if (bitDepth == 16)
            return static_cast<std::uint16_t>(pixelBuffer[2 * k] | (pixelBuffer[2 * k + 1] << 8));
        return pixelBuffer[k];
    }

    // Loads frame n and returns the TickTime held in its first eight bytes.
    Result<TickTime> readFrameStamp(std::int32_t n);

    // The stamps of all frames, reading only their first eight bytes in one pass over the file.
    // The values are those that readFrameStamp(0), readFrameStamp(1), ... would give in turn,
    // starting from the frame loaded now: bytes missing at the end of the file keep the bytes the
    // previous frame left. pixelBuffer is not touched.
    Result<std::vector<TickTime>> readAllStamps() const;

    // Byte offset of frame n in the file.
    std::uint64_t frameOffset(std::int32_t n) const {
        return serHeaderBytes + static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(frameBytes);
    }

    // The stamp in the first eight bytes of the loaded frame (missing bytes count as zero).
    TickTime stampOfLoadedFrame() const;
};

} // namespace orv

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "video/FitsReader.h"
#include "video/TickTime.h"

namespace orv {

// LightCurve: no pictures at all, only a light curve measured by another program, whose rows are
// the frames.
enum class VideoKind : std::int32_t { SER = 0, FITS = 1, AVI = 2, LightCurve = 3 };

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

class MediaDecoder;

// The opened video: sizes, the frame loaded last, and the way to load others. No file handle is
// held between calls for SER and FITS; every load opens, reads and closes. Other videos keep
// their decoder open (shared between copies of the source) so that reading frame after frame
// steps forward instead of seeking each time.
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
    // The frame loaded last, in one layout for every kind of video: 8-bit samples, or 16-bit
    // unsigned samples low byte first (FITS words are turned into this form as they are loaded).
    std::vector<std::uint8_t> pixelBuffer;
    std::int32_t loadedFrame = -1; // the frame pixelBuffer holds, -1 before the first load
    SerHeader serHeader;

    // A numbered FITS set: one member file per frame.
    std::filesystem::path fitsFolder;
    std::vector<std::string> fitsMembers; // every *.fits file of the folder, sorted by name
    std::string fitsPrefix;               // the members' names up to the five digits
    std::string fitsExtension = ".fits";
    std::filesystem::path fitsCurrentMember; // the member whose header was read last
    std::int32_t headerCards = 36;           // its header length in cards; the image follows
    TFITSHeader fitsHeader;
    std::vector<std::string> fitsHeaderLog; // its cards and header length, for the "Files" tab
    bool fitsSetIncomplete = false;         // some member numbered below the member count is missing

    // Any other video, through the media decoder.
    std::shared_ptr<MediaDecoder> media;
    double mediaFrameRate = 0; // frames per second
    double mediaDuration = 0;  // seconds

    // Reads a SER header and checks it against the file before anything is allocated: sizes must
    // be positive, a frame must fit a signed 32-bit byte count, and the file must hold at least
    // one whole frame and the frames the header claims (a last frame that is cut short or missing
    // is tolerated). Depths other than 8 and 16 are reported as ErrorKind::Unsupported.
    static Result<FrameSource> openSer(const std::filesystem::path& path);

    // Opens the numbered FITS set that the chosen member belongs to: every *.fits file of its
    // folder is a frame, and frame n is the member numbered n + 1. A name that does not follow the
    // numbering, or a folder without members, is ErrorKind::Unsupported (the opening ends without
    // a message). The chosen member's header decides the size and depth of every frame; depths
    // other than 8 and 16 bits, a header without END and a member too short for its image are
    // refused with a message.
    static Result<FrameSource> openFitsSet(const std::filesystem::path& path);

    // Opens any other video through the media decoder: 8-bit frames of the red component.
    static Result<FrameSource> openMedia(const std::filesystem::path& path);

    // The member file of frame n of a FITS set.
    std::filesystem::path fitsMemberName(std::int32_t n) const;
    // The three header times of frame n of a FITS set (its header is read; nothing here changes).
    Result<FitsFrameTimes> fitsFrameTimes(std::int32_t n) const;

    // Loads frame n (0 <= n < frameCount) into pixelBuffer. SER: bytes beyond the end of the
    // file keep the buffer's previous contents. A frame that cannot be loaded (a member cut short
    // or gone, a file that went away) empties the buffer: no pixels of another frame may stand in
    // for it, and hasFramePixels() tells every reader so.
    Status loadFramePixels(std::int32_t n);

    // Whether the buffer holds a whole frame of the video's size and depth. Everything that reads
    // samples asks this first: after a failed load, or before the first, it is false.
    bool hasFramePixels() const {
        if (width <= 0 || height <= 0 || (bitDepth != 8 && bitDepth != 16)) return false;
        const std::size_t bytes =
            std::size_t(width) * std::size_t(height) * (bitDepth == 16 ? std::size_t(2) : std::size_t(1));
        return pixelBuffer.size() >= bytes;
    }

    // Sample at column x, row y of the loaded frame (caller keeps them inside the image and has
    // checked hasFramePixels()).
    std::uint16_t sampleAt(std::int32_t x, std::int32_t y) const {
        std::size_t k =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
        if (bitDepth == 16)
            return static_cast<std::uint16_t>(pixelBuffer[2 * k] | (pixelBuffer[2 * k + 1] << 8));
        return pixelBuffer[k];
    }

    // The TickTime held in the first eight samples of frame n. SER loads the frame; other videos
    // read the stamp alone and leave pixelBuffer as it is. A FITS frame holds no stamp: its
    // exposure end from the header is given instead.
    Result<TickTime> readFrameStamp(std::int32_t n);

    // The stamps of all frames, reading only what the stamps need. For SER the values are those
    // that readFrameStamp(0), readFrameStamp(1), ... would give in turn, starting from the frame
    // loaded now: bytes missing at the end of the file keep the bytes the previous frame left.
    // pixelBuffer is not touched.
    Result<std::vector<TickTime>> readAllStamps() const;

    // Byte offset of frame n in the file.
    std::uint64_t frameOffset(std::int32_t n) const {
        return serHeaderBytes + static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(frameBytes);
    }

    // The stamp in the first eight bytes of the loaded frame (missing bytes count as zero).
    TickTime stampOfLoadedFrame() const;

private:
    Status loadFrame(std::int32_t n);
    Status loadFitsFrame(std::int32_t n);
    Result<TickTime> fitsEndTime(std::int32_t n) const;
    Result<TickTime> readMediaStamp(std::int32_t n) const;
    Status loadMediaFrame(std::int32_t n);
    // Checks a member's header against the set; `path` names the member in messages.
    Status acceptFitsHeader(const FitsHeaderReading& reading, const std::filesystem::path& path) const;
    void keepFitsHeader(FitsHeaderReading reading, const std::filesystem::path& path);

    std::vector<std::uint8_t> scratch_; // a frame being loaded, kept between loads
};

} // namespace orv

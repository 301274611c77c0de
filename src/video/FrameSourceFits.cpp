// The FITS side of FrameSource: a folder of numbered members, one image per member.

#include <algorithm>
#include <cstring>

#include "base/FileIo.h"
#include "video/FrameSource.h"

namespace orv {

namespace {

Error badFits(const std::filesystem::path& path, const std::string& what) {
    std::string message = quotedPath(path);
    message += " is not a usable FITS image: ";
    message += what;
    return makeError(ErrorKind::BadFormat, message);
}

std::string sizeText(std::int32_t width, std::int32_t height, std::int32_t bits) {
    return std::to_string(width) + " x " + std::to_string(height) + " samples of " + std::to_string(bits) +
           " bits";
}

// Reads the header of a member (one open, one read of at most the header's size limit).
Result<FitsHeaderReading> readMemberHeader(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes(fitsMaxHeaderBytes);
    auto got = readFileAt(path, 0, bytes);
    if (!got) return got.error();
    // Members shorter than the limit are normal. Cutting the buffer to what was read keeps the
    // parser from seeing the unused zero bytes as cards.
    bytes.resize(*got);
    // A header without END is not an error at this point; it comes back with headerCards unset,
    // and the callers must test that before using it.
    return parseFitsHeader(bytes);
}

} // namespace

std::filesystem::path FrameSource::fitsMemberName(std::int32_t n) const {
    // The name is computed from n, not looked up in fitsMembers. In a set with gaps it can
    // therefore name a file that does not exist, and reading that frame then fails.
    return fitsFolder / fitsMemberFileName(fitsPrefix, n, fitsExtension);
}

// The END card is tested first because the callers dereference headerCards once this function has
// succeeded.
Status FrameSource::acceptFitsHeader(const FitsHeaderReading& reading, const std::filesystem::path& path) const {
    if (!reading.headerCards)
        return badFits(path, "its header has no END card among the first " + std::to_string(fitsMaxHeaderCards) +
                                 " cards");
    const TFITSHeader& h = reading.header;
    // This also refuses the negative BITPIX values with which FITS marks floating-point samples,
    // such as -32.
    if (h.bitpix != 8 && h.bitpix != 16) {
        std::string message = quotedPath(path);
        message += " has BITPIX = " + std::to_string(h.bitpix);
        message += "; only images of 8 and 16 bits per sample can be read";
        return makeError(ErrorKind::BadFormat, message);
    }
    if (h.naxis1 <= 0 || h.naxis2 <= 0)
        return badFits(path, "its header gives an image of " + std::to_string(h.naxis1) + " x " +
                                 std::to_string(h.naxis2) + " pixels");
    // frameBytes is still 0 while the set is being opened, so the first header is only checked on
    // its own and then defines the size. Later members must match it, because the load buffers are
    // sized from frameBytes.
    if (frameBytes > 0 && (h.naxis1 != width || h.naxis2 != height || h.bitpix != bitDepth)) {
        std::string message = quotedPath(path);
        message += " holds " + sizeText(h.naxis1, h.naxis2, h.bitpix);
        message += ", but the set was opened with " + sizeText(width, height, bitDepth);
        message += "; the members of a set must all have the same size and depth";
        return makeError(ErrorKind::BadFormat, message);
    }
    return {};
}

// Call this only after acceptFitsHeader() has succeeded, since headerCards is dereferenced
// unchecked. The path, header, length and log are replaced together so that they describe the same
// member.
void FrameSource::keepFitsHeader(FitsHeaderReading reading, const std::filesystem::path& path) {
    fitsCurrentMember = path;
    headerCards = *reading.headerCards;
    fitsHeader = std::move(reading.header);
    fitsHeaderLog = std::move(reading.log);
    // Cut to the 40 bytes of the SER field; a shorter text is taken as it is, without the padding
    // that decodeSerHeader() would keep.
    serHeader.instrument = fitsHeader.instrume.substr(0, 40);
}

Result<FrameSource> FrameSource::openFitsSet(const std::filesystem::path& path) {
    const std::string chosenName = pathText(path.filename());
    // Only tells whether the chosen name follows the numbering, before the folder is listed; its
    // prefix and extension are not used.
    const auto chosen = parseFitsMemberName(chosenName);
    if (!chosen)
        return makeError(ErrorKind::Unsupported,
                         quotedPath(path) + " is not named as a member of a numbered FITS set");

    FrameSource source;
    source.videoKind = VideoKind::FITS;
    source.videoPath = path;
    source.videoFolder = folderOf(path);
    source.fitsFolder = folderOf(path);
    source.fitsCurrentMember = path;
    auto members = listFitsMembers(source.fitsFolder);
    if (!members) return members.error();
    if (members->empty())
        return makeError(ErrorKind::Unsupported, "No FITS member was found in " + quotedPath(source.fitsFolder));
    // Must come before the cast of the member count to 32 bits below.
    if (members->size() > std::size_t(INT32_MAX))
        return makeError(ErrorKind::BadFormat, "The folder holds too many FITS members");
    source.fitsMembers = std::move(*members);
    source.frameCount = static_cast<std::int32_t>(source.fitsMembers.size());

    // The numbering comes from the first member (by name) that follows it, so that it does not
    // depend on the order the file system lists the folder in.
    for (const std::string& name : source.fitsMembers) {
        if (auto member = parseFitsMemberName(name)) {
            source.fitsPrefix = member->prefix;
            source.fitsExtension = member->extension;
            break;
        }
    }
    // With members 00001, 00002 and 00004 the count is 3 and number 3 is missing, so the flag is
    // set. The opening goes on all the same, and only the absent frame fails when it is read.
    source.fitsSetIncomplete =
        !fitsSetComplete(source.fitsMembers, source.fitsPrefix, source.fitsExtension, source.frameCount);

    auto header = readMemberHeader(path);
    if (!header) return header.error();
    if (auto s = source.acceptFitsHeader(*header, path); !s) return s.error();
    const TFITSHeader& h = header->header;
    const std::int64_t bytes = std::int64_t(h.naxis1) * h.naxis2 * (h.bitpix == 16 ? 2 : 1);
    // Each value has at most four digits, so a frame stays far below the 32-bit limit.
    source.width = h.naxis1;
    source.height = h.naxis2;
    source.bitDepth = h.bitpix;
    source.frameBytes = static_cast<std::int32_t>(bytes);
    // Has to come after the sizes are copied, because `h` refers into the header that is moved
    // away here.
    source.keepFitsHeader(std::move(*header), path);
    return source;
}

// pixelBuffer, the kept header and loadedFrame change only after every check has passed. On an
// early return they still describe the previous frame, and loadFramePixels() then empties the
// buffer.
Status FrameSource::loadFitsFrame(std::int32_t n) {
    const std::filesystem::path path = fitsMemberName(n);
    FileReader reader(path);
    if (auto s = reader.open(); !s) return s;
    // One read usually brings the header and the image: members of a set have headers of the
    // same length. Only when this member's header is longer is its image read again.
    const std::size_t guessedHeader = std::size_t(std::max(36, headerCards)) * fitsCardBytes;
    const std::size_t image = std::size_t(frameBytes);
    // The lower bound of fitsMaxHeaderBytes lets the longest accepted header fit into the first
    // read even when the image is tiny.
    scratch_.resize(std::max(guessedHeader + image, fitsMaxHeaderBytes));
    auto got = reader.readAt(0, scratch_);
    if (!got) return got.error();
    // scratch_ still holds bytes of an earlier load beyond *got, so the parser is given only the
    // part just read.
    FitsHeaderReading reading = parseFitsHeader(std::span(scratch_.data(), *got));
    if (auto s = acceptFitsHeader(reading, path); !s) return s;

    const std::size_t dataStart = std::size_t(*reading.headerCards) * fitsCardBytes;
    // A file that ends inside its header has no image bytes; the comparison keeps the unsigned
    // subtraction from wrapping.
    std::size_t present = *got > dataStart ? *got - dataStart : 0;
    const std::uint8_t* data = scratch_.data() + dataStart;
    // Only a completely filled buffer means that the file may go on. Suppose it has 617280 bytes,
    // 2880 for the header and 614400 for the image: a header of 5760 leaves 611520 image bytes, so
    // the image is read again. A buffer not filled means the file has ended, and a second read
    // would bring nothing more.
    if (present < image && *got == scratch_.size()) {
        // The header was longer than guessed: the image lies further on.
        std::vector<std::uint8_t> rest(image);
        auto again = reader.readAt(dataStart, rest);
        if (!again) return again.error();
        present = *again;
        // scratch_ is at least as long as the image, so the copy fits; `data` must then point to
        // its start.
        std::copy(rest.begin(), rest.end(), scratch_.begin());
        data = scratch_.data();
    }
    // Only the image itself is required, so a member lacking just the padding after it still
    // loads.
    if (present < image) {
        std::string message = quotedPath(path);
        message += " is cut short: it holds " + std::to_string(present) + " bytes of image data where ";
        message += sizeText(width, height, bitDepth) + " need " + std::to_string(image);
        return makeError(ErrorKind::BadFormat, message);
    }

    pixelBuffer.resize(image);
    if (bitDepth == 16) {
        // Stored big-endian and signed; held as the signed value plus 32768, low byte first.
        for (std::size_t k = 0; k + 1 < image; k += 2) {
            // Flipping the top bit equals adding 32768. The stored bytes 00 01 (value 1) become 01
            // 80, which is 32769 low byte first, and 80 00 (-32768) becomes 0.
            pixelBuffer[k] = data[k + 1];
            pixelBuffer[k + 1] = std::uint8_t(data[k] ^ 0x80);
        }
    } else {
        std::memcpy(pixelBuffer.data(), data, image);
    }
    // The header length kept here is the guess for the next load, so a set with longer headers
    // needs the second read once and not for each frame.
    keepFitsHeader(std::move(reading), path);
    loadedFrame = n;
    return {};
}

// Size and depth are not compared with the set here, so a member whose image would be refused can
// still give its times.
Result<FitsFrameTimes> FrameSource::fitsFrameTimes(std::int32_t n) const {
    if (n < 0 || n >= frameCount)
        return makeError(ErrorKind::BadFormat, "Frame " + std::to_string(n) + " is outside the video");
    const std::filesystem::path path = fitsMemberName(n);
    auto header = readMemberHeader(path);
    if (!header) return header.error();
    if (!header->headerCards)
        return badFits(path, "its header has no END card among the first " + std::to_string(fitsMaxHeaderCards) +
                                 " cards");
    return fitsHeaderTimes(header->header);
}

// Takes the same value as readFrameStamp() does for a FITS set, so readAllStamps() and single
// reads agree.
Result<TickTime> FrameSource::fitsEndTime(std::int32_t n) const {
    auto times = fitsFrameTimes(n);
    if (!times) return times.error();
    return times->end;
}

} // namespace orv

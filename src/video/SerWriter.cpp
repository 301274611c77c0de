/*
 * Writes a SER video through an AtomicFileWriter. open() must come first, because it puts the
 * encoded header at the start of the file; appendFrame() then adds raw frames behind it, and
 * finish() commits the result.
 */
#include "video/SerWriter.h"

#include <array>
#include <string_view>

#include "base/ByteOrder.h"

namespace orv {

SerWriter::SerWriter(std::filesystem::path path, SerHeader header)
    : header_(std::move(header)), file_(std::move(path)) {
    // A 640 x 480 header at depth 16 gives 614,400 bytes. A zero or negative side leaves
    // frameBytes_ at 0, so appendFrame() then takes only empty frames.
    const std::size_t bytesPerSample = header_.pixelDepthPerPlane == 16 ? 2 : 1;
    if (header_.imageWidth > 0 && header_.imageHeight > 0)
        frameBytes_ = std::size_t(header_.imageWidth) * std::size_t(header_.imageHeight) * bytesPerSample;
}

Status SerWriter::open() {
    if (auto s = file_.open(); !s) return s;
    std::array<std::uint8_t, serHeaderBytes> bytes{};
    encodeSerHeader(header_, bytes.data());
    return file_.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Status SerWriter::appendFrame(std::span<const std::uint8_t> frame) {
    if (frame.size() != frameBytes_)
        return makeError(ErrorKind::FileWrite, "A frame of " + std::to_string(frame.size()) +
                                                   " bytes does not fit a " + std::to_string(frameBytes_) +
                                                   "-byte frame");
    return file_.write(std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
}

Status SerWriter::finish() {
    return file_.commit();
}

void putFrameStamp(std::span<std::uint8_t> frame, TickTime stamp) {
    std::array<std::uint8_t, 8> b{};
    storeLeI64(b.data(), stamp);
    // Low byte first, over the frame's own samples; a frame under eight bytes takes only the
    // stamp's low bytes.
    for (std::size_t i = 0; i < b.size() && i < frame.size(); ++i) frame[i] = b[i];
}

} // namespace orv

#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/FileIo.h"
#include "video/FrameSource.h"
#include "video/TickTime.h"

namespace orv {

// Writes a SER video frame by frame, the way capture programs lay it out: the header, then the
// frames back to back. The file appears under its name only when finish() succeeds.
class SerWriter {
public:
    SerWriter(std::filesystem::path path, SerHeader header);

    Status open();
    // `frame` must hold width x height samples of the header's depth (16-bit samples low byte first).
    Status appendFrame(std::span<const std::uint8_t> frame);
    Status finish();

    std::size_t frameBytes() const { return frameBytes_; }

private:
    SerHeader header_;
    AtomicFileWriter file_;
    std::size_t frameBytes_ = 0;
};

// Puts a TickTime into the first eight bytes of a frame, as capture programs stamp frames.
void putFrameStamp(std::span<std::uint8_t> frame, TickTime stamp);

} // namespace orv

// The input is a FITS member. A set of two members is made of it, the second cut to half the
// input, and goes through what the program does with a FITS set: the header, the opening, each
// frame shown and measured, the header times, the LED reading, and the "FITS TEST" view; then
// through the main window as a person uses it: the set opened, the target clicked, a run and the
// LED reading.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzWindow.h"
#include "display/FitsTestView.h"
#include "ledtime/LedReading.h"
#include "photometry/MeasurementRun.h"
#include "video/FileInfoText.h"
#include "video/FitsReader.h"
#include "video/FrameSource.h"
#include "video/FrameTiming.h"
#include "video/VideoOpening.h"
#include "base/FileIo.h"

namespace {

using namespace orv;
using fuzz::require;

MeasurementState& freshState() {
    static const MeasurementState start;
    static MeasurementState state;
    state = start;
    return state;
}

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
    const FitsHeaderReading direct = parseFitsHeader(std::span(data, size));
    require(!direct.headerCards || *direct.headerCards % 36 == 0, "a header length is not whole blocks");

    static const std::filesystem::path folder = [] {
        const auto f = fuzz::ScratchFolder::path() / "set";
        std::filesystem::create_directories(f);
        return f;
    }();
    const auto first = fuzz::writeScratchFile("set/f_00001.fits", data, size);
    (void)fuzz::writeScratchFile("set/f_00002.fits", data, size / 2);

    (void)fitsTestView(first);

    MeasurementState& state = freshState();
    const VideoOpening opening = openVideo(state, first, {});
    if (opening.outcome != VideoOpenOutcome::Opened) return 0;
    FrameSource& source = state.source;
    require(source.frameCount == 2, "the set does not have its two members");
    require(source.bitDepth == 8 || source.bitDepth == 16, "an opened set has another depth");
    require(std::int64_t(source.frameBytes) ==
                std::int64_t(source.width) * source.height * (source.bitDepth == 16 ? 2 : 1),
            "the frame size does not follow from the header");
    (void)fileInfoLeft(source);

    MeasureContext context;
    for (std::int32_t n = 0; n < source.frameCount; ++n) {
        context.frame = n;
        if (!source.loadFramePixels(n)) {
            require(!source.hasFramePixels(), "a failed load left pixels of another frame");
            continue;
        }
        require(source.pixelBuffer.size() == std::size_t(source.frameBytes), "a frame has the wrong size");
        require(measureFrame(state, context).ok(), "a loaded frame could not be measured");
        (void)source.fitsFrameTimes(n);
    }
    (void)storeAllFrameStamps(source, state.frames, false);
    CorrectionLineStore lines;
    (void)readLedBrightness(state, lines);

    const std::uint16_t click = size >= 2 ? std::uint16_t(data[size - 1] | (data[size - 2] << 8)) : 0;
    fuzz::useVideo(windows(), first, click, 1, 2);
    return 0;
}

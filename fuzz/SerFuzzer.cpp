// The input is a SER file. It goes through what the program does with a video: the header, the
// opening, the frame shown and measured, every frame's stamp with the frame-drop analysis and the
// stamp regression, and the LED reading with the automatic time correction.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "ledtime/AutoCorrection.h"
#include "ledtime/LedReading.h"
#include "photometry/MeasurementRun.h"
#include "photometry/Placement.h"
#include "video/FileInfoText.h"
#include "video/FrameSource.h"
#include "video/FrameTiming.h"
#include "video/VideoOpening.h"

namespace {

using namespace orv;

using fuzz::require;

// The state as the program starts with it, for the next input. Its fixed tables take a while to
// compute and never change, so they are computed once; each input starts from a fresh copy, made
// into the same storage every time because allocating it anew costs more than the copy itself.
MeasurementState& freshState() {
    static const MeasurementState start;
    static MeasurementState state;
    state = start;
    return state;
}

// Comparing the one-pass stamp read with frame-by-frame loads costs a file read per frame; the
// comparison is made on the short videos, where the fuzzer spends most of its time anyway.
constexpr std::int32_t maxFramesLoadedOneByOne = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Decoding keeps every stored byte, so the header encodes back to the same bytes.
    if (size >= serHeaderBytes) {
        const SerHeader header = decodeSerHeader(data);
        std::array<std::uint8_t, serHeaderBytes> again{};
        encodeSerHeader(header, again.data());
        require(std::memcmp(again.data(), data, serHeaderBytes) == 0,
                "the header does not encode back to its bytes");
    }

    const auto path = fuzz::writeScratchFile("video.ser", data, size);
    MeasurementState& state = freshState();
    // No settings file lies beside the video, so the settings stay as they were. Bit 0 of header
    // byte 14 (the camera series id, which nothing reads) chooses which end of the exposure the
    // stamps mark, so that both are tried.
    state.cameraSettings.stampsMarkEnd = size > 14 && (data[14] & 1) != 0;
    static const std::vector<std::string> cameras = {"Undefined", "ZWO ASI290MM", "QHY174M-GPS"};
    const VideoOpening opening = openVideo(state, path, cameras);
    if (opening.outcome != VideoOpenOutcome::Opened) return 0;

    FrameSource& source = state.source;
    require(source.width > 0 && source.height > 0 && source.frameCount > 0, "an opened video has no frames");
    require(std::int64_t(source.frameBytes) ==
                std::int64_t(source.width) * source.height * (source.bitDepth == 16 ? 2 : 1),
            "the frame size does not follow from the header");
    require(state.frames.size() == std::size_t(source.frameCount), "a frame has no record");
    (void)fileInfoLeft(source);

    // The window shows the first frame and measures the target there, at (100, 100) whatever the
    // image size. The target is then placed at the image centre of the last frame, which may be
    // cut short by the end of the file, and measured there.
    MeasureContext context;
    require(measureFrame(state, context).ok(), "the first frame could not be measured");
    context.frame = source.frameCount - 1;
    require(source.loadFramePixels(context.frame).ok(), "the last frame could not be loaded");
    placeObject(state, source.width / 2, source.height / 2, context.controls);
    state.initialisePositions = true;
    require(measureFrame(state, context).ok(), "the last frame could not be measured");

    // The observer may move the LED area anywhere, inside the image or not. When bit 1 of header
    // byte 14 is set, bytes 15 and 16 give its centre (signed) and byte 17 its half sizes: 1 + the
    // low and 1 + the high nibble.
    if (size > 17 && (data[14] & 2) != 0)
        state.ledArea = LedArea{static_cast<std::int8_t>(data[15]), static_cast<std::int8_t>(data[16]),
                                1 + (data[17] & 15), 1 + (data[17] >> 4), true};

    // Reading only the stamps gives what loading every frame in turn gives.
    const auto stamps = source.readAllStamps();
    require(stamps.ok(), "the stamps could not be read");
    require(stamps->size() == std::size_t(source.frameCount), "a frame has no stamp");
    if (source.frameCount <= maxFramesLoadedOneByOne) {
        FrameSource loader = source;
        for (std::int32_t n = 0; n < source.frameCount; ++n) {
            const auto stamp = loader.readFrameStamp(n);
            require(stamp.ok() && *stamp == (*stamps)[std::size_t(n)],
                    "the stamp sweep differs from frame loads");
        }
    }

    // "Check time stamp": the stamps into the records, the drop analysis and the regression.
    require(storeAllFrameStamps(source, state.frames, state.cameraSettings.stampsMarkEnd).ok(),
            "the stamps could not be stored");
    (void)frameDropAnalysis(state.frames);
    (void)timeStampRegression(state.frames);

    // The LED reading and the correction without an observer, as `orvanta-cli led --auto` does.
    CorrectionLineStore lines;
    const LedReading reading = readLedBrightness(state, lines);
    require(reading.done, "the LED could not be read");
    (void)runAutoCorrection(state, lines, NonLedZone{});
    return 0;
}

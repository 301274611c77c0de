// The input is a measurement result file (.ovx). It is loaded twice through the main window's
// loader, beside a small simulated recording: once as it is, and once mended into a file the
// loader accepts (the recording's name and frame count, a run inside it), so that the stored
// records and event reach everything that follows a load: the objects placed from the event
// frame, the light curve, the frames shown with their times, the identification window, an
// event-time fit now and then, and a save that must give the records back unchanged.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "base/ByteOrder.h"
#include "base/FileIo.h"
#include "reports/ResultFile.h"
#include "simulation/RecordingSimulator.h"
#include "ui/OrvantaWindows.h"

namespace {

using namespace orv;
using fuzz::require;

std::filesystem::path programFolder_;

constexpr const char* videoName = "v.ser";

// The recording every input is laid over: the first 16 frames of 64 x 48 of the seeds' recording
// (fuzz/make-corpus), with a GPS LED and two stars.
std::int32_t writeRecording() {
    RecordingSpec spec = defaultRecordingSpec();
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = 16;
    spec.stars = {{16, 24, 150, 1.5}, {32, 34, 200, 1.5}};
    spec.seed = 7;
    SimulationFiles files;
    files.cameraSettings = true;
    require(writeSimulatedRecording(fuzz::ScratchFolder::path() / videoName, spec, files).ok(),
            "the recording could not be written");
    return spec.frameCount;
}

// The windows are started once, as the program starts them; every input is loaded into them
// like one file after another.
struct Program {
    ui::ScriptedUiPort port;
    std::unique_ptr<ui::OrvantaWindows> windows;
    std::int32_t frames = 0;
    Program() {
        frames = writeRecording();
        windows = std::make_unique<ui::OrvantaWindows>(port, programFolder_);
    }
};

Program& program() {
    static Program p;
    return p;
}

// The input with the header's frame count, the video name and the run mended to fit `frames`
// frames, and the records cut or padded to them.
std::vector<std::uint8_t> mended(const std::uint8_t* data, std::size_t size, std::int32_t frames) {
    std::vector<std::uint8_t> out(resultHeaderBytes + std::size_t(frames) * frameRecordBytes, 0);
    std::memcpy(out.data(), data, std::min(size, out.size()));
    storeLeI32(out.data(), frames);
    const ResultVideoName name = resultVideoNameField(videoName);
    std::memcpy(out.data() + resultVideoNameOffset, name.data(), name.size());
    const auto inside = [frames](std::int32_t v) {
        const std::int64_t m = std::int64_t(v) % frames;
        return static_cast<std::int32_t>(m < 0 ? m + frames : m);
    };
    std::uint8_t* run = out.data() + resultRunOffset;
    std::int32_t a = inside(loadLeI32(run + 4));
    std::int32_t b = inside(loadLeI32(run + 12));
    if (a > b) std::swap(a, b);
    storeLeI32(run, inside(loadLeI32(run)));
    storeLeI32(run + 4, a);
    storeLeI32(run + 12, b);
    std::uint8_t* timeState = out.data() + resultEventOffset + 1400;
    storeLeI32(timeState, inside(loadLeI32(timeState)) % 3);
    return out;
}

void exercise(Program& p, bool fit) {
    ui::TForm1& form = p.windows->form1;
    MeasurementState& state = form.state();
    require(state.measureMode == MeasureMode::Measured, "a loaded file does not leave a finished run");
    const std::vector<FrameRecord> loaded(state.frames.begin(), state.frames.end());

    // The frames shown one after another, with their stored times and results. Before the times
    // are referenced to UTC, showing a frame stores its stamp again, as it reads from the video.
    std::vector<bool> restamped(loaded.size(), false);
    restamped[std::size_t(state.runRange.eventFrame)] = true;
    for (std::int32_t n = state.runRange.runStart; n <= state.runRange.runEnd; n += 29) {
        form.ScrollBar1.position = n;
        form.ScrollBar1Change();
        restamped[std::size_t(n)] = true;
    }
    const bool stampsOnly = state.timeState == TimeState::StampsOnly;
    form.ScrollBar3.position = 1 + static_cast<std::int32_t>(loaded[0].ledFlash) % 320;
    form.ScrollBar3Change();
    form.RadioGroup2.itemIndex = loaded[0].ledFlag2 % 3;
    form.RadioGroup2Click();
    if (fit) {
        form.recomputeRanges();
        (void)form.fitOnce();
    }

    // Saving again gives back every record as it was loaded, apart from where the graph put
    // each frame's point.
    const auto saved = fuzz::ScratchFolder::path() / "again.ovx";
    p.port.fileAnswers = {saved};
    form.Button25Click();
    auto header = readResultHeader(saved);
    require(header.ok(), "a saved file cannot be read back");
    std::vector<FrameRecord> again(std::size_t(header->recordCount));
    require(readResultRecords(saved, *header, again).ok(), "a saved file's records cannot be read back");
    require(again.size() == loaded.size(), "a save changed the number of frames");
    for (std::size_t i = 0; i < again.size(); ++i) {
        if (stampsOnly && restamped[i]) continue;
        FrameRecord a = again[i], b = loaded[i];
        a.graphX = b.graphX = a.graphY = b.graphY = 0;
        a.inFitRange = b.inFitRange = a.inPreRange = b.inPreRange = a.inPostRange = b.inPostRange = 0;
        a.inFitWindow = b.inFitWindow = 0;
        std::array<std::uint8_t, frameRecordBytes> x{}, y{};
        encodeFrameRecord(a, x);
        encodeFrameRecord(b, y);
        require(x == y, "a record changed between loading and saving");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    programFolder_ = programFolder(*argc > 0 ? (*argv)[0] : nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The header decodes and encodes back to its bytes, apart from the reserved zeros.
    if (size >= resultHeaderBytes) {
        const ResultFileHeader header = decodeResultHeader(std::span<const std::uint8_t, resultHeaderBytes>(data, resultHeaderBytes));
        ResultHeaderBytes again = encodeResultHeader(header);
        std::vector<std::uint8_t> expected(data, data + resultHeaderBytes);
        std::fill_n(expected.begin() + 1624, 8, 0);
        std::fill_n(expected.begin() + 1657, 7, 0);
        require(std::equal(again.begin(), again.end(), expected.begin()), "the header does not encode back");
    }

    Program& p = program();
    ui::TForm1& form = p.windows->form1;

    // As it is: loaded, or refused with a message.
    const std::size_t shown = p.port.messages.size();
    const auto raw = fuzz::writeScratchFile("raw.ovx", data, size);
    if (form.loadResultFile(raw))
        exercise(p, false);
    else
        require(p.port.messages.size() > shown, "a refused file was refused without a word");

    // Mended to fit the recording: it must load.
    const std::vector<std::uint8_t> bytes = mended(data, size, p.frames);
    const auto fitting = fuzz::writeScratchFile("fitting.ovx", bytes.data(), bytes.size());
    require(form.loadResultFile(fitting), "a file that fits the recording was refused");
    const bool fit = size > 1656 && (data[1656] & 1) != 0;
    exercise(p, fit);
    // Keep the recorded messages from growing without end.
    p.port.messages.clear();
    return 0;
}

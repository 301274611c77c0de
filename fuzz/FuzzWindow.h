#pragma once

// What a person does with a video once it is open, through the program's own windows: the
// frame shown, the target clicked, a measurement run over a few frames and the LED reading. A
// frame that cannot be loaded must be refused in words, never read.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "FuzzScratch.h"
#include "ui/OrvantaWindows.h"

namespace orv::fuzz {

// The windows, started once as the program starts them; every input is opened in them like one
// video after another.
struct Windows {
    ui::ScriptedUiPort port;
    std::unique_ptr<ui::OrvantaWindows> windows;

    explicit Windows(const std::filesystem::path& programFolder)
        : windows(std::make_unique<ui::OrvantaWindows>(port, programFolder)) {
        // The 3D view follows the frames, as it does while its window is open.
        windows->threeD.visible = true;
    }
};

// Whether a warning or an error was shown since message `from`.
inline bool problemShown(const ui::ScriptedUiPort& port, std::size_t from) {
    for (std::size_t i = from; i < port.messages.size(); ++i)
        if (port.messages[i].kind == ui::MessageKind::Warning || port.messages[i].kind == ui::MessageKind::Error)
            return true;
    return false;
}

// Opens `video` in the main window and, when it opens, clicks the pixel `click` picks (a frame
// pixel from any two bytes), runs a measurement up to frame `lastRunFrame` at most and, for a
// video of at most `maxLedFrames` frames, reads the LED.
inline void useVideo(Windows& w, const std::filesystem::path& video, std::uint16_t click, std::int32_t lastRunFrame,
                     std::int32_t maxLedFrames) {
    ui::TForm1& form = w.windows->form1;
    w.port.messages.clear();
    const VideoOpening opening = form.openVideo(video);
    if (opening.outcome != VideoOpenOutcome::Opened) return;
    const MeasurementState& state = form.state();
    const FrameSource& source = state.source;
    require(state.videoLoaded && source.frameCount > 0, "an opened video is not loaded");

    // The target clicked on the first frame. Without its pixels the click is refused in words.
    const int x = (click & 0xff) % source.width;
    const int y = (click >> 8) % source.height;
    const bool pixels = source.hasFramePixels();
    require(pixels || !form.frameLoadProblem().empty(), "a frame without pixels is shown without a reason");
    std::size_t before = w.port.messages.size();
    form.Image1MouseDown(ui::TForm1::MouseButton::Left, x, y);
    require(pixels || problemShown(w.port, before), "a click on a frame without pixels was taken silently");

    // A run over the first frames; a frame it cannot load is left unmeasured and reported.
    const std::int32_t stopAt = std::min(lastRunFrame, source.frameCount - 1);
    w.port.onProcessEvents = [&form, stopAt] {
        if (form.ScrollBar1.position >= stopAt && form.state().stopRequest == 0) form.SpeedButton2Click();
    };
    before = w.port.messages.size();
    form.SpeedButton4Click();
    if (state.measureMode == MeasureMode::Measuring) form.SpeedButton2Click();
    w.port.onProcessEvents = nullptr;
    for (int n : form.unloadedRunFrames())
        require(!state.frames[std::size_t(n)].measured, "a frame that could not be loaded was measured");
    require(form.unloadedRunFrames().empty() || problemShown(w.port, before),
            "frames left unmeasured were not reported");

    // The LED reading over the whole video, and a frame shown again.
    if (source.frameCount <= maxLedFrames) {
        form.SpeedButton6Click(); // the run erased, as the LED step expects
        form.Button1Click();
        // And the correction without a person at the graph; a refusal changes nothing.
        if (state.stepFlags.ledPartial) form.ButtonAutoLedClick();
    }
    form.ScrollBar1.position = 0;
    form.ScrollBar1Change();
}

} // namespace orv::fuzz

/*
 * Runs one command from its words to its exit code: it opens a video in a window session, stores
 * the stamps of the frames, has the form analyse them and reports the outcome as JSON or as text.
 * The form's measurement state is what the steps share, so the stamps are stored first, then
 * analysed, and only then read for output. The optional graph is drawn before either report, so
 * messages raised by drawing it still reach the output. Failures return early with a code, before
 * any report is printed.
 */
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "base/Numeric.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "cli/PictureOutput.h"
#include "cli/VideoSession.h"

namespace orv::cli {

int runTiming(const std::vector<std::string>& words, const CliContext& context) {
    constexpr const char* usage = "usage: orvanta-cli timing VIDEO [--settings FILE] [--json] [--graph FILE.png]";
    Arguments args(words, {"--settings", "--graph"}, {"--json", "--help"});
    if (args.flag("--help")) return printHelp(usage);
    if (!args.valid()) return fail(exitUsage, args.error());
    if (args.positional().size() != 1) return fail(exitUsage, usage);

    auto opened = openVideoSession(args.positional()[0], args.option("--settings"), context);
    // The variant holds either an exit code or a session. A code means the reason has already been
    // printed, so it is passed on as it is.
    if (auto* code = std::get_if<int>(&opened)) return *code;
    // The session stays owned by `opened`; the references taken here and below are valid for as
    // long as that variant lives.
    VideoSession& session = *std::get<std::unique_ptr<VideoSession>>(opened);
    ui::TForm1& form = *session.form;
    MeasurementState& state = form.state();

    // As the time display stores each frame's stamp, then the analyses the LED reading runs.
    if (auto s = storeAllFrameStamps(state.source, state.frames, state.cameraSettings.stampsMarkEnd); !s)
        return fail(exitUnusableInput, s.message());
    form.analyseFrameStamps();
    if (auto graphFile = args.option("--graph")) {
        form.Button2Click(); // "Check time stamp" draws the residuals on the graph
        if (auto s = writePicturePng(*graphFile, form.Image4.canvas); !s)
            return fail(exitUnusableInput, s.message());
    }

    if (args.flag("--json")) {
        JsonWriter j;
        j.beginObject();
        j.key("frames").beginArray();
        for (const FrameRecord& f : state.frames) {
            j.beginObject();
            j.key("frameIndex").value(f.frameIndex);
            // The casts hand the writer plain integers whatever type the field has, so times and
            // flags come out as numbers.
            j.key("stampTime").value(static_cast<std::int64_t>(f.stampTime));
            j.key("stampInterval").value(static_cast<std::int64_t>(f.stampInterval));
            j.key("dropFlag").value(static_cast<std::int32_t>(f.dropFlag));
            j.key("stampFault").value(static_cast<std::int32_t>(f.stampFault));
            j.key("sequenceNumber").value(f.sequenceNumber);
            j.key("sequenceTime").value(static_cast<std::int64_t>(f.sequenceTime));
            j.endObject();
        }
        j.endArray();
        j.key("fittedIntervalMs").value(state.fittedIntervalMs);
        j.key("memo").beginArray();
        for (const auto& line : form.Memo3.lines) j.value(line);
        j.endArray();
        j.key("fitRanges").beginObject();
        j.key("UpDown16").beginObject().key("min").value(form.UpDown16.min);
        j.key("position").value(form.UpDown16.position).endObject();
        j.key("UpDown17").beginObject().key("max").value(form.UpDown17.max);
        j.key("position").value(form.UpDown17.position).endObject();
        j.endObject();
        // The object opened first is still open here on purpose: finishJson adds the messages to
        // it and closes it.
        return finishJson(j, session);
    }

    std::vector<std::int32_t> drops;
    std::int32_t worstFrame = -1;
    double worstMs = 0;
    for (const FrameRecord& f : state.frames) {
        // A dropped frame is listed and then left out of the search for the largest residual.
        if (f.dropFlag) {
            drops.push_back(f.frameIndex);
            continue;
        }
        if (f.stampFault != StampUsable || f.sequenceNumber < 0) continue;
        // The difference is taken in ticks before the conversion to double. A stamp later than the
        // frame's sequence time gives a positive residual, an earlier one a negative residual.
        const double residualMs = double(f.stampTime - f.sequenceTime) / double(ticksPerMillisecond);
        // The first usable frame is taken even when its residual is 0. After that a strictly
        // larger size is needed, so a tie keeps the earlier frame: 0.2, -0.5, 0.5 reports -0.5,
        // with its sign.
        if (worstFrame < 0 || std::fabs(residualMs) > std::fabs(worstMs)) {
            worstFrame = f.frameIndex;
            worstMs = residualMs;
        }
    }

    printMessages(session);
    std::cout << "frames          " << state.frames.size() << ", stamps mark the "
              << (state.cameraSettings.stampsMarkEnd ? "end" : "start") << " of each exposure\n"
              << "first stamp     " << stampText(state.frames.front().stampTime) << '\n'
              << "last stamp      " << stampText(state.frames.back().stampTime) << '\n'
              << "interval        " << fixed(state.openIntervalMs, 4)
              << " ms from the first and last stamps, " << fixed(state.fittedIntervalMs, 4) << " ms fitted\n";
    // Without a positive interval there is no rate to divide out. An interval of 40 ms gives 25
    // frames per second.
    if (state.fittedIntervalMs > 0)
        std::cout << "frame rate      " << fixed(1000.0 / state.fittedIntervalMs, 4)
                  << " frames per second\n";
    std::cout << "drops           ";
    if (drops.empty()) {
        std::cout << "none\n";
    } else {
        std::cout << drops.size() << " frame" << (drops.size() == 1 ? "" : "s") << " flagged:";
        // The count above is complete, but the list stops at 20: with 23 drops it prints 23,
        // twenty frame numbers and then the dots.
        const std::size_t shown = std::min<std::size_t>(drops.size(), 20);
        for (std::size_t k = 0; k < shown; ++k) std::cout << ' ' << drops[k];
        if (shown < drops.size()) std::cout << " ...";
        std::cout << '\n';
    }
    if (worstFrame >= 0)
        std::cout << "largest residual " << fixed(worstMs, 4) << " ms from the fitted line, at frame "
                  << worstFrame << '\n';
    for (const auto& line : form.Memo3.lines) std::cout << "memo            " << line << '\n';
    return exitDone;
}

} // namespace orv::cli

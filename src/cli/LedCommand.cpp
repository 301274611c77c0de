#include <charconv>
#include <iostream>
#include <sstream>

#include "base/Numeric.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "cli/PictureOutput.h"
#include "cli/VideoSession.h"

namespace orv::cli {

namespace {

constexpr const char* ledUsage =
    "usage: orvanta-cli led VIDEO [--settings FILE] [--area X,Y[,HW,HH]] [--zone A,B]\n"
    "                       [--flash F --seconds A,B]... [--apply] [--auto] [--json] [--graph FILE.png]\n";

bool parseInts(const std::string& text, std::vector<int>& out) {
    out.clear();
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        int v = 0;
        auto res = std::from_chars(part.data(), part.data() + part.size(), v);
        if (res.ec != std::errc() || res.ptr != part.data() + part.size()) return false;
        out.push_back(v);
    }
    return !out.empty();
}

// A click on frame f's point of the LED graph, then the seconds range and "Fit and Add", as a
// person does them.
std::string fitFlash(ui::TForm1& form, int f, int before, int after) {
    MeasurementState& state = form.state();
    if (f < 0 || f >= state.source.frameCount)
        return "--flash " + std::to_string(f) + " is not a frame of the video";
    const FrameRecord& r = state.frameRecord(f);
    form.Image4MouseUp(r.graphX, r.graphY);
    if (state.runRange.eventFrame != f || !r.ledFlash)
        return "frame " + std::to_string(f) + " is not a flash edge on the LED graph";
    form.UpDown6.position = std::clamp(before, form.UpDown6.min, 0);
    form.UpDown6Click();
    form.UpDown7.position = std::clamp(after, 0, form.UpDown7.max);
    form.UpDown7Click();
    form.Button6Click();
    return {};
}

} // namespace

int runLed(const std::vector<std::string>& words, const CliContext& context) {
    Arguments args(words, {"--settings", "--area", "--zone", "--flash", "--seconds", "--graph"},
                   {"--apply", "--auto", "--json", "--help"});
    if (args.flag("--help")) {
        std::cout << ledUsage;
        return exitDone;
    }
    if (!args.valid()) return fail(exitUsage, args.error());
    if (args.positional().size() != 1) return fail(exitUsage, ledUsage);
    std::vector<int> area, zone;
    if (auto a = args.option("--area"); a && (!parseInts(*a, area) || (area.size() != 2 && area.size() != 4)))
        return fail(exitUsage, "--area needs X,Y or X,Y,HW,HH");
    if (auto z = args.option("--zone"); z && (!parseInts(*z, zone) || zone.size() != 2))
        return fail(exitUsage, "--zone needs A,B");
    const auto flashes = args.options("--flash");
    const auto seconds = args.options("--seconds");
    if (flashes.size() != seconds.size()) return fail(exitUsage, "each --flash needs its --seconds A,B");
    std::vector<std::pair<int, std::pair<int, int>>> picks;
    for (std::size_t i = 0; i < flashes.size(); ++i) {
        std::vector<int> f, s;
        if (!parseInts(flashes[i], f) || f.size() != 1 || !parseInts(seconds[i], s) || s.size() != 2)
            return fail(exitUsage, "--flash F --seconds A,B take integers");
        picks.push_back({f[0], {s[0], s[1]}});
    }

    auto opened = openVideoSession(args.positional()[0], args.option("--settings"), context);
    if (auto* code = std::get_if<int>(&opened)) return *code;
    VideoSession& session = *std::get<std::unique_ptr<VideoSession>>(opened);
    ui::TForm1& form = *session.form;
    MeasurementState& state = form.state();

    if (!area.empty()) {
        form.ScrollBar2.position = area[0];
        form.ScrollBar2Change();
        state.ledArea.y = area[1];
        if (area.size() == 4) {
            state.ledArea.halfWidth = area[2];
            state.ledArea.halfHeight = area[3];
        }
    }
    if (!zone.empty()) {
        for (int i = 0; i < 2; ++i) {
            form.ScrollBar1.position = std::clamp(zone[std::size_t(i)], 0, state.source.frameCount - 1);
            form.ScrollBar1Change();
            i == 0 ? form.Button40Click() : form.Button41Click();
        }
    }
    form.Button1Click();
    if (state.timeState == TimeState::StampsOnly)
        return fail(exitUnusableInput, "the LED brightness could not be read");

    for (const auto& [f, range] : picks)
        if (auto problem = fitFlash(form, f, range.first, range.second); !problem.empty())
            return fail(exitUsage, problem);
    if (args.flag("--apply")) form.Button7Click();
    if (args.flag("--auto")) {
        const AutoCorrection automatic = form.autoCorrectLed();
        if (automatic.applied.kind == CorrectionKind::None)
            return fail(exitUnusableInput, "no flash of the LED can be timed in this recording");
    }
    if (auto graphFile = args.option("--graph")) {
        form.drawLedGraphNow();
        if (auto s = writePicturePng(*graphFile, form.Image4.canvas); !s)
            return fail(exitUnusableInput, s.message());
    }

    const LedAnalysis& analysis = form.ledAnalysis();
    const LedTimingModel& model = analysis.model;
    if (args.flag("--json")) {
        JsonWriter j;
        j.beginObject();
        j.key("frames").beginArray();
        for (const FrameRecord& f : state.frames) {
            j.beginObject();
            j.key("frameIndex").value(f.frameIndex);
            j.key("ledBrightness").value(f.ledBrightness);
            j.key("ledLevel").value(f.ledLevel);
            j.key("ledFlash").value(static_cast<std::int32_t>(f.ledFlash));
            j.key("ledSelected").value(static_cast<std::int32_t>(f.ledSelected));
            j.key("stampTime").value(static_cast<std::int64_t>(f.stampTime));
            j.key("stampCopyTime").value(static_cast<std::int64_t>(f.stampCopyTime));
            j.key("exposureStartTime").value(static_cast<std::int64_t>(f.exposureStartTime));
            j.key("exposureMidTime").value(static_cast<std::int64_t>(f.exposureMidTime));
            j.key("exposureEndTime").value(static_cast<std::int64_t>(f.exposureEndTime));
            j.key("sequenceNumber").value(f.sequenceNumber);
            j.key("sequenceTime").value(static_cast<std::int64_t>(f.sequenceTime));
            j.key("dropFlag").value(static_cast<std::int32_t>(f.dropFlag));
            j.endObject();
        }
        j.endArray();
        j.key("analysis").beginObject();
        j.key("offLevel").value(analysis.offLevel);
        j.key("baselineSlope").value(analysis.baselineSlope);
        j.key("baselineIntercept").value(analysis.baselineIntercept);
        j.key("firstFlashFrame").value(analysis.firstFlashFrame);
        j.key("lastFlashFrame").value(analysis.lastFlashFrame);
        j.key("flashesBefore").value(analysis.flashesBefore);
        j.key("flashesAfter").value(analysis.flashesAfter);
        j.endObject();
        j.key("timingModel").beginObject();
        j.key("intervalMs").value(model.intervalMs);
        j.key("framesPerSecond").value(model.framesPerSecond);
        j.key("wholeFrames").value(model.wholeFrames);
        j.key("residualMs").value(model.residualMs);
        j.key("driftMode").value(model.driftMode);
        j.endObject();
        j.key("lines").beginArray();
        for (const LedCorrectionLine& l : form.correctionLines().lines()) {
            j.beginObject();
            j.key("frameIndex").value(l.frameIndex);
            j.key("sequenceNumber").value(l.sequenceNumber);
            j.key("offsetMs").value(l.offsetMs);
            j.key("correctionMs").value(l.correctionMs);
            j.key("errorMs").value(l.errorMs);
            j.endObject();
        }
        j.endArray();
        j.key("rawIntervalMs").value(form.rawIntervalMs);
        j.key("fittedIntervalMs").value(state.fittedIntervalMs);
        j.key("correctedIntervalMs").value(form.correctedIntervalMs);
        j.key("TimeState").value(static_cast<std::int32_t>(state.timeState));
        j.key("memo").beginArray();
        for (const auto& line : form.Memo3.lines) j.value(line);
        j.endArray();
        return finishJson(j, session);
    }

    printMessages(session);
    std::cout << "frames            " << state.frames.size() << '\n'
              << "frame interval    " << fixed(state.fittedIntervalMs, 4) << " ms fitted to the stamps\n"
              << "flash edges       " << analysis.flashEdges << " (frames " << analysis.firstFlashFrame
              << " .. " << analysis.lastFlashFrame << ")\n"
              << "correction lines  " << form.correctionLines().count() << '\n';
    for (const LedCorrectionLine& l : form.correctionLines().lines())
        std::cout << "  frame " << l.frameIndex << "  correction " << fixed(l.correctionMs, 4)
                  << " ms  error " << fixed(l.errorMs, 4) << " ms\n";
    std::cout << "time state        "
              << (state.timeState == TimeState::Corrected ? "corrected to UTC from the LED"
                                                          : "provisional (LED read)")
              << '\n';
    return exitDone;
}

} // namespace orv::cli

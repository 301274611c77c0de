/*
 * Runs the led command by working the window's form as a user would, then reports what the form
 * holds. The words are parsed first, so a malformed option ends the command before the video is
 * opened. After that the order matters: the LED area and zone are placed, the LED is read, picked
 * flashes are fitted on the graph, the correction is applied or found automatically, and the graph
 * file is written. The steps share the form and its MeasurementState, each building on what the
 * earlier ones left there. The report comes last, as JSON or as text, so a step that fails ends
 * with an exit code and no report.
 */
#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <sstream>

#include "base/Numeric.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "cli/LedSteps.h"
#include "cli/PictureOutput.h"
#include "cli/VideoSession.h"

namespace orv::cli {

namespace {

// Serves both --help, where it goes to standard output, and a wrong number of VIDEO words, where
// it is the error text given to fail.
constexpr const char* ledUsage =
    "usage: orvanta-cli led VIDEO [--settings FILE] [--object X,Y] [--area X,Y[,HW,HH]] [--zone A,B]\n"
    "                       [--flash F --seconds A,B]... [--apply] [--auto [--auto-way ramps|onsets]] [--json]\n"
    "                       [--graph FILE.png]\n";

} // namespace

// Returns the exit code of the command: exitUsage for words or frames that cannot be used,
// exitUnusableInput where the recording gives no usable flashes or correction or the graph cannot
// be written, or the code handed back by a helper.
int runLed(const std::vector<std::string>& words, const CliContext& context) {
    // The first list holds the options that take a value, the second the plain flags. An option
    // has to be entered here before the calls below can ask for it.
    Arguments args(words, {"--settings", "--object", "--area", "--zone", "--flash", "--seconds", "--graph", "--auto-way"},
                   {"--apply", "--auto", "--json", "--help"});
    // Answered before the checks below, so help needs no VIDEO.
    if (args.flag("--help")) {
        std::cout << ledUsage;
        return exitDone;
    }
    if (!args.valid()) return fail(exitUsage, args.error());
    if (args.positional().size() != 1) return fail(exitUsage, ledUsage);
    // Stays empty without --object, which keeps "not given" apart from the valid point 0,0.
    std::optional<std::pair<int, int>> object;
    if (const auto objects = args.options("--object"); !objects.empty()) {
        std::pair<int, int> p;
        if (objects.size() > 1 || !parsePoint(objects[0], p))
            return fail(exitUsage, "--object needs X,Y of the target, once");
        object = p;
    }
    // None stands for "no way demanded" when it is passed to autoCorrectLed; in the result of that
    // call the same value means that no correction was made.
    AutoMethod only = AutoMethod::None;
    if (auto way = args.option("--auto-way")) {
        if (*way == "ramps")
            only = AutoMethod::Ramps;
        else if (*way == "onsets")
            only = AutoMethod::Edges;
        else
            return fail(exitUsage, "--auto-way takes ramps or onsets");
    }
    // An empty vector means "not given" further down. That works because parseInts returns false
    // for an empty list, so an option that passes its check leaves two or four numbers for the
    // area and two for the zone.
    std::vector<int> area, zone;
    if (auto a = args.option("--area"); a && (!parseInts(*a, area) || (area.size() != 2 && area.size() != 4)))
        return fail(exitUsage, "--area needs X,Y or X,Y,HW,HH");
    if (auto z = args.option("--zone"); z && (!parseInts(*z, zone) || zone.size() != 2))
        return fail(exitUsage, "--zone needs A,B");
    // Picks are paired by position in the two lists: --flash 120 --seconds -3,5 --flash 900
    // --seconds -2,4 gives {120,{-3,5}} and {900,{-2,4}}. Equal counts are what make seconds[i]
    // valid in the loop.
    const auto flashes = args.options("--flash");
    const auto seconds = args.options("--seconds");
    if (flashes.size() != seconds.size()) return fail(exitUsage, "each --flash needs its --seconds A,B");
    std::vector<std::pair<int, std::pair<int, int>>> picks;
    for (std::size_t i = 0; i < flashes.size(); ++i) {
        std::vector<int> f, s;
        // parseInts takes a list of any length, so the sizes are checked too: "120,130" parses but
        // is refused as a flash.
        if (!parseInts(flashes[i], f) || f.size() != 1 || !parseInts(seconds[i], s) || s.size() != 2)
            return fail(exitUsage, "--flash F --seconds A,B take integers");
        picks.push_back({f[0], {s[0], s[1]}});
    }

    // The result holds either an exit code, returned as it is, or the open session.
    auto opened = openVideoSession(args.positional()[0], args.option("--settings"), context);
    if (auto* code = std::get_if<int>(&opened)) return *code;
    // The variant in opened keeps ownership of the session; session, form and state are references
    // into it and are valid as long as opened lives.
    VideoSession& session = *std::get<std::unique_ptr<VideoSession>>(opened);
    ui::TForm1& form = *session.form;
    MeasurementState& state = form.state();

    // The target clicked: the LED area takes its row, as in the window. An --area given as well
    // is set after it and wins.
    if (object)
        if (auto problem = clickObject(form, ui::TForm1::MouseButton::Left, *object); !problem.empty())
            return placementFailed(form, problem);
    // The column goes through the scroll bar and its change handler, while the row and half sizes
    // are written straight into the state. With two numbers the half sizes stay as they were.
    if (!area.empty()) {
        form.ScrollBar2.position = area[0];
        form.ScrollBar2Change();
        state.ledArea.y = area[1];
        if (area.size() == 4) {
            state.ledArea.halfWidth = area[2];
            state.ledArea.halfHeight = area[3];
        }
    }
    // Both ends are set with the same scroll bar, so the button for the first end has to be
    // clicked before the bar moves on to the second.
    if (!zone.empty()) {
        for (int i = 0; i < 2; ++i) {
            // Frames outside the recording are pulled to its ends: with 500 frames, a zone of
            // -5,900 becomes 0 and 499.
            form.ScrollBar1.position = std::clamp(zone[std::size_t(i)], 0, state.source.frameCount - 1);
            form.ScrollBar1Change();
            i == 0 ? form.Button40Click() : form.Button41Click();
        }
    }
    // Counted before the reading, so that the messages from this index on are the ones added by
    // it, should it fail.
    const std::size_t shown = session.port.messages.size();
    form.Button1Click();
    // A time state still at StampsOnly after the click is how a failed reading shows itself.
    if (state.timeState == TimeState::StampsOnly) return ledReadingFailed(session, shown);

    // The automatic correction looks for the flashes itself (at a whole frame rate the graph flags
    // no edge, yet the onsets can be timed); flashes picked by frame must be edges on the graph.
    if (!picks.empty() && form.ledAnalysis().flashEdges == 0)
        return fail(exitUnusableInput, "no flash edge of the LED was found in " + ledAreaText(state.ledArea) +
                                           "; put the area on the LED with --area X,Y[,HW,HH], or give the "
                                           "target with --object X,Y to move the area to its row");
    if (!picks.empty()) {
        // Kept before the loop because fitFlash moves ScrollBar3. It is also the upper limit of
        // the zoom used for a fit: with a plot 1000 pixels wide, 25 whole frames per second and
        // seconds -4,6, the reach is 6 * 25 + 1 = 151 frames and the zoom floor(10000 / 304) = 32,
        // or 3.2 pixels per frame, unless wholeView is smaller.
        const int wholeView = form.ScrollBar3.position;
        for (const auto& [f, range] : picks)
            if (auto problem = fitFlash(form, wholeView, f, range.first, range.second); !problem.empty())
                return fail(exitUsage, problem);
        // Back to the whole recording, as the reading showed it.
        showLedGraph(form, wholeView, state.graphRange.centreFrame);
    }
    // Comes after the picked flashes have been fitted and before --auto, which works on whatever
    // state this click leaves.
    if (args.flag("--apply")) form.Button7Click();
    // Stays empty without --auto, which is how the JSON part knows to leave out its "automatic"
    // object.
    std::optional<AutoCorrection> automatic;
    if (args.flag("--auto")) {
        automatic = form.autoCorrectLed(only);
        if (automatic->method == AutoMethod::None)
            return fail(exitUnusableInput, "the times were not corrected: " + automatic->refusal + "; read in " +
                                               ledAreaText(state.ledArea) +
                                               ": if the LED is elsewhere, put the area on it with --area "
                                               "X,Y[,HW,HH], or give the target with --object X,Y to move the "
                                               "area to its row");
    }
    // Drawn anew just before saving, so the file shows the LED graph after the steps above and not
    // what a scroll bar's handler last left on the canvas.
    if (auto graphFile = args.option("--graph")) {
        form.drawLedGraphNow();
        if (auto s = writePicturePng(*graphFile, form.Image4.canvas); !s)
            return fail(exitUnusableInput, s.message());
    }

    const LedAnalysis& analysis = form.ledAnalysis();
    const LedTimingModel& model = analysis.model;
    if (args.flag("--json")) {
        // The writer puts out keys in the order of these calls, so a moved line changes the order
        // in the output. Each begin call needs its matching end call.
        JsonWriter j;
        j.beginObject();
        j.key("frames").beginArray();
        for (const FrameRecord& f : state.frames) {
            j.beginObject();
            j.key("frameIndex").value(f.frameIndex);
            j.key("ledBrightness").value(f.ledBrightness);
            j.key("ledLevel").value(f.ledLevel);
            // The cast picks the integer overload whatever the field's own type is, so the flag
            // comes out as a number and not as true or false.
            j.key("ledFlash").value(static_cast<std::int32_t>(f.ledFlash));
            j.key("ledSelected").value(static_cast<std::int32_t>(f.ledSelected));
            // Times go through the 64-bit overload, which writes them exactly; as doubles they
            // would be limited to 17 significant digits.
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
        j.key("ledArea").beginObject();
        j.key("x").value(state.ledArea.x);
        j.key("y").value(state.ledArea.y);
        j.key("halfWidth").value(state.ledArea.halfWidth);
        j.key("halfHeight").value(state.ledArea.halfHeight);
        j.endObject();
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
            j.key("offsetSeMs").value(l.offsetSeMs);
            j.endObject();
        }
        j.endArray();
        if (automatic) {
            const EdgeTiming& e = automatic->edges;
            j.key("automatic").beginObject();
            // None has already returned above, so what is not Edges is written as ramps.
            j.key("method").value(automatic->method == AutoMethod::Edges ? "onsets" : "ramps");
            j.key("uncertaintyMs").value(automatic->uncertaintyMs);
            // JSON has no form for infinity or NaN, so an uncertainty that is not finite is left
            // out, and a reader has to expect the key to be absent.
            if (std::isfinite(automatic->rampUncertaintyMs))
                j.key("rampUncertaintyMs").value(automatic->rampUncertaintyMs);
            if (std::isfinite(automatic->edgeUncertaintyMs))
                j.key("edgeUncertaintyMs").value(automatic->edgeUncertaintyMs);
            // The figures of the edge timing are written whichever way was used; "refusal" is
            // added when the timing gave a reason.
            j.key("edges").beginObject();
            j.key("timed").value(static_cast<std::int32_t>(e.edges.size()));
            j.key("used").value(e.usedEdges);
            j.key("correctionMs").value(e.correctionMs);
            j.key("standardErrorMs").value(e.standardErrorMs);
            j.key("scatterMs").value(e.scatterMs);
            j.key("fullLevel").value(e.fullLevel);
            j.key("darkSigma").value(e.darkSigma);
            j.key("litSigma").value(e.litSigma);
            j.key("flashLengthMs").value(e.flashLengthMs);
            if (!e.reason.empty()) j.key("refusal").value(e.reason);
            j.endObject();
            j.endObject();
        }
        // Without a positive exposure the fitted interval stands in, and the next key tells the
        // two cases apart: 0 with an interval of 40 gives 40 and false, 15 gives 15 and true.
        j.key("exposureMs").value(state.exposureMs > 0 ? state.exposureMs : state.fittedIntervalMs);
        j.key("exposureShorterThanInterval").value(state.exposureMs > 0);
        // The time base has an uncertainty to report once the times are corrected and at least one
        // correction line exists; otherwise the key is absent.
        if (state.timeState == TimeState::Corrected && form.correctionLines().count() > 0)
            j.key("timeBaseMs")
                .value(correctionUncertaintyMs(form.correctionLines(), state.source.frameCount,
                                               middleSequenceNumber(state), state.fittedIntervalMs,
                                               state.fittedIntervalSeMs));
        j.key("rawIntervalMs").value(form.rawIntervalMs);
        j.key("fittedIntervalMs").value(state.fittedIntervalMs);
        j.key("fittedIntervalSeMs").value(state.fittedIntervalSeMs);
        j.key("correctedIntervalMs").value(form.correctedIntervalMs);
        j.key("TimeState").value(static_cast<std::int32_t>(state.timeState));
        j.key("memo").beginArray();
        for (const auto& line : form.Memo3.lines) j.value(line);
        j.endArray();
        return finishJson(j, session);
    }

    printMessages(session);
    std::cout << "frames            " << state.frames.size() << '\n'
              << "LED area          centre " << state.ledArea.x << "," << state.ledArea.y << ", half sizes "
              << state.ledArea.halfWidth << "," << state.ledArea.halfHeight << '\n'
              << "frame interval    " << fixed(state.fittedIntervalMs, 4) << " ms fitted to the stamps\n"
              << "flash edges       " << analysis.flashEdges << " (frames " << analysis.firstFlashFrame
              << " .. " << analysis.lastFlashFrame << ")\n"
              << "correction lines  " << form.correctionLines().count() << '\n';
    for (const LedCorrectionLine& l : form.correctionLines().lines())
        std::cout << "  frame " << l.frameIndex << "  correction " << fixed(l.correctionMs, 4)
                  << " ms  error " << fixed(l.errorMs, 4) << " ms\n";
    // A reading that left StampsOnly has already returned, so a state other than Corrected is
    // described as provisional.
    std::cout << "time state        "
              << (state.timeState == TimeState::Corrected ? "corrected to UTC from the LED"
                                                          : "provisional (LED read)")
              << '\n';
    return exitDone;
}

} // namespace orv::cli

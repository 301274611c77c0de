/*
 * Runs the measure command: it sets the form's controls from the options, places the objects,
 * measures a range of frames and reports the results. Options are parsed into optionals first, so
 * that a control whose option is absent keeps the form's own value. The controls are set before
 * the first object is placed, and the event frame is chosen after the run, because it is a click
 * on the finished graph. Saving, export and the picture follow, then the report as JSON or text,
 * which is read from the MeasurementState that the form filled.
 */
#include <iostream>
#include <sstream>

#include "base/Numeric.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "cli/PictureOutput.h"
#include "cli/VideoSession.h"
#include "display/LightCurveGraph.h"

namespace orv::cli {

namespace {

// Besides the syntax, the text tells the user which outputs depend on the LED time correction;
// keep it in step with the option lists in runMeasure.
constexpr const char* measureUsage =
    "usage: orvanta-cli measure VIDEO --object X,Y [--object X,Y ...] [--from N] [--to M]\n"
    "                           [--aperture R] [--inner R] [--outer R] [--tracking-radius R]\n"
    "                           [--tolerance N] [--mode drift|anchor|off] [--individual]\n"
    "                           [--track image|peak] [--smooth] [--settings FILE] [--json]\n"
    "                           [--event-frame F] [--graph FILE.png [--graph-size W,H]] [--save FILE.ovx]\n"
    "                           [--export-lightcurve FILE.csv]\n"
    "--save needs the LED time correction, which measure does not make: use reduce --save.\n"
    "--export-lightcurve writes the run for PyOTE and the programs sharing its CSV form, with the\n"
    "stamps' own times (reduce --led-auto --export-lightcurve gives the LED-corrected ones).\n";

// The window's aperture and tracking controls as the options set them.
struct ControlOptions {
    // An empty optional means the option was not given, and applyControls then leaves that control
    // alone.
    std::optional<int> aperture, inner, outer, trackingRadius, tolerance;
    // runMeasure fills this with 0 for drift, 1 for anchor and 2 for off, so the numbers have to
    // follow the order of the items in the box.
    std::optional<int> mode; // item of ComboBox2
};

// Sets one up-down control as a person would and runs its change action. A value the control
// cannot take (outside its limits, which the other radii set) is refused.
bool setUpDown(ui::TForm1& form, ui::UpDown ui::TForm1::*control, void (ui::TForm1::*changed)(), int value) {
    // The control and its handler come as member pointers, which lets one function serve the
    // radii, the tracking radius and the tolerance.
    ui::UpDown& c = form.*control;
    // The limits are read at the moment of the call. A value refused now may be accepted later,
    // once another radius has moved them; applyControls relies on this.
    if (value < c.min || value > c.max) return false;
    // The position is stored before the handler runs, so the handler sees the new value.
    c.position = value;
    (form.*changed)();
    return true;
}

// The options go into the controls in an order that lets the radii grow or shrink freely: the
// outer radius first when growing, the aperture first when shrinking.
std::string applyControls(ui::TForm1& form, const ControlOptions& set) {
    using F = ui::TForm1;
    // Ties one radius option to its control, its change handler and the name used in the error
    // text.
    struct Radius {
        std::optional<int> value;
        ui::UpDown F::*control;
        void (F::*changed)();
        const char* name;
    };
    // Listed from the outside in; the two passes below depend on this order.
    const Radius radii[] = {{set.outer, &F::UpDown3, &F::UpDown3Click, "--outer"},
                            {set.inner, &F::UpDown2, &F::UpDown2Click, "--inner"},
                            {set.aperture, &F::UpDown1, &F::UpDown1Click, "--aperture"}};
    // The first pass goes outer, inner, aperture and the second goes back. Suppose each radius
    // must stay above the next smaller one, and 20, 15, 12 is to become 10, 6, 3: the first pass
    // refuses 10 and 6 and takes 3, then the second takes 6 and 10. Refusals are ignored here
    // because the loop after this one judges the outcome.
    for (int pass = 0; pass < 2; ++pass)
        for (const Radius& r : pass == 0 ? std::vector<Radius>(std::begin(radii), std::end(radii))
                                         : std::vector<Radius>(std::rbegin(radii), std::rend(radii)))
            if (r.value && (form.*r.control).position != *r.value)
                setUpDown(form, r.control, r.changed, *r.value);
    // Looks at where the controls ended up, not at what setUpDown returned, so it also catches a
    // radius that a later handler moved away again.
    for (const Radius& r : radii)
        if (r.value && (form.*r.control).position != *r.value)
            return std::string(r.name) + " " + std::to_string(*r.value) + " does not fit the other radii";
    // The control's own limits decide; the range in the message is fixed text and has to be kept
    // equal to them, as with the tolerance below.
    if (set.trackingRadius && !setUpDown(form, &F::UpDown4, &F::UpDown4Click, *set.trackingRadius))
        return "--tracking-radius must be 0..25";
    if (set.tolerance && !setUpDown(form, &F::UpDown19, &F::UpDown19Click, *set.tolerance))
        return "--tolerance must be 0..10";
    if (set.mode) {
        form.ComboBox2.itemIndex = *set.mode;
        form.ComboBox2Change();
    }
    // An empty text means success. Calling the function again with the same options is expected:
    // radii already in place are skipped, while the other given controls are set anew.
    return {};
}

// Writes one complete JSON object, so the caller must have an array open. k is the object's number
// counted from 1, written out because the array may skip numbers.
void writeObjectResultJson(JsonWriter& j, int k, const ObjectFrameResult& r) {
    j.beginObject();
    j.key("index").value(k);
    j.key("x").value(r.x);
    j.key("y").value(r.y);
    j.key("xd").value(r.xd);
    j.key("yd").value(r.yd);
    j.key("netSignal").value(r.netSignal);
    j.key("psfFlux").value(r.psfFlux);
    j.key("psfWidth").value(r.psfWidth);
    j.key("psfAmplitude").value(r.psfAmplitude);
    j.key("backgroundMean").value(r.backgroundMean);
    j.key("apertureSum").value(r.apertureSum);
    j.key("backgroundSum").value(r.backgroundSum);
    j.key("amplitudeFactor").value(r.amplitudeFactor);
    j.key("apertureRadius").value(r.apertureRadius);
    j.key("apertureCount").value(r.apertureCount);
    j.key("innerRadius").value(r.innerRadius);
    j.key("outerRadius").value(r.outerRadius);
    j.key("backgroundCount").value(r.backgroundCount);
    j.key("limbSin100").value(r.limbSin100);
    j.key("limbCos100").value(r.limbCos100);
    j.key("limbAngle").value(r.limbAngle);
    j.key("limbHalfWidth").value(r.limbHalfWidth);
    j.key("innerRadiusShown").value(r.innerRadiusShown);
    j.key("backgroundShape").value(r.backgroundShape);
    j.endObject();
}

} // namespace

// Returns exitDone, or the code of the first step that failed. Problems with the frame range or
// the radii show up after the video is open, because they depend on it.
int runMeasure(const std::vector<std::string>& words, const CliContext& context) {
    Arguments args(words,
                   {"--object", "--from", "--to", "--aperture", "--inner", "--outer", "--tracking-radius",
                    "--tolerance", "--mode", "--track", "--settings", "--graph", "--graph-size",
                    "--event-frame", "--save", "--export-lightcurve"},
                   {"--individual", "--smooth", "--json", "--help"});
    if (args.flag("--help")) {
        std::cout << measureUsage;
        return exitDone;
    }
    if (!args.valid()) return fail(exitUsage, args.error());
    if (args.positional().size() != 1) return fail(exitUsage, measureUsage);

    // The order of the options is kept, and it matters: the first point is the target.
    std::vector<std::pair<int, int>> points;
    for (const auto& text : args.options("--object")) {
        std::pair<int, int> p;
        if (!parsePoint(text, p)) return fail(exitUsage, "--object needs X,Y, got " + text);
        points.push_back(p);
    }
    if (points.empty()) return fail(exitUsage, "at least one --object X,Y is needed");
    // Checked here so that no more points are handed on than the state has objects for. The
    // message spells out the number, so it must change along with objectCount.
    if (points.size() > std::size_t(objectCount))
        return fail(exitUsage, "at most 10 objects can be measured");

    ControlOptions set;
    // Returns false just for a value that is not an integer. An absent option returns true and
    // leaves out empty, so the callers can chain the calls and still tell "absent" from "zero".
    auto intOption = [&](const char* name, std::optional<int>& out) {
        if (auto v = args.option(name)) {
            int value = 0;
            if (!parseInt(*v, value)) return false;
            out = value;
        }
        return true;
    };
    std::optional<int> from, to, eventFrame;
    if (!intOption("--event-frame", eventFrame)) return fail(exitUsage, "--event-frame needs a frame number");
    // 0,0 means that no size was given. It cannot clash with a real size, since the check below
    // accepts nothing under 120 by 80.
    std::pair<int, int> graphSize{0, 0};
    if (auto size = args.option("--graph-size");
        size && (!parsePoint(*size, graphSize) || graphSize.first < 120 || graphSize.second < 80 ||
                 graphSize.first > 10000 || graphSize.second > 10000))
        return fail(exitUsage, "--graph-size needs W,H between 120,80 and 10000,10000");
    if (!intOption("--aperture", set.aperture) || !intOption("--inner", set.inner) ||
        !intOption("--outer", set.outer) || !intOption("--tracking-radius", set.trackingRadius) ||
        !intOption("--tolerance", set.tolerance) || !intOption("--from", from) || !intOption("--to", to))
        return fail(exitUsage, "a numeric option has a value that is not an integer");
    if (auto mode = args.option("--mode")) {
        if (*mode == "drift")
            set.mode = 0;
        else if (*mode == "anchor")
            set.mode = 1;
        else if (*mode == "off")
            set.mode = 2;
        else
            return fail(exitUsage, "--mode is drift, anchor or off");
    }
    // Has three states: image, peak, or empty, which leaves the check box as the form has it.
    std::optional<bool> trackToImage;
    if (auto track = args.option("--track")) {
        if (*track != "image" && *track != "peak") return fail(exitUsage, "--track is image or peak");
        trackToImage = *track == "image";
    }

    auto opened = openVideoSession(args.positional()[0], args.option("--settings"), context);
    if (auto* code = std::get_if<int>(&opened)) return *code;
    VideoSession& session = *std::get<std::unique_ptr<VideoSession>>(opened);
    ui::TForm1& form = *session.form;
    MeasurementState& state = form.state();
    // The frame count is known once the video is open, so the range is checked here and not with
    // the other options. Both ends belong to the run: 500 frames give 0 .. 499 by default. The end
    // must lie after the start, so 10 to 11 is accepted and 10 to 10 is refused.
    const int last = state.source.frameCount - 1;
    const int first = from.value_or(0);
    const int end = to.value_or(last);
    if (first < 0 || end > last || end <= first)
        return fail(exitUsage, "--from and --to must satisfy 0 <= from < to <= " + std::to_string(last));

    // What a person sets before the first click.
    if (args.flag("--individual")) form.ComboBox3.itemIndex = 0;
    if (trackToImage) form.CheckBox1.checked = *trackToImage;
    if (args.flag("--smooth")) form.CheckBox15.checked = true;
    // Applied once before the first click, and handed to placeObjects as a callback too, so that
    // the same values can be set again during the placing.
    if (auto problem = applyControls(form, set); !problem.empty()) return fail(exitUsage, problem);

    // The target is clicked, every other star is added through the image's menu.
    if (auto problem = placeObjects(form, points, [&] { return applyControls(form, set); }); !problem.empty())
        return placementFailed(form, problem);
    // From here on the run's bounds are taken from state.runRange, which describes the run as
    // made, and not from first and end.
    runMeasurement(session, first, end);

    // A click on frame F's point of the graph chooses the event frame and its ranges.
    if (eventFrame) {
        const int f = *eventFrame;
        const Point at = form.graphPointOf(f);
        // The order of the tests matters: frameRecord is reached when f lies inside the run. The
        // point 0,0 is taken to mean that the frame has no point on the graph.
        if (f < state.runRange.runStart || f > state.runRange.runEnd || !state.frameRecord(f).measured ||
            (at.x == 0 && at.y == 0))
            return fail(exitUsage,
                        "--event-frame " + std::to_string(f) + " is not a point shown on the graph");
        // Done before the files are written and the results printed, so that they are made with
        // the event frame chosen.
        form.Image4MouseUp(at.x, at.y);
    }
    // The files are written one after the other, and the first failure ends the command before any
    // result is printed; files already written stay.
    if (auto saveFile = args.option("--save"))
        if (int code = saveResult(session, *saveFile); code != exitDone) return code;
    if (auto csvFile = args.option("--export-lightcurve"))
        if (int code = exportLightCurve(session, *csvFile); code != exitDone) return code;
    if (auto graphFile = args.option("--graph")) {
        // Without --graph-size the picture takes the size of the form's own canvas.
        RecordingCanvas picture(graphSize.first ? graphSize.first : form.Image4.canvas.width(),
                                graphSize.second ? graphSize.second : form.Image4.canvas.height());
        // A copy, so that drawing at another size leaves the form's graph state as it is.
        GraphState graph = form.graphState();
        drawLightCurve(picture, state, graph, form.graphSettings(), true);
        if (auto s = writePicturePng(*graphFile, picture); !s) return fail(exitUnusableInput, s.message());
    }

    const RunRange& run = state.runRange;
    // This count serves below as the last object number to look at, which takes the defined
    // objects to be numbered from 1 without gaps.
    const int defined = state.definedObjectCount();
    if (args.flag("--json")) {
        JsonWriter j;
        j.beginObject();
        j.key("runStart").value(run.runStart);
        j.key("runEnd").value(run.runEnd);
        j.key("runCount").value(run.runCount());
        j.key("eventFrame").value(run.eventFrame);
        j.key("objects").beginArray();
        // Undefined objects are written too, so this array has objectCount entries and "defined"
        // tells which of them count.
        for (int k = 1; k <= objectCount; ++k) {
            const MeasureObject& o = state.object(k);
            j.beginObject();
            j.key("index").value(k);
            j.key("defined").value(o.defined);
            j.key("x").value(o.x);
            j.key("y").value(o.y);
            j.key("anchorX").value(o.anchorX);
            j.key("anchorY").value(o.anchorY);
            j.key("psfIndex").value(o.psfIndex);
            j.key("referencePeak").value(o.referencePeak);
            j.key("referenceNetSignal").value(o.referenceNetSignal);
            j.key("offsetFromBaseX").value(o.offsetFromBaseX);
            j.key("offsetFromBaseY").value(o.offsetFromBaseY);
            j.endObject();
        }
        j.endArray();
        j.key("frames").beginArray();
        // The end frame is included. A frame that was not measured still gets its entry, so
        // "measured" has to be read before its object values are used.
        for (int i = run.runStart; i <= run.runEnd; ++i) {
            const FrameRecord& f = state.frameRecord(i);
            j.beginObject();
            j.key("frameIndex").value(f.frameIndex);
            j.key("measured").value(static_cast<std::int32_t>(f.measured));
            // The range flags get their meaning from the chosen event frame; without --event-frame
            // the keys are left out.
            if (eventFrame) {
                j.key("inFitRange").value(static_cast<std::int32_t>(f.inFitRange));
                j.key("inPreRange").value(static_cast<std::int32_t>(f.inPreRange));
                j.key("inPostRange").value(static_cast<std::int32_t>(f.inPostRange));
                j.key("inFitWindow").value(static_cast<std::int32_t>(f.inFitWindow));
            }
            // Unlike the list of objects above, this array holds just the defined ones, so entries
            // are matched by "index" and not by position.
            j.key("objects").beginArray();
            for (int k = 1; k <= defined; ++k)
                if (state.isDefined(k)) writeObjectResultJson(j, k, f.object(k));
            j.endArray();
            j.endObject();
        }
        j.endArray();
        return finishJson(j, session);
    }

    printMessages(session);
    std::cout << "run " << run.runStart << " .. " << run.runEnd << " (" << run.runCount() << " frames)\n";
    for (int i = run.runStart; i <= run.runEnd; ++i) {
        const FrameRecord& f = state.frameRecord(i);
        std::ostringstream line;
        line << "frame " << f.frameIndex;
        if (!f.measured) line << "  not measured";
        // f.measured in the condition ends the loop at once for an unmeasured frame, whose line
        // then carries the note alone and no stale figures.
        for (int k = 1; k <= defined && f.measured; ++k) {
            if (!state.isDefined(k)) continue;
            const ObjectFrameResult& r = f.object(k);
            line << "  " << objectLetter(k) << " (" << r.x << "," << r.y << ") " << fixed(r.netSignal, 1);
        }
        std::cout << line.str() << '\n';
    }
    return exitDone;
}

} // namespace orv::cli

#include <charconv>
#include <iostream>
#include <sstream>

#include "base/Numeric.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "cli/VideoSession.h"
#include "photometry/Masks.h"
#include "photometry/MeasurementRun.h"
#include "photometry/Placement.h"

namespace orv::cli {

namespace {

constexpr const char* measureUsage =
    "usage: orvanta-cli measure VIDEO --object X,Y [--object X,Y ...] [--from N] [--to M]\n"
    "                           [--aperture R] [--inner R] [--outer R] [--tracking-radius R]\n"
    "                           [--tolerance N] [--mode drift|anchor|off] [--individual]\n"
    "                           [--track image|peak] [--smooth] [--settings FILE] [--json]\n";

bool parseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto res = std::from_chars(text.data(), end, out);
    return res.ec == std::errc() && res.ptr == end;
}

bool parsePoint(const std::string& text, std::pair<int, int>& point) {
    const auto comma = text.find(',');
    if (comma == std::string::npos) return false;
    return parseInt(text.substr(0, comma), point.first) && parseInt(text.substr(comma + 1), point.second);
}

// The window's aperture and tracking controls as the options set them.
struct ControlOptions {
    std::optional<int> aperture, inner, outer, trackingRadius, tolerance;
    std::optional<TrackingMode> mode;
};

// What a person does with the controls: each set value runs the control's change action on the
// current object (masks rebuilt from the controls; the tolerance goes to every object; the mode
// to the current one).
void applyControls(MeasurementState& state, ApertureControls& controls, const ControlOptions& set) {
    if (set.aperture) controls.apertureRadius = *set.aperture;
    if (set.inner) controls.innerRadius = *set.inner;
    if (set.outer) controls.outerRadius = *set.outer;
    if (set.trackingRadius) controls.trackingRadius = *set.trackingRadius;
    if (set.tolerance) {
        controls.tolerance = *set.tolerance;
        for (int k = 1; k <= objectCount; ++k) state.object(k).tolerance = *set.tolerance;
    }
    const int current = state.currentObject();
    if (current == 0) return;
    if (set.aperture || set.inner || set.outer || set.trackingRadius) buildMasks(state, current, controls);
    if (set.mode) state.object(current).trackingMode = *set.mode;
}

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

int runMeasure(const std::vector<std::string>& words, const CliContext& context) {
    Arguments args(words,
                   {"--object", "--from", "--to", "--aperture", "--inner", "--outer", "--tracking-radius",
                    "--tolerance", "--mode", "--track", "--settings"},
                   {"--individual", "--smooth", "--json", "--help"});
    if (args.flag("--help")) {
        std::cout << measureUsage;
        return exitDone;
    }
    if (!args.valid()) return fail(exitUsage, args.error());
    if (args.positional().size() != 1) return fail(exitUsage, measureUsage);

    std::vector<std::pair<int, int>> points;
    for (const auto& text : args.options("--object")) {
        std::pair<int, int> p;
        if (!parsePoint(text, p)) return fail(exitUsage, "--object needs X,Y, got " + text);
        points.push_back(p);
    }
    if (points.empty()) return fail(exitUsage, "at least one --object X,Y is needed");
    if (points.size() > std::size_t(objectCount))
        return fail(exitUsage, "at most 10 objects can be measured");

    ControlOptions set;
    auto intOption = [&](const char* name, std::optional<int>& out) {
        if (auto v = args.option(name)) {
            int value = 0;
            if (!parseInt(*v, value)) return false;
            out = value;
        }
        return true;
    };
    std::optional<int> from, to;
    if (!intOption("--aperture", set.aperture) || !intOption("--inner", set.inner) ||
        !intOption("--outer", set.outer) || !intOption("--tracking-radius", set.trackingRadius) ||
        !intOption("--tolerance", set.tolerance) || !intOption("--from", from) || !intOption("--to", to))
        return fail(exitUsage, "a numeric option has a value that is not an integer");
    if (auto mode = args.option("--mode")) {
        if (*mode == "drift")
            set.mode = TrackingMode::Drift;
        else if (*mode == "anchor")
            set.mode = TrackingMode::Anchor;
        else if (*mode == "off")
            set.mode = TrackingMode::Off;
        else
            return fail(exitUsage, "--mode is drift, anchor or off");
    }
    MeasureContext measure;
    measure.options.linked = !args.flag("--individual");
    measure.options.smoothing = args.flag("--smooth");
    if (auto track = args.option("--track")) {
        if (*track != "image" && *track != "peak") return fail(exitUsage, "--track is image or peak");
        measure.options.trackToImage = *track == "image";
    }

    auto opened = openVideoSession(args.positional()[0], args.option("--settings"), context);
    if (auto* code = std::get_if<int>(&opened)) return *code;
    VideoSession& session = *std::get<std::unique_ptr<VideoSession>>(opened);
    MeasurementState& state = session.form->state();
    const int last = state.source.frameCount - 1;
    const int first = from.value_or(0);
    const int end = to.value_or(last);
    if (first < 0 || first > last || end < first || end > last)
        return fail(exitUsage, "--from and --to must satisfy 0 <= from <= to <= " + std::to_string(last));

    auto refresh = [&](int frame) {
        measure.frame = frame;
        return measureFrame(state, measure);
    };
    // The window after opening shows frame 0; the controls are set before the first click.
    if (auto s = refresh(0); !s) return fail(exitUnusableInput, s.message());
    applyControls(state, measure.controls, set);
    if (auto s = refresh(0); !s) return fail(exitUnusableInput, s.message());

    // A left click on the first position places the target.
    state.noStarYet = false;
    placeObject(state, points[0].first, points[0].second, measure.controls);
    state.initialisePositions = true;
    state.stepFlags.preliminaryDone = true;
    if (auto s = refresh(0); !s) return fail(exitUnusableInput, s.message());

    // "Add star" for each further position: it resets the radius controls, which the options then
    // set again.
    for (std::size_t i = 1; i < points.size(); ++i) {
        measure.controls.apertureRadius = 3;
        measure.controls.innerRadius = 5;
        measure.controls.outerRadius = 20;
        measure.controls.limbHalfWidth = 5;
        if (addObject(state, points[i].first, points[i].second, measure.controls) != AddObjectResult::Added)
            return fail(exitUsage, "object " + std::to_string(i + 1) + " could not be added");
        if (auto s = refresh(0); !s) return fail(exitUnusableInput, s.message());
        applyControls(state, measure.controls, set);
        if (auto s = refresh(0); !s) return fail(exitUnusableInput, s.message());
    }

    if (first != 0)
        if (auto s = refresh(first); !s) return fail(exitUnusableInput, s.message());
    startRun(state, first);
    for (int frame = first + 1; frame <= end; ++frame)
        if (auto s = refresh(frame); !s) return fail(exitUnusableInput, s.message());
    stopRun(state, end);

    const RunRange& run = state.runRange;
    const int defined = state.definedObjectCount();
    if (args.flag("--json")) {
        JsonWriter j;
        j.beginObject();
        j.key("runStart").value(run.runStart);
        j.key("runEnd").value(run.runEnd);
        j.key("runCount").value(run.runCount());
        j.key("eventFrame").value(run.eventFrame);
        j.key("objects").beginArray();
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
        for (int i = run.runStart; i <= run.runEnd; ++i) {
            const FrameRecord& f = state.frameRecord(i);
            j.beginObject();
            j.key("frameIndex").value(f.frameIndex);
            j.key("measured").value(static_cast<std::int32_t>(f.measured));
            j.key("objects").beginArray();
            for (int k = 1; k <= defined; ++k)
                if (state.isDefined(k)) writeObjectResultJson(j, k, f.object(k));
            j.endArray();
            j.endObject();
        }
        j.endArray();
        j.key("messages");
        writeMessagesJson(j, session.port);
        j.endObject();
        std::cout << j.text() << '\n';
        return exitDone;
    }

    for (const auto& shown : session.port.messages) std::cout << "message: " << shown.text << '\n';
    std::cout << "run " << run.runStart << " .. " << run.runEnd << " (" << run.runCount() << " frames)\n";
    for (int i = run.runStart; i <= run.runEnd; ++i) {
        const FrameRecord& f = state.frameRecord(i);
        std::ostringstream line;
        line << "frame " << f.frameIndex;
        if (!f.measured) line << "  not measured";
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

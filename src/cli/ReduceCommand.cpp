// orvanta-cli reduce: a whole observation through the windows, as a person would do it: the
// video opened, the LED correction, the measurement run, the identification, then for each event
// the click on the graph, the ranges, the model settings, the fit and the results list.

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <cmath>
#include <iostream>
#include <sstream>

#include "base/FileIo.h"
#include "base/Numeric.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "cli/LedSteps.h"
#include "cli/PictureOutput.h"
#include "cli/ReportOutput.h"
#include "cli/VideoSession.h"
#include "display/FittedCurve.h"
#include "display/LightCurveGraph.h"
#include "display/RecordingCanvas.h"
#include "eventfit/EventSearch.h"
#include "ui/Identifire1.h"

namespace orv::cli {

namespace {

// Printed for --help and also as the error when the number of file names is wrong. A new option
// needs its line here as well as its place in the option lists that runReduce sorts the words by.
constexpr const char* reduceUsage =
    "usage: orvanta-cli reduce VIDEO [--settings FILE] --object X,Y [--object X,Y ...] [--from N --to M]\n"
    "         [--led-auto | --flash F --seconds A,B ...] [--prediction FILE.xml [--event I]]\n"
    "         --event-frame F [--pre A,B] [--post A,B] [--fit-range A,B] [--predicted-drop]\n"
    "         [--contact-angle A] [--step-height H] [--time-diff T]\n"
    "         [--auto-fit none|contact|step|timediff|diameter] [--add] [--miss]\n"
    "         [--event-frame F ...] [--graph FILE.png] [--save FILE.ovx] [--export-lightcurve FILE.csv] [--json]\n"
    "   or: orvanta-cli reduce --load FILE.ovx [--prediction FILE.xml [--event I]] [--event-frame F ...]\n"
    "         [--graph FILE.png] [--save FILE.ovx] [--export-lightcurve FILE.csv] [--json]\n"
    "   or: orvanta-cli reduce --light-curve FILE [--column NAME|N] [--reference NAME|N ...]\n"
    "         [--stamps start|mid|end] [--exposure MS] [--offset-ms X] [--date YYYY-MM-DD] [--epoch WHEN]\n"
    "         [--prediction FILE.xml [--event I]] [--distance-au A | --distance-km D] [--velocity KM/S]\n"
    "         [--bv B] [--star-diameter-mas M] [--magnitude V]\n"
    "         (--event-frame F | --event-time hh:mm:ss.s) [event options] ... | --find-events\n"
    "         [--graph FILE.png] [--save FILE.ovx] [--export-lightcurve FILE.csv] [--json]\n"
    "--light-curve takes a light curve measured by another program (PyMovie, Tangra, the timing CSV\n"
    "PyOTE reads, or a table of time and flux) instead of a video: --event-frame is the file's own frame\n"
    "number, --stamps what its times mark (the default is what the program that wrote it means),\n"
    "--exposure the exposure where shorter than the frame interval, --offset-ms a delay to add to every\n"
    "time (negative to take it off), --date the date of its first line where the file gives none, --epoch\n"
    "the instant (YYYY-MM-DD[Thh:mm:ss]) a table's seconds count from. --find-events finds the likeliest\n"
    "disappearance and reappearance and fits both, or reports a miss. The geometry options type the\n"
    "event into the identification window (over a prediction's values, one by one).\n"
    "--event-time takes the frame whose exposure middle is nearest that time of day.\n"
    "--threads N runs the error bars' draws on N threads (default: the configuration's, else every core);\n"
    "         the figures are the same with any number.\n"
    "Each --event-frame starts an event; the options after it (up to the next one) are that event's.\n"
    "Event options given before the first --event-frame apply to every event.\n"
    "--save writes the measurement result file after the events (without any, after the run);\n"
    "--load takes the run from such a file instead of measuring the video again.\n"
    "--export-lightcurve writes the run's light curve for PyOTE and the programs sharing its CSV form.\n"
    "Reports, after the events: [--report-dir DIR [--today YYYY-MM-DD] [--report-item NAME=TEXT ...]\n"
    "         [--note ROW=TEXT ...] [--remarks TEXT]] writes report.xml, email.txt, the .dat light curve,\n"
    "         lightcurve.csv and lightcurve-old.csv as the report tab's buttons make them. NAME is\n"
    "         time-keep, method, stability, transparency, time-evidence or time-log; ROW counts the\n"
    "         report tab's result rows from 1.\n";

// --event-frame must stay first: runReduce adds this list from its second entry on to the options
// that may stand before the events.
const std::vector<std::string> eventValueOptions = {"--event-frame", "--event-time", "--pre",         "--post",
                                                    "--fit-range",   "--contact-angle", "--step-height",
                                                    "--time-diff",   "--auto-fit"};
const std::vector<std::string> eventFlags = {"--predicted-drop", "--add", "--miss"};

// One event to fit. An empty optional means the option was not given, which lets an event start as
// a copy of the defaults and replace only what it names. The fitting loop goes by `frame` alone;
// frameNumber and timeText are turned into it by resolveEventFrame once the run is loaded.
struct EventRequest {
    int frame = 0;
    std::optional<double> frameNumber;  // --event-frame as given (a light curve's frames may be decimals)
    std::optional<std::string> timeText; // --event-time
    std::optional<std::pair<int, int>> pre, post, fitRange;
    std::optional<std::string> contactAngle, stepHeight, timeDifference;
    std::optional<int> autoFit;
    bool predictedDrop = false, add = false, miss = false;
};

// Reads the event options of `args` into `e` (those not given stay as they are).
std::string readEventOptions(const Arguments& args, EventRequest& e) {
    const auto range = [&](const char* name, std::optional<std::pair<int, int>>& out) -> std::string {
        if (auto v = args.option(name)) {
            std::pair<int, int> p;
            if (!parsePoint(*v, p)) return std::string(name) + " needs A,B";
            out = p;
        }
        return {};
    };
    for (auto [name, out] : {std::pair{"--pre", &e.pre}, {"--post", &e.post}, {"--fit-range", &e.fitRange}})
        if (auto problem = range(name, *out); !problem.empty()) return problem;
    if (auto v = args.option("--contact-angle")) e.contactAngle = *v;
    if (auto v = args.option("--step-height")) e.stepHeight = *v;
    if (auto v = args.option("--time-diff")) e.timeDifference = *v;
    if (auto v = args.option("--auto-fit")) {
        const std::vector<std::string> modes = {"none", "contact", "step", "timediff", "diameter"};
        const auto it = std::find(modes.begin(), modes.end(), *v);
        if (it == modes.end()) return "--auto-fit is none, contact, step, timediff or diameter";
        // The index is the meaning: "step" gives 2. The same order is relied on by RadioGroup4 in
        // runReduce and by the names and the chosen value in writeEventJson, so a new mode has to
        // be added in each of them.
        e.autoFit = int(it - modes.begin());
    }
    // A flag can be switched on by an event but not off: one given before the first event holds
    // for them all.
    e.predictedDrop = e.predictedDrop || args.flag("--predicted-drop");
    e.add = e.add || args.flag("--add");
    e.miss = e.miss || args.flag("--miss");
    // An empty text means success; any other text is the problem to show the user.
    return {};
}

// Sets a pair of range controls as their clicks would, within their limits.
std::string setRange(ui::UpDown& a, ui::UpDown& b, std::pair<int, int> v, const char* name) {
    // Both values are checked before either control is touched, so a refused pair leaves the
    // controls as they were. The order is strict: 5,5 is refused, as is 10,-3.
    if (v.first < a.min || v.first > 200 || v.second < -200 || v.second > b.max || v.first >= v.second)
        return std::string(name) + " " + std::to_string(v.first) + "," + std::to_string(v.second) +
               " is outside the range controls' limits or out of order";
    a.position = v.first;
    b.position = v.second;
    return {};
}

// Writes a grid as an array of string arrays, starting at row `from`; a start past the last row
// gives an empty array. runReduce passes 1 for the results list to leave out its first row, while
// an event's own rows are written from 0.
void writeRows(JsonWriter& j, const std::vector<std::vector<std::string>>& rows, std::size_t from) {
    j.beginArray();
    for (std::size_t i = from; i < rows.size(); ++i) {
        j.beginArray();
        for (const auto& cell : rows[i]) j.value(cell);
        j.endArray();
    }
    j.endArray();
}

// What one event's fit read and found, written as the window holds it.
void writeEventJson(JsonWriter& j, const ui::TForm1& form, const EventRequest& e) {
    // The values are read from the live form, not from the request, so this has to run right after
    // the event's fit and before the next event is clicked on the graph.
    const FitOutcome& o = form.fitOutcome();
    const LevelStatistics& l = form.levels();
    j.beginObject();
    j.key("eventFrame").value(e.frame);
    j.key("kind").value(form.eventKind() == EventKind::D ? "D" : "R");
    j.key("fitRanges").beginObject();
    j.key("preOuter").value(form.UpDown12.position);
    j.key("preInner").value(form.UpDown13.position);
    j.key("postInner").value(form.UpDown14.position);
    j.key("postOuter").value(form.UpDown15.position);
    j.key("fitStart").value(form.UpDown16.position);
    j.key("fitEnd").value(form.UpDown17.position);
    j.endObject();
    j.key("levels").beginObject();
    j.key("preFirst").value(l.preFirst);
    j.key("preLast").value(l.preLast);
    j.key("postFirst").value(l.postFirst);
    j.key("postLast").value(l.postLast);
    j.key("preMean").value(l.preMean);
    j.key("postMean").value(l.postMean);
    j.key("preSigma").value(l.preSigma);
    j.key("postSigma").value(l.postSigma);
    j.key("preCount").value(l.preCount);
    j.key("postCount").value(l.postCount);
    j.key("brightLevel").value(l.brightLevel);
    j.key("predictedDarkLevel").value(l.predictedDarkLevel);
    j.endObject();
    j.key("controls").beginObject();
    j.key("Edit7").value(form.Edit7.text);
    j.key("Edit18").value(form.Edit18.text);
    j.key("Edit45").value(form.Edit45.text);
    j.key("Edit46").value(form.Edit46.text);
    j.key("Edit47").value(form.Edit47.text);
    j.key("CheckBox10").value(form.CheckBox10.checked);
    j.endObject();
    const DiffractionModel& m = form.model();
    const ModelInputs& in = m.inputs();
    j.key("model").beginObject();
    j.key("interval").value(in.frameIntervalMs);
    j.key("distance").value(in.distanceKm);
    j.key("velocity").value(in.shadowVelocity);
    j.key("colourBV").value(in.colourBV);
    j.key("temperature").value(m.starTemperature());
    j.key("contactAngle").value(in.contactAngleDeg);
    j.key("starDiameter").value(in.diameterMas);
    j.key("stepHeight").value(in.stepHeightPct);
    j.key("timeDifference").value(in.timeDifferenceMs);
    j.key("cameraRow").value(form.spectral().modelCameraRow);
    // As `model` names it: the table the weights were built from.
    j.key("sensitivityFile").value(form.sensitivityFile().empty() ? std::string("none (flat)")
                                                                  : pathText(form.sensitivityFile()));
    j.key("defaultGeometry").value(form.defaultModelGeometryUsed());
    j.endObject();
    // A miss is reported as not fitted whatever fitOutcome holds, and the times and errors below
    // are then left out.
    j.key("fitted").value(o.fitted && !e.miss);
    if (o.fitted && !e.miss) {
        j.key("bestShift").value(o.bestShift);
        j.key("referenceTime").value(static_cast<std::int64_t>(o.referenceTime));
        j.key("eventTime").value(static_cast<std::int64_t>(o.eventTime));
        j.key("eventUtc").value(stampText(o.eventTime));
        j.key("noiseToSignal").value(o.noiseToSignal);
        j.key("errorMs").value(o.errorMs);
        j.key("snRatio").value(o.snRatio);
        j.key("chi2ByShift").beginArray();
        // Writes chi-square for the 2000 shifts on either side of the best one, cut off at the
        // limits of the search. A best shift of 500 gives -1500 .. 2500, 4001 pairs, where
        // maxShift allows it. Both limits are needed because a best shift near the edge would
        // otherwise ask for shifts beyond the range.
        for (int s = std::max(-maxShift, o.bestShift - 2000); s <= std::min(maxShift, o.bestShift + 2000); ++s)
            j.beginArray().value(s).value(o.chi2At(s)).endArray();
        j.endArray();
    }
    if (e.miss) {
        // The same key is written in the false alarm block below. The two stand in opposite
        // branches, so it appears at most once for an event.
        j.key("smallestDetectableDrop").value(form.missDrop());
    } else {
        const SimulatedErrors& bars = form.simulatedErrors();
        // Each of the three blocks from here on is written only when its own calculation was done,
        // so a reader has to test for the key rather than expect it.
        if (bars.done) {
            j.key("simulatedErrorMs").beginObject();
            j.key("draws").value(bars.draws);
            j.key("correlation").value(bars.rho);
            j.key("timeBaseMs").value(bars.timeBaseMs);
            j.key("colours").value(bars.colours);
            j.key("largestDiameterMas").value(bars.largestDiameterMas);
            j.key("noiseFactor").value(bars.noiseFactor);
            // Indexed alongside bars.intervals, so this list must have at least as many names as
            // there are intervals.
            static const char* names[] = {"sigma1", "sigma2", "sigma3"};
            for (std::size_t c = 0; c < bars.intervals.size(); ++c) {
                j.key(names[c]).beginObject();
                j.key("minus").value(bars.intervals[c].minusMs);
                j.key("plus").value(bars.intervals[c].plusMs);
                j.endObject();
            }
            j.endObject();
        }
        const ModelFitTest& test = form.modelFit();
        if (test.done) {
            j.key("modelFit").beginObject();
            j.key("chi2").value(test.chi2);
            j.key("dof").value(test.dof);
            j.key("probability").value(test.probability);
            j.key("draws").value(test.draws);
            j.key("firstFrame").value(test.first);
            j.key("lastFrame").value(test.last);
            // The key has the opposite sense of the method: true means that the model test did not
            // fail.
            j.key("fits").value(!test.fails());
            // Without any trial diameters bestMas has nothing behind it, so the key is left out.
            if (!form.edgeSmoothing().diametersMas.empty())
                j.key("edgeDiameterMas").value(form.edgeSmoothing().bestMas);
            j.endObject();
        }
        const FalseAlarm& alarm = form.falseAlarm();
        if (alarm.done) {
            j.key("falsePositiveProbability").value(alarm.probability);
            j.key("falsePositiveDraws").value(alarm.draws);
            j.key("smallestDetectableDrop").value(alarm.smallestDetectableDrop);
        }
    }
    j.key("rows");
    writeRows(j, form.StringGrid4.cells, 0);
    if (e.autoFit && *e.autoFit != 0) {
        static const char* names[] = {"none", "contact", "step", "timediff", "diameter"};
        j.key("autoFit").beginObject();
        j.key("mode").value(names[*e.autoFit]);
        j.key("trials").beginArray();
        // JSON has no way to write infinity or NaN, so a trial whose score is not finite is
        // written as -1.
        for (const auto& [setting, score] : form.autoFitTrials())
            j.beginArray().value(setting).value(std::isfinite(score) ? score : -1.0).endArray();
        j.endArray();
        // Turns the position of the mode's own control back into the setting's unit. Modes 1 and 4
        // count in tenths, so 125 is 12.5. The step height's bar runs the other way, so 30 there
        // means 70 %. The time difference is the position itself.
        const double chosen = *e.autoFit == 1   ? form.ScrollBar6.position / 10.0
                              : *e.autoFit == 2 ? 100.0 - form.ScrollBar9.position
                              : *e.autoFit == 3 ? double(form.ScrollBar8.position)
                                                : form.UpDown18.position / 10.0;
        j.key("chosen").value(chosen);
        j.endObject();
    }
    j.endObject();
}

// Accepts a leading plus sign, which from_chars refuses, so "+1.5" gives 1.5. The number must fill
// the text and be finite: "1.5x", "inf" and an empty text give false. `out` may have been changed
// by then, so callers drop it on failure.
bool parseNumber(const std::string& text, double& out) {
    const char* first = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
    const auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out);
}

// What the options say of a light curve's file and times.
std::string readLightCurveOptions(const Arguments& args, LightCurveReadOptions& read, LightCurveLoadOptions& load) {
    load.column = args.option("--column");
    load.references = args.options("--reference");
    if (auto v = args.option("--stamps")) {
        if (*v == "start") load.stamps = StampPoint::Start;
        else if (*v == "mid") load.stamps = StampPoint::Mid;
        else if (*v == "end") load.stamps = StampPoint::End;
        else return "--stamps is start, mid or end";
    }
    // Zero is refused along with negative values. When the option is missing, exposureMs is left
    // untouched.
    if (auto v = args.option("--exposure")) {
        double ms = 0;
        if (!parseNumber(*v, ms) || ms <= 0) return "--exposure takes a positive number of milliseconds";
        load.exposureMs = ms;
    }
    // Any finite number is allowed, negative ones included, since the offset may also be taken off
    // the times.
    if (auto v = args.option("--offset-ms"))
        if (!parseNumber(*v, load.offsetMs)) return "--offset-ms takes a number of milliseconds";
    if (auto v = args.option("--date")) {
        read.date = parseDateText(*v);
        if (!read.date) return "--date takes a date YYYY-MM-DD, got " + *v;
    }
    if (auto v = args.option("--epoch")) {
        // A date, or a date and time of day joined by T or a space.
        const std::string text = *v;
        // The first ten characters must be the date. A text of exactly ten is complete; a longer
        // one needs T or a space in the eleventh place and at least one character after it, so a
        // date followed by a lone T is refused. Shorter texts are caught by the length test below.
        read.epoch = parseDateText(text.substr(0, 10));
        if (read.epoch && text.size() > 11 && (text[10] == 'T' || text[10] == ' ')) {
            const auto time = parseTimeOfDayText(text.substr(11));
            // A time of day that cannot be read clears the epoch again, so the message below is
            // given instead of falling back to midnight.
            read.epoch = time ? std::optional<TickTime>(addTicks(*read.epoch, *time)) : std::nullopt;
        } else if (text.size() != 10) {
            read.epoch.reset();
        }
        if (!read.epoch) return "--epoch takes YYYY-MM-DD or YYYY-MM-DDThh:mm:ss.s, got " + text;
    }
    return {};
}

// The event's geometry as the options give it, for the identification window's boxes.
struct Geometry {
    // Distance is kept in km whichever option gave it, and velocity in km/s as typed. An empty
    // value leaves its box in the window alone, so a single option can replace one value of a
    // prediction.
    std::optional<double> distanceKm, velocityKmS, colourBV, diameterMas, magnitude;
    // Lets runReduce apply the window without a prediction file as soon as one value was given.
    bool any() const { return distanceKm || velocityKmS || colourBV || diameterMas || magnitude; }
};

// Reads the options through a table of name, target, scale and sign rule, so a new geometry value
// needs one more row here and a line in typeGeometry.
std::string readGeometry(const Arguments& args, Geometry& g) {
    struct Option {
        const char* name;
        std::optional<double>* out;
        double scale;
        bool positive;
    };
    // Both options write to distanceKm, so without this refusal the later row of the table would
    // silently win.
    if (args.option("--distance-au") && args.option("--distance-km"))
        return "--distance-au and --distance-km give the same distance; give one";
    // Scales astronomical units to km: --distance-au 2 becomes 299195741.4 km.
    constexpr double kmPerAu = 149'597'870.7;
    for (const Option& o : {Option{"--distance-km", &g.distanceKm, 1.0, true},
                            Option{"--distance-au", &g.distanceKm, kmPerAu, true},
                            Option{"--velocity", &g.velocityKmS, 1.0, true}, Option{"--bv", &g.colourBV, 1.0, false},
                            Option{"--star-diameter-mas", &g.diameterMas, 1.0, false},
                            Option{"--magnitude", &g.magnitude, 1.0, false}}) {
        auto v = args.option(o.name);
        if (!v) continue;
        double x = 0;
        // Distance and velocity must be above 0. A star's diameter may be 0 but not negative,
        // while the colour and the magnitude may have either sign.
        if (!parseNumber(*v, x) || (o.positive && x <= 0) || (!o.positive && std::string(o.name) == "--star-diameter-mas" && x < 0))
            return std::string(o.name) + (o.positive ? " takes a positive number" : " takes a number");
        *o.out = x * o.scale;
    }
    return {};
}

// Types the geometry into the identification window's boxes, as a person would.
void typeGeometry(ui::TIdentifire& id, const Geometry& g) {
    // Ten significant digits keep a distance such as 299195741.4 whole. The stream's default of
    // six would type 2.99196e+08 into the box.
    const auto number = [](double v) {
        std::ostringstream out;
        out.precision(10);
        out << v;
        return out.str();
    };
    // Only given values are typed; the other boxes keep what the prediction or the user's
    // configuration put there.
    if (g.distanceKm) id.Edit17.text = number(*g.distanceKm);
    if (g.velocityKmS) id.Edit18.text = number(*g.velocityKmS * 1000.0); // the box holds m/s
    if (g.colourBV) id.Edit8.text = number(*g.colourBV);
    if (g.diameterMas) id.Edit10.text = number(*g.diameterMas);
    if (g.magnitude) id.Edit6.text = number(*g.magnitude);
}

// The frame an event request names: a light curve's own frame number, a video's frame, or the
// frame whose exposure middle lies nearest a time of day.
std::string resolveEventFrame(const ui::TForm1& form, EventRequest& e) {
    const MeasurementState& state = form.state();
    const auto& curve = form.lightCurve();
    // For a light curve the number given is the file's own, and `frame` becomes the row that holds
    // it. From here on the two may differ, and later messages and the JSON show the row.
    if (e.frameNumber && curve) {
        e.frame = rowOfFrameNumber(*curve, *e.frameNumber);
        // The row found must lie within half a frame of the number asked for: if it holds frame
        // 12, then 12.4 is accepted and 12.6 refused.
        if (e.frame < 0 || std::fabs(curve->frameNumbers[std::size_t(e.frame)] - *e.frameNumber) > 0.5)
            return "--event-frame " + fixed(*e.frameNumber, 2) + " is not a frame of the light curve";
        return {};
    }
    // Without a time, `frame` already holds the answer, from the video's frame number or from
    // findEventsInRun.
    if (!e.timeText) return {};
    // Dereferenced without a test because runReduce has already refused times that do not parse.
    const std::int64_t timeOfDay = *parseTimeOfDayText(*e.timeText);
    const std::int32_t first = state.runRange.runStart, last = state.runRange.runEnd;
    // Has to come before the first frameRecord call, which needs a valid run.
    if (state.frames.empty() || first < 0 || last >= std::int32_t(state.frames.size())) return "there is no run";
    const TickTime start = state.frameRecord(first).exposureMidTime;
    // The day of the run's first frame, or the next when the run passes midnight.
    TickTime wanted = start - start % ticksPerDay + timeOfDay;
    // For a run starting at 23:50 and a wanted 00:10, the same day's 00:10 lies 23 h 40 min back,
    // more than half a day, so it moves to the next day. A wanted 23:49 is one minute back and
    // stays, to be judged by its distance below.
    if (wanted < start - ticksPerDay / 2) wanted += ticksPerDay;
    std::int32_t best = -1;
    std::int64_t distance = std::numeric_limits<std::int64_t>::max();
    for (std::int32_t i = first; i <= last; ++i) {
        const FrameRecord& f = state.frameRecord(i);
        // Frames that were not measured or that carry no time would give meaningless distances.
        if (!f.measured || f.exposureMidTime <= 0) continue;
        const std::int64_t d = std::llabs(f.exposureMidTime - wanted);
        // The strict comparison keeps the earlier of two frames that are equally near.
        if (d < distance) {
            distance = d;
            best = i;
        }
    }
    if (best < 0) return "--event-time " + *e.timeText + ": no measured frame has a time";
    // Allows two frame intervals between the time asked for and the nearest exposure middle: 80 ms
    // for a 40 ms interval. The lower limit of 1 ms keeps the allowance above zero when no
    // interval was fitted.
    const double intervalTicks = std::max(state.fittedIntervalMs, 1.0) * double(ticksPerMillisecond);
    if (double(distance) > 2 * intervalTicks) return "--event-time " + *e.timeText + " is outside the run";
    e.frame = best;
    return {};
}

// Searches the run's light for its likeliest event and makes its two edges the events to fit.
EventSearch findEventsInRun(const ui::TForm1& form, const EventRequest& defaults, std::vector<EventRequest>& events) {
    const MeasurementState& state = form.state();
    const std::int32_t first = state.runRange.runStart, last = state.runRange.runEnd;
    std::vector<double> values;
    // Unmeasured frames are pushed too. This keeps position k in `values` equal to frame first +
    // k, which the conversions below and in searchText depend on.
    for (std::int32_t i = first; i <= last && i < std::int32_t(state.frames.size()); ++i)
        values.push_back(state.frameRecord(i).object(1).netSignal);
    EventSearchSettings search;
    // Takes the thread count set on the form, so --threads must have been applied before the
    // search.
    search.threads = form.errorDraws.threads;
    const EventSearch found = searchEvent(values, search);
    // When nothing is found, `events` stays as it was. runReduce then fits nothing and reports
    // only the result of the search.
    if (!found.found) return found;
    // The disappearance's edge lies in the first dark frame or just before it; the reappearance's in
    // the first frame lit again. The fit finds each within its frame.
    EventRequest d = defaults, r = defaults;
    d.frame = first + found.first;
    // With a run from frame 100 and dark positions 5..9, the disappearance is frame 105 and the
    // reappearance frame 110. The limit matters when the light stays low up to the run's last
    // frame and no frame follows.
    r.frame = std::min(last, first + found.last + 1);
    // With no frame number left, resolveEventFrame takes `frame` as it stands instead of looking
    // it up as a number from the file.
    d.frameNumber.reset();
    r.frameNumber.reset();
    events = {d, r};
    return found;
}

// Positions in an EventSearch count from the start of the run, so the run's first frame is added
// to print frame numbers. Both ends are dark, hence the + 1 in the length: 105..109 is 5 frames.
std::string searchText(const ui::TForm1& form, const EventSearch& s) {
    const MeasurementState& state = form.state();
    const std::int32_t first = state.runRange.runStart;
    if (!s.found)
        return "no event found: the deepest drop (" + fixed(s.drop, 2) + ", frames " + std::to_string(first + s.first) +
               ".." + std::to_string(first + s.last) + ") could be noise, p " + fixed(s.probability, 4) +
               "; the smallest drop of its length seen beyond a 1 % false alarm is " + fixed(s.smallestDetectableDrop, 2);
    return "event found: frames " + std::to_string(first + s.first) + ".." + std::to_string(first + s.last) +
           " dark (" + std::to_string(s.last - s.first + 1) + " frames), drop " + fixed(s.drop, 2) + ", " +
           fixed(s.statistic, 1) + " sigma, false alarm p " + fixed(s.probability, 4);
}

// The frames and the drop are written even when `found` is false; they then describe the deepest
// drop, which could be noise. A reader has to look at `found` first.
void writeSearchJson(JsonWriter& j, const ui::TForm1& form, const EventSearch& s) {
    const std::int32_t first = form.state().runRange.runStart;
    j.key("eventSearch").beginObject();
    j.key("found").value(s.found);
    j.key("firstDarkFrame").value(first + s.first);
    j.key("lastDarkFrame").value(first + s.last);
    j.key("drop").value(s.drop);
    j.key("statistic").value(s.statistic);
    j.key("falsePositiveProbability").value(s.probability);
    j.key("draws").value(s.draws);
    j.key("sigma").value(s.sigma);
    j.key("smallestDetectableDrop").value(s.smallestDetectableDrop);
    j.endObject();
}

void writeLightCurveJson(JsonWriter& j, const LightCurveSeries& c) {
    j.key("lightCurve").beginObject();
    j.key("file").value(c.fileName);
    j.key("form").value(lightCurveFormName(c.form));
    j.key("program").value(c.program);
    j.key("column").value(c.targetName);
    j.key("stamps").value(stampPointName(c.stamps));
    // The order of the tests is the precedence: a choice made by option comes before one read from
    // the file, and the program's default is named only when neither applies.
    j.key("stampsSource").value(c.stampsGiven ? "given" : c.stampsFromFile ? "file" : "program default");
    j.key("intervalMs").value(c.intervalMs);
    j.key("exposureMs").value(c.exposureMs);
    j.key("offsetMs").value(c.offsetMs);
    j.key("rows").value(static_cast<std::int64_t>(c.rows()));
    std::int64_t missing = 0;
    // Adds up the exposures lost, not the number of gaps: gaps of 2 and 3 exposures give 5.
    for (const LightCurveGap& g : c.gaps) missing += g.count;
    j.key("missingExposures").value(missing);
    j.endObject();
}

// Opening done: the objects placed, the LED correction and the measurement run.
int measureVideo(VideoSession& session, const Arguments& args, const std::vector<std::pair<int, int>>& points,
                 std::optional<int> from, std::optional<int> to) {
    ui::TForm1& form = *session.form;
    MeasurementState& state = form.state();
    const int last = state.source.frameCount - 1;
    const auto flashes = args.options("--flash");
    const auto seconds = args.options("--seconds");
    // Without --from and --to the whole video is measured, from frame 0 to the last.
    const int first = from.value_or(0);
    const int end = to.value_or(last);
    // At least two frames are needed, since `end` must lie after `first`. This is checked before
    // anything is placed or read.
    if (first < 0 || end > last || end <= first)
        return fail(exitUsage, "--from and --to must satisfy 0 <= from < to <= " + std::to_string(last));

    // The objects come before the LED because the area read for it lies on the target's row.
    if (auto problem = placeObjects(form, points); !problem.empty()) return placementFailed(form, problem);

    // The LED correction: read, then the flashes chosen (or all of them).
    if (args.flag("--led-auto") || !flashes.empty()) {
        // Remembers how many messages there were before the click, so a failure can be explained
        // with the ones this reading added.
        const std::size_t shown = session.port.messages.size();
        form.Button1Click();
        // A time state that is still StampsOnly after the click means that the reading brought no
        // LED times to work with.
        if (state.timeState == TimeState::StampsOnly) return ledReadingFailed(session, shown);
        if (!flashes.empty()) {
            // Taken once, before the first flash, so each fitFlash call is handed the same
            // position.
            const int wholeView = form.ScrollBar3.position;
            for (std::size_t i = 0; i < flashes.size(); ++i) {
                std::vector<int> f, s;
                // Flash i goes with --seconds i. The index holds because runReduce has already
                // refused lists of different lengths.
                if (!parseInts(flashes[i], f) || f.size() != 1 || !parseInts(seconds[i], s) || s.size() != 2)
                    return fail(exitUsage, "--flash F --seconds A,B take integers");
                if (auto problem = fitFlash(form, wholeView, f[0], s[0], s[1]); !problem.empty())
                    return fail(exitUsage, problem);
            }
            // Clicked once, after the loop, when all the chosen flashes have been fitted.
            form.Button7Click();
        } else if (const AutoCorrection automatic = form.autoCorrectLed(); automatic.method == AutoMethod::None) {
            // The area stays at the frame's right edge, on the target's row.
            return fail(exitUnusableInput, "the times were not corrected: " + automatic.refusal + "; read in " +
                                               ledAreaText(state.ledArea) +
                                               ": the area lies on the target's row at the frame's right edge: "
                                               "give the target with --object X,Y where its row crosses the LED, "
                                               "or find the LED with led --area");
        }
    }

    runMeasurement(session, first, end);
    // The run reports through the form's state rather than through a return value, so its end has
    // to be checked here.
    if (state.measureMode != MeasureMode::Measured) return fail(exitUnusableInput, "the measurement run did not end");

    return exitDone;
}

} // namespace

// Sorts the words into the observation's and each event's, checks them, and opens one session from
// a video, a saved result or a light curve. After that, the identification, the events' fits, the
// files and the printed output follow in this order. Each step works on the state that the step
// before left in the session's windows, so the order matters. Any step that fails returns its exit
// code at once, and output files already written by then stay.
int runReduce(const std::vector<std::string>& words, const CliContext& context) {
    // The words up to the first --event-frame are the observation's; each --event-frame starts
    // the words of one event.
    std::vector<std::string> globalValues = {"--settings", "--object", "--from",  "--to",  "--flash",
                                             "--seconds",  "--prediction", "--event", "--graph",
                                             "--save",     "--load",       "--report-dir", "--today",
                                             "--report-item", "--note",    "--remarks", "--export-lightcurve",
                                             "--light-curve", "--column", "--reference", "--stamps",
                                             "--exposure", "--offset-ms", "--date", "--epoch",
                                             "--distance-au", "--distance-km", "--velocity", "--bv",
                                             "--star-diameter-mas", "--magnitude", "--threads"};
    const std::vector<std::string> globalOnlyFlags = {"--led-auto", "--json", "--help", "--find-events"};
    // The words of the observation go to the first group wherever they stand; each --event-frame
    // starts the words of one event.
    std::vector<std::vector<std::string>> groups(1);
    const auto isIn = [](const std::vector<std::string>& list, const std::string& w) {
        return std::find(list.begin(), list.end(), w) != list.end();
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        // For example, "VIDEO --object 1,2 --event-frame 50 --pre -20,-2 --json" gives the first
        // group VIDEO, --object 1,2 and --json, and the second --event-frame 50 and --pre -20,-2.
        if (words[i] == "--event-frame" || words[i] == "--event-time") groups.emplace_back();
        if (isIn(globalValues, words[i]) || isIn(globalOnlyFlags, words[i]) || groups.size() == 1) {
            groups[0].push_back(words[i]);
            // The value moves with its option. Left to the next turn of the loop, a value standing
            // among an event's words would end up in that event's group, away from its option.
            if (isIn(globalValues, words[i]) && i + 1 < words.size()) groups[0].push_back(words[++i]);
            continue;
        }
        groups.back().push_back(words[i]);
    }
    // Must follow the sorting loop. There, these names would count as the observation's and pull
    // each event's options into the first group. Added now, they let options given before the
    // first event be read as defaults.
    globalValues.insert(globalValues.end(), eventValueOptions.begin() + 1, eventValueOptions.end());
    std::vector<std::string> globalFlags = globalOnlyFlags;
    globalFlags.insert(globalFlags.end(), eventFlags.begin(), eventFlags.end());
    Arguments args(groups[0], globalValues, globalFlags);
    // Comes before the validity test and the count of file names, so --help needs no other words.
    if (args.flag("--help")) {
        std::cout << reduceUsage;
        return exitDone;
    }
    if (!args.valid()) return fail(exitUsage, args.error());
    const std::optional<std::string> loadFile = args.option("--load");
    const std::optional<std::string> saveFile = args.option("--save");
    // A light curve named where the video goes is taken as one.
    std::optional<std::string> lightCurveFile = args.option("--light-curve");
    // Only a single file name is looked at, and only when neither --load nor --light-curve already
    // brings the run.
    if (!lightCurveFile && !loadFile && args.positional().size() == 1 && isLightCurveFileName(args.positional()[0]))
        lightCurveFile = args.positional()[0];
    const bool fromFile = loadFile || lightCurveFile;
    if (loadFile && lightCurveFile) return fail(exitUsage, "--load and --light-curve each bring a run; give one");
    // The count of bare file names must match the source: none with --load or --light-curve, one
    // for a video or for a light curve named in the video's place. In that last case the name is
    // still in the positional list, hence the 1.
    if (args.positional().size() != (fromFile ? (lightCurveFile && !args.option("--light-curve") ? 1u : 0u) : 1u))
        return fail(exitUsage, reduceUsage);
    // Options that do not belong to the chosen source are refused from here on, so that a user
    // does not take them to have had an effect.
    if (!lightCurveFile)
        for (const char* only : {"--column", "--reference", "--stamps", "--exposure", "--offset-ms", "--date", "--epoch"})
            if (args.option(only)) return fail(exitUsage, std::string(only) + " goes with --light-curve");
    if (lightCurveFile)
        for (const char* measuring : {"--settings", "--object", "--from", "--to", "--flash"})
            if (args.option(measuring))
                return fail(exitUsage, std::string(measuring) + " measures a video; a light curve is measured already");
    if (lightCurveFile && args.flag("--led-auto"))
        return fail(exitUsage, "--led-auto reads a video's LED; a light curve's times are the file's");
    if (loadFile)
        for (const char* measuring : {"--settings", "--object", "--from", "--to", "--flash"})
            if (args.option(measuring))
                return fail(exitUsage, std::string(measuring) + " measures a video; --load takes the run from the file");
    if (loadFile && args.flag("--led-auto"))
        return fail(exitUsage, "--led-auto measures a video; --load takes the run from the file");
    const std::optional<std::string> exportFile = args.option("--export-lightcurve");
    const bool findEvents = args.flag("--find-events");
    if (findEvents && groups.size() > 1) return fail(exitUsage, "--find-events finds the events; give no --event-frame");
    // A video without an event is accepted only if a file is to be saved or exported, or if the
    // events are to be searched for. Runs that come from a file need no event.
    if (groups.size() < 2 && !loadFile && !saveFile && !exportFile && !findEvents && !lightCurveFile)
        return fail(exitUsage, "at least one --event-frame F is needed");
    std::optional<ReportRequest> reportRequest;
    if (auto folder = args.option("--report-dir")) {
        reportRequest = ReportRequest{*folder, args.option("--today"), args.options("--report-item"),
                                      args.options("--note"), args.option("--remarks")};
        // The report's options are checked before the video is opened, so a mistake in them does
        // not cost a whole measurement run.
        if (auto problem = checkReportRequest(*reportRequest); !problem.empty()) return fail(exitUsage, problem);
    } else if (args.option("--today") || args.option("--report-item") || args.option("--note") ||
               args.option("--remarks")) {
        return fail(exitUsage, "--today, --report-item, --note and --remarks go with --report-dir");
    }

    // Holds the options that stand before the first event. Each event starts as a copy, and so do
    // the two edges found by --find-events.
    EventRequest defaults;
    if (auto problem = readEventOptions(args, defaults); !problem.empty()) return fail(exitUsage, problem);
    std::vector<EventRequest> events;
    for (std::size_t g = 1; g < groups.size(); ++g) {
        Arguments group(groups[g], eventValueOptions, eventFlags);
        if (!group.valid()) return fail(exitUsage, group.error());
        if (!group.positional().empty()) return fail(exitUsage, "unexpected " + group.positional()[0]);
        EventRequest e = defaults;
        // A new group is begun only by --event-frame or --event-time, so without a frame text
        // there is a time text to read below.
        const auto frameText = group.option("--event-frame");
        e.timeText = group.option("--event-time");
        if (frameText && e.timeText) return fail(exitUsage, "an event takes --event-frame or --event-time, not both");
        if (frameText) {
            double number = 0;
            if (!parseNumber(*frameText, number)) return fail(exitUsage, "--event-frame needs a frame number");
            // The number is kept as typed because a light curve may number its frames with
            // decimals; it can be looked up only when the file is open. For other sources it must
            // be whole and goes into `frame` straight away.
            e.frameNumber = number;
            if (!lightCurveFile && (number != std::floor(number) || !parseInt(*frameText, e.frame)))
                return fail(exitUsage, "--event-frame needs a frame number");
        } else if (!parseTimeOfDayText(*e.timeText)) {
            return fail(exitUsage, "--event-time needs a time of day hh:mm:ss.s, got " + *e.timeText);
        }
        if (auto problem = readEventOptions(group, e); !problem.empty()) return fail(exitUsage, problem);
        events.push_back(e);
    }

    std::vector<std::pair<int, int>> points;
    // The order is kept, since the first object is the target, whose signal is later read as
    // object(1).
    for (const auto& text : args.options("--object")) {
        std::pair<int, int> p;
        if (!parsePoint(text, p)) return fail(exitUsage, "--object needs X,Y, got " + text);
        points.push_back(p);
    }
    if (points.empty() && !fromFile) return fail(exitUsage, "at least one --object X,Y is needed (the target first)");
    if (points.size() > std::size_t(objectCount)) return fail(exitUsage, "at most 10 objects can be measured");
    std::optional<int> from, to, eventIndex;
    // A missing option counts as success and leaves `out` empty, so callers can tell "not given"
    // from 0.
    const auto intOption = [&](const char* name, std::optional<int>& out) {
        if (auto v = args.option(name)) {
            int value = 0;
            if (!parseInt(*v, value)) return false;
            out = value;
        }
        return true;
    };
    if (!intOption("--from", from) || !intOption("--to", to) || !intOption("--event", eventIndex))
        return fail(exitUsage, "--from, --to and --event take whole numbers");
    std::optional<int> threads;
    if (!intOption("--threads", threads) || (threads && (*threads < 1 || *threads > maxDrawThreads)))
        return fail(exitUsage, "--threads takes a whole number from 1 to " + std::to_string(maxDrawThreads));
    const auto flashes = args.options("--flash");
    const auto seconds = args.options("--seconds");
    // measureVideo pairs the two lists by index and relies on this test.
    if (flashes.size() != seconds.size()) return fail(exitUsage, "each --flash needs its --seconds A,B");
    if (!flashes.empty() && args.flag("--led-auto"))
        return fail(exitUsage, "--led-auto and --flash choose the flashes in two ways; give one");

    LightCurveReadOptions lightRead;
    LightCurveLoadOptions lightLoad;
    if (lightCurveFile)
        if (auto problem = readLightCurveOptions(args, lightRead, lightLoad); !problem.empty())
            return fail(exitUsage, problem);
    Geometry geometry;
    if (auto problem = readGeometry(args, geometry); !problem.empty()) return fail(exitUsage, problem);

    // The checks up to here need only the words; those that follow need the run or the windows,
    // such as the limits of --from and --to or the line number of --event.
    auto opened = loadFile         ? loadResultSession(*loadFile, context)
                  : lightCurveFile ? openLightCurveSession(*lightCurveFile, lightRead, lightLoad, context)
                                   : openVideoSession(args.positional()[0], args.option("--settings"), context);
    // The openers return either a session or an exit code, which is simply passed on.
    if (auto* code = std::get_if<int>(&opened)) return *code;
    // `opened` owns the session. The references taken here and below (session, form, state, id)
    // hold only as long as it does, so it must not be moved from or reassigned.
    VideoSession& session = *std::get<std::unique_ptr<VideoSession>>(opened);
    ui::TForm1& form = *session.form;
    MeasurementState& state = form.state();
    // Set ahead of the search and the fits, which take their thread count from the form.
    if (threads) form.errorDraws.threads = *threads;
    if (!fromFile)
        if (int code = measureVideo(session, args, points, from, to); code != exitDone) return code;

    // The identification: the window opened with its button (which fills the observer, site and
    // equipment boxes from the configuration), the prediction loaded through its button, the event
    // chosen in its list and applied. A loaded run's event is applied in the window the loading
    // opened.
    ui::TIdentifire& id = session.windows->identifire;
    if (auto prediction = args.option("--prediction")) {
        form.SpeedButton11Click();
        // Queued before the click, because Button1Click takes the file name from the port's
        // answers.
        session.port.fileAnswers = {*prediction};
        const std::size_t shown = session.port.messages.size();
        id.Button1Click();
        // A file that cannot be read is refused with the window's reason, not taken as empty.
        if (const auto* problem = firstProblem(session.port, shown)) return fail(exitUnusableInput, problem->text);
        if (id.ListBox1.items.empty()) return fail(exitUnusableInput, "the prediction file holds no event");
        // Without --event the first line of the list is taken.
        const int index = eventIndex.value_or(0);
        if (index < 0 || std::size_t(index) >= id.ListBox1.items.size())
            return fail(exitUsage, "--event " + std::to_string(index) + ": the list has " +
                                       std::to_string(id.ListBox1.items.size()) + " lines");
        id.ListBox1.itemIndex = index;
        id.ListBox1Click();
        // The place matters: ListBox1Click fills the boxes from the prediction, typing then
        // replaces single values, and Button4Click applies the result. Typed any earlier, the
        // values would be overwritten.
        typeGeometry(id, geometry);
        id.Button4Click();
        if (!id.identificationApplied) return fail(exitUnusableInput, "the event could not be identified");
    } else if (geometry.any()) {
        // No prediction: the event's geometry typed into the window's boxes and applied.
        if (!id.visible) form.SpeedButton11Click();
        typeGeometry(id, geometry);
        id.Button4Click();
        if (!id.identificationApplied)
            return fail(exitUsage, "the event's geometry needs a distance (--distance-au or --distance-km) and "
                                   "a shadow velocity (--velocity)");
    } else if (loadFile && id.identificationApplied) {
        id.Button4Click();
    }

    // The events: found in the light curve, or where they were given.
    std::optional<EventSearch> found;
    if (findEvents) {
        found = findEventsInRun(form, defaults, events);
        // `done` is not `found`: a search that ran and found nothing goes on and is reported,
        // while one that could not run ends the command.
        if (!found->done) return fail(exitUnusableInput, "the run is too short to search for an event");
    }
    // All the events are resolved before the edges are collected, since each event's ranges depend
    // on where its neighbours lie.
    for (EventRequest& e : events)
        if (auto problem = resolveEventFrame(form, e); !problem.empty()) return fail(exitUsage, problem);
    std::vector<int> edges;
    for (const EventRequest& e : events) edges.push_back(e.frame);
    std::sort(edges.begin(), edges.end());
    // Copies of the six range controls as they were before the first event, used to undo a
    // shrinking. The order must match the list of pointers in the loop.
    const std::array<ui::UpDown, 6> startRanges = {form.UpDown12, form.UpDown13, form.UpDown14,
                                                   form.UpDown15, form.UpDown16, form.UpDown17};
    bool shrunk = false;

    // Built during the loop even for plain output, because each event's figures are in the form
    // only until the next event is fitted. Without --json the text is dropped.
    JsonWriter j;
    j.beginObject();
    j.key("events").beginArray();
    std::vector<std::string> eventLines;
    for (const EventRequest& e : events) {
        // The two limits are tested first, so frameRecord is asked only for a frame inside the
        // run.
        if (e.frame < state.runRange.runStart || e.frame > state.runRange.runEnd || !state.frameRecord(e.frame).measured)
            return fail(exitUsage, "--event-frame " + std::to_string(e.frame) + " is not a measured frame of the run");
        // The close-up of the event fitted before shows only its frames: back to the whole run.
        if (form.CheckBoxEventView.checked) {
            form.CheckBoxEventView.checked = false;
            form.CheckBoxEventViewClick();
        }
        // The graph follows the event clicked last; a frame it no longer shows (a long run, events
        // far apart) is scrolled into view first, as a person would scroll to it.
        Point at = form.graphPointOf(e.frame);
        // The point 0,0 stands for a frame that the graph does not show. The scroll position is
        // the event's distance from the graph's centre frame: frame 900 with the centre at 500
        // gives 400, held within the bar's limits. The point must then be asked for again, as it
        // was found on the old view.
        if (at.x == 0 && at.y == 0) {
            form.ScrollBar4.position = std::clamp(e.frame - state.graphRange.centreFrame, form.ScrollBar4.min,
                                                  form.ScrollBar4.max);
            form.ScrollBar4Change();
            at = form.graphPointOf(e.frame);
        }
        form.Image4MouseUp(at.x, at.y);
        // The click works on pixels and could pick a neighbouring frame, so the frame really
        // chosen is compared with the one asked for.
        if (state.runRange.eventFrame != e.frame)
            return fail(exitUsage, "--event-frame " + std::to_string(e.frame) + " could not be clicked on the graph");
        // A short event: the ranges stay between its two edges (given ranges stand as given).
        bool shrinkHere = false;
        if (!e.pre && !e.post && !e.fitRange) {
            // Brings back the starting ranges if the event before had them narrowed; otherwise one
            // short event would go on narrowing those after it.
            if (shrunk) {
                ui::UpDown* controls[] = {&form.UpDown12, &form.UpDown13, &form.UpDown14,
                                          &form.UpDown15, &form.UpDown16, &form.UpDown17};
                for (std::size_t k = 0; k < startRanges.size(); ++k) *controls[k] = startRanges[k];
            }
            std::optional<std::int32_t> previous, next;
            // lower_bound and upper_bound step over entries equal to this event's frame, so a
            // frame given twice is not its own neighbour. With edges 100, 130, 130, 200 and the
            // event at 130, the neighbours are 100 and 200.
            if (auto it = std::lower_bound(edges.begin(), edges.end(), e.frame); it != edges.begin()) previous = *(it - 1);
            if (auto it = std::upper_bound(edges.begin(), edges.end(), e.frame); it != edges.end()) next = *it;
            shrinkHere = form.keepRangesBetweenEdges(previous, next);
        }
        // Also cleared by an event with ranges of its own, for which no shrinking took place.
        shrunk = shrinkHere;
        if (e.pre)
            if (auto problem = setRange(form.UpDown12, form.UpDown13, *e.pre, "--pre"); !problem.empty())
                return fail(exitUsage, problem);
        if (e.post)
            if (auto problem = setRange(form.UpDown14, form.UpDown15, *e.post, "--post"); !problem.empty())
                return fail(exitUsage, problem);
        if (e.fitRange)
            if (auto problem = setRange(form.UpDown16, form.UpDown17, *e.fitRange, "--fit-range"); !problem.empty())
                return fail(exitUsage, problem);
        // The positions above are assigned without their click handlers, so one click is sent
        // after the last of them and before the fit.
        form.UpDown13Click();
        // Text goes into the box first and the handler is called after it, as the handler reads
        // the box. An option that was not given types nothing.
        if (e.contactAngle) {
            form.Edit18.text = *e.contactAngle;
            form.Edit18Enter();
        }
        if (e.stepHeight) {
            form.Edit46.text = *e.stepHeight;
            form.Edit46Enter();
        }
        if (e.timeDifference) {
            form.Edit47.text = *e.timeDifference;
            form.Edit47Commit();
        }
        // Set for each event, given or not, so that neither the predicted drop nor the automatic
        // fit carries over from the event before.
        form.CheckBox10.checked = e.predictedDrop;
        form.RadioGroup4.itemIndex = e.autoFit.value_or(0);
        if (e.miss)
            form.Button21Click();
        else
            form.Button18Click();
        // One event that cannot be fitted ends the whole command. The saving, the export, the
        // reports and the graph come after the loop, so none of them is written then.
        if (!e.miss && !form.fitOutcome().fitted)
            return fail(exitUnusableInput, "event at frame " + std::to_string(e.frame) +
                                               ": the model could not be built or the ranges hold no frame");
        // Pressed after the fit, whose result it enters, and before the next event replaces that
        // result.
        if (e.add) form.Button20Click();
        writeEventJson(j, form, e);
        const FitOutcome& o = form.fitOutcome();
        std::string line = "frame " + std::to_string(e.frame) + ": ";
        if (e.miss) {
            line += "miss, smallest drop seen at 3 sigma " + fixed(form.missDrop(), 1);
        } else {
            line += form.eventKind() == EventKind::D ? "D " : "R ";
            line += stampText(o.eventTime);
            line += " UTC, 1 sigma " + fixed(o.errorMs, 1) + " ms, S/N " + fixed(o.snRatio, 2);
            if (form.simulatedErrors().done) {
                // The first interval is the 1 sigma one, in the same order as the names in
                // writeEventJson.
                const SimulatedInterval& one = form.simulatedErrors().intervals[0];
                line += ", simulated 1 sigma " + intervalText(one, 1) + " ms";
            }
            if (form.falseAlarm().done) line += ", false alarm p " + fixed(form.falseAlarm().probability, 4);
            if (shrinkHere)
                line += ", ranges kept between the edges: pre " + std::to_string(form.UpDown12.position) + ".." +
                        std::to_string(form.UpDown13.position) + ", post " + std::to_string(form.UpDown14.position) +
                        ".." + std::to_string(form.UpDown15.position) + ", fit " +
                        std::to_string(form.UpDown16.position) + ".." + std::to_string(form.UpDown17.position);
            if (const ModelFitTest& test = form.modelFit(); test.done) {
                line += ", model fit chi-square " + fixed(test.chi2, 1) + "/" + std::to_string(test.dof) + " p " +
                        fixed(test.probability, 4);
                // The suggested diameter is given only when the test fails, as a hint at why the
                // edge does not match.
                if (test.fails()) line += " (the model does not fit the edge; it looks like a star of " +
                                          fixed(form.edgeSmoothing().bestMas, 1) + " mas)";
            }
        }
        eventLines.push_back(line);
    }
    j.endArray();

    // The files are written before anything is printed, so a script that sees the results on
    // standard output knows that the files it asked for were written.
    if (saveFile)
        if (int code = saveResult(session, *saveFile); code != exitDone) return code;
    if (exportFile)
        if (int code = exportLightCurve(session, *exportFile); code != exitDone) return code;
    ReportOutcome reportOutcome;
    if (reportRequest)
        if (int code = writeReports(session, *reportRequest, reportOutcome); code != exitDone) return code;

    if (auto graphFile = args.option("--graph")) {
        // The graph as the window shows it after the fits, the results text clear of the curve;
        // with a fit the picture is taller, so that the text has room at the graph's own type size.
        const int room = form.fitOutcome().fitted ? 140 : 0;
        // The picture keeps the width of the window's graph; only its height grows, by 140 when
        // there is a fit whose text needs the room.
        RecordingCanvas picture(form.Image4.canvas.width(), form.Image4.canvas.height() + room);
        GraphState graph = form.graphState();
        form.paintGraph(picture, graph, true, form.fitOutcome().fitted, true);
        if (auto s = writePicturePng(*graphFile, picture); !s) return fail(exitUnusableInput, s.message());
    }

    if (args.flag("--json")) {
        j.key("frames").beginArray();
        // Covers the run with both ends included. Object numbers start at 1, so the first entry of
        // netSignals repeats netSignal.
        for (int i = state.runRange.runStart; i <= state.runRange.runEnd; ++i) {
            const FrameRecord& f = state.frameRecord(i);
            j.beginObject();
            j.key("frameIndex").value(f.frameIndex);
            j.key("netSignal").value(f.object(1).netSignal);
            j.key("stampTime").value(static_cast<std::int64_t>(f.stampTime));
            j.key("sequenceTime").value(static_cast<std::int64_t>(f.sequenceTime));
            j.key("exposureEndTime").value(static_cast<std::int64_t>(f.exposureEndTime));
            j.key("exposureMidTime").value(static_cast<std::int64_t>(f.exposureMidTime));
            j.key("dropFlag").value(static_cast<std::int32_t>(f.dropFlag));
            j.key("netSignals").beginArray();
            for (int k = 1; k <= objectCount; ++k) j.value(f.object(k).netSignal);
            j.endArray();
            j.endObject();
        }
        j.endArray();
        j.key("resultsList");
        // Leaves out the first row of the grid, whereas the plain output further down prints the
        // grid from row 0.
        writeRows(j, form.StringGrid3.cells, 1);
        j.key("defaultModelGeometry").value(form.defaultModelGeometryUsed());
        if (const auto& curve = form.lightCurve()) writeLightCurveJson(j, *curve);
        if (found) writeSearchJson(j, form, *found);
        if (reportRequest) {
            j.key("report");
            writeReportJson(j, session, reportOutcome);
        }
        // The object begun before the events is still open at this point; finishJson is handed the
        // writer to end and print it.
        return finishJson(j, session);
    }

    // Plain output starts with the session's messages, so notices from the windows stand above the
    // figures they concern.
    printMessages(session);
    // Warns that the times rest on stand-by geometry, since the fit itself succeeds without an
    // identified event.
    if (form.defaultModelGeometryUsed())
        std::cout << "no event identified: the model takes a distance of 3e8 km and a shadow velocity of 8 km/s\n";
    if (const auto& curve = form.lightCurve()) std::cout << curve->description() << '\n';
    if (found) std::cout << searchText(form, *found) << '\n';
    for (const auto& line : eventLines) std::cout << line << '\n';
    if (reportRequest) {
        std::cout << "reports written to " << reportRequest->folder << ":";
        for (const auto& name : reportOutcome.files) std::cout << ' ' << name;
        std::cout << '\n';
    }
    std::cout << "results list:\n";
    for (std::size_t i = 0; i < form.StringGrid3.cells.size(); ++i) {
        std::string line;
        for (const auto& cell : form.StringGrid3.cells[i]) {
            // Each cell is followed by a tab, the last one too, so a script splitting on tabs gets
            // an empty field at the end.
            line += cell;
            line += '\t';
        }
        std::cout << "  " << line << '\n';
    }
    return exitDone;
}

} // namespace orv::cli

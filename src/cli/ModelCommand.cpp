/*
 * Computes a modelled event light curve from typed inputs alone and prints it as a text table or
 * as JSON. The words become a checked ModelInputs, the camera table supplies its sensitivity row,
 * and DiffractionModel::buildModel then fills in what is printed, so the model is read only once
 * the build has reported Built. A chart, if asked for, is written before the figures, so a chart
 * that cannot be written ends the command with no figures printed. Bad options return exitUsage;
 * files or camera rows that cannot be used return exitUnusableInput.
 */
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/Numeric.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "cli/PictureOutput.h"
#include "display/RecordingCanvas.h"
#include "eventfit/DiffractionModel.h"
#include "display/SpectralChart.h"
#include "eventfit/SpectralSensitivity.h"

namespace orv::cli {

namespace {

// The defaults in brackets are only text. An option left out keeps the initial value of its
// ModelInputs field, or cameraRow's 0 in runModel, so a changed default has to be changed here as
// well.
constexpr const char* modelUsage =
    "usage: orvanta-cli model --distance-km D --velocity V --bv B [--contact-angle A] [--diameter-mas M]\n"
    "                         [--step-height H] [--time-diff T] [--interval-ms E] [--camera-row R]\n"
    "                         [--sensitivity FILE.csv] [--json] [--chart FILE.png]\n"
    "\n"
    "  --distance-km D     distance to the asteroid, km\n"
    "  --velocity V        shadow velocity, m/s\n"
    "  --bv B              the star's B-V colour (-1: unknown, a solar-type star is taken)\n"
    "  --contact-angle A   degrees, 0 .. 89.2 (0)\n"
    "  --diameter-mas M    the star's diameter, mas (0)\n"
    "  --step-height H     light of a double star's second component, % (50)\n"
    "  --time-diff T       time between the components' events, ms, 0 .. 2000 (0: a single star)\n"
    "  --interval-ms E     the exposure the model is averaged over, ms (100)\n"
    "  --camera-row R      row of the camera table, 0 (Undefined, flat) .. 10 (0)\n"
    "  --sensitivity FILE  the camera table (CCDSpectralSensitivity.csv beside the program, or in\n"
    "                      ../share/orvanta once installed)\n"
    "  --chart FILE.png    the spectral chart of the star, air and camera\n";

// Succeeds only when the whole text is one finite number: for "12.5km" from_chars stops at the k,
// so res.ptr is not the end and the result is false. The isfinite test is needed because
// from_chars accepts "inf" and "nan". `out` may already hold the partial value when false is
// returned.
bool parseDouble(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, out);
    return res.ec == std::errc() && res.ptr == end && std::isfinite(out);
}

// Writes one curve as an array of [step, value] pairs. The member pointer lets the same loop serve
// the three curves runModel prints. It starts at -span, so step 0 is among the pairs only when
// span is a multiple of 100.
void writeSteps(JsonWriter& j, const char* name, int span, double (DiffractionModel::*read)(std::int64_t) const,
                const DiffractionModel& model) {
    j.key(name).beginArray();
    for (int step = -span; step <= span; step += 100)
        j.beginArray().value(static_cast<std::int64_t>(step)).value((model.*read)(step)).endArray();
    j.endArray();
}

} // namespace

int runModel(const std::vector<std::string>& words, const CliContext& context) {
    Arguments args(words,
                   {"--distance-km", "--velocity", "--bv", "--contact-angle", "--diameter-mas", "--step-height",
                    "--time-diff", "--interval-ms", "--camera-row", "--sensitivity", "--chart"},
                   {"--json", "--help"});
    // Answered before the required options are looked at, so --help works alone.
    if (args.flag("--help")) {
        std::cout << modelUsage;
        return exitDone;
    }
    if (!args.valid()) return fail(exitUsage, args.error());
    if (!args.positional().empty()) return fail(exitUsage, modelUsage);

    ModelInputs in;
    // A missing option passes unless it is required, and then `out` keeps its default. Both bounds
    // are inclusive, which is why quantities that must exceed 0 get a second test at the call.
    const auto number = [&](const char* name, double& out, bool required, double low, double high) {
        const auto text = args.option(name);
        if (!text) return !required;
        return parseDouble(*text, out) && out >= low && out <= high;
    };
    // Parses into `v` first, so `out` changes only when the number is valid and within its limits.
    const auto whole = [&](const char* name, std::int32_t& out, int low, int high) {
        const auto text = args.option(name);
        if (!text) return true;
        int v = 0;
        if (!parseInt(*text, v) || v < low || v > high) return false;
        out = v;
        return true;
    };
    // Upper limit for quantities that have no natural one. A value such as 1e300 is finite and
    // gets through parseDouble, but is refused by this bound.
    const double huge = 1e12;
    if (!number("--distance-km", in.distanceKm, true, 0, huge) || !(in.distanceKm > 0))
        return fail(exitUsage, "--distance-km needs a positive distance in km");
    if (!number("--velocity", in.shadowVelocity, true, 0, huge) || !(in.shadowVelocity > 0))
        return fail(exitUsage, "--velocity needs a positive shadow velocity in m/s");
    // Negative values must pass here, because -1 is the way to say that the colour is unknown.
    if (!number("--bv", in.colourBV, true, -huge, huge)) return fail(exitUsage, "--bv needs a B-V colour index");
    if (!number("--contact-angle", in.contactAngleDeg, false, 0, 89.2))
        return fail(exitUsage, "--contact-angle needs degrees from 0 to 89.2");
    if (!number("--diameter-mas", in.diameterMas, false, 0, huge))
        return fail(exitUsage, "--diameter-mas needs a diameter in mas, 0 or more");
    if (!whole("--step-height", in.stepHeightPct, 0, 100)) return fail(exitUsage, "--step-height needs 0 .. 100 (%)");
    if (!whole("--time-diff", in.timeDifferenceMs, 0, 2000)) return fail(exitUsage, "--time-diff needs 0 .. 2000 (ms)");
    // The second test refuses a typed 0, which the inclusive lower bound lets through.
    if (!number("--interval-ms", in.frameIntervalMs, false, 0, huge) || !(in.frameIntervalMs > 0))
        return fail(exitUsage, "--interval-ms needs a positive frame interval in ms");
    std::int32_t cameraRow = 0;
    // The limit comes from sensitivityCameras while the message and the usage text spell out 10,
    // so they have to change together.
    if (!whole("--camera-row", cameraRow, 0, sensitivityCameras))
        return fail(exitUsage, "--camera-row needs a row from 0 to 10");

    // The camera table is read as the program reads it before every fit: the file given, or the
    // one beside the program or in the installed share folder; without a file every row is flat.
    const std::filesystem::path table =
        args.option("--sensitivity") ? std::filesystem::path(*args.option("--sensitivity"))
                                     : findSensitivityFile(context.programDir);
    // Only a file named by the user must exist. When the search finds none, the command goes on to
    // loadSensitivity.
    if (args.option("--sensitivity") && !std::filesystem::exists(table))
        return fail(exitUnusableInput, "no sensitivity file " + table.string());
    const SensitivityLoad load = loadSensitivity(table);
    // A problem with the table is a warning, not an end: it goes to standard error, which keeps
    // the JSON on standard output readable, and the row is taken from whatever table was loaded.
    if (!load.problem.empty()) std::cerr << "orvanta-cli: " << load.problem << '\n';
    in.sensitivity = load.table.row(cameraRow);

    DiffractionModel model;
    // The exit codes follow the source of the trouble: NoGeometry comes from typed options,
    // NoCameraLight from the contents of the table's row.
    switch (model.buildModel(in)) {
    case ModelBuild::Built:
        break;
    case ModelBuild::NoGeometry:
        return fail(exitUsage, "the distance and the velocity must be positive");
    case ModelBuild::NoCameraLight:
        return fail(exitUnusableInput, "camera row " + std::to_string(cameraRow) + " of " + table.string() +
                                           " has no sensitivity in the band; nothing to weight by");
    }

    if (auto chartFile = args.option("--chart")) {
        RecordingCanvas chart(spectralChartWidth, spectralChartHeight);
        drawSpectralChart(chart, SpectralChartData{model.starSpectrumRow(), airTransparencyRow(), in.sensitivity});
        if (auto s = writePicturePng(*chartFile, chart); !s) return fail(exitUnusableInput, s.message());
    }

    const StripProfile& profile = model.stripProfile();
    // Decided by whether a file was really read, not by whether --sensitivity was given, so an
    // unsuccessful search shows up as flat.
    const std::string sensitivitySource = load.fileFound ? table.string() : std::string("none (flat)");
    if (args.flag("--json")) {
        JsonWriter j;
        j.beginObject();
        j.key("starTemperature").value(model.starTemperature());
        j.key("defaultColourUsed").value(model.defaultColourUsed());
        j.key("sensitivityFile").value(sensitivitySource);
        j.key("cameraRow").value(cameraRow);
        j.key("diskRadiusSteps").value(model.diskRadiusSteps());
        j.key("stripProfile").beginObject();
        j.key("name").value(profile.name());
        j.key("limbDarkening").value(profile.limbDarkening);
        j.key("samples").value(static_cast<std::int32_t>(stripSamples));
        j.endObject();
        j.key("weights").beginArray();
        for (double w : model.weights()) j.value(w);
        j.endArray();
        // The pattern has a half span of its own, so the arrays can differ in length. A reader
        // should match entries by their step, not by their index.
        writeSteps(j, "model", DiffractionModel::modelHalfSpan, &DiffractionModel::modelAt, model);
        writeSteps(j, "smoothed", DiffractionModel::modelHalfSpan, &DiffractionModel::smoothedAt, model);
        writeSteps(j, "pattern", DiffractionModel::patternHalfSpan, &DiffractionModel::patternValueAt, model);
        j.endObject();
        std::cout << j.text() << '\n';
        return exitDone;
    }

    std::cout << "starTemperature " << model.starTemperature() << " K"
              << (model.defaultColourUsed() ? " (colour unknown or unusable: B-V 0.65 taken)" : "") << '\n';
    std::cout << "sensitivity " << sensitivitySource << ", row " << cameraRow << '\n';
    std::cout << "stripProfile " << profile.name() << ", limb darkening " << fixed(profile.limbDarkening, 2)
              << ", " << stripSamples << " samples\n";
    std::cout << "diskRadiusSteps " << model.diskRadiusSteps() << '\n';
    std::cout << "weights";
    for (int k = 0; k < modelWavelengthCount; ++k) {
        // Starts a new line at k = 0, 9, 18 and so on; the first of these also ends the "weights"
        // heading.
        std::cout << (k % 9 == 0 ? "\n " : "") << ' ' << fixed(model.weights()[k], 6);
    }
    std::cout << "\n\nstep      model      smoothed   pattern\n";
    for (int step = -DiffractionModel::patternHalfSpan; step <= DiffractionModel::patternHalfSpan; step += 100) {
        std::string line = std::to_string(step);
        // Pads the step to 8 characters without ever cutting it: "-100" gets four spaces.
        line.resize(std::max<std::size_t>(line.size(), 8), ' ');
        // The rows cover the pattern's span, and modelAt and smoothedAt are asked only for steps
        // within modelHalfSpan. Other rows get a dash padded to the width of a value such as
        // 0.123456, which keeps the last column aligned.
        const bool kept = std::abs(step) <= DiffractionModel::modelHalfSpan;
        line += ' ';
        line += kept ? fixed(model.modelAt(step), 6) : std::string("-       ");
        line += "   ";
        line += kept ? fixed(model.smoothedAt(step), 6) : std::string("-       ");
        line += "   ";
        line += fixed(model.patternValueAt(step), 6);
        std::cout << line << '\n';
    }
    return exitDone;
}

} // namespace orv::cli

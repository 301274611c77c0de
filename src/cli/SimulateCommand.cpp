/*
 * Turns command-line words into a recording specification and has the simulator write the
 * recording with its companion files. Defaults are loaded first and options overwrite them, so an
 * option left out keeps its default. The small parsers at the top refuse malformed text by
 * returning false, and runSimulate turns that into a usage message. The finished specification is
 * planned before a file is written, so a bad request ends early; the plan also supplies the counts
 * in the closing summary.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iostream>
#include <sstream>

#include "base/FileIo.h"
#include "base/Numeric.h"
#include "cli/Cli.h"
#include "eventfit/StarSpectrum.h"
#include "simulation/RecordingSimulator.h"
#include "video/CameraSettings.h"
#include "video/VideoOpening.h"

namespace orv::cli {

namespace {

// The defaults in brackets are typed by hand, while the real ones come from defaultRecordingSpec,
// so a change there needs one here. A new option must also be entered in the lists that
// runSimulate gives to Arguments.
constexpr const char* simulateUsage =
    "usage: orvanta-cli simulate OUT.ser|OUT.fits|OUT.avi [options] [--truth FILE.json] [--seed N]\n"
    "\n"
    "Writes a synthetic occultation recording, the capture program's settings file beside it\n"
    "(OUT.CameraSettings.txt) and the truth about every frame (OUT.truth.json unless --truth).\n"
    "Times are UTC as \"YYYY-MM-DD hh:mm:ss.sssssss\", or +SECONDS after the start.\n"
    "\n"
    "recording:\n"
    "  --width W --height H        frame size (640 x 480)\n"
    "  --depth 8|16                sample depth (8); levels below are 8-bit samples, x256 at 16 bits\n"
    "  --frames N                  exposures in the sequence, dropped ones included (600)\n"
    "  --fps F                     frame rate (29.97)\n"
    "  --start TIME                true UTC start of the first exposure (2024-03-05 12:34:50.15)\n"
    "  --exposure MS               exposure time (the whole frame interval)\n"
    "  --seed N                    noise seed (1); the same seed gives the same files\n"
    "field:\n"
    "  --star X,Y[,PEAK[,WIDTH]]   a star by its peak above the sky (repeat; the first is occulted)\n"
    "  --star-flux X,Y,FLUX[,WIDTH]  a star by its total light\n"
    "                              (default: target 320.4,240.3,120,2.2 and base 420.7,200.2,180,2.4)\n"
    "  --drift DX,DY               drift of the field in pixels per second (0.04,-0.025)\n"
    "  --sky LEVEL                 sky background (20)\n"
    "  --read-noise SIGMA          read noise (2); photon noise is always added\n"
    "  --flux-noise SIGMA[,RHO]    scintillation or thin haze: every star's light changes by a relative\n"
    "                              SIGMA per exposure, correlated by RHO between consecutive exposures\n"
    "                              (0: steady light; RHO 0)\n"
    "occultation:\n"
    "  --target N                  the occulted star, counted from 1 in the order given (1)\n"
    "  --disappear TIME            disappearance (0.8123 s before the middle of the recording)\n"
    "  --reappear TIME             reappearance (1.6246 s after the disappearance)\n"
    "  --mag-drop M                magnitude drop (3.0)\n"
    "  --distance KM               distance of the occulting body (3e8)\n"
    "  --velocity KM/S             shadow velocity (8)\n"
    "  --wavelength NM             wavelength of the diffraction pattern (550)\n"
    "  --star-kelvin K             the star's light over 400-800 nm as a black body of K kelvin\n"
    "                              instead of one wavelength\n"
    "  --star-colour BV            the same for the temperature of a star of colour B-V BV\n"
    "  --star-diameter MAS         the star a disk of this angular diameter, not a point (0)\n"
    "  --limb-darkening U          the disk's brightness 1 - U (1 - mu) from centre to limb (0.6)\n"
    "  --no-event                  no occultation\n"
    "LED:\n"
    "  --led X,Y                   centre (width-12, height/2-4: the LED area's column, and its\n"
    "                              row once the default target is clicked)\n"
    "  --led-peak P                brightness when lit through a whole exposure (200)\n"
    "  --led-width W               width (8)\n"
    "  --led-on MS                 lit for this long from every whole UTC second (100)\n"
    "  --no-led                    no LED\n"
    "timing faults:\n"
    "  --clock-offset MS           capture clock minus UTC (42.7)\n"
    "  --jitter MS                 sigma of the stamp errors (1.0)\n"
    "  --stamps start|end          which end of the exposure the stamps mark (start)\n"
    "  --drop-frames FIRST[-LAST]  exposures that never reach the file (repeat)\n"
    "files:\n"
    "  --truth FILE                where the truth goes (OUT.truth.json)\n"
    "  --no-settings               no settings file\n"
    "  --format ser|fits|avi       a SER file (ser); a numbered FITS set OUT_00001.fits ... with the\n"
    "                              times in the headers (fits); an FFV1 AVI of 8-bit frames with\n"
    "                              the stamp in the red bytes of the first eight pixels (avi)\n"
    "  --fits-date-ob2             FITS: the exposure end as DATE-OB2, an exactly timed set\n";

// The whole text must be used up: "12" passes, "12px" and an empty text do not. from_chars ignores
// the locale and takes neither leading spaces nor a plus sign, but it does accept "nan" and "inf"
// for floating types, so callers that need finite numbers test for that. After trailing text the
// output may already be changed although the result is false.
template <class T> bool parseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto res = std::from_chars(text.data(), end, out);
    return res.ec == std::errc() && res.ptr == end;
}

// Appends to the vector, so callers pass an empty one. An empty piece in the middle, as in "1,,2",
// fails as a number.
bool parseList(const std::string& text, std::vector<double>& values) {
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        double d = 0;
        if (!parseNumber(part, d)) return false;
        values.push_back(d);
    }
    // getline yields no piece after a final comma, so "1,2," would pass the loop as two numbers;
    // this test refuses it, along with an empty text.
    return !text.empty() && text.back() != ',';
}

// X,Y[,B[,WIDTH]] where B is the peak, or with `byFlux` X,Y,FLUX[,WIDTH].
bool parseStar(const std::string& text, bool byFlux, SimulatedStar& star) {
    std::vector<double> v;
    // A peak may be left out, giving two to four numbers, but a flux may not, giving three or
    // four.
    if (!parseList(text, v) || v.size() < (byFlux ? 3u : 2u) || v.size() > 4) return false;
    star.x = v[0];
    star.y = v[1];
    if (v.size() > 3) star.width = v[3];
    // Written as a negation so that a width of NaN, for which every comparison is false, is
    // refused together with zero and negative widths.
    if (!(star.width > 0)) return false;
    // The width has to be settled before this line, because the peak for a given flux depends on
    // it: "320,240,120,2.2" as a flux spreads a total of 120 over width 2.2. With two numbers the
    // star keeps its default peak.
    if (v.size() > 2) star.peak = byFlux ? peakForFlux(v[2], star.width) : v[2];
    return true;
}

// UTC text (its decimals read as whole ticks), or +SECONDS after `start` to the nearest tick.
bool parseTime(const std::string& text, TickTime start, TickTime& out) {
    // The plus sign is cut off because parseNumber would refuse it. "+1.5" becomes the start plus
    // one and a half times ticksPerSecond, rounded to a whole tick.
    if (!text.empty() && text[0] == '+') {
        double seconds = 0;
        if (!parseNumber(text.substr(1), seconds) || !std::isfinite(seconds)) return false;
        out = start + nearest(seconds * double(ticksPerSecond));
        return true;
    }
    // 19 is the length of "YYYY-MM-DD hh:mm:ss", so a text without the full date and time to the
    // second is turned away before conversion.
    if (text.size() < 19) return false;
    out = timeTextTicks(text, fitsDateDefaults);
    return true;
}

// Takes one slot or an inclusive range: "5" adds 5, and "5-8" adds 5, 6, 7 and 8. "-3" and "5-"
// fail because one side of the hyphen is empty. Slots are added to the list, so repeated options
// build up.
bool parseDropRange(const std::string& text, std::vector<std::int32_t>& slots) {
    std::int32_t first = 0, last = 0;
    const auto dash = text.find('-');
    if (dash == std::string::npos) {
        if (!parseNumber(text, first)) return false;
        last = first;
    } else if (!parseNumber(text.substr(0, dash), first) || !parseNumber(text.substr(dash + 1), last)) {
        return false;
    }
    // The order keeps the subtraction from overflowing: by then both ends are known to be
    // non-negative and in order. The limit on the span keeps a mistyped range from filling memory.
    if (first < 0 || last < first || last - first > 1'000'000) return false;
    for (std::int32_t s = first; s <= last; ++s) slots.push_back(s);
    return true;
}

// The format a recording's name asks for, read from its extension as the opening reads it, so
// that the file written opens as what it is.
std::optional<RecordingFormat> formatOfName(const std::filesystem::path& out) {
    // SER and FITS are settled by the kind alone. An AVI or light-curve kind is not enough, so
    // those go on to the extension test below, where a name without .avi gets no format.
    switch (videoKindFromPath(out)) {
    case VideoKind::SER:
        return RecordingFormat::Ser;
    case VideoKind::FITS:
        return RecordingFormat::Fits;
    case VideoKind::AVI:
    case VideoKind::LightCurve:
        break;
    }
    std::string extension = pathText(out.extension());
    // The character is taken as unsigned because tolower is undefined for negative values, which
    // bytes outside ASCII can have. The lowering makes .AVI count as .avi.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == ".avi") return RecordingFormat::Avi;
    return std::nullopt;
}

} // namespace

// Options are applied in an order that matters in places: the start time precedes the event times
// that may count from it, and the stars and format are settled before writing. Problems with the
// request return exitUsage; a failed write returns exitUnusableInput.
int runSimulate(const std::vector<std::string>& words) {
    // Options that take the next word as their value; the flags that stand alone are passed
    // separately below.
    const std::vector<std::string> valueOptions{
        "--frames",     "--width",        "--height",     "--depth",     "--fps",         "--start",
        "--exposure",   "--seed",         "--star",       "--star-flux", "--drift",       "--sky",
        "--read-noise", "--flux-noise",   "--target",     "--disappear", "--reappear",    "--mag-drop",
        "--distance",   "--velocity",     "--wavelength", "--star-kelvin", "--star-colour", "--star-diameter",
        "--limb-darkening", "--led",      "--led-peak",    "--led-width",
        "--led-on",     "--clock-offset", "--jitter",     "--stamps",    "--drop-frames", "--truth",
        "--format"};
    Arguments args(words, valueOptions, {"--help", "--no-event", "--no-led", "--no-settings", "--fits-date-ob2"});
    // Tested before the validity of the words, so help is printed even beside a mistyped option.
    if (args.flag("--help")) {
        std::cout << simulateUsage;
        return exitDone;
    }
    if (!args.valid()) return fail(exitUsage, args.error());
    if (args.positional().size() != 1) return fail(exitUsage, simulateUsage);
    const std::filesystem::path out = args.positional()[0];

    RecordingSpec spec = defaultRecordingSpec();
    // Shared by the numeric options: a bad value clears it, reading goes on, and one message
    // follows after the last of them.
    bool numbersOk = true;
    // Leaves the target alone when the option is absent. The text is parsed as the target's own
    // type, so a whole-number field refuses "1.5". NaN and infinity, which parseNumber accepts for
    // floating types, are refused here.
    auto number = [&](const char* name, auto& target) {
        if (auto v = args.option(name))
            if (!parseNumber(*v, target) || !std::isfinite(double(target))) numbersOk = false;
    };
    // Options in milliseconds go into fields in seconds.
    auto milliseconds = [&](const char* name, double& seconds) {
        // Starts from the present value in milliseconds, so an absent option brings the default
        // back: 0.1 s becomes 100 and then 0.1 again, while "--led-on 250" stores 0.25.
        double ms = seconds * 1000.0;
        number(name, ms);
        seconds = ms / 1000.0;
    };
    number("--frames", spec.frameCount);
    number("--width", spec.width);
    number("--height", spec.height);
    number("--depth", spec.bitDepth);
    number("--fps", spec.frameRate);
    milliseconds("--exposure", spec.exposureSeconds);
    number("--sky", spec.sky);
    number("--read-noise", spec.readNoise);
    number("--mag-drop", spec.event.magnitudeDrop);
    number("--distance", spec.event.distanceKm);
    number("--velocity", spec.event.velocityKmPerSecond);
    number("--wavelength", spec.event.wavelengthNm);
    number("--star-kelvin", spec.event.starKelvin);
    number("--star-diameter", spec.event.starDiameterMas);
    number("--limb-darkening", spec.event.limbDarkening);
    if (auto colour = args.option("--star-colour")) {
        double bv = 0;
        // Both options end in the same starKelvin field, so accepting the two would let the colour
        // silently replace the temperature.
        if (args.option("--star-kelvin")) return fail(exitUsage, "--star-colour and --star-kelvin both give the star's light; give one");
        // Text that is not a number is passed on as NaN. A result that fell back on the default
        // colour is refused instead of being simulated as if it had been asked for.
        const StarTemperature t = starTemperatureFor(parseNumber(*colour, bv) ? bv : std::nan(""));
        if (t.defaultColourUsed) return fail(exitUsage, "--star-colour needs a B-V colour that gives a temperature, got " + *colour);
        spec.event.starKelvin = t.kelvin;
    }
    number("--led-peak", spec.led.peak);
    number("--led-width", spec.led.width);
    milliseconds("--led-on", spec.led.onSeconds);
    milliseconds("--clock-offset", spec.clockOffsetSeconds);
    number("--jitter", spec.stampJitterMs);
    if (!numbersOk) return fail(exitUsage, "a numeric option has a value that is not a number");
    // Read apart from the other numbers, with the type of the seed itself and a message of its
    // own.
    if (auto seed = args.option("--seed"); seed && !parseNumber(*seed, spec.seed))
        return fail(exitUsage, "--seed needs a non-negative integer");
    if (auto target = args.option("--target")) {
        std::int32_t n = 0;
        if (!parseNumber(*target, n) || n < 1) return fail(exitUsage, "--target needs a star number from 1");
        // Stars are counted from 1 on the command line and from 0 in the specification, so
        // "--target 2" stores 1.
        spec.event.star = n - 1;
    }
    // Has to come before the event times, whose +SECONDS form counts from this value. A +SECONDS
    // given here counts from the default start, since the old value is passed in as the reference.
    if (auto start = args.option("--start"); start && !parseTime(*start, spec.utcStart, spec.utcStart))
        return fail(exitUsage, "--start needs \"YYYY-MM-DD hh:mm:ss.sssssss\", got " + *start);
    if (auto t = args.option("--disappear")) {
        TickTime when = 0;
        if (!parseTime(*t, spec.utcStart, when))
            return fail(exitUsage, "--disappear needs a time, got " + *t);
        spec.event.disappearance = when;
    }
    if (auto t = args.option("--reappear")) {
        TickTime when = 0;
        // Also relative to the start of the recording, not to the disappearance: "+12" means
        // twelve seconds after the start.
        if (!parseTime(*t, spec.utcStart, when)) return fail(exitUsage, "--reappear needs a time, got " + *t);
        spec.event.reappearance = when;
    }
    if (auto drift = args.option("--drift")) {
        std::vector<double> v;
        if (!parseList(*drift, v) || v.size() != 2)
            return fail(exitUsage, "--drift needs DX,DY, got " + *drift);
        spec.driftXPerSecond = v[0];
        spec.driftYPerSecond = v[1];
    }
    if (auto flux = args.option("--flux-noise")) {
        std::vector<double> v;
        if (!parseList(*flux, v) || v.empty() || v.size() > 2)
            return fail(exitUsage, "--flux-noise needs SIGMA[,RHO], got " + *flux);
        spec.fluxNoise = v[0];
        // With SIGMA alone the correlation is set to 0 outright.
        spec.fluxNoiseCorrelation = v.size() > 1 ? v[1] : 0.0;
    }
    if (auto led = args.option("--led")) {
        std::vector<double> v;
        if (!parseList(*led, v) || v.size() != 2) return fail(exitUsage, "--led needs X,Y, got " + *led);
        spec.led.x = v[0];
        spec.led.y = v[1];
    }
    if (auto stamps = args.option("--stamps")) {
        if (*stamps != "start" && *stamps != "end") return fail(exitUsage, "--stamps is start or end");
        spec.stampsMarkEnd = *stamps == "end";
    }
    // The option may be repeated; the ranges gather in one list, and the first malformed one ends
    // the command.
    for (const auto& text : args.options("--drop-frames"))
        if (!parseDropRange(text, spec.droppedSlots))
            return fail(exitUsage, "--drop-frames needs FIRST[-LAST], got " + text);
    spec.event.enabled = !args.flag("--no-event");
    spec.led.enabled = !args.flag("--no-led");

    // Stars keep the order they were given in, whichever option gave them.
    std::vector<SimulatedStar> stars;
    // Goes through the raw words because asking for each option separately would lose the order
    // between --star and --star-flux. That order decides which star is number 1 and so which one
    // --target means. Stopping one word early guarantees a value after the option.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] != "--star" && words[i] != "--star-flux") continue;
        const bool byFlux = words[i] == "--star-flux";
        SimulatedStar star;
        if (!parseStar(words[i + 1], byFlux, star))
            return fail(exitUsage, std::string(byFlux ? "--star-flux needs X,Y,FLUX[,WIDTH]"
                                                      : "--star needs X,Y[,PEAK[,WIDTH]]") +
                                       ", got " + words[i + 1]);
        stars.push_back(star);
        // Skips the value just read, so it is not looked at as an option.
        ++i;
    }
    // One star given replaces the whole default field, including the default base star.
    if (!stars.empty()) spec.stars = std::move(stars);

    // Checks the specification as a whole once every option is in. Writing is given the
    // specification, not this plan, which is kept for the counts printed at the end.
    auto plan = planRecording(spec);
    if (!plan) return fail(exitUsage, plan.message());

    SimulationFiles files;
    const auto named = formatOfName(out);
    if (!named)
        return fail(exitUsage, "the name " + pathText(out.filename()) +
                                   " fits no recording format: it ends in .ser, .fits or .avi");
    // The name decides the format; --format can confirm it but not override it.
    files.format = *named;
    if (auto format = args.option("--format")) {
        // Starts as SER, so the word "ser" needs no branch of its own and the last test is left to
        // refuse unknown words.
        RecordingFormat asked = RecordingFormat::Ser;
        if (*format == "fits")
            asked = RecordingFormat::Fits;
        else if (*format == "avi")
            asked = RecordingFormat::Avi;
        else if (*format != "ser")
            return fail(exitUsage, "--format is ser, fits or avi, got " + *format);
        // For example, OUT.ser with "--format fits" is refused, as the file would be opened by its
        // extension as something it is not.
        if (asked != *named)
            return fail(exitUsage, "--format " + *format + " does not fit the name " + pathText(out.filename()));
    }
    // Tested here because the depth and the format come from separate options and both are known
    // only now.
    if (files.format == RecordingFormat::Avi && spec.bitDepth != 8)
        return fail(exitUsage, "AVI recordings are written with 8-bit samples: --depth 8");
    files.fitsEndAsOb2 = args.flag("--fits-date-ob2");
    files.cameraSettings = !args.flag("--no-settings");
    files.truthPath =
        args.option("--truth") ? std::filesystem::path(*args.option("--truth")) : truthPathFor(out);
    if (auto s = writeSimulatedRecording(out, spec, files); !s) return fail(exitUnusableInput, s.message());

    // The path is asked for again because a FITS set is written under numbered names, not the name
    // given. The settings file's path is derived from this one.
    const std::filesystem::path video = simulatedVideoPath(out, files.format);
    std::cout << "wrote " << pathText(video) << " (" << plan->frames.size() << " frames";
    if (files.format == RecordingFormat::Fits) std::cout << " as numbered members";
    // Dropped exposures are mentioned apart from the frame count, and left out when there are
    // none.
    if (!plan->droppedSlots.empty()) std::cout << ", " << plan->droppedSlots.size() << " dropped";
    std::cout << ")\n";
    if (files.cameraSettings) std::cout << "wrote " << pathText(cameraSettingsPathFor(video)) << '\n';
    std::cout << "wrote " << pathText(files.truthPath) << '\n';
    return exitDone;
}

} // namespace orv::cli

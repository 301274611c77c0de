#include <charconv>
#include <iostream>
#include <sstream>

#include "base/FileIo.h"
#include "cli/Cli.h"
#include "tools/RecordingSimulator.h"

namespace orv::cli {

namespace {

constexpr const char* simulateUsage =
    "usage: orvanta-cli simulate OUT.ser [--frames N] [--width W] [--height H] [--depth 8|16]\n"
    "                            [--fps F] [--start \"YYYY-MM-DD hh:mm:ss.s\"] [--seed N]\n"
    "                            [--star X,Y,PEAK,WIDTH]... [--sky LEVEL] [--read-noise SIGMA]\n";

template <class T> bool parseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto res = std::from_chars(text.data(), end, out);
    return res.ec == std::errc() && res.ptr == end;
}

bool parseStar(const std::string& text, SimulatedStar& star) {
    std::vector<double> v;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        double d = 0;
        if (!parseNumber(part, d)) return false;
        v.push_back(d);
    }
    if (v.size() < 2 || v.size() > 4) return false;
    star.x = v[0];
    star.y = v[1];
    if (v.size() > 2) star.peak = v[2];
    if (v.size() > 3) star.width = v[3];
    return star.width > 0;
}

} // namespace

int runSimulate(const std::vector<std::string>& words) {
    Arguments args(words,
                   {"--frames", "--width", "--height", "--depth", "--fps", "--start", "--seed", "--star",
                    "--sky", "--read-noise"},
                   {"--help"});
    if (args.flag("--help")) {
        std::cout << simulateUsage;
        return exitDone;
    }
    if (!args.valid()) return fail(exitUsage, args.error());
    if (args.positional().size() != 1) return fail(exitUsage, simulateUsage);

    RecordingSpec spec = defaultRecordingSpec();
    auto intOption = [&](const char* name, std::int32_t& out) {
        if (auto v = args.option(name)) return parseNumber(*v, out);
        return true;
    };
    auto doubleOption = [&](const char* name, double& out) {
        if (auto v = args.option(name)) return parseNumber(*v, out);
        return true;
    };
    if (!intOption("--frames", spec.frameCount) || !intOption("--width", spec.width) ||
        !intOption("--height", spec.height) || !intOption("--depth", spec.bitDepth) ||
        !doubleOption("--fps", spec.frameRate) || !doubleOption("--sky", spec.sky) ||
        !doubleOption("--read-noise", spec.readNoise))
        return fail(exitUsage, "a numeric option has a value that is not a number");
    if (auto seed = args.option("--seed"); seed && !parseNumber(*seed, spec.seed))
        return fail(exitUsage, "--seed needs a non-negative integer");
    if (auto start = args.option("--start")) {
        DateTimeFields f = parseTimeText(*start, fitsDateDefaults);
        spec.start = partsToTicks(f.year, f.month, f.day, f.hour, f.minute, f.seconds);
    }
    if (auto stars = args.options("--star"); !stars.empty()) {
        spec.stars.clear();
        for (const auto& text : stars) {
            SimulatedStar star;
            if (!parseStar(text, star))
                return fail(exitUsage, "--star needs X,Y[,PEAK[,WIDTH]], got " + text);
            spec.stars.push_back(star);
        }
    }
    if (spec.width <= 0 || spec.height <= 0 || spec.frameCount <= 0 ||
        (spec.bitDepth != 8 && spec.bitDepth != 16) || !(spec.frameRate > 0))
        return fail(exitUsage, "sizes, frame count and rate must be positive and the depth 8 or 16");

    if (auto s = writeSimulatedRecording(args.positional()[0], spec); !s)
        return fail(exitUnusableInput, s.message());
    std::cout << "wrote " << args.positional()[0] << '\n';
    return exitDone;
}

} // namespace orv::cli

#include <iostream>
#include <string>
#include <vector>

#include "base/FileIo.h"
#include "base/Version.h"
#include "cli/Cli.h"

namespace {

constexpr const char* usage =
    "usage: orvanta-cli COMMAND [options]\n"
    "\n"
    "commands:\n"
    "  info VIDEO [--settings FILE] [--json]\n"
    "                               what the video's header, capture settings and stamps hold\n"
    "  info FILE.ovx [--json]       what a measurement result file holds (--json: every record too)\n"
    "  timing VIDEO [--settings FILE] [--json]\n"
    "                               frame stamps checked for drops and fitted to a straight line\n"
    "  measure VIDEO --object X,Y ... [options]\n"
    "                               measure stars frame by frame (see measure --help)\n"
    "  led VIDEO [--object X,Y] [--area X,Y] [--auto] [options]\n"
    "                               read the GPS LED and correct the frame times to UTC (see led --help)\n"
    "  reduce VIDEO --object X,Y ... --event-frame F ... [--save FILE.ovx] [options]\n"
    "  reduce --load FILE.ovx [--event-frame F ...] [options]\n"
    "                               a whole observation: LED, run, identification, the diffraction\n"
    "                               fit of each event and the results list (see reduce --help)\n"
    "  config [--json]              the configuration file's path and lines (created if missing)\n"
    "  config --set KEY=VALUE ... [--json]\n"
    "                               the observer, site and equipment the reports carry, kept as the\n"
    "                               identification window keeps them (see config --help)\n"
    "  predict FILE.xml [--select I] [--json]\n"
    "                               the events of an OCCULT prediction file, one event-list line each;\n"
    "                               with --select, the identification window's boxes for line I\n"
    "  model --distance-km D --velocity V --bv B [options] [--json] [--chart FILE.png]\n"
    "                               the diffraction model of an event (see model --help)\n"
    "  simulate OUT.ser|.fits|.avi [options]\n"
    "                               write a synthetic star-field recording (see simulate --help)\n"
    "\n"
    "  --help                       this list\n"
    "  --version                    the program's name and version\n"
    "\n"
    "exit status: 0 done, 1 usage error, 2 the input could not be used\n";

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty() && words[0] == "--version") {
        std::cout << "orvanta-cli " << orv::orvantaVersion << '\n';
        return orv::cli::exitDone;
    }
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        (words.empty() ? std::cerr : std::cout) << usage;
        return words.empty() ? orv::cli::exitUsage : orv::cli::exitDone;
    }
    std::string command = words[0];
    words.erase(words.begin());
    const orv::cli::CliContext context{orv::programFolder(argv[0])};
    if (command == "info") return orv::cli::runInfo(words, context);
    if (command == "timing") return orv::cli::runTiming(words, context);
    if (command == "measure") return orv::cli::runMeasure(words, context);
    if (command == "led") return orv::cli::runLed(words, context);
    if (command == "reduce") return orv::cli::runReduce(words, context);
    if (command == "config") return orv::cli::runConfig(words, context);
    if (command == "predict") return orv::cli::runPredict(words, context);
    if (command == "model") return orv::cli::runModel(words, context);
    if (command == "simulate") return orv::cli::runSimulate(words);
    std::cerr << "orvanta-cli: unknown command " << command << "\n\n" << usage;
    return orv::cli::exitUsage;
}

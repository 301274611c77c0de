#include <cstddef>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "base/FileIo.h"
#include "base/Version.h"
#include "cli/Cli.h"
#include "config/ConfigFile.h"

namespace {

using orv::cli::CliContext;

struct Command {
    const char* name;
    const char* summary; // one line of the command list
    std::function<int(const std::vector<std::string>&, const CliContext&)> run;
    bool readsConfiguration = true;
};

// Every command, in the order the list shows them; the list and the dispatch both come from here,
// so no command can be missing from either.
const std::vector<Command>& commands() {
    static const std::vector<Command> list = {
        {"info", "the header, capture settings and stamps of a video, or a result file", orv::cli::runInfo},
        {"timing", "every frame's stamp, the dropped frames and the fitted interval", orv::cli::runTiming},
        {"measure", "a measurement run of the stars placed, frame by frame", orv::cli::runMeasure},
        {"led", "read the GPS LED and correct every frame's time to UTC", orv::cli::runLed},
        {"reduce", "a whole observation: LED, run, identification, fits and reports", orv::cli::runReduce},
        {"config", "the configuration file; --set the observer, site and equipment", orv::cli::runConfig},
        {"predict", "the events of an OCCULT prediction file, one list line each", orv::cli::runPredict},
        {"model", "the diffraction model of an event, and its spectral chart", orv::cli::runModel, false},
        {"simulate", "write a simulated occultation recording and its truth",
         [](const std::vector<std::string>& words, const CliContext&) { return orv::cli::runSimulate(words); },
         false},
    };
    return list;
}

// An installed program of an earlier version kept its configuration beside itself; the first
// command that reads the configuration carries that file into the user's folder and says so.
void carryOldConfiguration(CliContext& context) {
    auto location = orv::configLocation(context.programDir);
    if (!location) return; // the command reports it when it needs the file
    auto carried = orv::carryOldConfig(*location);
    if (!carried) {
        std::cerr << "orvanta-cli: " << carried.message() << '\n';
    } else if (*carried) {
        std::cerr << "orvanta-cli: " << orv::carriedConfigMessage(**carried) << '\n';
        context.configCarriedFrom = (*carried)->from;
    }
}

std::string usage() {
    std::string text = "usage: orvanta-cli COMMAND [options]     (orvanta-cli COMMAND --help: its options)\n"
                       "\n"
                       "commands:\n";
    for (const Command& c : commands()) {
        std::string name = c.name;
        text += "  " + name + std::string(10 - name.size(), ' ') + c.summary + "\n";
    }
    text += "\n"
            "  --help    this list\n"
            "  --version the program's name and version\n"
            "\n"
            "exit status: 0 done, 1 usage error, 2 the input could not be used\n";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty() && words[0] == "--version") {
        std::cout << "orvanta-cli " << orv::orvantaVersion << '\n';
        return orv::cli::exitDone;
    }
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        (words.empty() ? std::cerr : std::cout) << usage();
        return words.empty() ? orv::cli::exitUsage : orv::cli::exitDone;
    }
    std::string command = words[0];
    words.erase(words.begin());
    CliContext context{orv::programFolder(argv[0]), {}};
    for (const Command& c : commands()) {
        if (command != c.name) continue;
        if (c.readsConfiguration) carryOldConfiguration(context);
        return c.run(words, context);
    }
    std::cerr << "orvanta-cli: unknown command " << command << "\n\n" << usage();
    return orv::cli::exitUsage;
}

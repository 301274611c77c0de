#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv::cli {

enum ExitCode : int { exitDone = 0, exitUsage = 1, exitUnusableInput = 2 };

// The words after the command name: positional arguments and --options. An option listed as
// taking a value consumes the next word.
class Arguments {
public:
    Arguments(std::vector<std::string> words, const std::vector<std::string>& valueOptions,
              const std::vector<std::string>& flagOptions);

    bool valid() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::vector<std::string>& positional() const { return positional_; }
    bool flag(const std::string& name) const;
    std::optional<std::string> option(const std::string& name) const;
    std::vector<std::string> options(const std::string& name) const;

private:
    std::vector<std::string> positional_;
    std::vector<std::pair<std::string, std::string>> options_;
    std::vector<std::string> flags_;
    std::string error_;
};

// A whole number, all of `text`.
bool parseInt(const std::string& text, int& out);
// "X,Y" as two whole numbers.
bool parsePoint(const std::string& text, std::pair<int, int>& point);

// Prints one line to stderr and returns the code, so commands can `return fail(...)`.
int fail(int code, const std::string& message);
// Prints a command's usage to stdout, as its --help, and returns exitDone.
int printHelp(const std::string& usage);

// What every command may need from the process.
struct CliContext {
    std::filesystem::path programDir;
    // The old configuration file an installed program kept beside itself, when this run carried
    // it into the user's folder.
    std::filesystem::path configCarriedFrom;
};

int runInfo(const std::vector<std::string>& words, const CliContext& context);
// info on a measurement result file (.ovx): its header, and with `json` every record.
int runResultFileInfo(const std::string& file, bool json);
int runTiming(const std::vector<std::string>& words, const CliContext& context);
int runPredict(const std::vector<std::string>& words, const CliContext& context);
int runModel(const std::vector<std::string>& words, const CliContext& context);
int runMeasure(const std::vector<std::string>& words, const CliContext& context);
int runLed(const std::vector<std::string>& words, const CliContext& context);
int runReduce(const std::vector<std::string>& words, const CliContext& context);
int runConfig(const std::vector<std::string>& words, const CliContext& context);
int runSimulate(const std::vector<std::string>& words);

} // namespace orv::cli

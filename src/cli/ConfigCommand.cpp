#include <iostream>

#include "base/FileIo.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "config/ConfigFile.h"

namespace orv::cli {

int runConfig(const std::vector<std::string>& words, const CliContext& context) {
    constexpr const char* usage = "usage: orvanta-cli config [--json]";
    Arguments args(words, {}, {"--json", "--help"});
    if (args.flag("--help")) return printHelp(usage);
    if (!args.valid()) return fail(exitUsage, args.error());
    if (!args.positional().empty()) return fail(exitUsage, usage);

    auto folder = configFolder(context.programDir);
    if (!folder) return fail(exitUnusableInput, folder.message());
    ConfigFile config(configPath(*folder));
    if (auto s = config.loadOrCreateConfig(); !s) return fail(exitUnusableInput, s.message());

    if (args.flag("--json")) {
        JsonWriter j;
        j.beginObject();
        j.key("path").value(pathText(config.path()));
        j.key("lines").beginArray();
        for (const auto& line : config.lines()) j.value(line);
        j.endArray();
        j.endObject();
        std::cout << j.text() << '\n';
        return exitDone;
    }
    std::cout << pathText(config.path()) << '\n';
    for (const auto& line : config.lines()) std::cout << line << '\n';
    return exitDone;
}

} // namespace orv::cli

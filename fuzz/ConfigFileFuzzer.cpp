// The input is a configuration file (OrvConfig.txt).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "config/ConfigFile.h"

namespace {

using namespace orv;

using fuzz::require;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = fuzz::writeScratchFile(std::string(configFileName), data, size);
    ConfigFile config(path);
    const Status loaded = config.loadOrCreateConfig();
    if (size > maxConfigFileBytes) {
        require(!loaded.ok() && config.lines().empty(), "an oversized configuration file was read");
        return 0;
    }
    require(loaded.ok(), "a configuration file was not read");
    require(!config.lines().empty(), "a configuration was read without lines");

    // Everything the windows read at start-up and when they show their settings.
    (void)config.readStartupSettings();
    (void)config.readObserver();
    (void)config.readSite();
    const EquipmentRecord equipment = config.readEquipment();
    std::vector<std::string> lines = config.lines();
    (void)ConfigFile::repairGpsSection(lines);

    // Storing what was read rewrites the file from the lines in memory; reading the file again
    // gives those lines back.
    require(config.storeEquipment(equipment).ok(), "the configuration could not be written");
    require(config.storeGraphFontRate(int(size % 4)).ok(), "the configuration could not be written");
    ConfigFile again(path);
    require(again.loadOrCreateConfig().ok(), "the written configuration was not read");
    require(again.lines() == config.lines(), "the written configuration reads back differently");
    return 0;
}

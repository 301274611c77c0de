#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "config/ConfigRecords.h"

namespace orv {

// The keys of the configuration file. A key is found anywhere in a line and its value follows the
// key's closing bracket and one separating character. The folder keys carry their trailing space,
// so a line only matches when that space is there.
namespace configKey {
inline constexpr std::string_view first = "[First ]";
inline constexpr std::string_view middle = "[Middle]";
inline constexpr std::string_view last = "[Last  ]";
inline constexpr std::string_view city = "[City      ]";
inline constexpr std::string_view prefecture = "[Prefecture]";
inline constexpr std::string_view country = "[Country   ]";
inline constexpr std::string_view longDeg = "[LongDeg   ]";
inline constexpr std::string_view longMin = "[LongMin   ]";
inline constexpr std::string_view longSec = "[LongSec   ]";
inline constexpr std::string_view latDeg = "[LatDeg    ]";
inline constexpr std::string_view latMin = "[LatMin    ]";
inline constexpr std::string_view latSec = "[LatSec    ]";
inline constexpr std::string_view altitude = "[Altitude  ]";
inline constexpr std::string_view geodetic = "[Geodetic  ]";
inline constexpr std::string_view teleId = "[TeleID  ]";
inline constexpr std::string_view tube = "[Tube    ]";
inline constexpr std::string_view aperture = "[Aperture]";
inline constexpr std::string_view fNumber = "[FNumber ]";
inline constexpr std::string_view gpsId = "[GPSID   ]";
inline constexpr std::string_view gpsModel = "[GPSModel]";
inline constexpr std::string_view video = "[Video     ] ";
inline constexpr std::string_view prediction = "[Prediction] ";
inline constexpr std::string_view cameraSet = "[CameraSet ] ";
inline constexpr std::string_view graphFontSize = "[GraphFontSize]";
inline constexpr std::string_view graphFontRate = "[GraphFontRate]";
// How many threads the error bars' draws take; a file without it (or with anything but a whole
// number from 1 up) leaves them on every core.
inline constexpr std::string_view drawThreads = "[DrawThreads]";
} // namespace configKey

inline constexpr std::string_view configFileName = "OrvConfig.txt";

// A configuration file is a few hundred bytes; anything far larger is not one of ours.
inline constexpr std::uint64_t maxConfigFileBytes = 1024 * 1024;

// Looks up an environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The lookup of this process's own environment.
EnvironmentLookup processEnvironment();

// The window's size, place and dividers, kept beside the configuration file.
inline constexpr std::string_view windowLayoutFileName = "OrvWindow.ini";

// What decides where the configuration lives, as found on disk.
struct ProgramLayout {
    std::filesystem::path programFolder;
    // The program's data stands in ../share/orvanta beside its folder: an installed program.
    bool installed = false;
    // A new file can be created in the program's folder. Never probed for an installed program,
    // whose folder is not looked into.
    bool programFolderWritable = false;
};

// Looks at the folders around `programFolder`; the writability probe creates and removes one
// file, and only in the folder of a program that is not installed.
ProgramLayout inspectProgramLayout(const std::filesystem::path& programFolder);

// Why the configuration lives where it does.
enum class ConfigReason {
    OwnFolder,             // beside a program in a folder of its own (or its build folder) that it can write
    Installed,             // the user's folder: an installed program keeps nothing under its prefix
    ProgramFolderReadOnly, // the user's folder: the program's own folder cannot be written
};

struct ConfigLocation {
    std::filesystem::path folder;
    ConfigReason reason = ConfigReason::OwnFolder;
    // Where an installed program used to keep its file (its own folder): read once, when the user
    // has no configuration yet, and never written. Empty for a program that is not installed.
    std::filesystem::path oldFolder;

    bool besideProgram() const { return reason == ConfigReason::OwnFolder; }
};

// The folder for the configuration: beside the program when it is not installed and can write
// there, otherwise the user's configuration folder ($XDG_CONFIG_HOME/orvanta, else
// ~/.config/orvanta; the platform's own elsewhere). Looks at nothing but its arguments and creates
// nothing; an error when the user's folder is needed but the environment does not name one.
Result<ConfigLocation> chooseConfigLocation(const ProgramLayout& layout,
                                            const EnvironmentLookup& environment);

// inspectProgramLayout, chooseConfigLocation, and the user's folder created when it is the one.
Result<ConfigLocation> configLocation(const std::filesystem::path& programFolder,
                                      const EnvironmentLookup& environment = processEnvironment());

// "beside the program" or "in the user's folder", and why, for a person to read.
std::string_view configPlaceText(const ConfigLocation& location);
std::string_view configReasonText(ConfigReason reason);

// folder / "OrvConfig.txt".
std::filesystem::path configPath(const std::filesystem::path& folder);

// An old configuration carried into the user's folder.
struct CarriedConfig {
    std::filesystem::path from;
    std::filesystem::path to;
};

// When an installed program finds the configuration file it kept beside itself in an earlier
// version and the user has none yet, that file (and the window layout beside it, when the user
// has none) is copied into the user's folder. The old files are only read. nullopt when there was
// nothing to carry; an error when the old file could not be used, in which case nothing is
// written and the user starts from the defaults.
Result<std::optional<CarriedConfig>> carryOldConfig(const ConfigLocation& location);

// What the program says when it has carried a configuration over.
std::string carriedConfigMessage(const CarriedConfig& carried);

// The content of a new configuration file, one entry per line, spaces included.
const std::vector<std::string>& defaultConfigLines();

// The three remembered working folders.
enum class WorkFolder { Video, Prediction, CameraSet };
std::string_view workFolderKey(WorkFolder folder);

// The graph font size as the window shows it: the text of the box and the number of its up-down
// control.
struct GraphFontSize {
    std::string text = "11";
    int value = 11;
};

// What the main window takes from the configuration at start-up.
struct StartupSettings {
    TConfigDir folders;
    // Item of the display-scale choice (0..3 for 100, 125, 150, 175 %); nullopt leaves it as it is.
    std::optional<int> graphFontRateItem;
    GraphFontSize graphFontSize;
    // Threads for the error bars' draws; 0: every core.
    int drawThreads = 0;
};

// The configuration file and its lines in memory. The lines are the "Configuration reading area":
// every read searches them, every write changes them and then rewrites the whole file from them,
// so hand edits made through setLines() go out with the next write.
//
// A write that fails keeps its change in memory and returns the error: the memory holds what the
// user asked for, the file on disk is still the previous complete one, and the next successful
// write carries the change out.
//
// While the lines are empty nothing is written at all. That is the state after a file could not be
// read, so a file the program does not understand is never overwritten by a half-known one.
class ConfigFile {
public:
    explicit ConfigFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }
    const std::vector<std::string>& lines() const { return lines_; }
    void setLines(std::vector<std::string> lines) { lines_ = std::move(lines); }

    // Reads the file into memory, or creates it with the default lines when it does not exist (or
    // is empty). An unusable file (unreadable, not a regular file, too large) gives an error and
    // leaves the lines empty. When a new file cannot be written the error is returned but the
    // default lines stay in memory.
    Status loadOrCreateConfig();

    // The value of the first line containing `key`, not trimmed; empty when the line ends at the
    // key. nullopt when no line contains the key.
    std::optional<std::string> readKey(std::string_view key) const;
    // The same from the last line containing `key`.
    std::optional<std::string> readKeyLast(std::string_view key) const;

    // Replaces the first line containing `key` by the key's own line ("  " + key + " ") followed
    // by `value` and writes the file. When the file has gone missing it is first recreated from
    // the defaults, which also replace the lines in memory. A key no line contains is not added.
    Status writeKey(std::string_view key, std::string_view value);

    Status storeObserver(const ObserverRecord& observer);
    Status storeSite(const SiteRecord& site);
    // Repairs an old GPS section first (see repairGpsSection).
    Status storeEquipment(const EquipmentRecord& equipment);
    // Adds the graph section when the file has none.
    Status storeGraphFontSize(std::string_view text);
    // item 0..3 for 100, 125, 150, 175 %.
    Status storeGraphFontRate(int item);
    Status storeFolder(WorkFolder folder, std::string_view value);
    // Writes the key with an empty value. The folder the window is using stays its own business.
    Status clearFolder(WorkFolder folder) { return storeFolder(folder, {}); }

    // Each reader starts from `current` and replaces what the file holds, so a key missing from
    // the file leaves the window's value as it is. Ids that are not integers read as 0.
    ObserverRecord readObserver(ObserverRecord current = {}) const;
    SiteRecord readSite(SiteRecord current = {}) const; // the datum is never read back
    EquipmentRecord readEquipment(EquipmentRecord current = {}) const;
    // The text as stored and its number (11 when the text is not an integer).
    std::optional<GraphFontSize> readGraphFontSize() const;
    // 0..3 for 100, 125, 150, 175, and 0 for a value that is not an integer; nullopt for other
    // numbers or when the key is missing.
    std::optional<int> readGraphFontRateItem() const;
    // The draws' threads: the whole number of "[DrawThreads]" from 1 up to maxDrawThreads; 0 (every
    // core) when the key is missing or holds anything else.
    int readDrawThreads() const;
    // The folders, the display scale, and the font size ("11" unless the file has the key).
    StartupSettings readStartupSettings() const;

    // Files of an earlier layout used the telescope key inside the GPS section; such a line becomes
    // a GPS id line with the same value. True when a line was changed.
    static bool repairGpsSection(std::vector<std::string>& lines);

private:
    Status writeKeys(const std::vector<std::pair<std::string_view, std::string>>& entries);
    Status save() const;

    std::filesystem::path path_;
    std::vector<std::string> lines_;
};

} // namespace orv

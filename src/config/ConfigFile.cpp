/*
 * Decides where the configuration file lives, carries an older one over, and reads and edits the
 * file as a list of text lines. Because edits replace single lines in that list, lines this code
 * does not know survive a write. The folder is settled first, then a ConfigFile on the path must
 * be loaded or created before its other methods are of use. Reads search the lines in memory,
 * while stores change them and write the whole file again. An empty list means that no usable file
 * was loaded, and the stores then do nothing.
 */
#include "config/ConfigFile.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <system_error>

#include "base/FileIo.h"
#include "eventfit/DrawPool.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";

// Any of CR LF, LF or CR ends a line; a break at the very end does not start another line.
// Byte-order marks in front are dropped, all of them: an editor that missed the mark already there
// adds another, and one kept in the first line would vanish from it at the next reading of the
// file we write, so a write would change what was read.
std::vector<std::string> splitLines(std::string_view bytes) {
    while (bytes.starts_with(utf8Bom)) bytes.remove_prefix(utf8Bom.size());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(bytes.substr(start, i - start));
        // CR LF is one break, so the LF is stepped over. "a\r\nb\r" gives "a" and "b", while
        // "a\n\nb" keeps the empty line in the middle.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Text after the last break is a line too. When the bytes end in a break, start equals the
    // size and no empty line is added.
    if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
    return lines;
}

// Every line is ended with CR LF, the last one included, which is where the 2 in the size comes
// from. A file read with other line ends therefore changes to CR LF at its first write.
std::string joinLines(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

// The key up to its closing bracket; the folder keys carry a space after it.
std::string_view bracketPart(std::string_view key) {
    // The last bracket counts, and a key without one is used whole.
    auto bracket = key.rfind(']');
    return bracket == std::string_view::npos ? key : key.substr(0, bracket + 1);
}

// The value starts one character after the closing bracket.
std::string valueAfter(const std::string& line, std::size_t keyPos, std::string_view key) {
    // In "  [Tube    ] C8" the key is found at 2 and is 10 long, so the value starts at 13; the
    // character at 12 is skipped whatever it is. A line that ends at the bracket, or right after
    // that character, gives an empty value.
    std::size_t start = keyPos + bracketPart(key).size() + 1;
    return start < line.size() ? line.substr(start) : std::string();
}

// Two blanks, the key and one space: that last space is the character valueAfter skips, so the two
// have to be changed together.
std::string keyLine(std::string_view key) {
    return "  " + std::string(bracketPart(key)) + " ";
}

// A whole integer, surrounding blanks allowed (hand-edited files), anything else refused.
std::optional<int> parseInteger(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars accepts a minus but no plus, so one plus is taken off: "+12" gives 12. In "+-5"
    // it is left on, which makes the text fail instead of being read as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing has to use up the whole text. "12a" stops early, an empty text has no digits and a
    // number too large for int sets the error code; each gives nullopt.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A key that is absent leaves the field as it was, but a key that is present with no value sets it
// to an empty string.
void assignIfPresent(std::string& field, std::optional<std::string> value) {
    if (value) field = std::move(*value);
}

// Only a definite "not found" counts. A file that exists but cannot be examined is treated as
// present, so it is not replaced by a new one.
bool isMissing(const fs::path& path) {
    std::error_code ec;
    return fs::status(path, ec).type() == fs::file_type::not_found;
}

// The index in this table is the display scale item and the entry is the number written to the
// file, so item 1 is stored as 125. Reordering the entries would change what an item means.
constexpr std::array<int, 4> fontRates = {100, 125, 150, 175};

} // namespace

EnvironmentLookup processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        // The text is copied at once, since the pointer from getenv may stop being valid when the
        // environment changes.
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

ProgramLayout inspectProgramLayout(const fs::path& programFolder) {
    ProgramLayout layout;
    layout.programFolder = programFolder;
    std::error_code ec;
    // An error while looking counts as not installed, because is_directory then gives false.
    layout.installed = fs::is_directory(programFolder / ".." / "share" / "orvanta", ec);
    // For an installed program the folder is not tested at all, and programFolderWritable stays
    // false even if writing would be possible.
    layout.programFolderWritable = !layout.installed && isWritableFolder(programFolder);
    return layout;
}

// Settles the place from the layout and the environment alone and creates nothing. The program's
// own folder wins when it is writable and the program is not installed; otherwise the user's
// folder is taken, and without one the result is an error.
Result<ConfigLocation> chooseConfigLocation(const ProgramLayout& layout,
                                            const EnvironmentLookup& environment) {
    if (!layout.installed && layout.programFolderWritable)
        return ConfigLocation{layout.programFolder, ConfigReason::OwnFolder, {}};

    // A variable set to an empty string counts as not set; otherwise the folder would be built on
    // an empty path, relative to the current directory. A lookup that holds no function finds
    // nothing.
    auto variable = [&](const char* name) -> std::optional<fs::path> {
        std::optional<std::string> value = environment ? environment(name) : std::nullopt;
        if (!value || value->empty()) return std::nullopt;
        return fs::path(*value);
    };
    std::optional<fs::path> folder;
#if defined(_WIN32)
    if (auto appData = variable("APPDATA")) folder = *appData / "Orvanta";
#elif defined(__APPLE__)
    if (auto home = variable("HOME")) folder = *home / "Library" / "Application Support" / "Orvanta";
#else
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (auto xdg = variable("XDG_CONFIG_HOME"); xdg && xdg->is_absolute())
        folder = *xdg / "orvanta";
    else if (auto home = variable("HOME"))
        folder = *home / ".config" / "orvanta";
#endif
    if (!folder) {
        std::string message = "No folder for the configuration file: ";
        if (layout.installed) {
            message += "the program is installed";
        } else {
            message += quotedPath(layout.programFolder);
            message += " cannot be written";
        }
        message += " and the user's folder is not known";
        return makeError(ErrorKind::FileWrite, std::move(message));
    }
    // Only an installed program passes its own folder along as the old one, and that is what lets
    // carryOldConfig look there. In the read-only case it stays empty and nothing is carried.
    if (layout.installed) return ConfigLocation{*folder, ConfigReason::Installed, layout.programFolder};
    return ConfigLocation{*folder, ConfigReason::ProgramFolderReadOnly, {}};
}

Result<ConfigLocation> configLocation(const fs::path& programFolder, const EnvironmentLookup& environment) {
    auto location = chooseConfigLocation(inspectProgramLayout(programFolder), environment);
    // An error is passed on, and a file beside the program needs no new folder.
    if (!location || location->besideProgram()) return location;

    std::error_code created;
    fs::create_directories(location->folder, created);
    std::error_code checked;
    // Whether the folder exists now decides, not what create_directories reported. The first error
    // code is kept apart from the second so that the message can still say why creating it failed.
    if (!fs::is_directory(location->folder, checked)) {
        std::string detail = created ? " (" + created.message() + ")" : std::string();
        return makeError(ErrorKind::FileWrite, "Cannot create the configuration folder \"" +
                                                   pathText(location->folder) + "\"" + detail);
    }
    return location;
}

std::string_view configPlaceText(const ConfigLocation& location) {
    return location.besideProgram() ? "beside the program" : "in the user's folder";
}

std::string_view configReasonText(ConfigReason reason) {
    switch (reason) {
    case ConfigReason::OwnFolder:
        return "the program runs from a folder of its own that it can write";
    case ConfigReason::Installed:
        return "the program is installed (its data in ../share/orvanta), and keeps nothing beside itself";
    case ConfigReason::ProgramFolderReadOnly:
        return "the program's folder cannot be written";
    }
    return "";
}

fs::path configPath(const fs::path& folder) {
    return folder / configFileName;
}

// An empty optional means there was nothing to carry; a filled one names both paths. The file is
// copied and the old one left in place, so the check for an existing new file is what keeps a
// second call from copying again.
Result<std::optional<CarriedConfig>> carryOldConfig(const ConfigLocation& location) {
    if (location.oldFolder.empty() || location.oldFolder == location.folder)
        return std::optional<CarriedConfig>();
    const CarriedConfig carried{configPath(location.oldFolder), configPath(location.folder)};
    // Once the user has a file of their own, it is the only one read.
    if (!isMissing(carried.to) || isMissing(carried.from)) return std::optional<CarriedConfig>();

    auto bytes = readWholeFile(carried.from, maxConfigFileBytes);
    if (!bytes)
        return makeError(bytes.error().kind,
                         "The settings beside the program could not be carried over: " + bytes.message());
    if (auto s = writeFileAtomically(carried.to, *bytes); !s)
        return makeError(s.error().kind,
                         "The settings beside the program could not be carried over: " + s.message());

    // The window's layout goes with it when it can; the program does without it otherwise.
    const fs::path oldLayout = location.oldFolder / windowLayoutFileName;
    const fs::path newLayout = location.folder / windowLayoutFileName;
    // A layout already in the new folder is left alone, as the configuration file is.
    if (isMissing(newLayout) && !isMissing(oldLayout)) {
        if (auto layout = readWholeFile(oldLayout, maxConfigFileBytes))
            (void)writeFileAtomically(newLayout, *layout);
    }
    return std::optional<CarriedConfig>(carried);
}

std::string carriedConfigMessage(const CarriedConfig& carried) {
    return "The settings kept beside the program in " + quotedPath(carried.from) + " were carried into " +
           quotedPath(carried.to) +
           ".\nThe program keeps its settings there from now on and no longer reads " +
           "or writes the old file, which can be deleted.";
}

const std::vector<std::string>& defaultConfigLines() {
    // These key lines have no values, so reading one gives an empty string rather than nothing.
    // writeKeys replaces lines but adds none, so a key it is to store in a new file needs its line
    // here.
    static const std::vector<std::string> lines = {
        "[Observer]",      "  [First ] ",     "  [Middle] ",        "  [Last  ] ",
        "[/Observer]",     "[Site]",          "  [City      ] ",    "  [Prefecture] ",
        "  [Country   ] ", "  [LongDeg   ] ", "  [LongMin   ] ",    "  [LongSec   ] ",
        "  [LatDeg    ] ", "  [LatMin    ] ", "  [LatSec    ] ",    "  [Altitude  ] ",
        "  [Geodetic  ] ", "[/Site]",         "[Telescope]",        "  [TeleID  ] ",
        "  [Tube    ] ",   "  [Aperture] ",   "  [FNumber ] ",      "[/Telescope] ",
        "[GPS] ",          "  [GPSID   ] ",   "  [GPSModel] ",      "[/GPS] ",
        "[FileDir] ",      "  [Video     ] ", "  [Prediction] ",    "  [CameraSet ] ",
        "[/FileDir] ",     "[Graph] ",        "  [GraphFontSize] ", "  [GraphFontRate] ",
        "[/Graph] ",
    };
    return lines;
}

std::string_view workFolderKey(WorkFolder folder) {
    switch (folder) {
    case WorkFolder::Video:
        return configKey::video;
    case WorkFolder::Prediction:
        return configKey::prediction;
    case WorkFolder::CameraSet:
        return configKey::cameraSet;
    }
    // Reached only by a value outside the enumeration, which is treated as the video folder.
    return configKey::video;
}

ConfigFile::ConfigFile(fs::path path) : path_(std::move(path)) {}

// There are three ways through: a file with lines is kept as read, a missing or empty one is
// replaced by the default lines and saved, and one that cannot be read gives an error.
Status ConfigFile::loadOrCreateConfig() {
    if (!isMissing(path_)) {
        auto bytes = readWholeFile(path_, maxConfigFileBytes);
        if (!bytes) {
            // Emptying the list is what protects the unreadable file: the store methods do nothing
            // without lines, so they cannot overwrite it with defaults.
            lines_.clear();
            return makeError(bytes.error().kind, "The configuration file cannot be used: " + bytes.message());
        }
        lines_ = splitLines(*bytes);
        // An empty file holds nothing to keep, and left empty it would never be written again.
        if (!lines_.empty()) return {};
    }
    // The lines are set before saving, so even when the write fails the object can be read and
    // changed in memory; the returned status tells of the failure.
    lines_ = defaultConfigLines();
    return save();
}

// The first line that contains the key anywhere is used, blanks inside the brackets included. No
// such line gives nullopt, which callers tell apart from an empty value.
std::optional<std::string> ConfigFile::readKey(std::string_view key) const {
    for (const auto& line : lines_) {
        if (auto pos = line.find(key); pos != std::string::npos) return valueAfter(line, pos, key);
    }
    return std::nullopt;
}

std::optional<std::string> ConfigFile::readKeyLast(std::string_view key) const {
    // Searches from the end, so the last of several lines with the same key is the one read.
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
        if (auto pos = it->find(key); pos != std::string::npos) return valueAfter(*it, pos, key);
    }
    return std::nullopt;
}

Status ConfigFile::writeKey(std::string_view key, std::string_view value) {
    return writeKeys({{key, std::string(value)}});
}

// Several keys go out in one write; the result is the same as writing them one after another.
Status ConfigFile::writeKeys(const std::vector<std::pair<std::string_view, std::string>>& entries) {
    // No usable file was loaded, so this reports success and writes nothing.
    if (lines_.empty()) return {};
    Status recreated;
    // If the file has been deleted meanwhile, the lines start again from the defaults. Values held
    // from the deleted file are dropped, and the entries below go into the fresh lines, which is
    // why this has to come before the loop.
    if (isMissing(path_)) recreated = loadOrCreateConfig();
    for (const auto& [key, value] : entries) {
        // The first line with the key is rebuilt from the key and the value, so anything else on
        // that line goes. A key without a line is passed over without an error.
        for (auto& line : lines_) {
            if (line.find(key) != std::string::npos) {
                line = keyLine(key) + value;
                break;
            }
        }
    }
    // When the file could not even be recreated, writing it again would fail the same way.
    if (!recreated) return recreated;
    return save();
}

// The whole list is written in one step, so lines that were not changed go out again as they were
// read.
Status ConfigFile::save() const {
    return writeFileAtomically(path_, joinLines(lines_));
}

Status ConfigFile::storeObserver(const ObserverRecord& observer) {
    return writeKeys({
        {configKey::first, observer.first},
        {configKey::middle, observer.middle},
        {configKey::last, observer.last},
    });
}

Status ConfigFile::storeSite(const SiteRecord& site) {
    return writeKeys({
        {configKey::city, site.city},
        {configKey::prefecture, site.prefecture},
        {configKey::country, site.country},
        {configKey::longDeg, site.longDeg},
        {configKey::longMin, site.longMin},
        {configKey::longSec, site.longSec},
        {configKey::latDeg, site.latDeg},
        {configKey::latMin, site.latMin},
        {configKey::latSec, site.latSec},
        {configKey::altitude, site.altitude},
        {configKey::geodetic, site.geodetic},
    });
}

// Mends a GPS section whose id line carries the telescope's key. "[GPS] ", "  [TeleID  ] 3",
// "[/GPS] " becomes a section with "  [GPSID   ] 3": the label changes and the value stays.
// Returns true only when a line was changed, so the caller knows whether to save.
bool ConfigFile::repairGpsSection(std::vector<std::string>& lines) {
    auto firstContaining = [&](std::string_view text, std::size_t from) -> std::optional<std::size_t> {
        for (std::size_t i = from; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos) return i;
        }
        return std::nullopt;
    };
    auto gpsStart = firstContaining("[GPS]", 0);
    if (!gpsStart) return false;
    // The search starts after the opening line of the GPS section, which passes over the
    // telescope's own id line when that section comes first.
    auto teleLine = firstContaining(configKey::teleId, *gpsStart + 1);
    auto gpsEnd = firstContaining("[/GPS]", 0);
    // Both lines must exist and the id line must stand before the closing one; a telescope section
    // further down the file is left alone.
    if (!teleLine || !gpsEnd || *teleLine >= *gpsEnd) return false;
    std::string& line = lines[*teleLine];
    const std::string oldKeyLine = keyLine(configKey::teleId);
    if (line.find(oldKeyLine) == std::string::npos) return false;
    line = keyLine(configKey::gpsId) + line.substr(oldKeyLine.size());
    return true;
}

Status ConfigFile::storeEquipment(const EquipmentRecord& equipment) {
    Status repaired;
    // This has to come before the keys are written: without a GPSID line writeKeys would pass over
    // the GPS id.
    if (repairGpsSection(lines_)) repaired = save();
    Status written = writeKeys({
        {configKey::teleId, std::to_string(equipment.teleId)},
        {configKey::tube, equipment.tube},
        {configKey::aperture, equipment.aperture},
        {configKey::fNumber, equipment.fNumber},
        {configKey::gpsId, std::to_string(equipment.gpsId)},
        {configKey::gpsModel, equipment.gpsModel},
    });
    // The keys are written even when saving the repair failed, but that first failure is the one
    // reported.
    return repaired ? written : repaired;
}

Status ConfigFile::storeGraphFontSize(std::string_view text) {
    if (lines_.empty()) return {};
    // Looked for with the trailing space that every written line of this key has.
    const std::string keyWithSpace = std::string(configKey::graphFontSize) + " ";
    bool present = false;
    for (const auto& line : lines_) present = present || line.find(keyWithSpace) != std::string::npos;
    // writeKey replaces lines and adds none, so a missing key first gets a small section of its
    // own at the end of the file. The value is left blank there and filled in by the call below.
    if (!present) {
        lines_.emplace_back("[Graph] ");
        lines_.push_back(keyLine(configKey::graphFontSize));
        lines_.emplace_back("[/Graph] ");
    }
    return writeKey(configKey::graphFontSize, text);
}

Status ConfigFile::storeGraphFontRate(int item) {
    // The item is checked before it is used as an index, and also when no file is loaded, so a
    // wrong item is an error in either case.
    if (item < 0 || item >= static_cast<int>(fontRates.size()))
        return makeError(ErrorKind::Unsupported,
                         "Display scale item " + std::to_string(item) + " does not exist");
    if (lines_.empty()) return {};
    // The file gets the rate, not the item: item 2 writes 150.
    std::string rateLine =
        keyLine(configKey::graphFontRate) + std::to_string(fontRates[static_cast<std::size_t>(item)]);

    auto containing = [&](std::string_view key) {
        auto it = lines_.begin();
        while (it != lines_.end() && it->find(key) == std::string::npos) ++it;
        return it;
    };
    // An existing rate line is replaced. Otherwise the line goes directly after the font size,
    // which keeps it inside that section, and with neither present it goes at the end.
    if (auto rate = containing(configKey::graphFontRate); rate != lines_.end()) {
        *rate = std::move(rateLine);
    } else if (auto size = containing(configKey::graphFontSize); size != lines_.end()) {
        lines_.insert(size + 1, std::move(rateLine));
    } else {
        lines_.push_back(std::move(rateLine));
    }
    // This saves directly instead of going through writeKeys, so a file deleted meanwhile comes
    // back with the lines held in memory, not with the defaults.
    return save();
}

Status ConfigFile::storeFolder(WorkFolder folder, std::string_view value) {
    return writeKey(workFolderKey(folder), value);
}

// `current` is a copy that supplies the values for keys the file lacks; the caller's own record is
// not touched. readSite and readEquipment follow the same pattern.
ObserverRecord ConfigFile::readObserver(ObserverRecord current) const {
    // A file edited by hand may repeat a name; the last one is the one meant.
    assignIfPresent(current.first, readKeyLast(configKey::first));
    assignIfPresent(current.middle, readKeyLast(configKey::middle));
    assignIfPresent(current.last, readKeyLast(configKey::last));
    return current;
}

// The numbers of the site are kept as the text in the file and not checked here.
SiteRecord ConfigFile::readSite(SiteRecord current) const {
    assignIfPresent(current.city, readKey(configKey::city));
    assignIfPresent(current.prefecture, readKey(configKey::prefecture));
    assignIfPresent(current.country, readKey(configKey::country));
    assignIfPresent(current.longDeg, readKey(configKey::longDeg));
    assignIfPresent(current.longMin, readKey(configKey::longMin));
    assignIfPresent(current.longSec, readKey(configKey::longSec));
    assignIfPresent(current.latDeg, readKey(configKey::latDeg));
    assignIfPresent(current.latMin, readKey(configKey::latMin));
    assignIfPresent(current.latSec, readKey(configKey::latSec));
    assignIfPresent(current.altitude, readKey(configKey::altitude));
    return current;
}

EquipmentRecord ConfigFile::readEquipment(EquipmentRecord current) const {
    // There are three cases: without the line the current id stays, a whole number is taken, and a
    // blank or unreadable value gives 0. The GPS id below is treated alike.
    if (auto id = readKey(configKey::teleId)) current.teleId = parseInteger(*id).value_or(0);
    assignIfPresent(current.tube, readKey(configKey::tube));
    assignIfPresent(current.aperture, readKey(configKey::aperture));
    assignIfPresent(current.fNumber, readKey(configKey::fNumber));
    if (auto id = readKey(configKey::gpsId)) current.gpsId = parseInteger(*id).value_or(0);
    assignIfPresent(current.gpsModel, readKey(configKey::gpsModel));
    return current;
}

std::optional<GraphFontSize> ConfigFile::readGraphFontSize() const {
    auto text = readKey(configKey::graphFontSize);
    if (!text) return std::nullopt;
    // The number has to be parsed before the text is moved into the result. A blank line, as in a
    // new file, gives an empty text with the size 11.
    int value = parseInteger(*text).value_or(11);
    return GraphFontSize{std::move(*text), value};
}

std::optional<int> ConfigFile::readGraphFontRateItem() const {
    auto text = readKey(configKey::graphFontRate);
    if (!text) return std::nullopt;
    // A blank or unreadable rate counts as 100, which is item 0. A readable number outside the
    // table, such as 120, matches no item and gives nullopt.
    int rate = parseInteger(*text).value_or(100);
    for (std::size_t i = 0; i < fontRates.size(); ++i) {
        if (fontRates[i] == rate) return static_cast<int>(i);
    }
    return std::nullopt;
}

// 0 stands for no usable setting: a missing key, text that is no number and a count outside 1 to
// maxDrawThreads all end there, so callers need no range check of their own.
int ConfigFile::readDrawThreads() const {
    auto text = readKey(configKey::drawThreads);
    if (!text) return 0;
    const std::optional<int> threads = parseInteger(*text);
    return threads && *threads >= 1 && *threads <= maxDrawThreads ? *threads : 0;
}

// Starts from the defaults of the settings type and overlays what the file holds. A missing font
// size keeps its default, while the rate item and the thread count are assigned even when the file
// has none.
StartupSettings ConfigFile::readStartupSettings() const {
    StartupSettings settings;
    assignIfPresent(settings.folders.predictionFolder, readKey(configKey::prediction));
    assignIfPresent(settings.folders.videoFolder, readKey(configKey::video));
    assignIfPresent(settings.folders.cameraSetFolder, readKey(configKey::cameraSet));
    settings.graphFontRateItem = readGraphFontRateItem();
    if (auto size = readGraphFontSize()) settings.graphFontSize = std::move(*size);
    settings.drawThreads = readDrawThreads();
    return settings;
}

} // namespace orv

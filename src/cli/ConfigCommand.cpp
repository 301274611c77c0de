// orvanta-cli config: where the configuration file is, why there, and what it holds; with --set, the observer,
// site and equipment typed into the identification window's boxes and kept with its store buttons,
// as a person without a display could not otherwise do.

#include <algorithm>
#include <cmath>
#include <iostream>

#include "base/FileIo.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "cli/VideoSession.h"
#include "config/ConfigFile.h"
#include "identify/Identification.h"

namespace orv::cli {

namespace {

constexpr const char* configUsage =
    "usage: orvanta-cli config [--json]\n"
    "   or: orvanta-cli config --set KEY=VALUE [KEY=VALUE ...] [--json]\n"
    "shows the configuration file in use, where it is kept and why, and its lines\n"
    "keys (as the identification window's boxes; an empty VALUE empties the box):\n"
    "  observer.first, observer.middle, observer.last\n"
    "  site.city, site.state, site.country (the country code), site.altitude (metres)\n"
    "  site.longitude, site.latitude: \"D M S\" or decimal degrees, west and south negative\n"
    "  site.datum: WGS84, NAD 1927, ED 1950, Tokyo, GB 1936 or Unidentified\n"
    "  equipment.type: an item of the telescope type list (SCT, Refractor, ...)\n"
    "  equipment.telescope (the telescope text), equipment.aperture (cm), equipment.fnumber\n"
    "  equipment.gps: an item of the GPS list; equipment.gps-model: the receiver text\n";

// Which store button keeps a key's box.
enum class Store { Observer, Site, Equipment };

struct SettingKey {
    const char* name;
    Store store;
};

const SettingKey settingKeys[] = {
    {"observer.first", Store::Observer},    {"observer.middle", Store::Observer},
    {"observer.last", Store::Observer},     {"site.city", Store::Site},
    {"site.state", Store::Site},            {"site.country", Store::Site},
    {"site.longitude", Store::Site},        {"site.latitude", Store::Site},
    {"site.altitude", Store::Site},         {"site.datum", Store::Site},
    {"equipment.type", Store::Equipment},   {"equipment.telescope", Store::Equipment},
    {"equipment.aperture", Store::Equipment}, {"equipment.fnumber", Store::Equipment},
    {"equipment.gps", Store::Equipment},    {"equipment.gps-model", Store::Equipment},
};

const SettingKey* findKey(const std::string& name) {
    for (const SettingKey& k : settingKeys)
        if (name == k.name) return &k;
    return nullptr;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The list item a value names: its text, ignoring case and the blanks around it.
int itemIndex(const ui::ComboBox& box, const std::string& value) {
    const std::string wanted = lowered(trimmed(value));
    for (std::size_t i = 0; i < box.items.size(); ++i)
        if (lowered(trimmed(box.items[i])) == wanted) return static_cast<int>(i);
    return -1;
}

std::string itemList(const ui::ComboBox& box) {
    std::string list;
    for (const auto& item : box.items) list += (list.empty() ? "\"" : ", \"") + trimmed(item) + "\"";
    return list;
}

std::string itemText(const ui::ComboBox& box) {
    if (box.itemIndex < 0 || std::size_t(box.itemIndex) >= box.items.size()) return {};
    return box.items[std::size_t(box.itemIndex)];
}

// The three boxes of a coordinate from "D M S", "D M" or decimal degrees ("D.ddd"); ":" may
// separate the parts. The window takes any text and makes 0 of what is not a number; typed on a
// command line, a coordinate that is not one is refused instead.
struct CoordinateBoxes {
    std::string degrees, minutes, seconds;
};

std::optional<CoordinateBoxes> coordinateBoxes(std::string value, int maxDegrees) {
    std::replace(value.begin(), value.end(), ':', ' ');
    std::vector<std::string> parts;
    for (std::size_t pos = 0; pos < value.size();) {
        const auto start = value.find_first_not_of(" \t", pos);
        if (start == std::string::npos) break;
        const auto end = std::min(value.find_first_of(" \t", start), value.size());
        parts.push_back(value.substr(start, end - start));
        pos = end;
    }
    if (parts.size() == 1) {
        const auto x = boxNumber(parts[0]);
        if (!x || std::fabs(*x) > maxDegrees) return std::nullopt;
        // As the map position's paste turns decimal degrees into the three boxes.
        const CoordinateTexts t = mapCoordinate(*x);
        return CoordinateBoxes{t.degrees, t.minutes, t.seconds};
    }
    if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
    const auto d = boxInteger(parts[0]);
    const auto m = boxInteger(parts[1]);
    const auto s = parts.size() == 3 ? boxNumber(parts[2]) : std::optional<double>(0.0);
    const bool unsignedRest = parts[1].find_first_of("+-") == std::string::npos &&
                              (parts.size() == 2 || parts[2].find_first_of("+-") == std::string::npos);
    if (!d || !m || !s || !unsignedRest || *m >= 60 || *s >= 60) return std::nullopt;
    if (std::abs(*d) + *m / 60.0 + *s / 3600 > maxDegrees) return std::nullopt;
    return CoordinateBoxes{parts[0], parts[1], parts.size() == 3 ? parts[2] : "0"};
}

// Types `value` into the box of `key` and leaves the box (or chooses the list item), as a person
// does; the window's own handlers normalise it. Returns why the value cannot be taken, or "".
std::string typeInto(ui::TIdentifire& w, const std::string& key, const std::string& value) {
    const auto number = [&]() { return boxNumber(value).has_value(); };
    const auto coordinate = [&](int maxDegrees, ui::Edit& d, ui::Edit& m, ui::Edit& s, void (ui::TIdentifire::*dExit)(),
                                void (ui::TIdentifire::*mExit)(), void (ui::TIdentifire::*sExit)()) -> std::string {
        if (trimmed(value).empty()) {
            d.text.clear();
            m.text.clear();
            s.text.clear();
            return {};
        }
        const auto boxes = coordinateBoxes(value, maxDegrees);
        if (!boxes)
            return key + " takes \"D M S\" or decimal degrees within " + std::to_string(maxDegrees) +
                   " degrees, west and south negative; got \"" + value + "\"";
        d.text = boxes->degrees;
        (w.*dExit)();
        m.text = boxes->minutes;
        (w.*mExit)();
        s.text = boxes->seconds;
        (w.*sExit)();
        return {};
    };
    const auto choose = [&](ui::ComboBox& box, void (ui::TIdentifire::*changed)()) -> std::string {
        const int i = itemIndex(box, value);
        if (i < 0) return key + ": \"" + value + "\" is not one of " + itemList(box);
        box.itemIndex = i;
        if (changed) (w.*changed)();
        return {};
    };

    if (key == "observer.first") {
        w.Edit28.text = value;
        w.Edit28Change();
    } else if (key == "observer.middle") {
        w.Edit29.text = value;
        w.Edit29Change();
    } else if (key == "observer.last") {
        w.Edit30.text = value;
        w.Edit30Change();
    } else if (key == "site.city") {
        w.Edit41.text = value;
        w.Edit41Change();
    } else if (key == "site.state") {
        w.Edit42.text = value;
        w.Edit42Change();
    } else if (key == "site.country") {
        w.Edit44.text = value;
    } else if (key == "site.longitude") {
        return coordinate(180, w.Edit33, w.Edit34, w.Edit35, &ui::TIdentifire::Edit33Exit,
                          &ui::TIdentifire::Edit34Exit, &ui::TIdentifire::Edit35Exit);
    } else if (key == "site.latitude") {
        return coordinate(90, w.Edit36, w.Edit37, w.Edit38, &ui::TIdentifire::Edit36Exit,
                          &ui::TIdentifire::Edit37Exit, &ui::TIdentifire::Edit38Exit);
    } else if (key == "site.altitude") {
        if (!value.empty() && !number()) return key + " takes metres, a number; got \"" + value + "\"";
        w.Edit39.text = value;
    } else if (key == "site.datum") {
        return choose(w.ComboBox2, nullptr);
    } else if (key == "equipment.type") {
        return choose(w.ComboBox3, &ui::TIdentifire::ComboBox3Change);
    } else if (key == "equipment.telescope") {
        w.Edit46.text = value;
        w.Edit46Exit();
    } else if (key == "equipment.aperture") {
        if (!value.empty() && !number()) return key + " takes centimetres, a number; got \"" + value + "\"";
        w.Edit47.text = value;
        if (!value.empty()) w.Edit47Exit();
    } else if (key == "equipment.fnumber") {
        if (!value.empty() && !number()) return key + " takes a number; got \"" + value + "\"";
        w.Edit48.text = value;
        if (!value.empty()) w.Edit48Exit();
    } else if (key == "equipment.gps") {
        return choose(w.ComboBox4, &ui::TIdentifire::ComboBox4Change);
    } else if (key == "equipment.gps-model") {
        w.Edit49.text = value;
        w.Edit49Exit();
    }
    return {};
}

std::string coordinateSetting(const ui::Edit& d, const ui::Edit& m, const ui::Edit& s) {
    if (d.text.empty() && m.text.empty() && s.text.empty()) return {};
    return d.text + " " + m.text + " " + s.text;
}

// Every key with what the window shows for it.
std::vector<std::pair<std::string, std::string>> settingValues(const ui::TIdentifire& w) {
    return {
        {"observer.first", w.Edit28.text},
        {"observer.middle", w.Edit29.text},
        {"observer.last", w.Edit30.text},
        {"site.city", w.Edit41.text},
        {"site.state", w.Edit42.text},
        {"site.country", w.Edit44.text},
        {"site.longitude", coordinateSetting(w.Edit33, w.Edit34, w.Edit35)},
        {"site.latitude", coordinateSetting(w.Edit36, w.Edit37, w.Edit38)},
        {"site.altitude", w.Edit39.text},
        {"site.datum", itemText(w.ComboBox2)},
        {"equipment.type", itemText(w.ComboBox3)},
        {"equipment.telescope", w.Edit46.text},
        {"equipment.aperture", w.Edit47.text},
        {"equipment.fnumber", w.Edit48.text},
        {"equipment.gps", itemText(w.ComboBox4)},
        {"equipment.gps-model", w.Edit49.text},
    };
}

} // namespace

int runConfig(const std::vector<std::string>& words, const CliContext& context) {
    Arguments args(words, {}, {"--json", "--set", "--help"});
    if (args.flag("--help")) {
        std::cout << configUsage;
        return exitDone;
    }
    if (!args.valid()) return fail(exitUsage, args.error());
    const bool setting = args.flag("--set");
    if (setting == args.positional().empty()) return fail(exitUsage, configUsage);

    // Every setting is checked for its form before anything is opened or written.
    std::vector<std::pair<std::string, std::string>> settings;
    for (const auto& word : args.positional()) {
        const auto eq = word.find('=');
        const std::string key = word.substr(0, eq);
        if (eq == std::string::npos || !findKey(key))
            return fail(exitUsage, "config --set takes KEY=VALUE, KEY one of the keys in config --help; got \"" +
                                       word + "\"");
        const std::string value = word.substr(eq + 1);
        // A line break would split the configuration line and could forge another key's line.
        if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            return fail(exitUsage, key + ": a value is one line of text");
        settings.emplace_back(key, value);
    }

    // A file that cannot be used is reported in one line before the windows would only fall back
    // to their defaults.
    auto location = configLocation(context.programDir);
    if (!location) return fail(exitUnusableInput, location.message());
    if (auto s = ConfigFile(configPath(location->folder)).loadOrCreateConfig(); !s)
        return fail(exitUnusableInput, s.message());

    // The windows start as the program starts them and read the configuration.
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows(port, context.programDir);
    ConfigFile* config = windows.form1.config();
    if (!config || config->lines().empty()) {
        const auto* problem = firstProblem(port, 0);
        return fail(exitUnusableInput, problem ? problem->text : "the configuration file cannot be used");
    }
    ui::TIdentifire& window = windows.identifire;
    window.show();

    if (setting) {
        // The datum is stored but never shown again; the list is set to the one stored, so that
        // keeping the site does not turn it back into the list's first item.
        if (auto stored = config->readKey(configKey::geodetic); stored && itemIndex(window.ComboBox2, *stored) >= 0)
            window.ComboBox2.itemIndex = itemIndex(window.ComboBox2, *stored);
        bool stores[3] = {false, false, false};
        for (const auto& [key, value] : settings) {
            if (auto problem = typeInto(window, key, value); !problem.empty()) return fail(exitUsage, problem);
            stores[static_cast<int>(findKey(key)->store)] = true;
        }
        // The store buttons, their questions answered Yes; any message after a button's question
        // says the file could not be written.
        const auto press = [&](void (ui::TIdentifire::*button)(), std::size_t questions) -> const std::string* {
            const std::size_t before = port.messages.size();
            (window.*button)();
            return port.messages.size() > before + questions ? &port.messages.back().text : nullptr;
        };
        const std::string* problem = nullptr;
        if (stores[static_cast<int>(Store::Observer)]) problem = press(&ui::TIdentifire::Button6Click, 1);
        if (!problem && stores[static_cast<int>(Store::Site)]) problem = press(&ui::TIdentifire::Button3Click, 1);
        if (!problem && stores[static_cast<int>(Store::Equipment)])
            problem = press(&ui::TIdentifire::Button8Click, 0);
        if (problem) return fail(exitUnusableInput, *problem);
        // What the window shows when it is opened next.
        window.show();
    }

    if (args.flag("--json")) {
        JsonWriter j;
        j.beginObject();
        j.key("path").value(pathText(config->path()));
        j.key("place").value(location->besideProgram() ? "program" : "user");
        j.key("reason").value(std::string(configReasonText(location->reason)));
        if (!context.configCarriedFrom.empty()) j.key("carriedFrom").value(pathText(context.configCarriedFrom));
        j.key("lines").beginArray();
        for (const auto& line : config->lines()) j.value(line);
        j.endArray();
        j.key("settings").beginObject();
        for (const auto& [key, value] : settingValues(window)) j.key(key).value(value);
        j.endObject();
        j.endObject();
        std::cout << j.text() << '\n';
        return exitDone;
    }
    std::cout << pathText(config->path()) << '\n'
              << "kept " << configPlaceText(*location) << ": " << configReasonText(location->reason) << '\n';
    for (const auto& line : config->lines()) std::cout << line << '\n';
    return exitDone;
}

} // namespace orv::cli

/*
 * Sorts command-line words into flags, options with values and positional words, and offers strict
 * number parsing and the exit messages around it. Parsing stops at the first bad word and leaves
 * its reason in error_, with the words before it already stored.
 */
#include "cli/Cli.h"

#include <algorithm>
#include <charconv>
#include <iostream>

namespace orv::cli {

Arguments::Arguments(std::vector<std::string> words, const std::vector<std::string>& valueOptions,
                     const std::vector<std::string>& flagOptions) {
    auto has = [](const std::vector<std::string>& list, const std::string& w) {
        return std::find(list.begin(), list.end(), w) != list.end();
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // A lone "--" and words with one dash, such as "-5", count as positional.
        if (w.size() > 2 && w.rfind("--", 0) == 0) {
            if (has(flagOptions, w)) {
                flags_.push_back(w);
            } else if (has(valueOptions, w)) {
                if (i + 1 >= words.size()) {
                    error_ = "option " + w + " needs a value";
                    return;
                }
                // The next word is taken as the value whatever it looks like, even with leading
                // dashes, and the index skips it.
                options_.emplace_back(w, words[++i]);
            } else {
                error_ = "unknown option " + w;
                return;
            }
        } else {
            positional_.push_back(w);
        }
    }
}

bool Arguments::flag(const std::string& name) const {
    return std::find(flags_.begin(), flags_.end(), name) != flags_.end();
}

// The last occurrence wins: "--x 1 --x 2" gives "2" here, while options() returns both in order.
std::optional<std::string> Arguments::option(const std::string& name) const {
    std::optional<std::string> last;
    for (const auto& [k, v] : options_)
        if (k == name) last = v;
    return last;
}

std::vector<std::string> Arguments::options(const std::string& name) const {
    std::vector<std::string> all;
    for (const auto& [k, v] : options_)
        if (k == name) all.push_back(v);
    return all;
}

bool parseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto res = std::from_chars(text.data(), end, out);
    // The whole text must be used up, so "12a", "" and " 12" are refused, as is a number too large
    // for int.
    return res.ec == std::errc() && res.ptr == end;
}

bool parsePoint(const std::string& text, std::pair<int, int>& point) {
    const auto comma = text.find(',');
    if (comma == std::string::npos) return false;
    // The split is at the first comma, so "1,2,3" fails on "2,3". A failure may still have changed
    // point.first.
    return parseInt(text.substr(0, comma), point.first) && parseInt(text.substr(comma + 1), point.second);
}

// Hands the code back so that a caller can print and return in one statement.
int fail(int code, const std::string& message) {
    std::cerr << "orvanta-cli: " << message << '\n';
    return code;
}

int printHelp(const std::string& usage) {
    std::cout << usage;
    if (usage.empty() || usage.back() != '\n') std::cout << '\n';
    return exitDone;
}

} // namespace orv::cli

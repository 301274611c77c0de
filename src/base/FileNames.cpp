/*
 * Swaps refused characters for "_" byte by byte, so the length stays the same and UTF-8 letters
 * pass through.
 */
#include "base/FileNames.h"

namespace orv {

std::string portableFileName(std::string_view name) {
    constexpr std::string_view refused = "<>:\"/\\|?*";
    std::string out(name);
    for (char& c : out) {
        // Without the cast, bytes from 0x80 up could be negative and count as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || refused.find(c) != std::string_view::npos) c = '_';
    }
    return out;
}

} // namespace orv

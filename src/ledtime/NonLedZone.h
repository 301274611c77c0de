#pragma once

#include <cstdint>
#include <string>

namespace orv {

// Frames the observer marks as not showing the LED's true dark level (a car's headlights, a
// cloud, the LED knocked out of place). They are left out of the off level and the baseline.
// -1 means unset; the zone is active only when both ends are set.
struct NonLedZone {
    std::int32_t from = -1;
    std::int32_t to = -1;

    bool contains(std::int32_t frame) const { return from >= 0 && to >= 0 && from <= frame && frame <= to; }

    // The "Set" buttons: one end to the current frame; ends given in the wrong order are swapped.
    void setFrom(std::int32_t frame);
    void setTo(std::int32_t frame);
    void clear() { from = to = -1; }

    // The texts of the two edit boxes: the frame number, or empty while unset.
    std::string fromText() const;
    std::string toText() const;
};

} // namespace orv

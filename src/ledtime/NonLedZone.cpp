/*
 * Keeps a marked frame range in ascending order whichever end is set first, and gives each end's
 * text.
 */
#include "ledtime/NonLedZone.h"

#include <utility>

namespace orv {

namespace {

// An unset `to` is -1, below every frame; without the first test, `from` = 50 alone would become
// `to`.
void order(NonLedZone& zone) {
    if (zone.to >= 0 && zone.to < zone.from) std::swap(zone.from, zone.to);
}

std::string frameText(std::int32_t frame) {
    return frame < 0 ? std::string() : std::to_string(frame);
}

} // namespace

void NonLedZone::setFrom(std::int32_t frame) {
    from = frame;
    order(*this);
}

void NonLedZone::setTo(std::int32_t frame) {
    to = frame;
    order(*this);
}

std::string NonLedZone::fromText() const {
    return frameText(from);
}

std::string NonLedZone::toText() const {
    return frameText(to);
}

} // namespace orv

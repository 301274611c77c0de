/*
 * Fills the table of offset distances, then samples the point-spread shape at each of them for
 * every whole width, so templates and distances share one cell order.
 */
#include "state/FixedTables.h"

#include <cmath>

namespace orv {

DistanceTable DistanceTable::compute() {
    DistanceTable t;
    for (int dx = -maskHalf; dx <= maskHalf; ++dx)
        for (int dy = -maskHalf; dy <= maskHalf; ++dy) {
            auto i = static_cast<std::size_t>(maskIndex(dx, dy));
            t.squared[i] = double(dx * dx + dy * dy);
            t.distance[i] = std::sqrt(t.squared[i]);
        }
    return t;
}

double psfShape(double r, double w) {
    // The value is 1 at r = 0 and exp(-1.385), about 0.25, at r = w; w must not be 0.
    double q = 1.177 * r / w;
    return std::exp(-q * q);
}

PsfTemplateSet PsfTemplateSet::compute(const DistanceTable& distances) {
    PsfTemplateSet set;
    set.templates_.resize(widthCount);
    for (int w = 1; w <= widthCount; ++w) {
        auto& t = set.templates_[static_cast<std::size_t>(w - 1)];
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = psfShape(distances.distance[i], double(w));
    }
    return set;
}

} // namespace orv

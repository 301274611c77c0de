#pragma once

#include <array>
#include <vector>

#include "state/MeasureObject.h"

namespace orv {

// Distances of every offset of the 51 x 51 neighbourhood from its centre.
struct DistanceTable {
    std::array<double, maskCells> distance{};
    std::array<double, maskCells> squared{};

    double at(int dx, int dy) const { return distance[static_cast<std::size_t>(maskIndex(dx, dy))]; }
    double squaredAt(int dx, int dy) const { return squared[static_cast<std::size_t>(maskIndex(dx, dy))]; }
    static DistanceTable compute();
};

// The point-spread model: g(r, w) = exp(-(1.177 r / w)^2).
double psfShape(double r, double w);

// Point-spread templates T_w(dx, dy) = psfShape(|(dx, dy)|, w) for the whole widths w = 1..20.
class PsfTemplateSet {
public:
    static constexpr int widthCount = 20;
    static PsfTemplateSet compute(const DistanceTable& distances);

    // Template of width w (1..20).
    const std::array<double, maskCells>& templateFor(int w) const {
        return templates_[static_cast<std::size_t>(w - 1)];
    }
    double at(int w, int dx, int dy) const {
        return templateFor(w)[static_cast<std::size_t>(maskIndex(dx, dy))];
    }

private:
    std::vector<std::array<double, maskCells>> templates_;
};

} // namespace orv

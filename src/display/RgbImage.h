#pragma once

#include <cstdint>
#include <vector>

#include "state/MeasureObject.h"

namespace orv {

// A 24-bit picture with direct row access: three bytes (R, G, B) per pixel, rows top to bottom.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    void resize(int w, int h, Rgb fill = {0, 0, 0});
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint8_t* row(int y) { return pixels.data() + std::size_t(y) * std::size_t(width) * 3; }
    const std::uint8_t* row(int y) const { return pixels.data() + std::size_t(y) * std::size_t(width) * 3; }
    Rgb at(int x, int y) const {
        const std::uint8_t* p = row(y) + std::size_t(x) * 3;
        return {p[0], p[1], p[2]};
    }
    void set(int x, int y, Rgb c) {
        std::uint8_t* p = row(y) + std::size_t(x) * 3;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
};

} // namespace orv

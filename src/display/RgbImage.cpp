/*
 * Sizes a picture and paints all of it in one colour; a negative width or height counts as 0.
 */
#include "display/RgbImage.h"

namespace orv {

void RgbImage::resize(int w, int h, Rgb fill) {
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    pixels.resize(count * 3);
    std::uint8_t* p = pixels.data();
    for (std::size_t i = 0; i < count; ++i, p += 3) {
        p[0] = fill.r;
        p[1] = fill.g;
        p[2] = fill.b;
    }
}

} // namespace orv

/*
 * Maps an object number 1..10 to its drawing colour and its letter, with a fixed fallback for
 * other numbers.
 */
#include "state/MeasureObject.h"

namespace orv {

Rgb objectColour(int k) {
    static constexpr Rgb colours[objectCount] = {
        {0, 0, 255},     {238, 170, 0},   {255, 0, 255}, {0, 128, 0},   {0, 255, 255},
        {192, 220, 192}, {192, 192, 192}, {0, 128, 128}, {128, 0, 128}, {128, 128, 128},
    };
    // A default Rgb is black.
    if (k < 1 || k > objectCount) return {};
    return colours[k - 1];
}

char objectLetter(int k) {
    return (k >= 1 && k <= objectCount) ? static_cast<char>('A' + k - 1) : '?';
}

} // namespace orv

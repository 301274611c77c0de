#pragma once

#include <array>
#include <cstdint>

namespace orv {

inline constexpr int maskHalf = 25;
inline constexpr int maskSide = 2 * maskHalf + 1; // 51
inline constexpr int maskCells = maskSide * maskSide;

// Index of offset (dx, dy), each in -25..25, in a 51 x 51 table; dx varies slowest.
constexpr int maskIndex(int dx, int dy) {
    return (dx + maskHalf) * maskSide + (dy + maskHalf);
}

// A 0/1 map over the 51 x 51 neighbourhood of an object's centre.
struct ObjectMask {
    std::array<std::uint8_t, maskCells> cells{};
    std::uint8_t& at(int dx, int dy) { return cells[static_cast<std::size_t>(maskIndex(dx, dy))]; }
    std::uint8_t at(int dx, int dy) const { return cells[static_cast<std::size_t>(maskIndex(dx, dy))]; }
    void clear() { cells.fill(0); }
};

enum class TrackingMode : std::int32_t { Drift = 0, Anchor = 1, Off = 2 };
enum class BackgroundShape : std::int32_t { Standard = 0, LunarLimb = 2 };

// One of the ten measurement regions (A..J). Object 1 is the target, 2 the tracking base.
struct MeasureObject {
    bool defined = false;
    bool selected = false;
    std::int32_t anchorX = 0;
    std::int32_t anchorY = 0;
    std::int32_t x = 100;
    std::int32_t y = 100;
    double xd = 0;
    double yd = 0;
    std::int32_t apertureRadius = 3;
    std::int32_t innerRadius = 5;
    std::int32_t outerRadius = 20;
    std::int32_t limbSin100 = 0;
    std::int32_t limbCos100 = 0;
    std::int32_t limbAngle = 0;
    std::int32_t limbHalfWidth = 0;
    std::int32_t innerRadiusShown = 0;
    BackgroundShape backgroundShape = BackgroundShape::Standard;
    std::int32_t fitRadius = 10;
    std::int32_t trackingRadius = 5;
    std::int32_t tolerance = 1;
    ObjectMask apertureMask;
    ObjectMask backgroundMask;
    ObjectMask apertureEdgeMask;
    ObjectMask backgroundOutlineMask;
    ObjectMask fitDiskMask;
    ObjectMask trackingDiskMask;
    ObjectMask peakSearchMask;
    TrackingMode trackingMode = TrackingMode::Drift;
    double apertureSum = 0;
    double backgroundSum = 0;
    double netSignal = 0;
    double referenceNetSignal = 0;
    std::int32_t psfIndex = 0;
    double referencePeak = 0;
    std::int32_t offsetFromBaseX = 0;
    std::int32_t offsetFromBaseY = 0;
};

inline constexpr int objectCount = 10;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The colour object k (1..10) is drawn in wherever it appears.
Rgb objectColour(int k);

// "A".."J" for objects 1..10.
char objectLetter(int k);

} // namespace orv

#pragma once

#include <array>
#include <cstdint>

#include "display/Canvas.h"
#include "display/RgbImage.h"
#include "state/MeasurementState.h"

namespace orv {

// The brightness controls of the frame display.
struct DisplaySettings {
    int blackLevel = 0;   // TrackBar1, 0..1023
    int whiteLevel = 256; // TrackBar2, 0..1023
    int gammaTenths = 10; // UpDown5, 2..20 (gamma = position / 10)
    int stretch = 10;     // ScrollBar7, 10..20 (scale = stretch / 10)
    bool operator==(const DisplaySettings&) const = default;
};

// Grey level 0..255 of a sample under the brightness controls. `bitDepth` 8 or 16; unmapped
// frames (8-bit FITS) show their samples as they are.
std::uint8_t toDisplayGrey(std::uint16_t sample, int bitDepth, const DisplaySettings& settings,
                           bool unmapped = false);

// toDisplayGrey for every possible sample, built once per refresh. Building again with the
// settings of the last build costs nothing, so a run does not recompute it frame after frame.
class GreyTable {
public:
    void build(int bitDepth, const DisplaySettings& settings, bool unmapped = false);
    std::uint8_t operator()(std::uint16_t sample) const { return table_[sample]; }

private:
    std::array<std::uint8_t, 65536> table_{};
    bool built_ = false;
    int builtDepth_ = 0;
    DisplaySettings builtSettings_;
    bool builtUnmapped_ = false;
};

// The loaded frame as a grey picture of the video's size.
void buildFrameImage(const FrameSource& source, const GreyTable& grey, RgbImage& image);

// Outlines the LED area in (255, 136, 255); rows and columns outside the picture are skipped.
void drawLedArea(RgbImage& image, const LedArea& area);

// Aperture edges and background outlines of every defined object (objects 1..definedObjectCount),
// centred on the object's current position when `useCurrentPositions`, otherwise on the position
// stored for it in frame `frame`'s record.
void drawObjectRegions(RgbImage& image, const MeasurementState& state, int frame, bool useCurrentPositions);

// Size of the image control at a stretch of s / 10.
Point scaledImageSize(int width, int height, int stretch);
// The image pixel under a point of the image control.
Point imagePixelAt(Point controlPoint, int stretch);

// Histogram of the loaded frame (8-bit: 251 bins; 16-bit: 1024 bins); the top-left 184 x 16
// pixels (where capture programs print their text) are not counted.
void drawHistogram(Canvas& canvas, const FrameSource& source);

// Radial profile of object k's star on frame `frame` with the fitted point-spread curve.
void drawProfile(Canvas& canvas, const MeasurementState& state, int k, int frame);

// The run strip: a bar for the current frame scaled by object 1's signal (nothing while
// stopRequest is set), and its blank state.
void drawRunStrip(Canvas& canvas, const MeasurementState& state, int frame);
void clearRunStrip(Canvas& canvas);

// What the strip already shows in the column drawn last. Every bar runs from row 2, so the bars
// of one column together cover one stretch of it, from `top` to `bottom`.
struct RunStripColumn {
    int x = -1;
    int top = 0;
    int bottom = -1;
};
// As drawRunStrip, but a bar inside what `column` already covers is left out: a long run puts
// hundreds of frames on each column, and the picture is the same without their bars.
void drawRunStrip(Canvas& canvas, const MeasurementState& state, int frame, RunStripColumn& column);

} // namespace orv

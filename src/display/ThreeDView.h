#pragma once

#include <cstdint>
#include <vector>

#include "display/Canvas.h"
#include "state/MeasureObject.h"
#include "video/FrameSource.h"

namespace orv {

// The star relief: the pixels around an object drawn as a surface of small quadrilaterals, seen
// from an angle the user turns, with the object's regions outlined on it.

enum class ThreeDProcessing { Off, Three, Five }; // neighbourhood of the noise reduction
enum class ThreeDFilter { MovingAverage, Median };

struct ThreeDSettings {
    double tiltDeg = 0;      // about the horizontal screen axis
    double yawDeg = 0;       // about the vertical axis
    double heightScale = 20; // a pixel value v stands v * heightScale / 10 units high
    ThreeDProcessing processing = ThreeDProcessing::Off;
    ThreeDFilter filter = ThreeDFilter::MovingAverage;
    bool showApertures = true;
};

struct Vertex3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

// The work tables of one view, kept so that they can be read back after drawing. Every table is
// indexed by (dx, dy) with dx varying slowest.
class ThreeDTables {
public:
    static constexpr int patchHalf = 27;
    static constexpr int patchSide = 2 * patchHalf + 1; // 55
    static constexpr int gridHalf = 25;
    static constexpr int gridSide = 2 * gridHalf + 1; // 51

    ThreeDTables();

    // Pixel values around the centre times heightScale / 10; a pixel outside the image is -1
    // before the scaling. dx, dy = -27 .. 27.
    double patch(int dx, int dy) const { return patch_[patchIndex(dx, dy)]; }
    // The same without the scaling.
    double rawPatch(int dx, int dy) const { return raw_[patchIndex(dx, dy)]; }
    // The patch after noise reduction, dx, dy = -25 .. 25.
    double filtered(int dx, int dy) const { return filtered_[gridIndex(dx, dy)]; }
    Vertex3 vertex(int dx, int dy) const { return vertices_[gridIndex(dx, dy)]; }
    Point screen(int dx, int dy) const { return screen_[gridIndex(dx, dy)]; }

    // Step 1: reads the patch around image pixel (x, y) of the loaded frame; 16-bit samples
    // count in units of 256. Any centre is accepted; only pixels inside the image are read, and
    // none when the frame is not held whole (FrameSource::hasFramePixels). A heightScale that is not finite
    // counts as 0.
    void readPatch(const FrameSource& source, std::int32_t x, std::int32_t y, double heightScale);
    // Step 2: the filtered table from the patch. A grid point with no pixel of the image in its
    // neighbourhood gets 0, the zero level.
    void reduceNoise(ThreeDProcessing processing, ThreeDFilter filter);
    // Step 3: vertices from the filtered table, turned by the two angles and projected to the
    // picture.
    void placeVertices(double tiltDeg, double yawDeg);

    // The three steps in turn.
    void compute(const FrameSource& source, std::int32_t x, std::int32_t y, const ThreeDSettings& settings);

private:
    static std::size_t patchIndex(int dx, int dy) {
        return static_cast<std::size_t>((dx + patchHalf) * patchSide + (dy + patchHalf));
    }
    static std::size_t gridIndex(int dx, int dy) {
        return static_cast<std::size_t>((dx + gridHalf) * gridSide + (dy + gridHalf));
    }

    std::vector<double> patch_;
    std::vector<double> raw_;
    std::vector<double> filtered_;
    std::vector<Vertex3> vertices_;
    std::vector<Point> screen_;
};

// A grid point where the mask's region ends: not on the border of the grid, inside the mask, and
// with a side neighbour outside it. False for any point off the grid.
bool isMaskEdgePoint(const ObjectMask& mask, int dx, int dy);

// The empty view: the picture filled white, then the pen black, width 1.
void drawThreeDBackground(Canvas& canvas);

// The surface from the placed vertices, back to front for the yaw angle, each cell filled white
// and outlined in black; unless the apertures are hidden, the outlines of the aperture region
// (red) and of the background region (backgroundColour) are drawn over the cells as the walk
// reaches them. Draws nothing else (no background).
void drawThreeDSurface(Canvas& canvas, const ThreeDTables& tables, const ThreeDSettings& settings,
                       const ObjectMask& apertureMask, const ObjectMask& backgroundMask,
                       Rgb backgroundColour);

// The whole view of object k (1..10) on the loaded frame: the background, then, when the frame is
// held, the tables computed around the object's position and the surface with the object's
// regions. Returns whether the surface was drawn.
bool drawThreeDStar(Canvas& canvas, ThreeDTables& tables, const FrameSource& source,
                    const MeasureObject& object, int k, const ThreeDSettings& settings);

} // namespace orv

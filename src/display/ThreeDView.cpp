#include "display/ThreeDView.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>

#include "base/Numeric.h"

namespace orv {

namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb white{255, 255, 255};
constexpr Rgb red{255, 0, 0};

// Degrees become radians with 3.14 rather than pi: the view's angles are defined that way.
constexpr double radiansPerDegree = 3.14 / 180.0;

// Where the zero level of the grid's centre lands on the picture.
constexpr int screenCentreX = 125;
constexpr int screenCentreY = 280;

// One pixel is 5 screen pixels wide; 3 units of value are one pixel of height.
constexpr double cellWidth = 5;
constexpr double unitsPerPixelHeight = 3;

// A screen coordinate; far-off values are held where a 32-bit int still draws them off the picture.
int screenCoordinate(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN / 2, INT_MAX / 2));
}

struct Offset {
    int dx = 0;
    int dy = 0;
};

// The painter's walk for one range of yaw: the cells are visited from the far side of the grid to
// the near side, so that nearer cells cover farther ones. P is the walk's point; the other three
// corners of its cell and the neighbours its outlines may run to are given relative to P.
struct Walk {
    bool outerIsDx = true;
    int outerFrom = 0;
    int outerStep = 1;
    int innerFrom = 0;
    int innerStep = 1;
    std::array<Offset, 3> cell;
    std::array<Offset, 4> outlineNeighbours;
};

const Walk& walkFor(double yawDeg) {
    constexpr int h = ThreeDTables::gridHalf;
    static const Walk fromLeft{
        true, -h, 1, h, -1, {{{0, -1}, {1, -1}, {1, 0}}}, {{{0, -1}, {1, -1}, {1, 0}, {1, 1}}}};
    static const Walk fromFront{
        false, -h, 1, -h, 1, {{{1, 0}, {1, 1}, {0, 1}}}, {{{1, 0}, {1, 1}, {0, 1}, {-1, 1}}}};
    static const Walk fromRight{
        true, h, -1, -h, 1, {{{0, 1}, {-1, 1}, {-1, 0}}}, {{{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}}};
    if (yawDeg < -45) return fromLeft;
    if (yawDeg >= 45) return fromRight;
    return fromFront; // NaN too
}

// The 5 x 5 square without its corners, and the 3 x 3 square.
constexpr std::array<Offset, 21> fivePoints = [] {
    std::array<Offset, 21> out{};
    std::size_t n = 0;
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j)
            if (!((i == 2 || i == -2) && (j == 2 || j == -2))) out[n++] = {i, j};
    return out;
}();
constexpr std::array<Offset, 9> threePoints = [] {
    std::array<Offset, 9> out{};
    std::size_t n = 0;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) out[n++] = {i, j};
    return out;
}();

} // namespace

ThreeDTables::ThreeDTables()
    : patch_(patchSide * patchSide, 0.0), raw_(patchSide * patchSide, 0.0),
      filtered_(gridSide * gridSide, 0.0), vertices_(gridSide * gridSide), screen_(gridSide * gridSide) {}

void ThreeDTables::readPatch(const FrameSource& source, std::int32_t x, std::int32_t y, double heightScale) {
    const double unit = source.bitDepth == 16 ? 1.0 / 256.0 : 1.0;
    // A scale that is not finite would turn black pixels into NaN, which has no order for the median.
    const double scale = std::isfinite(heightScale) ? heightScale / 10.0 : 0.0;
    const bool held = source.hasFramePixels();
    for (int dx = -patchHalf; dx <= patchHalf; ++dx) {
        // In 64 bits, so that a centre near either end of the int32 range cannot overflow.
        const std::int64_t column = std::int64_t(x) + dx;
        const bool columnInside = column >= 0 && column < source.width;
        for (int dy = -patchHalf; dy <= patchHalf; ++dy) {
            const std::int64_t row = std::int64_t(y) + dy;
            double v = -1;
            if (held && columnInside && row >= 0 && row < source.height)
                v = double(
                        source.sampleAt(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row))) *
                    unit;
            raw_[patchIndex(dx, dy)] = v;
            patch_[patchIndex(dx, dy)] = v * scale;
        }
    }
}

void ThreeDTables::reduceNoise(ThreeDProcessing processing, ThreeDFilter filter) {
    const Offset* points = nullptr;
    std::size_t pointCount = 0;
    switch (processing) {
    case ThreeDProcessing::Off:
        for (int dx = -gridHalf; dx <= gridHalf; ++dx)
            for (int dy = -gridHalf; dy <= gridHalf; ++dy) filtered_[gridIndex(dx, dy)] = patch(dx, dy);
        return;
    case ThreeDProcessing::Three:
        points = threePoints.data();
        pointCount = threePoints.size();
        break;
    case ThreeDProcessing::Five:
        points = fivePoints.data();
        pointCount = fivePoints.size();
        break;
    }

    std::array<double, fivePoints.size()> values{};
    for (int dx = -gridHalf; dx <= gridHalf; ++dx)
        for (int dy = -gridHalf; dy <= gridHalf; ++dy) {
            // Only pixels inside the image take part (the patch marks the others with -1).
            std::size_t count = 0;
            for (std::size_t i = 0; i < pointCount; ++i) {
                const int px = dx + points[i].dx;
                const int py = dy + points[i].dy;
                if (rawPatch(px, py) >= 0) values[count++] = patch(px, py);
            }
            double result = 0; // nothing inside the image: the zero level
            if (count > 0) {
                if (filter == ThreeDFilter::Median) {
                    // Descending order, the value at position (count + 1) / 2 counting from 1.
                    auto chosen = values.begin() + static_cast<std::ptrdiff_t>((count + 1) / 2 - 1);
                    std::nth_element(values.begin(), chosen,
                                     values.begin() + static_cast<std::ptrdiff_t>(count),
                                     std::greater<double>());
                    result = *chosen;
                } else {
                    double sum = 0;
                    for (std::size_t i = 0; i < count; ++i) sum += values[i];
                    result = double(nearest(sum / double(count)));
                }
            }
            filtered_[gridIndex(dx, dy)] = result;
        }
}

void ThreeDTables::placeVertices(double tiltDeg, double yawDeg) {
    const double yaw = yawDeg * radiansPerDegree;
    const double tilt = tiltDeg * radiansPerDegree;
    const double sinYaw = std::sin(yaw);
    const double cosYaw = std::cos(yaw);
    const double sinTilt = std::sin(tilt);
    const double cosTilt = std::cos(tilt);
    for (int dx = -gridHalf; dx <= gridHalf; ++dx)
        for (int dy = -gridHalf; dy <= gridHalf; ++dy) {
            const std::size_t i = gridIndex(dx, dy);
            // Up is negative y on the picture.
            const Vertex3 v{cellWidth * dx, -double(nearest(filtered_[i] / unitsPerPixelHeight)),
                            cellWidth * dy};
            vertices_[i] = v;
            // Turned about the vertical axis by the yaw, then about the horizontal axis by the
            // tilt, and projected straight onto the picture (depth is not needed further).
            const double xTurned = sinYaw * v.z + cosYaw * v.x;
            const double zTurned = cosYaw * v.z - sinYaw * v.x;
            const double yTilted = cosTilt * v.y - sinTilt * zTurned;
            screen_[i] = {screenCoordinate(nearest(xTurned) + screenCentreX),
                          screenCoordinate(nearest(yTilted) + screenCentreY)};
        }
}

void ThreeDTables::compute(const FrameSource& source, std::int32_t x, std::int32_t y,
                           const ThreeDSettings& settings) {
    readPatch(source, x, y, settings.heightScale);
    reduceNoise(settings.processing, settings.filter);
    placeVertices(settings.tiltDeg, settings.yawDeg);
}

bool isMaskEdgePoint(const ObjectMask& mask, int dx, int dy) {
    constexpr int h = ThreeDTables::gridHalf;
    if (dx <= -h || dx >= h || dy <= -h || dy >= h) return false;
    if (!mask.at(dx, dy)) return false;
    return !mask.at(dx - 1, dy) || !mask.at(dx + 1, dy) || !mask.at(dx, dy - 1) || !mask.at(dx, dy + 1);
}

void drawThreeDBackground(Canvas& canvas) {
    canvas.setPen(white);
    canvas.setBrush(white);
    canvas.rectangle({0, 0}, {337, 413});
    canvas.setPen(black, 1);
}

void drawThreeDSurface(Canvas& canvas, const ThreeDTables& tables, const ThreeDSettings& settings,
                       const ObjectMask& apertureMask, const ObjectMask& backgroundMask,
                       Rgb backgroundColour) {
    const Walk& walk = walkFor(settings.yawDeg);
    const struct {
        const ObjectMask& mask;
        Rgb colour;
    } regions[] = {{apertureMask, red}, {backgroundMask, backgroundColour}};

    canvas.setBrush(white);
    std::vector<Point> cell(4);
    const int steps = 2 * ThreeDTables::gridHalf; // the last row and column only close cells
    for (int outer = 0, a = walk.outerFrom; outer < steps; ++outer, a += walk.outerStep)
        for (int inner = 0, b = walk.innerFrom; inner < steps; ++inner, b += walk.innerStep) {
            const int dx = walk.outerIsDx ? a : b;
            const int dy = walk.outerIsDx ? b : a;
            cell[0] = tables.screen(dx, dy);
            for (std::size_t c = 0; c < walk.cell.size(); ++c)
                cell[c + 1] = tables.screen(dx + walk.cell[c].dx, dy + walk.cell[c].dy);
            canvas.polygon(cell);
            if (!settings.showApertures) continue;

            bool penChanged = false;
            for (const auto& region : regions) {
                if (!isMaskEdgePoint(region.mask, dx, dy)) continue;
                bool regionPen = false; // set on the first line, so that a lone point changes nothing
                for (const Offset& n : walk.outlineNeighbours) {
                    if (!isMaskEdgePoint(region.mask, dx + n.dx, dy + n.dy)) continue;
                    if (!regionPen) {
                        canvas.setPen(region.colour, 2);
                        regionPen = penChanged = true;
                    }
                    canvas.line(tables.screen(dx, dy), tables.screen(dx + n.dx, dy + n.dy));
                }
            }
            if (penChanged) canvas.setPen(black, 1);
        }
}

bool drawThreeDStar(Canvas& canvas, ThreeDTables& tables, const FrameSource& source,
                    const MeasureObject& object, int k, const ThreeDSettings& settings) {
    drawThreeDBackground(canvas);
    if (k < 1 || k > objectCount || !source.hasFramePixels()) return false;
    tables.compute(source, object.x, object.y, settings);
    drawThreeDSurface(canvas, tables, settings, object.apertureMask, object.backgroundMask, objectColour(k));
    return true;
}

} // namespace orv

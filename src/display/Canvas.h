#pragma once

#include <optional>
#include <string>
#include <vector>

#include "display/RgbImage.h"

namespace orv {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Font {
    std::string name = "Arial";
    int size = 9; // points
    bool bold = false;
    Rgb colour{0, 0, 0};
    bool operator==(const Font&) const = default;
};

// The drawing surface of every picture: graphs, profile, histogram, run strip. Coordinates are
// pixels from the top left. Shapes are outlined with the pen and filled with the brush (no brush:
// not filled). rectangle() and ellipse() take the bounding box with the right and bottom edges
// excluded, as GDI-style canvases do; line() leaves out its end point.
class Canvas {
public:
    virtual ~Canvas() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;

    virtual void setPen(Rgb colour, int width = 1) = 0;
    virtual void setBrush(std::optional<Rgb> colour) = 0;
    virtual void setFont(const Font& font) = 0;

    virtual void line(Point from, Point to) = 0;
    virtual void polyline(const std::vector<Point>& points) = 0;
    virtual void polygon(const std::vector<Point>& points) = 0;
    virtual void rectangle(Point topLeft, Point bottomRight) = 0;
    // Fills with the brush only, no outline.
    virtual void fillRect(Point topLeft, Point bottomRight) = 0;
    virtual void ellipse(Point topLeft, Point bottomRight) = 0;
    virtual void text(Point topLeft, const std::string& text) = 0;
    // Width and height of `text` in the current font.
    virtual Point textExtent(const std::string& text) const = 0;
    virtual void drawImage(const RgbImage& image, Point topLeft, Point bottomRight) = 0;
};

} // namespace orv

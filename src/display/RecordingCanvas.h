#pragma once

#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "display/Canvas.h"

namespace orv {

// One drawing call as recorded.
struct DrawOp {
    enum class Kind { Pen, Brush, Font, Line, Polyline, Polygon, Rectangle, FillRect, Ellipse, Text, Image };
    Kind kind = Kind::Line;
    Rgb colour;                // Pen, Brush
    int penWidth = 1;          // Pen
    bool hasBrush = true;      // Brush
    Font font;                 // Font
    std::vector<Point> points; // Line (2), Polyline, Polygon, Rectangle/FillRect/Ellipse/Image (2)
    std::string text;          // Text
    std::shared_ptr<const RgbImage> image; // Image
};

// A canvas that keeps the calls made on it. Tests assert on what was drawn; the window layer keeps
// its pictures as such lists and the desktop binding replays them onto real surfaces. Text sizes
// are estimated from the font size unless the surface it is shown on lends its own measure.
class RecordingCanvas : public Canvas {
public:
    using TextMeasure = std::function<Point(const Font& font, const std::string& text)>;

    RecordingCanvas(int width = 0, int height = 0) : width_(width), height_(height) {}

    int width() const override { return width_; }
    int height() const override { return height_; }
    void resize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    // Forgets everything drawn (the picture is blank again).
    void clear() { ops_.clear(); }

    void setPen(Rgb colour, int width = 1) override;
    void setBrush(std::optional<Rgb> colour) override;
    void setFont(const Font& font) override;
    void line(Point from, Point to) override;
    void polyline(const std::vector<Point>& points) override;
    void polygon(const std::vector<Point>& points) override;
    void rectangle(Point topLeft, Point bottomRight) override;
    void fillRect(Point topLeft, Point bottomRight) override;
    void ellipse(Point topLeft, Point bottomRight) override;
    void text(Point topLeft, const std::string& text) override;
    Point textExtent(const std::string& text) const override;
    // The real text sizes of the surface the drawing is replayed on, so that what is fitted to the
    // picture fits it on screen too. Kept across clear() and resize().
    void setTextMeasure(TextMeasure measure) { measure_ = std::move(measure); }
    void drawImage(const RgbImage& image, Point topLeft, Point bottomRight) override;

    const std::vector<DrawOp>& ops() const { return ops_; }
    // Plays the recorded calls onto another canvas.
    void replay(Canvas& target) const;

    // State as the recorded calls left it, so tests can ask which colour a line was drawn in.
    Rgb penColour() const { return pen_; }

private:
    int width_;
    int height_;
    Rgb pen_{0, 0, 0};
    Font font_;
    std::vector<DrawOp> ops_;
    TextMeasure measure_;
};

} // namespace orv

/*
 * Forwards each drawing call to another canvas, moving its points by a fixed origin on the way.
 * Pen, brush and font pass through unchanged and live on the target, so they stay set there after
 * drawing here. Nothing is clipped: the width and height are only reported, and a point beyond
 * them is still passed on.
 */
#pragma once

#include "display/Canvas.h"

namespace orv {

// A part of another canvas seen as a canvas of its own: its (0, 0) is `origin` of the target and
// it reports the part's size. Used to draw a picture's plot below a title band.
class OffsetCanvas : public Canvas {
public:
    // Holds the target by reference, so the target must outlive this object.
    OffsetCanvas(Canvas& target, Point origin, int width, int height)
        : target_(target), origin_(origin), width_(width), height_(height) {}

    int width() const override { return width_; }
    int height() const override { return height_; }
    void setPen(Rgb colour, int width = 1) override { target_.setPen(colour, width); }
    void setBrush(std::optional<Rgb> colour) override { target_.setBrush(colour); }
    void setFont(const Font& font) override { target_.setFont(font); }
    void line(Point from, Point to) override { target_.line(at(from), at(to)); }
    void polyline(const std::vector<Point>& points) override { target_.polyline(at(points)); }
    void polygon(const std::vector<Point>& points) override { target_.polygon(at(points)); }
    void rectangle(Point topLeft, Point bottomRight) override { target_.rectangle(at(topLeft), at(bottomRight)); }
    void fillRect(Point topLeft, Point bottomRight) override { target_.fillRect(at(topLeft), at(bottomRight)); }
    void ellipse(Point topLeft, Point bottomRight) override { target_.ellipse(at(topLeft), at(bottomRight)); }
    void text(Point topLeft, const std::string& text) override { target_.text(at(topLeft), text); }
    // An extent is a size rather than a position, so the origin is not added.
    Point textExtent(const std::string& text) const override { return target_.textExtent(text); }
    void drawImage(const RgbImage& image, Point topLeft, Point bottomRight) override {
        target_.drawImage(image, at(topLeft), at(bottomRight));
    }

private:
    // With origin (0, 30), the point (5, 10) becomes (5, 40).
    Point at(Point p) const { return {p.x + origin_.x, p.y + origin_.y}; }
    // Shifts a copy, so the caller's points stay as they were.
    std::vector<Point> at(std::vector<Point> points) const {
        for (Point& p : points) p = at(p);
        return points;
    }

    Canvas& target_;
    Point origin_;
    int width_;
    int height_;
};

} // namespace orv

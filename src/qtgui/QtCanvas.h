#pragma once

#include <QFont>
#include <QPainter>

#include "display/Canvas.h"

namespace orv::qt {

// Canvas drawn with QPainter on any paint device (a QImage for export, a widget on screen).
// Pens are cosmetic and unantialiased so that pixel positions match the drawing rules.
class QtCanvas : public Canvas {
public:
    QtCanvas(QPainter& painter, int width, int height);

    int width() const override { return width_; }
    int height() const override { return height_; }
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
    void drawImage(const RgbImage& image, Point topLeft, Point bottomRight) override;

private:
    QPainter& painter_;
    int width_;
    int height_;
    QColor fontColour_{0, 0, 0};
};

// A QImage that shares the pixels of an RgbImage (valid while the RgbImage is unchanged).
QImage wrapRgbImage(const RgbImage& image);

// The families the drawing rules name, mapped to metric-compatible fonts that ship everywhere.
QFont qtFont(const Font& font);

} // namespace orv::qt

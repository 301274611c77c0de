/*
 * Carries out Canvas drawing calls on a QPainter that the caller owns and must keep alive. Pen,
 * brush and font stay set in the painter, so each shape uses whatever was set last. The font
 * colour is held apart, because QPainter draws text with the pen.
 */
#include "qtgui/QtCanvas.h"

#include <QFontMetrics>
#include <QPolygon>

namespace orv::qt {

namespace {
QColor qColour(Rgb c) {
    return QColor(c.r, c.g, c.b);
}
QPolygon qPolygon(const std::vector<Point>& points) {
    QPolygon p;
    for (const Point& pt : points) p << QPoint(pt.x, pt.y);
    return p;
}
} // namespace

QFont qtFont(const Font& font) {
    QString family = QString::fromStdString(font.name);
    if (family == "Arial" || family == "Arial Narrow") family = "Liberation Sans";
    if (family == "Courier New") family = "Liberation Mono";
    if (family == "Times New Roman") family = "Liberation Serif";
    QFont f(family);
    // Qt rejects point sizes of zero or less, so those become 9.
    f.setPointSize(font.size > 0 ? font.size : 9);
    f.setBold(font.bold);
    return f;
}

QImage wrapRgbImage(const RgbImage& image) {
    // The row length is passed because QImage otherwise expects rows padded to four bytes: 5
    // pixels take 15 bytes here, not 16.
    return QImage(image.pixels.data(), image.width, image.height, image.width * 3, QImage::Format_RGB888);
}

QtCanvas::QtCanvas(QPainter& painter, int width, int height)
    : painter_(painter), width_(width), height_(height) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(QPen(Qt::black, 0));
    painter_.setBrush(Qt::white);
}

void QtCanvas::setPen(Rgb colour, int width) {
    QPen pen(qColour(colour));
    // Width 0 is Qt's cosmetic pen, one pixel wide under any painter scaling; a width of 3 is kept
    // as it is.
    pen.setWidth(width <= 1 ? 0 : width);
    painter_.setPen(pen);
}

void QtCanvas::setBrush(std::optional<Rgb> colour) {
    if (colour)
        painter_.setBrush(qColour(*colour));
    else
        painter_.setBrush(Qt::NoBrush);
}

void QtCanvas::setFont(const Font& font) {
    painter_.setFont(qtFont(font));
    fontColour_ = qColour(font.colour);
}

void QtCanvas::line(Point from, Point to) {
    painter_.drawLine(from.x, from.y, to.x, to.y);
}

void QtCanvas::polyline(const std::vector<Point>& points) {
    painter_.drawPolyline(qPolygon(points));
}

void QtCanvas::polygon(const std::vector<Point>& points) {
    painter_.drawPolygon(qPolygon(points));
}

// GDI bounding boxes leave out the right and bottom edges; Qt's outline covers width + 1 pixels.
void QtCanvas::rectangle(Point a, Point b) {
    // From x 10 to 20 the width passed is 9, and the one-pixel outline covers pixels 10 to 19.
    painter_.drawRect(a.x, a.y, b.x - a.x - 1, b.y - a.y - 1);
}

void QtCanvas::fillRect(Point a, Point b) {
    // No outline is drawn here, so the full difference is the width: 10 to 20 fills pixels 10 to
    // 19. Without a brush the area is filled white.
    painter_.fillRect(a.x, a.y, b.x - a.x, b.y - a.y,
                      painter_.brush().style() == Qt::NoBrush ? QBrush(Qt::white) : painter_.brush());
}

void QtCanvas::ellipse(Point a, Point b) {
    painter_.drawEllipse(a.x, a.y, b.x - a.x - 1, b.y - a.y - 1);
}

void QtCanvas::text(Point topLeft, const std::string& text) {
    // The shape pen is put back after the text, so later lines keep their colour and width.
    const QPen pen = painter_.pen();
    painter_.setPen(fontColour_);
    const QFontMetrics metrics(painter_.font());
    // drawText places the baseline, so the ascent is added to turn the top edge into one.
    painter_.drawText(topLeft.x, topLeft.y + metrics.ascent(), QString::fromStdString(text));
    painter_.setPen(pen);
}

Point QtCanvas::textExtent(const std::string& text) const {
    const QFontMetrics metrics(painter_.font());
    return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

void QtCanvas::drawImage(const RgbImage& image, Point a, Point b) {
    painter_.drawImage(QRect(a.x, a.y, b.x - a.x, b.y - a.y), wrapRgbImage(image));
}

} // namespace orv::qt

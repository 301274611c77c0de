/*
 * Turns each drawing call into an entry of one list and plays the list back in the same order onto
 * another canvas. The order matters because pen, brush and font changes are entries of their own,
 * which hold for the shapes after them. The latest font is also kept aside, so that text can be
 * measured while the drawing is still being recorded.
 */
#include "display/RecordingCanvas.h"

#include "base/Numeric.h"

namespace orv {

namespace {

// Fields the kind does not use keep their defaults.
DrawOp shape(DrawOp::Kind kind, std::vector<Point> points) {
    DrawOp op;
    op.kind = kind;
    op.points = std::move(points);
    return op;
}

// Characters, not bytes: continuation bytes of UTF-8 sequences are not counted.
std::size_t characterCount(const std::string& text) {
    std::size_t n = 0;
    // "é" is the bytes C3 A9: C3 & C0 is C0 and counts, A9 & C0 is 80 and does not, so it is one
    // character.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

void RecordingCanvas::setPen(Rgb colour, int width) {
    DrawOp op;
    op.kind = DrawOp::Kind::Pen;
    op.colour = colour;
    op.penWidth = width;
    ops_.push_back(std::move(op));
    pen_ = colour;
}

void RecordingCanvas::setBrush(std::optional<Rgb> colour) {
    DrawOp op;
    op.kind = DrawOp::Kind::Brush;
    // Without a brush the colour keeps its default, and this flag is what makes replay() pass on
    // "no brush".
    op.hasBrush = colour.has_value();
    if (colour) op.colour = *colour;
    ops_.push_back(std::move(op));
}

void RecordingCanvas::setFont(const Font& font) {
    DrawOp op;
    op.kind = DrawOp::Kind::Font;
    op.font = font;
    ops_.push_back(std::move(op));
    // textExtent() measures with this font, so set the font before asking for a size.
    font_ = font;
}

void RecordingCanvas::line(Point from, Point to) {
    ops_.push_back(shape(DrawOp::Kind::Line, {from, to}));
}

void RecordingCanvas::polyline(const std::vector<Point>& points) {
    ops_.push_back(shape(DrawOp::Kind::Polyline, points));
}

void RecordingCanvas::polygon(const std::vector<Point>& points) {
    ops_.push_back(shape(DrawOp::Kind::Polygon, points));
}

void RecordingCanvas::rectangle(Point topLeft, Point bottomRight) {
    ops_.push_back(shape(DrawOp::Kind::Rectangle, {topLeft, bottomRight}));
}

void RecordingCanvas::fillRect(Point topLeft, Point bottomRight) {
    ops_.push_back(shape(DrawOp::Kind::FillRect, {topLeft, bottomRight}));
}

void RecordingCanvas::ellipse(Point topLeft, Point bottomRight) {
    ops_.push_back(shape(DrawOp::Kind::Ellipse, {topLeft, bottomRight}));
}

void RecordingCanvas::text(Point topLeft, const std::string& text) {
    DrawOp op = shape(DrawOp::Kind::Text, {topLeft});
    op.text = text;
    ops_.push_back(std::move(op));
}

// A rough estimate for a proportional font at 96 dots per inch: an average character is about
// 0.6 em wide and a line is one em high.
Point RecordingCanvas::textExtent(const std::string& text) const {
    if (measure_) return measure_(font_, text);
    // Size 12 gives an em of 16 pixels, so four characters measure 38 (from 38.4) by 16.
    const double em = double(font_.size) * 96.0 / 72.0;
    return {static_cast<int>(nearest(0.6 * em * double(characterCount(text)))),
            static_cast<int>(nearest(em))};
}

void RecordingCanvas::drawImage(const RgbImage& image, Point topLeft, Point bottomRight) {
    DrawOp op = shape(DrawOp::Kind::Image, {topLeft, bottomRight});
    // The op owns a copy, so later changes to the caller's image do not alter the recording;
    // copies of the op share that one picture.
    op.image = std::make_shared<const RgbImage>(image);
    ops_.push_back(std::move(op));
}

// The target must not be this canvas: its calls would append to ops_ during the loop and
// invalidate the iteration. The target is left with the last recorded pen, brush and font.
void RecordingCanvas::replay(Canvas& target) const {
    for (const DrawOp& op : ops_) {
        switch (op.kind) {
        case DrawOp::Kind::Pen:
            target.setPen(op.colour, op.penWidth);
            break;
        case DrawOp::Kind::Brush:
            target.setBrush(op.hasBrush ? std::optional<Rgb>(op.colour) : std::nullopt);
            break;
        case DrawOp::Kind::Font:
            target.setFont(op.font);
            break;
        case DrawOp::Kind::Line:
            // The recording methods store both points for two-point shapes; at() would throw on a
            // shorter list instead of reading past its end.
            target.line(op.points.at(0), op.points.at(1));
            break;
        case DrawOp::Kind::Polyline:
            target.polyline(op.points);
            break;
        case DrawOp::Kind::Polygon:
            target.polygon(op.points);
            break;
        case DrawOp::Kind::Rectangle:
            target.rectangle(op.points.at(0), op.points.at(1));
            break;
        case DrawOp::Kind::FillRect:
            target.fillRect(op.points.at(0), op.points.at(1));
            break;
        case DrawOp::Kind::Ellipse:
            target.ellipse(op.points.at(0), op.points.at(1));
            break;
        case DrawOp::Kind::Text:
            target.text(op.points.at(0), op.text);
            break;
        case DrawOp::Kind::Image:
            if (op.image) target.drawImage(*op.image, op.points.at(0), op.points.at(1));
            break;
        }
    }
}

} // namespace orv

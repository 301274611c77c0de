/*
 * Checks that RecordingCanvas keeps a faithful list of the calls made on it, can play that list
 * into another canvas, and measures text in a predictable way. Other display tests compare
 * positions taken from such recordings, so a change in what is recorded or measured here shows up
 * there too.
 */
#include <gtest/gtest.h>

#include "display/RecordingCanvas.h"

namespace orv {
namespace {

// Images are compared by content, after checking that both sides have one, so neither pointer is
// followed when null. A failed ASSERT leaves this helper but not the calling test; the trace names
// the op that differs.
void expectSameOps(const std::vector<DrawOp>& a, const std::vector<DrawOp>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "op " << i);
        EXPECT_EQ(a[i].kind, b[i].kind);
        EXPECT_EQ(a[i].colour, b[i].colour);
        EXPECT_EQ(a[i].penWidth, b[i].penWidth);
        EXPECT_EQ(a[i].hasBrush, b[i].hasBrush);
        EXPECT_EQ(a[i].font, b[i].font);
        EXPECT_EQ(a[i].points, b[i].points);
        EXPECT_EQ(a[i].text, b[i].text);
        ASSERT_EQ(bool(a[i].image), bool(b[i].image));
        if (a[i].image) {
            EXPECT_EQ(a[i].image->width, b[i].image->width);
            EXPECT_EQ(a[i].image->height, b[i].image->height);
            EXPECT_EQ(a[i].image->pixels, b[i].image->pixels);
        }
    }
}

TEST(RecordingCanvas, ReplayReproducesEveryCall) {
    RgbImage picture;
    picture.resize(3, 2, {10, 20, 30});
    picture.set(2, 1, {255, 0, 7});
    Font font;
    font.name = "Courier New";
    font.size = 12;
    font.bold = true;
    font.colour = {1, 2, 3};

    RecordingCanvas first(120, 80);
    first.setPen({1, 2, 3}, 2);
    first.setBrush(Rgb{4, 5, 6});
    first.setFont(font);
    first.line({1, 2}, {3, 4});
    first.polyline({{0, 0}, {5, 5}, {9, 1}});
    first.polygon({{1, 1}, {4, 1}, {2, 6}});
    first.rectangle({0, 0}, {120, 80});
    first.setBrush(std::nullopt);
    first.fillRect({2, 3}, {4, 5});
    first.ellipse({10, 10}, {17, 17});
    first.text({5, 6}, "Frame 12");
    first.drawImage(picture, {0, 0}, {6, 4});
    // Setting the pen, brush or font is recorded as an op of its own, so the three setters at the
    // start, the brush cleared later and the eight drawing calls make 12.
    ASSERT_EQ(first.ops().size(), 12u);
    // Index 7 is the cleared brush, which must stay distinct from a brush of some colour.
    EXPECT_FALSE(first.ops()[7].hasBrush);

    RecordingCanvas second(120, 80);
    first.replay(second);
    expectSameOps(first.ops(), second.ops());
    // Replay goes through the second canvas's own setters, so its current pen is updated as well
    // as its list.
    EXPECT_EQ(second.penColour(), (Rgb{1, 2, 3}));
}

TEST(RecordingCanvas, KeepsItsOwnCopyOfADrawnImage) {
    RgbImage picture;
    picture.resize(2, 2, {50, 50, 50});
    RecordingCanvas canvas(10, 10);
    canvas.drawImage(picture, {0, 0}, {2, 2});
    picture.set(0, 0, {1, 1, 1}); // the next frame is built into the same picture
    picture.resize(5, 5);
    // Stops the test here if no image was kept, since the next lines dereference it.
    ASSERT_TRUE(canvas.ops().at(0).image);
    EXPECT_EQ(canvas.ops()[0].image->width, 2);
    EXPECT_EQ(canvas.ops()[0].image->at(0, 0), (Rgb{50, 50, 50}));
}

TEST(RecordingCanvas, TextExtentFollowsFontSizeAndCharacters) {
    RecordingCanvas canvas;
    Font font;
    font.size = 9; // 12 px at 96 dpi
    canvas.setFont(font);
    // Empty text has no width but still a full line height: 9 points * 96 / 72 = 12 pixels.
    EXPECT_EQ(canvas.textExtent(""), (Point{0, 12}));
    const Point five = canvas.textExtent("12:34");
    EXPECT_EQ(five.y, 12);
    EXPECT_GT(five.x, 0);
    // The degree sign is two bytes in UTF-8 but counts as one character. The literal is split
    // because "34" would otherwise be read as more hex digits of the \xB0 escape.
    EXPECT_EQ(canvas.textExtent("1\xC2\xB0"
                                "34"),
              (Point{canvas.textExtent("1234").x, 12})); // 4 characters
    font.size = 18;
    canvas.setFont(font);
    const Point big = canvas.textExtent("12:34");
    EXPECT_EQ(big.y, 24);
    // Doubling the font size doubles the width up to one pixel of rounding.
    EXPECT_NEAR(big.x, 2 * five.x, 1);
    EXPECT_GT(canvas.textExtent("12:345").x, big.x);
}

TEST(RecordingCanvas, ClearForgetsTheDrawing) {
    RecordingCanvas canvas(10, 10);
    canvas.line({0, 0}, {5, 5});
    canvas.clear();
    EXPECT_TRUE(canvas.ops().empty());
    canvas.resize(30, 20);
    EXPECT_EQ(canvas.width(), 30);
    EXPECT_EQ(canvas.height(), 20);
}

} // namespace
} // namespace orv

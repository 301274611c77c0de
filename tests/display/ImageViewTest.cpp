#include <gtest/gtest.h>

#include <cmath>

#include "display/FrameDisplay.h"
#include "display/ImageView.h"

namespace orv {
namespace {

// The frame pixel a click at view point `at` chooses, through the image control as the window
// passes it on.
Point pixelUnder(Point at, Point view, Point shown, int stretch) {
    return imagePixelAt(imageControlPoint(at, view, shown), stretch);
}

// The view point at the middle of frame pixel p's square.
Point middleOf(Point p, Point view, Point frame) {
    return {static_cast<int>(std::floor((p.x + 0.5) * view.x / frame.x)),
            static_cast<int>(std::floor((p.y + 0.5) * view.y / frame.y))};
}

TEST(ImageViewTest, TheWholeFrameFitsItsPaneInProportion) {
    struct Case {
        Point shown, pane, expected;
    };
    for (const Case c : {Case{{640, 480}, {590, 330}, {440, 330}}, Case{{2000, 1500}, {1200, 900}, {1200, 900}},
                         Case{{2000, 1500}, {590, 330}, {440, 330}}, Case{{160, 120}, {900, 400}, {533, 400}},
                         Case{{640, 480}, {0, 0}, {1, 1}}}) {
        const Point view = imageViewSize(c.shown, c.pane, 0);
        EXPECT_EQ(view, c.expected) << c.shown.x << "x" << c.shown.y << " in " << c.pane.x << "x" << c.pane.y;
    }
    // Magnified, the view is the control's size times the zoom, whatever the pane.
    for (int item = 1; item < imageViewItems; ++item)
        EXPECT_EQ(imageViewSize({640, 480}, {590, 330}, item), (Point{640 * item, 480 * item}));
}

// A click on the middle of a pixel chooses the same frame pixel at every zoom: the pixel itself at
// the frame's own scale, and at a stretch the one the stretch's rounding gives on the control at
// its own size. Shown whole and smaller than the frame, it chooses a pixel within a screen pixel's
// reach of it.
TEST(ImageViewTest, AClickLandsOnTheSameFramePixelAtEveryZoom) {
    const Point frame{640, 480};
    const Point pane{590, 330};
    for (const int stretch : {10, 13, 15, 20}) {
        const Point shown = scaledImageSize(frame.x, frame.y, stretch);
        for (const Point p : {Point{0, 0}, Point{1, 1}, Point{319, 241}, Point{500, 17}, Point{639, 479}}) {
            const Point atOne = pixelUnder(middleOf(p, shown, frame), shown, shown, stretch);
            if (stretch == 10) {
                EXPECT_EQ(atOne, p);
            }
            EXPECT_LE(std::abs(atOne.x - p.x), 1);
            for (int item = 1; item < imageViewItems; ++item) {
                const Point view = imageViewSize(shown, pane, item);
                EXPECT_EQ(pixelUnder(middleOf(p, view, frame), view, shown, stretch), atOne)
                    << "stretch " << stretch << " zoom " << item << " pixel " << p.x << "," << p.y;
            }
            const Point whole = imageViewSize(shown, pane, 0);
            const Point chosen = pixelUnder(middleOf(p, whole, frame), whole, shown, stretch);
            const double reach = double(frame.x) / whole.x;
            EXPECT_LE(std::abs(chosen.x - p.x), reach) << "stretch " << stretch << " pixel " << p.x;
            EXPECT_LE(std::abs(chosen.y - p.y), reach) << "stretch " << stretch << " pixel " << p.y;
        }
    }
    // Clicks at the view's edges stay on the frame.
    const Point view = imageViewSize(frame, pane, 0);
    EXPECT_EQ(pixelUnder({view.x - 1, view.y - 1}, view, frame, 10), (Point{639, 479}));
    EXPECT_EQ(pixelUnder({-5, view.y + 9}, view, frame, 10), (Point{0, 479}));
}

} // namespace
} // namespace orv

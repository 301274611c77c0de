/*
 * Checks how a frame's samples become an RGB picture and what is then painted over it. The first
 * tests load small synthetic frames, build a grey table and compare the resulting pixels. The
 * overlay tests start from a picture of one flat colour, draw on it and collect the pixels that
 * changed, so a stray pixel fails a test just as a missing one does. The last test covers the
 * rounding between picture size and control size.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "display/FrameDisplay.h"
#include "photometry/SyntheticFrames.h"

namespace orv {
namespace {

using test::Samples;

constexpr Rgb ledColour{255, 136, 255};
constexpr Rgb edgeColour{255, 136, 136};
// Has to differ from every colour the overlays draw, because paintedPixels recognises a painted
// pixel only by its no longer having this value.
constexpr Rgb backdrop{7, 7, 7};

Rgb grey(std::uint8_t g) {
    return {g, g, g};
}

// A 5 x 3 frame whose samples cover both ends of the range.
Samples rampSamples(int depth) {
    const int top = depth == 16 ? 65535 : 255;
    Samples s(15);
    // Multiplying before dividing makes the last sample exactly the top value. At 8 bits the ramp
    // runs 0, 18, 36 and so on up to 255.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint16_t>(i * std::size_t(top) / 14);
    return s;
}

TEST(DisplayImage, EveryPixelIsTheGreyOfItsSample) {
    for (int depth : {8, 16}) {
        MeasurementState state;
        const Samples s = rampSamples(depth);
        test::loadFrameIntoState(state, 5, 3, depth, s);
        DisplaySettings settings;
        // At 8 bits these levels put the ramp's 0 and 18 below black, 36 to 145 in between and 163
        // upwards at white, so clipping at both ends is covered too.
        settings.blackLevel = 40;
        settings.whiteLevel = 300;
        GreyTable table;
        table.build(depth, settings);

        RgbImage image;
        image.resize(9, 9, {1, 2, 3}); // a picture of another size from the previous video
        buildFrameImage(state.source, table, image);
        ASSERT_EQ(image.width, 5);
        ASSERT_EQ(image.height, 3);
        // 5 x 3 pixels at three bytes each; a buffer kept from the 9 x 9 picture would be longer.
        ASSERT_EQ(image.pixels.size(), 45u);
        // The expected grey comes from the direct mapping of each sample, so this checks the table
        // lookup and the row by row pixel order together.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(image.at(x, y), grey(toDisplayGrey(s[std::size_t(y * 5 + x)], depth, settings)))
                    << depth << "-bit " << x << "," << y;
    }
}

TEST(DisplayImage, UndecodedColourFramesStayBlack) {
    MeasurementState state;
    test::loadFrameIntoState(state, 5, 3, 8, Samples(15, 200));
    GreyTable table;
    table.build(8, {});
    RgbImage image;
    // The picture already has the right size and is not black, so the test passes only if black is
    // really written.
    image.resize(5, 3, {9, 9, 9});

    state.source.serHeader.colorId = 8; // a Bayer mosaic
    buildFrameImage(state.source, table, image);
    for (std::uint8_t b : image.pixels) ASSERT_EQ(b, 0);

    // The header is that of the last SER opened; a FITS set shown now is drawn.
    state.source.videoKind = VideoKind::FITS;
    // The colour id is still 8 here. Only the video kind has changed, and that alone must bring
    // the samples back.
    buildFrameImage(state.source, table, image);
    EXPECT_EQ(image.at(4, 2), grey(255));
}

TEST(DisplayImage, RowsMissingFromTheBufferStayBlack) {
    MeasurementState state;
    test::loadFrameIntoState(state, 5, 3, 16, Samples(15, 65535));
    // That is 23 bytes. The third row needs bytes 20 to 29, so its first sample is still complete,
    // yet the whole row is expected black.
    state.source.pixelBuffer.resize(2 * 5 * 2 + 3); // two rows and a bit
    GreyTable table;
    table.build(16, {});
    RgbImage image;
    image.resize(5, 3, {9, 9, 9});
    buildFrameImage(state.source, table, image);
    EXPECT_EQ(image.at(4, 1), grey(255));
    for (int x = 0; x < 5; ++x) EXPECT_EQ(image.at(x, 2), grey(0)) << x;
}

// The coloured pixels of a picture that was all `backdrop`.
std::set<std::pair<int, int>> paintedPixels(const RgbImage& image) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) != backdrop) out.insert({x, y});
    return out;
}

TEST(DisplayOverlay, LedAreaOutlineSkipsWhatLiesOutsideThePicture) {
    RgbImage image;
    image.resize(10, 8, backdrop);
    LedArea area;
    area.shown = true;
    area.x = 5; // columns 3..7
    area.y = 1; // rows -2..4: the top row is above the picture
    area.halfWidth = 3;
    area.halfHeight = 4;
    drawLedArea(image, area);

    std::set<std::pair<int, int>> expected;
    // The outline lies one pixel inside the half sizes: columns 5 - 2 to 5 + 2, rows 1 - 3 to 1 +
    // 3. Row -2 is cut off, which leaves the bottom row and the two sides; the set absorbs the
    // shared corners.
    for (int x = 3; x <= 7; ++x) expected.insert({x, 4});
    for (int y = 0; y <= 4; ++y) {
        expected.insert({3, y});
        expected.insert({7, y});
    }
    EXPECT_EQ(paintedPixels(image), expected);
    for (const auto& [x, y] : expected) EXPECT_EQ(image.at(x, y), ledColour);

    // Partly off to the right and the bottom: only the left column and top row are inside.
    image.resize(10, 8, backdrop);
    // Columns 9 to 11 and rows 6 to 8 on a 10 x 8 picture, so only column 9 in rows 6 and 7
    // remains.
    area.x = 10;
    area.y = 7;
    area.halfWidth = 2;
    area.halfHeight = 2;
    drawLedArea(image, area);
    EXPECT_EQ(paintedPixels(image), (std::set<std::pair<int, int>>{{9, 6}, {9, 7}}));

    // Resizing to the same size must also refill the picture, or the previous outline would still
    // be counted. The area itself still overlaps the picture, so only the flag can suppress it.
    image.resize(10, 8, backdrop);
    area.shown = false;
    drawLedArea(image, area);
    EXPECT_TRUE(paintedPixels(image).empty());
}

class DisplayOverlayObjects : public ::testing::Test {
protected:
    MeasurementState state;
    RgbImage image;

    void SetUp() override {
        state.allocateFrames(3);
        image.resize(200, 60, backdrop);
    }

    // Object k at (x, y): its aperture edge holds (1, 0) and (0, 2), its background outline
    // (0, 2) and (0, -3); (0, 2) is in both, so the outline colour shows there.
    void place(int k, int x, int y) {
        // The masks are addressed by offset from the object's centre. Marks are only added, so a
        // test can set further ones after this call.
        MeasureObject& o = state.object(k);
        state.setDefined(true, k);
        o.x = x;
        o.y = y;
        o.apertureEdgeMask.at(1, 0) = 1;
        o.apertureEdgeMask.at(0, 2) = 1;
        o.backgroundOutlineMask.at(0, 2) = 1;
        o.backgroundOutlineMask.at(0, -3) = 1;
    }
};

TEST_F(DisplayOverlayObjects, OutlineColourByObjectAndCurrentObject) {
    const Rgb current[] = {{136, 255, 255}, {255, 255, 136}, {255, 136, 255},
                           {136, 255, 136}, {255, 255, 136}, {136, 136, 204}};
    const Rgb other[] = {{68, 170, 170}, {170, 170, 68},  {170, 68, 170},
                         {68, 170, 68},  {170, 170, 136}, {68, 68, 170}};
    for (int k = 1; k <= 9; ++k) place(k, 20 * k, 20);
    for (int cur = 1; cur <= 9; ++cur) {
        // Every object takes a turn as the current one, so both colour tables are checked in full.
        state.selectObject(cur);
        image.resize(200, 60, backdrop);
        drawObjectRegions(image, state, 0, true);
        for (int k = 1; k <= 9; ++k) {
            const int x = 20 * k;
            SCOPED_TRACE(testing::Message() << "object " << k << ", current " << cur);
            EXPECT_EQ(image.at(x + 1, 20), edgeColour);
            if (k <= 6) {
                const Rgb want = k == cur ? current[k - 1] : other[k - 1];
                EXPECT_EQ(image.at(x, 22), want);
                EXPECT_EQ(image.at(x, 17), want);
            } else {
                // Objects 7..10 keep their aperture edge but have no outline.
                EXPECT_EQ(image.at(x, 22), edgeColour);
                EXPECT_EQ(image.at(x, 17), backdrop);
            }
        }
        // Objects 1 to 6 show three pixels each, since (0, 2) is shared by both masks; objects 7
        // to 9 show just their two edge pixels.
        EXPECT_EQ(paintedPixels(image).size(), 6u * 3u + 3u * 2u);
    }
}

TEST_F(DisplayOverlayObjects, OnlyObjectsUpToTheFirstUndefinedOneAreDrawn) {
    // Object 2 stays undefined, so object 3 must not appear although it is defined itself.
    place(1, 20, 20);
    place(3, 60, 20);
    state.selectObject(1);
    drawObjectRegions(image, state, 0, true);
    EXPECT_EQ(image.at(21, 20), edgeColour);
    EXPECT_EQ(image.at(61, 20), backdrop);
}

TEST_F(DisplayOverlayObjects, CentreIsCurrentOrStoredPosition) {
    place(1, 20, 20);
    state.selectObject(1);
    // The stored position differs from the current (20, 20), so the painted pixels tell which one
    // was used: the last argument false takes frame 2's record, true the object's own position.
    state.frameRecord(2).object(1).x = 50;
    state.frameRecord(2).object(1).y = 30;

    drawObjectRegions(image, state, 2, false);
    EXPECT_EQ(paintedPixels(image), (std::set<std::pair<int, int>>{{51, 30}, {50, 32}, {50, 27}}));

    image.resize(200, 60, backdrop);
    drawObjectRegions(image, state, 2, true);
    EXPECT_EQ(paintedPixels(image), (std::set<std::pair<int, int>>{{21, 20}, {20, 22}, {20, 17}}));
}

TEST_F(DisplayOverlayObjects, PixelsOutsideThePictureAreSkipped) {
    place(1, 0, 59);  // (1, 0) inside; (0, 2) below the bottom; (0, -3) inside
    // Column 200 of row 1 would be (0, 2) in a row by row buffer, so a missing column check would
    // show up as an extra pixel there.
    place(2, 199, 1); // (1, 0) right of the edge; (0, -3) above the top; (0, 2) inside
    state.object(1).apertureEdgeMask.at(-25, 25) = 1;
    state.object(1).apertureEdgeMask.at(0, 1) = 1; // the row just below the picture
    state.selectObject(1);
    drawObjectRegions(image, state, 0, true);
    EXPECT_EQ(paintedPixels(image), (std::set<std::pair<int, int>>{{1, 59}, {0, 56}, {199, 3}}));
}

TEST(DisplayScale, ControlSizeAndImagePixel) {
    struct SizeCase {
        int w, h, stretch;
        Point size;
    };
    // The stretch is in tenths: 101 x 1.3 = 131.3 gives 131 and 3 x 1.3 = 3.9 gives 4.
    const SizeCase sizes[] = {
        {640, 480, 15, {960, 720}},  {640, 480, 10, {640, 480}},
        {640, 480, 20, {1280, 960}}, {333, 111, 15, {500, 166}}, // 499.5 and 166.5 go to the even neighbour
        {101, 3, 13, {131, 4}},
    };
    for (const SizeCase& c : sizes)
        EXPECT_EQ(scaledImageSize(c.w, c.h, c.stretch), c.size) << c.w << "x" << c.h << " at " << c.stretch;

    struct PixelCase {
        Point control;
        int stretch;
        Point pixel;
    };
    // The way back divides by the stretch, with halves again going to even: 25 and 35 at 20 give
    // 12.5 -> 12 and 17.5 -> 18. The far corner (960, 720) gives (640, 480), one past the last
    // pixel of a 640 x 480 picture, so callers must check the range themselves.
    const PixelCase pixels[] = {
        {{960, 720}, 15, {640, 480}}, {{15, 45}, 20, {8, 22}}, // 7.5 and 22.5
        {{25, 35}, 20, {12, 18}},     {{13, 7}, 13, {10, 5}},  {{0, 0}, 17, {0, 0}},
    };
    for (const PixelCase& c : pixels)
        EXPECT_EQ(imagePixelAt(c.control, c.stretch), c.pixel)
            << c.control.x << "," << c.control.y << " at " << c.stretch;
}

} // namespace
} // namespace orv

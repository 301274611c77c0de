/*
 * Drives the 3D star window through a scripted port and a recording canvas, so no real display is
 * needed. A test puts a value into a control, calls the matching handler itself, then reads the
 * angles, the tables or the operations left on the canvas. The shared fixture holds one bright
 * pixel on black, which makes heights, filter results and screen positions computable by hand; the
 * last test goes through a video file instead. A drawing has to come before the tables or
 * operations are read, since both describe the latest picture.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "photometry/Masks.h"
#include "photometry/SyntheticFrames.h"
#include "support/TestSupport.h"
#include "ui/ThreeD.h"
#include "video/VideoOpening.h"

namespace orv {
namespace {

using ui::TThreeD;

// The pointers lead into the canvas's own list, so use them before the next drawing replaces that
// list.
std::vector<const DrawOp*> opsOf(const RecordingCanvas& c, DrawOp::Kind kind) {
    std::vector<const DrawOp*> out;
    for (const DrawOp& op : c.ops())
        if (op.kind == kind) out.push_back(&op);
    return out;
}

// An 80 x 80 8-bit frame, black but for one pixel of 255 at (40, 40), with object 1 placed and
// selected there.
struct Window {
    ui::ScriptedUiPort port;
    MeasurementState state;
    // Must stay below port and state: members are built in declaration order and this one is
    // constructed from both. The constructor body fills state afterwards, and the window sees
    // those changes.
    TThreeD w{port, state};

    explicit Window(bool withObject = true, bool withVideo = true) {
        if (withVideo) {
            test::Samples s(80 * 80, 0);
            // Samples run row by row, so (40, 40) is index 40 * 80 + 40 = 3240.
            s[40 * 80 + 40] = 255;
            test::loadFrameIntoState(state, 80, 80, 8, s);
        }
        if (withObject) {
            state.object(1).defined = true;
            state.object(1).x = 40;
            state.object(1).y = 40;
            buildMasks(state, 1, ApertureControls{});
            state.selectObject(1);
        }
    }
    // The returned reference outlives the temporary vector because it belongs to the canvas. Call
    // this after a drawing with object and video; without a polygon, front() would be undefined.
    const std::vector<Point>& firstCell() const {
        return opsOf(w.Image1.canvas, DrawOp::Kind::Polygon).front()->points;
    }
};

TEST(ThreeDForm, StartsWithItsControlsAndFollowsTheFrames) {
    Window f;
    const TThreeD& w = f.w;
    EXPECT_EQ(w.caption, "3D image of star");
    EXPECT_EQ(w.Image1.canvas.width(), 262);
    EXPECT_EQ(w.Image1.canvas.height(), 414);
    EXPECT_EQ(w.RadioGroup3.caption, "Processing size");
    EXPECT_EQ(w.RadioGroup3.items, (std::vector<std::string>{"5", "3", "OFF"}));
    EXPECT_EQ(w.RadioGroup3.items[std::size_t(w.RadioGroup3.itemIndex)], "OFF");
    EXPECT_EQ(w.RadioGroup2.caption, "Noise reduction");
    EXPECT_EQ(w.RadioGroup2.items, (std::vector<std::string>{"Moving average", "Median"}));
    EXPECT_EQ(w.RadioGroup2.items[std::size_t(w.RadioGroup2.itemIndex)], "Moving average");
    EXPECT_EQ(w.RadioGroup1.caption, "Aperture");
    EXPECT_EQ(w.RadioGroup1.items, (std::vector<std::string>{"Show", "Hide"}));
    EXPECT_EQ(w.RadioGroup1.items[std::size_t(w.RadioGroup1.itemIndex)], "Show");
    EXPECT_EQ(w.Button1.caption, "Close");
    EXPECT_EQ(w.Button5.caption, "Button5");
    EXPECT_EQ(w.SpeedButton1.caption, "");
    EXPECT_EQ((std::array{w.TrackBar1.min, w.TrackBar1.max, w.TrackBar1.position}), (std::array{-90, 90, 0}));
    EXPECT_EQ((std::array{w.TrackBar2.min, w.TrackBar2.max, w.TrackBar2.position}), (std::array{0, 50, 30}));
    // The bar works in reverse: position 30 gives scale 20, and a higher position gives a flatter
    // picture.
    EXPECT_EQ(w.heightScale, 50 - w.TrackBar2.position);
    EXPECT_EQ(w.tiltDeg, 0);
    EXPECT_EQ(w.yawDeg, 0);
    EXPECT_TRUE(w.threeDLive);
    EXPECT_FALSE(w.visible);
}

TEST(ThreeDForm, NoObjectOrNoVideoShowsOnlyTheWhiteBackground) {
    const struct { bool object, video; } cases[] = {{false, true}, {true, false}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "object " << c.object << " video " << c.video);
        Window f(c.object, c.video);
        f.w.ThreeDGraphDraw();
        f.w.ThreeDGraphDraw(); // each drawing starts a blank picture
        const std::vector<DrawOp>& ops = f.w.Image1.canvas.ops();
        ASSERT_EQ(ops.size(), 4u);
        EXPECT_EQ(ops[2].kind, DrawOp::Kind::Rectangle);
        // The rectangle reaches x = 337, past the canvas width of 262, and ends at the last row,
        // 413.
        EXPECT_EQ(ops[2].points, (std::vector<Point>{{0, 0}, {337, 413}}));
        EXPECT_EQ(ops[3].colour, (Rgb{0, 0, 0}));
    }
}

TEST(ThreeDForm, BothAnglesZeroShowTheStarFromTheSide) {
    Window f;
    f.w.FormActivate();
    const ThreeDTables& t = f.w.tables();
    // Seen from the side, dy is pure depth and changes neither coordinate. Screen x runs from 125
    // - 125 = 0 to 125 + 125 = 250, and the zero level lies at y = 280.
    for (int dx = -25; dx <= 25; ++dx)
        for (int dy = -25; dy <= 25; ++dy) {
            ASSERT_EQ(t.screen(dx, dy).x, 125 + 5 * dx);
            // The star pixel (255 at heightScale 20) stands 170 pixels above the zero level.
            ASSERT_EQ(t.screen(dx, dy).y, dx == 0 && dy == 0 ? 110 : 280);
        }
    // 51 x 51 grid points enclose 50 x 50 = 2500 cells, one polygon for each.
    EXPECT_EQ(opsOf(f.w.Image1.canvas, DrawOp::Kind::Polygon).size(), 2500u);
    // The aperture outline in red, the background's in the object's colour.
    bool red = false, own = false;
    for (const DrawOp* pen : opsOf(f.w.Image1.canvas, DrawOp::Kind::Pen)) {
        red = red || (pen->colour == Rgb{255, 0, 0} && pen->penWidth == 2);
        own = own || (pen->colour == objectColour(1) && pen->penWidth == 2);
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(own);
}

TEST(ThreeDForm, TrackBar2SetsTheHeightScale) {
    Window f;
    f.w.TrackBar2.position = 50;
    // The position is a plain number, so setting it triggers nothing; the scale changes when the
    // handler runs.
    f.w.TrackBar2Change();
    EXPECT_EQ(f.w.heightScale, 0);
    f.w.SpeedButton1Click(); // tilted, so that a height would show
    for (int dx = -25; dx <= 25; ++dx)
        for (int dy = -25; dy <= 25; ++dy) ASSERT_EQ(f.w.tables().vertex(dx, dy).y, 0);

    f.w.TrackBar2.position = 0;
    f.w.TrackBar2Change();
    EXPECT_EQ(f.w.heightScale, 50);
    // Upward is negative. The tilt of one button step is still set here, yet the value is the full
    // height, so vertex() is read before the rotation is applied.
    EXPECT_EQ(f.w.tables().vertex(0, 0).y, -425); // 255 * 5 / 3
}

TEST(ThreeDForm, YawBeyondNinetyIgnoresTheTrackBar) {
    Window f;
    TThreeD& w = f.w;
    w.TrackBar1.position = 89;
    w.TrackBar1Change();
    EXPECT_EQ(w.yawDeg, 89);
    // This button turns by 30 degrees, 89 to 119, while the bar is held at its maximum of 90.
    w.Button3Click();
    EXPECT_EQ(w.yawDeg, 119);
    EXPECT_EQ(w.TrackBar1.position, 90);
    // Redrawn from the right-hand side: the walk starts at grid point (25, -25).
    EXPECT_EQ(f.firstCell().front(), w.tables().screen(25, -25));

    w.TrackBar1.position = 10;
    w.TrackBar1Change();
    EXPECT_EQ(w.yawDeg, 119);
    // Past 90 both buttons that increase the yaw are refused as well; the way back is
    // SpeedButton4, in steps of 3.
    w.Button3Click();
    w.SpeedButton3Click();
    EXPECT_EQ(w.yawDeg, 119);

    w.SpeedButton4Click();
    EXPECT_EQ(w.yawDeg, 116);
    EXPECT_EQ(w.TrackBar1.position, 90);
    // Nine more steps take 27 from 116 and give 89. That is within the bar's range again, so the
    // bar follows the angle and its handler works once more.
    for (int i = 0; i < 9; ++i) w.SpeedButton4Click();
    EXPECT_EQ(w.yawDeg, 89);
    EXPECT_EQ(w.TrackBar1.position, 89);
    w.TrackBar1.position = 10;
    w.TrackBar1Change();
    EXPECT_EQ(w.yawDeg, 10);
    EXPECT_EQ(f.firstCell().front(), w.tables().screen(-25, -25));
}

TEST(ThreeDForm, AngleButtonsStopAtTheirLimits) {
    Window f;
    TThreeD& w = f.w;
    // Steps are 3 degrees, so 87 is reached after 29 clicks and the other 11 change nothing. Going
    // down to -87 takes 58 of the 80 clicks below.
    for (int i = 0; i < 40; ++i) w.SpeedButton1Click();
    EXPECT_EQ(w.tiltDeg, 87);
    for (int i = 0; i < 80; ++i) w.SpeedButton2Click();
    EXPECT_EQ(w.tiltDeg, -87);

    w.TrackBar1.position = -89;
    w.TrackBar1Change();
    w.SpeedButton4Click();
    EXPECT_EQ(w.yawDeg, -92); // the last step may pass -90; the track bar stops at its end
    EXPECT_EQ(w.TrackBar1.position, -90);
    // At -92 the limit is already passed, so this click is refused.
    w.SpeedButton4Click();
    EXPECT_EQ(w.yawDeg, -92);
    EXPECT_EQ(f.firstCell().front(), w.tables().screen(-25, 25)); // drawn from the left-hand side

    w.Button2Click();
    EXPECT_EQ(w.tiltDeg, 0);
    EXPECT_EQ(w.yawDeg, 0);
    EXPECT_EQ(w.TrackBar1.position, 0);
    EXPECT_EQ(w.tables().screen(3, 20).x, 125 + 15); // the side view again
}

TEST(ThreeDForm, RadioGroupsChooseTheNoiseReductionAndTheOutlines) {
    // The star pixel is 510 at heightScale 20.
    const struct {
        // Both numbers are item indices: size 0, 1, 2 means "5", "3", "OFF", and kind 0 is the
        // moving average, 1 the median. Size "3" averages 510 / 9 = 56.7 to 57. Size "5" gives 24,
        // which fits 510 / 21 = 24.3 and not the 510 / 25 = 20.4 of a full square. The median
        // drops a lone bright pixel to 0, and with "OFF" the kind has no effect.
        int size, kind;
        double centre;
    } cases[] = {{2, 0, 510}, {1, 0, 57}, {0, 0, 24}, {0, 1, 0}, {2, 1, 510}};
    Window f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << f.w.RadioGroup3.items[std::size_t(c.size)] << " "
                                        << f.w.RadioGroup2.items[std::size_t(c.kind)]);
        f.w.RadioGroup3.itemIndex = c.size;
        f.w.RadioGroup3Click();
        f.w.RadioGroup2.itemIndex = c.kind;
        f.w.RadioGroup2Click();
        EXPECT_EQ(f.w.tables().filtered(0, 0), c.centre);
    }
    EXPECT_FALSE(opsOf(f.w.Image1.canvas, DrawOp::Kind::Line).empty());
    // Hiding removes the outline's Line operations and leaves the 2500 surface polygons in place.
    f.w.RadioGroup1.itemIndex = 1; // "Hide"
    f.w.RadioGroup1Click();
    EXPECT_TRUE(opsOf(f.w.Image1.canvas, DrawOp::Kind::Line).empty());
    EXPECT_EQ(opsOf(f.w.Image1.canvas, DrawOp::Kind::Polygon).size(), 2500u);
}

TEST(ThreeDForm, CloseStopsFollowingTheFramesButTheWindowStillDraws) {
    Window f;
    f.w.visible = true;
    // This button neither draws nor ends the live state, unlike Button1 below, which clears both
    // flags.
    f.w.Button4Click();
    EXPECT_TRUE(f.w.threeDLive);
    EXPECT_TRUE(f.w.Image1.canvas.ops().empty());
    f.w.Button1Click();
    EXPECT_FALSE(f.w.threeDLive);
    EXPECT_FALSE(f.w.visible);
    f.w.FormActivate();
    EXPECT_EQ(opsOf(f.w.Image1.canvas, DrawOp::Kind::Polygon).size(), 2500u);
}

TEST(ThreeDForm, Button5PutsThePictureOnTheClipboard) {
    Window f;
    f.w.ThreeDGraphDraw();
    f.w.Button5Click();
    ASSERT_EQ(f.port.pictures.size(), 1u);
    EXPECT_EQ(f.port.pictures[0].destination, "clipboard");
    EXPECT_EQ(f.port.pictures[0].width, 262);
    EXPECT_EQ(f.port.pictures[0].height, 414);
}

TEST(ThreeDForm, ReadsTheLoadedFrameOfAnOpenedVideo) {
    // A 16-bit video of two frames, sky 256; the star sits at (50, 20) in the second.
    test::TempDir dir;
    // The first frame is black, so reading the wrong frame would give 0 where the sky should give
    // 256 / 256 = 1.
    test::Samples first(64 * 48, 0), second(64 * 48, 256);
    second[20 * 64 + 50] = 65535;
    test::writeSerFrames(dir / "v.ser", 64, 48, 16, {first, second});
    ui::ScriptedUiPort port;
    MeasurementState state;
    ASSERT_EQ(openVideo(state, dir / "v.ser", {}).outcome, VideoOpenOutcome::Opened);
    // Frames count from 0, so 1 is the second frame.
    ASSERT_TRUE(state.source.loadFramePixels(1));
    state.object(1).x = 50;
    state.object(1).y = 20;
    state.selectObject(1);
    TThreeD w(port, state);
    w.ThreeDGraphDraw();
    const ThreeDTables& t = w.tables();
    EXPECT_EQ(t.rawPatch(0, 0), 65535.0 / 256.0);
    // The patch holds twice the raw value, just as the 8-bit 255 becomes 510 in the filter test.
    EXPECT_EQ(t.patch(0, 0), 65535.0 / 128.0);
    const struct {
        // Offsets are relative to the star at (50, 20) in a 64 x 48 frame. (13, 27) is the last
        // pixel (63, 47) and (-27, -20) lies in row 0; one step further, at x = 64 or y = -1, the
        // patch holds -1 as the mark for outside the frame.
        int dx, dy;
        double raw;
    } cases[] = {{1, 0, 1}, {13, 27, 1}, {14, 0, -1}, {-27, -20, 1}, {0, -21, -1}};
    for (const auto& c : cases) EXPECT_EQ(t.rawPatch(c.dx, c.dy), c.raw) << c.dx << ", " << c.dy;
}

} // namespace
} // namespace orv

/*
 * Turns the window's angles, height and radio choices into a relief drawing of the current object.
 * The handlers change one view value and end in ThreeDGraphDraw, which collects the settings anew
 * through viewSettings, so no drawing works from stale choices. The yaw buttons go through
 * yawChanged first to keep the track bar in step. The measurement state is held by reference and
 * belongs to the main window.
 */
#include "ui/ThreeD.h"

#include <algorithm>

#include "base/Numeric.h"

namespace orv::ui {

TThreeD::TThreeD(UiPort& port, MeasurementState& state) : port_(port), state_(state) {
    caption = "3D image of star";
    clientWidth = 277;
    clientHeight = 620;
    Image1.canvas.resize(262, 414);
}

ThreeDSettings TThreeD::viewSettings() const {
    ThreeDSettings s;
    s.tiltDeg = tiltDeg;
    s.yawDeg = yawDeg;
    s.heightScale = heightScale;
    // Any index other than 0 or 1, including no selection, means processing is off.
    switch (RadioGroup3.itemIndex) {
    case 0:
        s.processing = ThreeDProcessing::Five;
        break;
    case 1:
        s.processing = ThreeDProcessing::Three;
        break;
    default:
        s.processing = ThreeDProcessing::Off;
        break;
    }
    s.filter = RadioGroup2.itemIndex == 1 ? ThreeDFilter::Median : ThreeDFilter::MovingAverage;
    s.showApertures = RadioGroup1.itemIndex != 1;
    return s;
}

void TThreeD::ThreeDGraphDraw() {
    Image1.canvas.clear();
    const int k = state_.currentObject();
    // Object number 0 means none is current, so state_.object(k) is not asked for it.
    if (k == 0 || !state_.videoLoaded) {
        drawThreeDBackground(Image1.canvas);
        return;
    }
    drawThreeDStar(Image1.canvas, tables_, state_.source, state_.object(k), k, viewSettings());
}

void TThreeD::TrackBar1Change() {
    if (yawDeg >= 90) return;
    yawDeg = TrackBar1.position;
    ThreeDGraphDraw();
}

void TThreeD::TrackBar2Change() {
    // The scale is inverted: position 0 gives 50, the initial 30 gives 20, and 50 gives 0.
    heightScale = 50 - TrackBar2.position;
    ThreeDGraphDraw();
}

void TThreeD::SpeedButton1Click() {
    // Tilt moves in steps of 3 from 0, so 84 still becomes 87 and the next press is refused.
    if (tiltDeg >= 87) return;
    tiltDeg += 3;
    ThreeDGraphDraw();
}

void TThreeD::SpeedButton2Click() {
    if (tiltDeg <= -87) return;
    tiltDeg -= 3;
    ThreeDGraphDraw();
}

void TThreeD::SpeedButton3Click() {
    if (yawDeg >= 90) return;
    yawDeg += 3;
    yawChanged();
}

void TThreeD::SpeedButton4Click() {
    if (yawDeg <= -90) return;
    yawDeg -= 3;
    yawChanged();
}

void TThreeD::Button3Click() {
    // The limit is checked before the step, so a yaw of 87 becomes 117; the bar then shows 90 and
    // further increases are refused until the yaw is below 90 again.
    if (yawDeg >= 90) return;
    yawDeg += 30;
    yawChanged();
}

void TThreeD::Button2Click() {
    tiltDeg = 0;
    yawDeg = 0;
    yawChanged();
}

void TThreeD::yawChanged() {
    // The track bar only shows the yaw here; its change action is not run (it would pull a yaw
    // beyond its range back to the range's end).
    TrackBar1.position =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(nearest(yawDeg), TrackBar1.min, TrackBar1.max));
    ThreeDGraphDraw();
}

void TThreeD::Button1Click() {
    threeDLive = false;
    visible = false;
}

void TThreeD::Button5Click() {
    port_.setClipboardPicture(Image1.canvas);
}

} // namespace orv::ui

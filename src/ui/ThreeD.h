#pragma once

#include "display/ThreeDView.h"
#include "state/MeasurementState.h"
#include "ui/Controls.h"
#include "ui/SatelliteWindows.h"
#include "ui/UiPort.h"

namespace orv::ui {

// "3D image of star": the pixels around the current object of the loaded frame drawn as a relief
// that can be turned, with the object's regions outlined on it.
//
// The window exists from start-up, so it follows the frames (threeDLive) until "Close" is pressed;
// after that it is still drawn when activated or when its controls are used.
struct TThreeD : FormWindow {
    TThreeD(UiPort& port, MeasurementState& state);

    PictureBox Image1;
    RadioGroup RadioGroup1{"Aperture", {"Show", "Hide"}, 0, true};
    RadioGroup RadioGroup2{"Noise reduction", {"Moving average", "Median"}, 0, true};
    RadioGroup RadioGroup3{"Processing size", {"5", "3", "OFF"}, 2, true};
    TrackBar TrackBar1{-90, 90, 0, true}; // yaw
    TrackBar TrackBar2{0, 50, 30, true};  // vertical; heightScale = 50 - position
    Button SpeedButton1;                  // tilt +3
    Button SpeedButton2;                  // tilt -3
    Button SpeedButton3;                  // yaw +3
    Button SpeedButton4;                  // yaw -3
    Button Button1{"Close"};
    Button Button2{"Button2"}; // both angles back to 0
    Button Button3{"Button3"}; // yaw +30
    Button Button4{"Button4"};
    Button Button5{"Button5"}; // picture to the clipboard

    // The view, in degrees and height units.
    double tiltDeg = 0;
    double yawDeg = 0;
    double heightScale = 20;
    // Whether the frame refresh redraws the view.
    bool threeDLive = true;

    // The settings the next drawing uses: the angles and height above, the rest from the radio groups.
    ThreeDSettings viewSettings() const;
    // The tables of the last drawing that had a surface.
    const ThreeDTables& tables() const { return tables_; }

    // Draws the view of the current object on the loaded frame; only the white background when no
    // object is current or no frame is loaded.
    void ThreeDGraphDraw();

    void FormActivate() { ThreeDGraphDraw(); }
    void RadioGroup1Click() { ThreeDGraphDraw(); }
    void RadioGroup2Click() { ThreeDGraphDraw(); }
    void RadioGroup3Click() { ThreeDGraphDraw(); }
    // The track bar turns the view only while the yaw is below 90; beyond that only the yaw buttons do.
    void TrackBar1Change();
    void TrackBar2Change();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void Button1Click(); // "Close"
    void Button2Click();
    void Button3Click();
    void Button4Click() {}
    void Button5Click();

private:
    // After a yaw button: the track bar shows the yaw (as near as its range allows), then redraw.
    void yawChanged();

    UiPort& port_;
    MeasurementState& state_;
    ThreeDTables tables_;
};

} // namespace orv::ui

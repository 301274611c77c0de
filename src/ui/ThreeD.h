#pragma once

#include "state/MeasurementState.h"
#include "ui/Controls.h"
#include "ui/SatelliteWindows.h"
#include "ui/UiPort.h"

namespace orv::ui {

// "3D image of star": the pixels around the current object of the loaded frame drawn as a relief
// that can be turned, with the object's regions outlined on it.
struct TThreeD : FormWindow {
    TThreeD(UiPort& port, MeasurementState& state) : port_(port), state_(state) {
        caption = "3D image of star";
        clientWidth = 277;
        clientHeight = 620;
    }

private:
    UiPort& port_;
    MeasurementState& state_;
};

} // namespace orv::ui

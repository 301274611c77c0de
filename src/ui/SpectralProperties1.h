#pragma once

#include <string>

#include "eventfit/SpectralSensitivity.h"
#include "ui/Controls.h"
#include "ui/SatelliteWindows.h"

namespace orv::ui {

// A spectral chart window: the chart picture, with a memo, two buttons and a label below it that
// do nothing yet. Every "Spectral chart" click opens one more of these.
class TSpectralProperties : public FormWindow {
public:
    TSpectralProperties();

    PictureBox Image1;
    Memo Memo1;
    Button Button1{"Add"};
    Button Button2{"Clear"};
    std::string Label1;

    // Draws the chart of these curves into Image1, replacing what it showed.
    void drawSpectralChart(const SpectralChartData& data);
    void Button1Click() {}
    void Button2Click() {}
};

} // namespace orv::ui

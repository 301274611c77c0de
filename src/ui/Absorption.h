#pragma once

#include "ui/Controls.h"
#include "ui/SatelliteWindows.h"
#include "ui/UiPort.h"

namespace orv::ui {

class TForm1;

// "Absorption": the correction of the target's light curve for thin cloud by the smoothed light
// of the base star, and its undoing. The main window opens one more of these on every click.
struct TAbsorption : FormWindow {
    TAbsorption(UiPort& port, TForm1& form) : port_(port), form_(form) {
        caption = "Absorption";
        clientWidth = 197;
        clientHeight = 221;
        visible = true;
    }

    int left = 560;
    int top = 133;
    Edit Edit1{"11"};
    UpDown UpDown1{3, 15, 11, true, true, 2}; // width of the moving average, frames
    Button Button1{"Apply"}, Button2{"Restore"}, Button3{"Close"};

    void UpDown1Click();
    void Button1Click(); // apply
    void Button2Click(); // restore
    void Button3Click() { visible = false; }

private:
    UiPort& port_;
    TForm1& form_;
};

} // namespace orv::ui

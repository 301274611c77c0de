#pragma once

#include "eventfit/EventFit.h"
#include "ui/Controls.h"
#include "ui/SatelliteWindows.h"

namespace orv::ui {

// The chi-square map: chi-square of the last fit against the trial event time, over twice the
// fit range, with a tick at every frame interval. It only reads the fit.
struct TKAI : FormWindow {
    TKAI() {
        caption = "\xCF\x87"
                  "2"; // chi-square
        clientWidth = 597;
        clientHeight = 449;
        Image1.canvas.resize(562, 366);
    }

    UpDown UpDown1{1, 5000, 100, true, true}; // vertical scale
    UpDown UpDown2{2, 100, 10, true, true};   // horizontal zoom, tenths
    PictureBox Image1;

    // What the map is drawn from, as the main window's "chi-square" button leaves it.
    struct Source {
        const FitOutcome* outcome = nullptr;
        EventKind kind = EventKind::D;
        int fitStart = -20;
        int fitEnd = 20;
        double frameIntervalMs = 100;
    } source;

    void drawMap();
    void FormShow() { drawMap(); }
    void UpDown1Click() { drawMap(); }
    void UpDown2Click() { drawMap(); }
};

} // namespace orv::ui

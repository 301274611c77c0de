#pragma once

#include <string>

#include "ui/Controls.h"

namespace orv::ui {

// What every window of the program has: a caption and whether it is shown.
struct FormWindow {
    std::string caption;
    bool visible = false;
    int clientWidth = 400;
    int clientHeight = 300;
};

// Progress window of the long passes over all frames.
struct TWaitInfo : FormWindow {
    TWaitInfo() { caption = "WaitInfo"; }
    ProgressBar ProgressBar1;
    std::string Label1;
    Edit Edit1;
};

// Windows whose contents come with later work; they exist from start-up with their captions.
struct TOrvConfig : FormWindow {
    TOrvConfig() { caption = "OrvConfig"; }
};

} // namespace orv::ui

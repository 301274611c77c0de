#pragma once

#include "state/MeasurementState.h"
#include "ui/Controls.h"
#include "ui/SatelliteWindows.h"

namespace orv::ui {

// The file information window: what the video header and the capture settings file hold.
class TFileInfo : public FormWindow {
public:
    explicit TFileInfo(const MeasurementState& state) : state_(state) {
        caption = "FileInfo";
        clientWidth = 640;
        clientHeight = 520;
    }

    std::string Label1 = "from SER file";
    std::string Label2 = "from Camera Setting file";
    Memo Memo1;
    Memo Memo2;

    // Each time the window becomes active both columns are filled again from the state.
    void FormActivate();

private:
    const MeasurementState& state_;
};

} // namespace orv::ui

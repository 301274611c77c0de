#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "config/ConfigFile.h"
#include "state/MeasurementState.h"
#include "ui/Controls.h"
#include "ui/UiPort.h"

namespace orv::ui {

// The main window without a toolkit: its controls as values and its handlers. It owns the one
// MeasurementState of the program.
class TForm1 {
public:
    // Tab indexes of PageControl1, in their order on the window.
    enum Tab : int {
        PreliminaryTab = 0,
        LEDTab = 1,
        MeasureTab = 2,
        DiffractionTab = 3,
        ReportTab = 4,
        FilesTab = 5,
        ToolsTab = 6,
    };

    // programFolder decides where the configuration file lives.
    TForm1(UiPort& port, const std::filesystem::path& programFolder);

    std::string caption;
    PageControl PageControl1;

    // "Tools" tab: the configuration reading area, the three working folders, and the graph font.
    Memo Memo8;
    Edit Edit49; // video folder
    Edit Edit50; // prediction folder
    Edit Edit51; // camera settings folder
    Edit Edit56; // graph font size
    UpDown UpDown20{6, 30, 11, true, true};
    RadioGroup RadioGroup5{"Windows display scale", {"100%", "125%", "150%", "175%"}, 0, true};

    MeasurementState& state() { return state_; }
    const MeasurementState& state() const { return state_; }

    // The configuration file, or nullptr when no place for it could be found.
    ConfigFile* config() { return config_.get(); }
    const TConfigDir& configDir() const { return configDir_; }

private:
    void readConfiguration(const std::filesystem::path& programFolder);

    UiPort& port_;
    MeasurementState state_;
    std::unique_ptr<ConfigFile> config_;
    TConfigDir configDir_;
};

} // namespace orv::ui

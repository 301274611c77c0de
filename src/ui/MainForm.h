#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "state/MeasurementState.h"
#include "ui/Controls.h"
#include "ui/UiPort.h"
#include "video/VideoOpening.h"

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

    // Video area: the file-name line under the image and the frame position.
    StringGrid StringGrid1{{{""}}, 0};
    ScrollBar ScrollBar1{0, 0, 0, false};
    Edit Edit7; // "Exposure": the frame interval in ms

    // Tracking mode of the current object.
    ComboBox ComboBox2{{"Drift", "Anchor", "Off"}, 0};
    // Camera of the spectral-sensitivity table.
    ComboBox ComboBox4;

    // Event fit: statistics ranges before/after the event and the fitting ranges.
    UpDown UpDown12{-110, -1, -30, true, true};
    UpDown UpDown13{-110, -1, -11, true, true};
    UpDown UpDown14{1, 110, 11, true, true};
    UpDown UpDown15{1, 110, 30, true, true};
    UpDown UpDown16{-100, -1, -20, true, true};
    UpDown UpDown17{1, 100, 20, true, true};

    // "Files" tab: the command line as it was given.
    Memo Memo4;
    // "Tools" tab: diagnostics of the opening and of the stamp analysis.
    Memo Memo3;

    // "Tools" tab: the configuration reading area, the three working folders, and the graph font.
    Memo Memo8;
    Edit Edit49; // video folder
    Edit Edit50; // prediction folder
    Edit Edit51; // camera settings folder
    Edit Edit56; // graph font size
    UpDown UpDown20{6, 30, 11, true, true};
    RadioGroup RadioGroup5{"Windows display scale", {"100%", "125%", "150%", "175%"}, 0, true};

    // Start-up with the program's arguments: a video, optionally followed by a capture settings
    // file that replaces the one beside the video for this opening.
    // Returns what the opening did; nothing when no video was named.
    std::optional<VideoOpening> handleCommandLine(const std::vector<std::string>& arguments);

    // Opens a video and brings the window in line with it.
    VideoOpening openVideo(const std::filesystem::path& path);

    // Drop analysis and regression over the stamps stored in the frame records.
    void analyseFrameStamps();

    MeasurementState& state() { return state_; }
    const MeasurementState& state() const { return state_; }

    // The configuration file, or nullptr when no place for it could be found.
    ConfigFile* config() { return config_.get(); }
    const TConfigDir& configDir() const { return configDir_; }

private:
    void applyFitRanges(const FitRanges& ranges);
    void readConfiguration(const std::filesystem::path& programFolder);

    UiPort& port_;
    MeasurementState state_;
    std::unique_ptr<ConfigFile> config_;
    TConfigDir configDir_;
};

} // namespace orv::ui

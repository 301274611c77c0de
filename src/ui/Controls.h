#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/RecordingCanvas.h"
#include "state/MeasureObject.h"

namespace orv::ui {

// The window's controls as plain values. The desktop binding mirrors them into widgets after
// every handler and forwards the user's changes back; tests and the command-line tool read and
// set them directly.

using Colour = Rgb;
inline constexpr Colour defaultPanelColour{240, 240, 240};
inline constexpr Colour white{255, 255, 255};

struct Edit {
    std::string text;
    Colour colour = white;
    bool enabled = true;
    bool visible = true;
};

struct Panel {
    std::string caption;
    Colour colour = defaultPanelColour;
    bool enabled = true;
    bool visible = true;
};

struct Button {
    std::string caption;
    bool enabled = true;
    bool visible = true;
};

struct CheckBox {
    std::string caption;
    bool checked = false;
    bool enabled = true;
};

struct UpDown {
    std::int32_t min = 0;
    std::int32_t max = 100;
    std::int32_t position = 0;
    bool enabled = true;
    bool visible = true;
    std::int32_t increment = 1; // one click's step
};

struct ScrollBar {
    std::int32_t min = 0;
    std::int32_t max = 100;
    std::int32_t position = 0;
    bool enabled = true;
};

struct TrackBar {
    std::int32_t min = 0;
    std::int32_t max = 10;
    std::int32_t position = 0;
    bool enabled = true;
};

struct ComboBox {
    std::vector<std::string> items;
    std::int32_t itemIndex = -1;
    Colour colour = white;
    bool enabled = true;
};

struct RadioGroup {
    std::string caption;
    std::vector<std::string> items;
    std::int32_t itemIndex = -1;
    bool enabled = true;
};

struct CheckListBox {
    std::vector<std::string> items;
    std::vector<bool> checked;
    bool enabled = true;
};

struct ListBox {
    std::vector<std::string> items;
    std::int32_t itemIndex = -1;
    bool enabled = true;
};

struct Memo {
    std::vector<std::string> lines;
    bool enabled = true;
};

struct ProgressBar {
    std::int32_t min = 0;
    std::int32_t max = 100;
    std::int32_t position = 0;
};

struct StringGrid {
    std::vector<std::vector<std::string>> cells; // [row][column]
    std::int32_t row = 0;
};

struct TabSheet {
    std::string name;
    std::string caption;
    bool enabled = true;
};

// A picture control drawn through a Canvas: the calls are kept and replayed by the desktop.
struct PictureBox {
    RecordingCanvas canvas;
    bool enabled = true;
};

struct PageControl {
    std::vector<TabSheet> pages;
    std::int32_t activePageIndex = 0;
};

} // namespace orv::ui

#pragma once

#include <string>
#include <vector>

#include "ui/MainForm.h"

namespace orv::cli {

// Comma-separated integers ("3,-2"); false when any part is not one.
bool parseInts(const std::string& text, std::vector<int>& out);

// Shows the LED graph at zoom `zoom` (tenths of a pixel per frame) centred on frame `centre`.
void showLedGraph(ui::TForm1& form, int zoom, int centre);

// A click on frame f's point of the LED graph, then the seconds range `before` .. `after` and
// "Fit and Add", as a person does them; `wholeView` is the zoom that shows the whole recording.
// Returns why it could not be done, or nothing.
std::string fitFlash(ui::TForm1& form, int wholeView, int f, int before, int after);

} // namespace orv::cli

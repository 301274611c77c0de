#include "ui/EmailReport.h"

namespace orv::ui {

std::string TEmailReport::joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace orv::ui

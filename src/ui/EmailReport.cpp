/*
 * Saves the report window's texts through one shared path: ask for a file name, join the lines,
 * write the file, and report a failure.
 */
#include "ui/EmailReport.h"

#include "base/FileIo.h"

namespace orv::ui {

std::string TEmailReport::joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        // The last line gets its CR LF too; an empty list gives an empty text.
        text += "\r\n";
    }
    return text;
}

void TEmailReport::saveLines(const std::string& filter, const std::string& name,
                             const std::vector<std::string>& lines) {
    FileDialogRequest request;
    request.title = "Save";
    request.filter = filter;
    request.initialName = name;
    auto chosen = port_.chooseSaveFile(request);
    // No chosen file means nothing is written and no message appears.
    if (!chosen) return;
    if (auto s = writeFileAtomically(*chosen, joinedLines(lines)); !s)
        port_.showMessage(MessageKind::Error, "The file could not be saved. " + s.message(), MessageButtons::Ok);
}

void TEmailReport::Button4Click() {
    saveLines("XML (*.xml)", "report.xml", Memo1.lines);
}

void TEmailReport::Button5Click() {
    saveLines("Light curve (*.dat)", datName, datLines);
}

} // namespace orv::ui

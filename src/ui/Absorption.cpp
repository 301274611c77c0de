/*
 * Connects the window's buttons to the thin cloud correction: a warning is shown and ends the
 * click, otherwise the main window's graph is redrawn.
 */
#include "ui/Absorption.h"

#include "tools/ThinCloud.h"
#include "ui/MainForm.h"

namespace orv::ui {

void TAbsorption::UpDown1Click() {
    Edit1.text = std::to_string(UpDown1.position);
}

void TAbsorption::Button1Click() {
    const CloudCorrection done = applyCloudCorrection(form_.state(), UpDown1.position);
    if (!done.warning.empty()) {
        port_.showMessage(MessageKind::Warning, done.warning, MessageButtons::Ok);
        return;
    }
    // An unusable run range brings no warning, no memo lines and `done` false, so the graph stays
    // as it is.
    form_.Memo5.lines.insert(form_.Memo5.lines.end(), done.memoLines.begin(), done.memoLines.end());
    if (done.done) form_.drawGraph(true);
}

void TAbsorption::Button2Click() {
    const CloudCorrection done = restoreCloudCorrection(form_.state());
    if (!done.warning.empty()) {
        port_.showMessage(MessageKind::Warning, done.warning, MessageButtons::Ok);
        return;
    }
    form_.drawGraph(true);
}

} // namespace orv::ui

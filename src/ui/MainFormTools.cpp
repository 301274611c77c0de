/*
 * Serves the folder settings, the FITS test view, the absorption and three-D windows, and a few
 * small calculations shown in text boxes. The six folder buttons differ only in the WorkFolder
 * they pass to setFolder or clearFolder, and folderControls turns that into the stored value and
 * text box to work on. The remaining buttons are independent of each other.
 */
#include "ui/MainForm.h"

#include <cmath>
#include <cstring>

#include "base/FileIo.h"
#include "base/Numeric.h"
#include "display/FitsTestView.h"
#include "eventfit/EventResults.h"
#include "identify/Identification.h"
#include "ui/ThreeD.h"

namespace orv::ui {

namespace {

// Pointers to members rather than to objects, so setFolder and clearFolder can apply one entry to
// configDir_ and this form.
struct FolderControls {
    std::string TConfigDir::*value;
    Edit TForm1::*box;
};

FolderControls folderControls(WorkFolder folder) {
    switch (folder) {
    case WorkFolder::Video:
        return {&TConfigDir::videoFolder, &TForm1::Edit49};
    case WorkFolder::Prediction:
        return {&TConfigDir::predictionFolder, &TForm1::Edit50};
    case WorkFolder::CameraSet:
        break;
    }
    // Reached by CameraSet, and also by any value without a case of its own.
    return {&TConfigDir::cameraSetFolder, &TForm1::Edit51};
}

} // namespace

void TForm1::configWriteFailed(const Status& status) {
    // Only warns: the callers go on and show the configuration lines again.
    port_.showMessage(MessageKind::Warning, "The configuration file could not be written: " + status.message(),
                      MessageButtons::Ok);
}

// "Set": the chosen folder is used from now on, shown and remembered.
void TForm1::setFolder(WorkFolder folder) {
    const FolderControls c = folderControls(folder);
    auto chosen = port_.chooseFolder(configDir_.*c.value);
    if (!chosen) return;
    const std::string text = pathText(*chosen);
    // The folder in use and its box change before config_ is tested, so the choice works for this
    // session even without a configuration file.
    configDir_.*c.value = text;
    (this->*c.box).text = text;
    if (!config_) return;
    if (auto s = config_->storeFolder(folder, text); !s) configWriteFailed(s);
    Memo8.lines = config_->lines();
}

// "Clear": the stored folder is emptied; the folder in use stays until the program is started again.
void TForm1::clearFolder(WorkFolder folder) {
    (this->*folderControls(folder).box).text.clear();
    if (!config_) return;
    if (auto s = config_->clearFolder(folder); !s) configWriteFailed(s);
    Memo8.lines = config_->lines();
}

void TForm1::Button27Click() {
    setFolder(WorkFolder::Video);
}
void TForm1::Button28Click() {
    clearFolder(WorkFolder::Video);
}
void TForm1::Button29Click() {
    setFolder(WorkFolder::Prediction);
}
void TForm1::Button30Click() {
    clearFolder(WorkFolder::Prediction);
}
void TForm1::Button31Click() {
    setFolder(WorkFolder::CameraSet);
}
void TForm1::Button32Click() {
    clearFolder(WorkFolder::CameraSet);
}

void TForm1::Button4Click() {
    FileDialogRequest request;
    request.title = "Open a FITS image";
    request.filter = "FITS (*.fits)";
    if (!configDir_.videoFolder.empty()) request.initialFolder = configDir_.videoFolder;
    auto chosen = port_.chooseOpenFile(request);
    if (!chosen) return;
    FitsTestView view = fitsTestView(*chosen);
    // Memo4 is replaced, so its new text starts with the command line's lines to keep them
    // visible. Memo2 is only added to.
    std::vector<std::string> log = commandLineLines_;
    log.insert(log.end(), view.header.log.begin(), view.header.log.end());
    Memo4.lines = std::move(log);
    Memo2.lines.insert(Memo2.lines.end(), view.memoLines.begin(), view.memoLines.end());
    // Without a picture the previous image stays. Whatever could be read is shown before the
    // problem is reported.
    if (view.picture) Image1.bitmap = std::move(*view.picture);
    if (!view.problem.empty()) port_.showMessage(MessageKind::Error, view.problem, MessageButtons::Ok);
}

} // namespace orv::ui

namespace orv::ui {

void TForm1::Button3Click() {
    if (state_.measureMode != MeasureMode::Measured) return;
    // Each click opens a further window, owned by this form through absorptionWindows_.
    absorptionWindows_.push_back(std::make_unique<TAbsorption>(port_, *this));
}

void TForm1::SpeedButton7Click() {
    TThreeD* window = satellites_.threeD;
    if (!window || refuseWithoutVideo("there is no star image to show")) return;
    window->visible = true;
    window->FormActivate();
}

void TForm1::Button38Click() {
    if (!state_.videoLoaded) return;
    double share = 1;
    if (!Edit59.text.empty()) {
        // The share is 1 - 0.4^drop: a drop of 1 gives 0.6, so a ratio of 10 is shown as 6. An
        // empty box leaves the ratio whole, and text that is not a number counts as 20, which
        // makes the share almost 1.
        const double drop = boxNumber(Edit59.text).value_or(20);
        share = 1 - std::pow(0.4, drop);
    }
    Edit48.text = fixedSignificant(graph_.snRatio * share, 2, 8);
}

void TForm1::Button8Click() {
    for (int k = 0; k <= 100; ++k) {
        // Derived from the whole-number counter, so rounding errors do not add up over the 101
        // lines.
        const double x = k / 100.0;
        const double p = errorPolynomial(x);
        std::string line = "N/S= ";
        line += fixedSignificant(x, 2, 5);
        line += "  S/N= ";
        // The first line has N/S = 0, where 1 / x would divide by zero, so 1000 is printed
        // instead. At k = 50 the S/N is 2.
        line += fixedSignificant(k == 0 ? 1000.0 : 1 / x, 4, 7);
        line += "  Error= ";
        line += fixedSignificant(p, 2, 5);
        line += "  3-sigma= ";
        line += fixedSignificant(3 * p, 2, 5);
        Memo3.lines.push_back(line);
    }
}

void TForm1::Button9Click() {
    const std::uint16_t value = 32768;
    std::uint8_t bytes[2];
    // Shows the byte order of the machine: 32768 is 0x8000, so a little-endian one prints 0 and
    // 128, a big-endian one 128 and 0.
    std::memcpy(bytes, &value, sizeof bytes);
    Memo3.lines.push_back("B2[0]= " + std::to_string(bytes[0]) + " B2[1]= " + std::to_string(bytes[1]));
}

} // namespace orv::ui

#include "base/FileIo.h"
#include "base/Numeric.h"
#include "ui/MainForm.h"
#include "video/VideoOpening.h"

namespace orv::ui {

std::optional<VideoOpening> TForm1::handleCommandLine(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) Memo4.lines.push_back(argument + "]");
    if (arguments.empty()) return std::nullopt;
    if (arguments.size() >= 2) state_.settingsPathOverride = arguments[1];
    return openVideo(arguments[0]);
}

void TForm1::applyFitRanges(const FitRanges& ranges) {
    UpDown16.min = ranges.beforeMin;
    UpDown16.position = ranges.beforePosition;
    UpDown17.max = ranges.afterMax;
    UpDown17.position = ranges.afterPosition;
}

VideoOpening TForm1::openVideo(const std::filesystem::path& path) {
    VideoOpening opening = orv::openVideo(state_, path, ComboBox4.items);
    if (opening.outcome == VideoOpenOutcome::Failed) {
        port_.showMessage(MessageKind::Error, opening.message, MessageButtons::Ok);
        return opening;
    }
    if (opening.outcome == VideoOpenOutcome::Stopped) return opening;

    StringGrid1.cells = {{pathText(path)}};
    if (opening.settingsFileMissing)
        port_.showMessage(MessageKind::Information, "Camera setting file is not found", MessageButtons::Ok);
    if (!opening.settingsProblem.empty())
        port_.showMessage(MessageKind::Warning, opening.settingsProblem, MessageButtons::Ok);
    if (opening.cameraListSelection) ComboBox4.itemIndex = *opening.cameraListSelection;

    const FrameSource& source = state_.source;
    ScrollBar1 = ScrollBar{0, source.frameCount - 1, 0, true};
    for (const auto& line : opening.diagnostics) Memo3.lines.push_back(line);
    Edit7.text = fixed(state_.openIntervalMs, 4);
    applyFitRanges(opening.fitRanges);
    UpDown12 = UpDown{-110, -1, -30, true, true};
    UpDown13 = UpDown{-110, -1, -11, true, true};
    UpDown14 = UpDown{1, 110, 11, true, true};
    UpDown15 = UpDown{1, 110, 30, true, true};
    ComboBox2.itemIndex = 0;
    PageControl1.activePageIndex = PreliminaryTab;
    return opening;
}

void TForm1::analyseFrameStamps() {
    Memo3.lines = frameDropAnalysis(state_.frames);
    StampRegression regression = timeStampRegression(state_.frames);
    if (!regression.done) return;
    state_.fittedIntervalMs = regression.fittedIntervalMs;
    Edit7.text = fixed(state_.fittedIntervalMs, 4);
    applyFitRanges(resetFitRanges(state_.openIntervalMs));
}

} // namespace orv::ui

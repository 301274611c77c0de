#include "ui/MainForm.h"

namespace orv::ui {

void TForm1::loadSensitivity() {
    const std::filesystem::path file = findSensitivityFile(programFolder_);
    const SensitivityLoad load = orv::loadSensitivity(file);
    sensitivityFile_ = load.fileFound ? file : std::filesystem::path();
    spectral_.apply(load);
    if (load.fileFound) {
        Memo2.lines = load.lines;
        if (ComboBox4.items != load.comboItems) {
            ComboBox4.items = load.comboItems;
            ComboBox4.itemIndex = -1;
        }
    }
    // The table is read again before every fit: a bad file is reported once, not at every fit.
    if (load.problem != sensitivityProblemShown_ && !load.problem.empty())
        port_.showMessage(MessageKind::Warning, load.problem, MessageButtons::Ok);
    sensitivityProblemShown_ = load.problem;
}

void TForm1::Button10Click() {
    auto chart = std::make_unique<TSpectralProperties>();
    chart->visible = true;
    chart->drawSpectralChart(spectral_.openChart());
    spectralCharts_.push_back(std::move(chart));
}

} // namespace orv::ui

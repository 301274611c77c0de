#include "ui/MainForm.h"

namespace orv::ui {

TForm1::TForm1(UiPort& port, const std::filesystem::path& programFolder) : port_(port) {
    caption = "Orvanta II  \"VESTRA\"  protomodel 2.0.0.4K7";
    readConfiguration(programFolder);
    PageControl1.pages = {
        {"PreliminaryTab", "Preliminary", true},
        {"LEDTab", "LED Time ", true},
        {"MeasureTab", "Measure / identfy", true},
        {"DiffractionTab", "Diffraction fit", true},
        {"ReportTab", "Report", true},
        {"FilesTab", "Files", true},
        {"ToolsTab", "Tools", true},
    };
    PageControl1.activePageIndex = PreliminaryTab;
}

void TForm1::readConfiguration(const std::filesystem::path& programFolder) {
    auto folder = configFolder(programFolder);
    if (!folder) {
        port_.showMessage(MessageKind::Warning,
                          "The settings cannot be kept: " + folder.message() +
                              "\nThe program uses its defaults.",
                          MessageButtons::Ok);
        return;
    }
    config_ = std::make_unique<ConfigFile>(configPath(*folder));
    if (auto s = config_->loadOrCreateConfig(); !s)
        port_.showMessage(MessageKind::Warning,
                          "The configuration file could not be used: " + s.message() +
                              "\nThe program uses its defaults and leaves the file as it is.",
                          MessageButtons::Ok);
    Memo8.lines = config_->lines();

    StartupSettings settings = config_->readStartupSettings();
    configDir_ = settings.folders;
    Edit49.text = configDir_.videoFolder;
    Edit50.text = configDir_.predictionFolder;
    Edit51.text = configDir_.cameraSetFolder;
    if (settings.graphFontRateItem) RadioGroup5.itemIndex = *settings.graphFontRateItem;
    // The up-down control is tied to its box, so the box ends up showing the number it took.
    Edit56.text = settings.graphFontSize.text;
    UpDown20.position = settings.graphFontSize.value;
    Edit56.text = std::to_string(UpDown20.position);
}

} // namespace orv::ui

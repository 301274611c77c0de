#pragma once

#include <QElapsedTimer>

#include <functional>

#include "ui/UiPort.h"

class QWidget;

namespace orv::qt {

// UiPort answered by real dialogs, the system clipboard and Qt's event loop.
class QtUiPort : public ui::UiPort {
public:
    void setParentWidget(QWidget* parent) { parent_ = parent; }
    // Runs before pending events are let through, so the window shows the state a long loop has
    // reached (and its Stop button is enabled) before the user can act on it.
    void setBeforeEvents(std::function<void()> hook) { beforeEvents_ = std::move(hook); }

    ui::MessageAnswer showMessage(ui::MessageKind kind, const std::string& text,
                                  ui::MessageButtons buttons) override;
    std::optional<std::filesystem::path> chooseOpenFile(const ui::FileDialogRequest& request) override;
    std::optional<std::filesystem::path> chooseSaveFile(const ui::FileDialogRequest& request) override;
    std::optional<std::filesystem::path> chooseFolder(const std::filesystem::path& initialFolder) override;
    void setClipboardText(const std::string& text) override;
    std::string clipboardText() override;
    void processEvents() override;
    bool progressDue() override;
    void sleepMs(int milliseconds) override;
    void setClipboardPicture(const RecordingCanvas& picture) override;
    void setClipboardImage(const RgbImage& image, int width, int height) override;
    Status savePicturePng(const std::filesystem::path& path, const RecordingCanvas& picture) override;
    Status saveImagePng(const std::filesystem::path& path, const RgbImage& image, int width,
                        int height) override;

private:
    QWidget* parent_ = nullptr;
    std::function<void()> beforeEvents_;
    static constexpr qint64 syncIntervalMs = 40;
    QElapsedTimer sinceSync_;
};

} // namespace orv::qt

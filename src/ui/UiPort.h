#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "display/RecordingCanvas.h"

namespace orv::ui {

enum class MessageKind { Information, Warning, Error, Confirmation };
enum class MessageButtons { Ok, YesNo, OkCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct FileDialogRequest {
    std::string title;
    std::string filter; // "Label (*.a *.b)|Label 2 (*.c)"
    std::filesystem::path initialFolder;
    std::string initialName;
};

// Everything a window needs from a person or the desktop. The desktop program answers through
// real dialogs; tests and the command-line tool answer from a script and record what was shown.
class UiPort {
public:
    virtual ~UiPort() = default;

    virtual MessageAnswer showMessage(MessageKind kind, const std::string& text, MessageButtons buttons) = 0;
    virtual std::optional<std::filesystem::path> chooseOpenFile(const FileDialogRequest& request) = 0;
    virtual std::optional<std::filesystem::path> chooseSaveFile(const FileDialogRequest& request) = 0;
    virtual std::optional<std::filesystem::path> chooseFolder(const std::filesystem::path& initialFolder) = 0;
    virtual void setClipboardText(const std::string& text) = 0;
    virtual std::string clipboardText() = 0;
    // Lets pending window events run (the run loops call this between frames).
    virtual void processEvents() = 0;
    // Whether a long loop should show where it has got to and let events run now. Painting every
    // frame of a fast run would cost more than measuring it, so the desktop says yes only as
    // often as a person can follow (and still answers Stop at once).
    virtual bool progressDue() = 0;
    virtual void sleepMs(int milliseconds) = 0;

    // Pictures: a drawing (graph) or a frame image shown at a given size, onto the clipboard as a
    // bitmap or into a PNG file (written whole or not at all).
    virtual void setClipboardPicture(const RecordingCanvas& picture) = 0;
    virtual void setClipboardImage(const RgbImage& image, int width, int height) = 0;
    virtual Status savePicturePng(const std::filesystem::path& path, const RecordingCanvas& picture) = 0;
    virtual Status saveImagePng(const std::filesystem::path& path, const RgbImage& image, int width,
                                int height) = 0;
};

// A UiPort with scripted answers; it records every message shown. Used by the tests and by the
// command-line tool.
class ScriptedUiPort : public UiPort {
public:
    struct Shown {
        MessageKind kind;
        std::string text;
    };

    std::vector<Shown> messages;
    std::vector<MessageAnswer> answers; // consumed front to back; Ok/Yes when empty
    std::vector<std::filesystem::path> fileAnswers;
    std::vector<FileDialogRequest> fileRequests; // open and save dialogs, in the order shown
    std::string clipboard;

    MessageAnswer showMessage(MessageKind kind, const std::string& text, MessageButtons buttons) override;
    std::optional<std::filesystem::path> chooseOpenFile(const FileDialogRequest& request) override;
    std::optional<std::filesystem::path> chooseSaveFile(const FileDialogRequest& request) override;
    std::optional<std::filesystem::path> chooseFolder(const std::filesystem::path& initialFolder) override;
    void setClipboardText(const std::string& text) override { clipboard = text; }
    std::string clipboardText() override { return clipboard; }
    // What happens while pending events run: a script can press a button here (Stop, say).
    std::function<void()> onProcessEvents;
    void processEvents() override {
        if (onProcessEvents) onProcessEvents();
    }
    // A script follows every step, so that it can act at an exact frame, unless a rule of its
    // own says when.
    std::function<bool()> progressRule;
    bool progressDue() override { return !progressRule || progressRule(); }
    void sleepMs(int) override {}

    // Pictures handed over, in order: where they went ("clipboard" or the file) and their size.
    struct Picture {
        std::string destination;
        int width = 0;
        int height = 0;
    };
    std::vector<Picture> pictures;
    // Writes PNG files when set (the command-line tool renders them); otherwise saving only records.
    std::function<Status(const std::filesystem::path&, const RecordingCanvas&)> pictureWriter;
    std::function<Status(const std::filesystem::path&, const RgbImage&, int, int)> imageWriter;

    void setClipboardPicture(const RecordingCanvas& picture) override {
        pictures.push_back({"clipboard", picture.width(), picture.height()});
    }
    void setClipboardImage(const RgbImage&, int width, int height) override {
        pictures.push_back({"clipboard", width, height});
    }
    Status savePicturePng(const std::filesystem::path& path, const RecordingCanvas& picture) override {
        pictures.push_back({path.string(), picture.width(), picture.height()});
        return pictureWriter ? pictureWriter(path, picture) : Status{};
    }
    Status saveImagePng(const std::filesystem::path& path, const RgbImage& image, int width,
                        int height) override {
        pictures.push_back({path.string(), width, height});
        return imageWriter ? imageWriter(path, image, width, height) : Status{};
    }

private:
    std::optional<std::filesystem::path> nextFile();
};

} // namespace orv::ui

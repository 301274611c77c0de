#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    virtual void sleepMs(int milliseconds) = 0;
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
    void sleepMs(int) override {}

private:
    std::optional<std::filesystem::path> nextFile();
};

} // namespace orv::ui

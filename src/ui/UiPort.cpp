/*
 * Answers dialogs from queues filled beforehand and records what was asked, so window code can run
 * without a person.
 */
#include "ui/UiPort.h"

namespace orv::ui {

MessageAnswer ScriptedUiPort::showMessage(MessageKind kind, const std::string& text, MessageButtons buttons) {
    messages.push_back({kind, text});
    // A queued answer is returned whatever buttons were offered, so the script must match the
    // order of the messages.
    if (!answers.empty()) {
        MessageAnswer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

std::optional<std::filesystem::path> ScriptedUiPort::nextFile() {
    // An exhausted queue acts like a cancelled dialog; open, save and folder requests all draw on
    // this one queue.
    if (fileAnswers.empty()) return std::nullopt;
    auto p = fileAnswers.front();
    fileAnswers.erase(fileAnswers.begin());
    return p;
}

std::optional<std::filesystem::path> ScriptedUiPort::chooseOpenFile(const FileDialogRequest& request) {
    fileRequests.push_back(request);
    return nextFile();
}
std::optional<std::filesystem::path> ScriptedUiPort::chooseSaveFile(const FileDialogRequest& request) {
    fileRequests.push_back(request);
    return nextFile();
}
std::optional<std::filesystem::path> ScriptedUiPort::chooseFolder(const std::filesystem::path&) {
    return nextFile();
}

} // namespace orv::ui

/*
 * Carries out requests for messages, file choices, clipboard access, PNG files and event handling
 * through Qt. Text and paths are converted as UTF-8 in both directions, and a cancelled file or
 * folder dialog comes back as an empty optional. A long loop calls processEvents(), which asks
 * progressDue() whether the beforeEvents_ hook should run first; the two share the timer
 * sinceSync_.
 */
#include "qt/QtUiPort.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QThread>

#include "qtgui/PngExport.h"

namespace orv::qt {

namespace {

QString toQt(const std::string& s) {
    // Passing the length keeps text that follows an embedded null character.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string fromQt(const QString& s) {
    return s.toUtf8().toStdString();
}
QString toQt(const std::filesystem::path& p) {
    // u8string() yields UTF-8 on every platform, while string() would use the native narrow
    // encoding and could lose characters on Windows.
    auto u8 = p.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(u8.data()), static_cast<qsizetype>(u8.size()));
}
std::filesystem::path toPath(const QString& s) {
    auto bytes = s.toUtf8();
    // The char8_t type tells the path constructor that the bytes are UTF-8; plain char would be
    // read in the native narrow encoding.
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(bytes.constData()),
                                               static_cast<std::size_t>(bytes.size())));
}

// "Label (*.a)|Label 2 (*.b)" becomes Qt's ";;"-separated filter list.
QString toQtFilter(const std::string& filter) {
    // Every bar is replaced, so a label that contains one would be split into two filters.
    return toQt(filter).replace('|', ";;");
}

QString initialLocation(const ui::FileDialogRequest& r) {
    // Joining an empty name would leave a trailing separator on the folder, so the folder is
    // passed alone.
    if (r.initialName.empty()) return toQt(r.initialFolder);
    return toQt(r.initialFolder / r.initialName);
}

} // namespace

ui::MessageAnswer QtUiPort::showMessage(ui::MessageKind kind, const std::string& text,
                                        ui::MessageButtons buttons) {
    QMessageBox box(parent_);
    switch (kind) {
    case ui::MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case ui::MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case ui::MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case ui::MessageKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    box.setText(toQt(text));
    switch (buttons) {
    case ui::MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case ui::MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case ui::MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    }
    // exec() runs its own event loop, so paints and timers go on while the box waits. Escape or
    // the close button picks Cancel or No where the box has one, and otherwise its single Ok,
    // which the default branch covers.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return ui::MessageAnswer::Yes;
    case QMessageBox::No:
        return ui::MessageAnswer::No;
    case QMessageBox::Cancel:
        return ui::MessageAnswer::Cancel;
    default:
        return ui::MessageAnswer::Ok;
    }
}

std::optional<std::filesystem::path> QtUiPort::chooseOpenFile(const ui::FileDialogRequest& r) {
    QString name =
        QFileDialog::getOpenFileName(parent_, toQt(r.title), initialLocation(r), toQtFilter(r.filter));
    if (name.isEmpty()) return std::nullopt;
    return toPath(name);
}

std::optional<std::filesystem::path> QtUiPort::chooseSaveFile(const ui::FileDialogRequest& r) {
    QString name =
        QFileDialog::getSaveFileName(parent_, toQt(r.title), initialLocation(r), toQtFilter(r.filter));
    if (name.isEmpty()) return std::nullopt;
    return toPath(name);
}

std::optional<std::filesystem::path> QtUiPort::chooseFolder(const std::filesystem::path& initialFolder) {
    // The empty second argument is the dialog's caption; the start folder comes third.
    QString name = QFileDialog::getExistingDirectory(parent_, QString(), toQt(initialFolder));
    if (name.isEmpty()) return std::nullopt;
    return toPath(name);
}

void QtUiPort::setClipboardText(const std::string& text) {
    QApplication::clipboard()->setText(toQt(text));
}

std::string QtUiPort::clipboardText() {
    return fromQt(QApplication::clipboard()->text());
}

void QtUiPort::processEvents() {
    // The widgets first take what the handler has changed so far (the frame of a run, a progress
    // bar), then the pending events run. Some 25 pictures a second are all an eye follows; syncing
    // at every frame of a fast run would only slow the run down.
    if (progressDue()) {
        // The interval restarts after the hook has finished, so a slow hook does not use up its
        // own pause: a hook that ends at 130 ms makes the next sync due at 170 ms.
        if (beforeEvents_) beforeEvents_();
        sinceSync_.restart();
    }
    // Events run on every call, synced or not, so clicks are answered between syncs. Their
    // handlers run inside this call, and state the caller relies on may have changed when it
    // returns.
    QApplication::processEvents();
}

// Due once the window was last brought up to date a sync interval ago; processEvents() then
// syncs and starts the interval again.
bool QtUiPort::progressDue() {
    // The timer is invalid until the first sync, so the first call is due at once. After that 39
    // ms is too early and 40 ms is due.
    return !sinceSync_.isValid() || sinceSync_.elapsed() >= syncIntervalMs;
}

void QtUiPort::sleepMs(int milliseconds) {
    // The test also keeps negative values from the unsigned cast, which would turn -1 into an
    // enormous wait. The calling thread handles no events while it sleeps.
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void QtUiPort::setClipboardPicture(const RecordingCanvas& picture) {
    // Clipboard and PNG output use the same rendering helper, so a change there affects both.
    QApplication::clipboard()->setImage(renderPicture(picture));
}

void QtUiPort::setClipboardImage(const RgbImage& image, int width, int height) {
    QApplication::clipboard()->setImage(scaledImage(image, width, height));
}

Status QtUiPort::savePicturePng(const std::filesystem::path& path, const RecordingCanvas& picture) {
    return writePng(path, renderPicture(picture));
}

Status QtUiPort::saveImagePng(const std::filesystem::path& path, const RgbImage& image, int width,
                              int height) {
    return writePng(path, scaledImage(image, width, height));
}

} // namespace orv::qt

/*
 * Turns a recorded drawing into a PNG through Qt, making sure a QGuiApplication exists before
 * rendering starts.
 */
#include "cli/PictureOutput.h"

#include <QGuiApplication>

#include <memory>

#include "qtgui/PngExport.h"

namespace orv::cli {

namespace {

void ensureGuiApplication() {
    if (QGuiApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps referring to argc and argv, so they are static and outlive it.
    static int argc = 1;
    static char name[] = "orvanta-cli";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

Status writePicturePng(const std::filesystem::path& path, const RecordingCanvas& picture) {
    ensureGuiApplication();
    return qt::writePng(path, qt::renderPicture(picture));
}

} // namespace orv::cli

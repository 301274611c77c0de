#pragma once

#include <filesystem>

#include <QImage>

#include "base/Result.h"
#include "display/RecordingCanvas.h"
#include "display/RgbImage.h"

namespace orv::qt {

// A recorded drawing rendered at its own size.
QImage renderPicture(const RecordingCanvas& picture);
// A frame image stretched to the size it is shown at.
QImage scaledImage(const RgbImage& image, int width, int height);
// Encodes `image` as PNG and writes it whole (through a temporary file) or not at all.
Status writePng(const std::filesystem::path& path, const QImage& image);

} // namespace orv::qt

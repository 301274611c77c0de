#pragma once

#include <filesystem>

#include <QImage>

#include "base/Result.h"
#include "display/RecordingCanvas.h"
#include "display/RgbImage.h"
#include "eventfit/SpectralSensitivity.h"

namespace orv::qt {

// A recorded drawing rendered at its own size.
QImage renderPicture(const RecordingCanvas& picture);
// A frame image stretched to the size it is shown at.
QImage scaledImage(const RgbImage& image, int width, int height);
// Encodes `image` as PNG and writes it whole (through a temporary file) or not at all.
Status writePng(const std::filesystem::path& path, const QImage& image);
// The spectral chart of these curves, at the size of the chart window's picture, as a PNG file.
Status writeSpectralChartPng(const std::filesystem::path& path, const SpectralChartData& data);

} // namespace orv::qt

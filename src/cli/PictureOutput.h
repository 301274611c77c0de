#pragma once

#include <filesystem>

#include "base/Result.h"
#include "display/RecordingCanvas.h"

namespace orv::cli {

// Renders a recorded drawing and writes it as a PNG file. Starts a window-less Qt application on
// first use (fonts need one); nothing is shown.
Status writePicturePng(const std::filesystem::path& path, const RecordingCanvas& picture);

} // namespace orv::cli

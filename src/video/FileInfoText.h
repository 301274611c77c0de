#pragma once

#include <string>
#include <vector>

#include "video/CameraSettings.h"
#include "video/FrameSource.h"

namespace orv {

// The two columns of the file information window, line for line: what the video header holds
// (13 lines) and what the camera settings hold (26 lines).
std::vector<std::string> fileInfoLeft(const FrameSource& source);
std::vector<std::string> fileInfoRight(const CameraSettings& settings);

} // namespace orv

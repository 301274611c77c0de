#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "display/RgbImage.h"
#include "video/FitsReader.h"

namespace orv {

// A look at one FITS file on its own, to check what the program makes of its header and image.
struct FitsTestView {
    FitsHeaderReading header;
    std::vector<std::string> memoLines; // depth, then width and height
    // The image in grey: the stored byte at 8 bits; at 16 bits the upper byte of 1.4 x the
    // sample (the signed value plus 32768), held at 65535. Unset for other depths or when the
    // image cannot be read (`problem` says why).
    std::optional<RgbImage> picture;
    std::string problem;
};

FitsTestView fitsTestView(const std::filesystem::path& path);

} // namespace orv

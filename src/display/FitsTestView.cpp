/*
 * Turns a FITS file into a header reading, two text lines and, where possible, a grey picture. The
 * header is read first, because the offset, count and width of the samples in the second read come
 * from it. An early return hands back whatever is filled so far, so the header and text lines
 * survive a failure in the image.
 */
#include "display/FitsTestView.h"

#include <algorithm>

#include "base/FileIo.h"
#include "base/Numeric.h"

namespace orv {

FitsTestView fitsTestView(const std::filesystem::path& path) {
    FitsTestView view;
    std::vector<std::uint8_t> head(fitsMaxHeaderBytes);
    auto got = readFileAt(path, 0, head);
    if (!got) {
        view.problem = got.message();
        return view;
    }
    // Cut to the bytes really read, so that the zero filler after a short file does not reach the
    // parser.
    head.resize(*got);
    view.header = parseFitsHeader(head);
    const TFITSHeader& h = view.header.header;
    view.memoLines.push_back("PixelDepthPerPlane=" + std::to_string(h.bitpix));
    view.memoLines.push_back("Width=" + std::to_string(h.naxis1) + "Height=" + std::to_string(h.naxis2));
    // Another depth is not reported as a problem: `picture` stays unset and `problem` empty.
    if (h.bitpix != 8 && h.bitpix != 16) return view;
    if (!view.header.headerCards || h.naxis1 <= 0 || h.naxis2 <= 0) {
        view.problem = quotedPath(path) + " has no image this program can read";
        return view;
    }
    const std::size_t bytesPerSample = h.bitpix == 16 ? 2 : 1;
    const std::size_t samples = std::size_t(h.naxis1) * std::size_t(h.naxis2);
    std::vector<std::uint8_t> data(samples * bytesPerSample);
    auto image = readFileAt(path, std::uint64_t(*view.header.headerCards) * fitsCardBytes, data);
    if (!image) {
        view.problem = image.message();
        return view;
    }
    if (*image < data.size()) {
        view.problem = quotedPath(path) + " is cut short: its image is incomplete";
        return view;
    }
    RgbImage picture;
    picture.resize(h.naxis1, h.naxis2, Rgb{255, 255, 255});
    for (int y = 0; y < h.naxis2; ++y) {
        std::uint8_t* out = picture.row(y);
        for (int x = 0; x < h.naxis1; ++x) {
            const std::size_t k = std::size_t(y) * std::size_t(h.naxis1) + std::size_t(x);
            std::uint8_t grey = 0;
            if (bytesPerSample == 1) {
                grey = data[k];
            } else {
                // The high byte comes first, and flipping its top bit adds 32768 to the signed
                // value. A stored 0 becomes 32768, is scaled to 45875, and 45875 >> 8 gives grey
                // 179.
                const unsigned sample = (unsigned(data[2 * k] ^ 0x80) << 8) | data[2 * k + 1];
                const auto scaled = std::min<std::int64_t>(65535, nearest(1.4 * sample));
                grey = std::uint8_t(scaled >> 8);
            }
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = grey;
        }
    }
    view.picture = std::move(picture);
    return view;
}

} // namespace orv

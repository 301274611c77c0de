/*
 * Replays a recorded drawing into an in-memory image, encodes it as PNG into a byte buffer and
 * passes the finished bytes to the atomic file writer, so a failed encoding returns before the
 * target path is touched.
 */
#include "qtgui/PngExport.h"

#include <QBuffer>
#include <QPainter>

#include "base/FileIo.h"
#include "display/SpectralChart.h"
#include "qtgui/QtCanvas.h"

namespace orv::qt {

QImage renderPicture(const RecordingCanvas& picture) {
    // A zero or negative size becomes one pixel, because an empty QImage is null and cannot be
    // painted on.
    QImage image(std::max(picture.width(), 1), std::max(picture.height(), 1), QImage::Format_RGB888);
    image.fill(QColor(240, 240, 240));
    QPainter painter(&image);
    QtCanvas canvas(painter, picture.width(), picture.height());
    picture.replay(canvas);
    return image;
}

QImage scaledImage(const RgbImage& image, int width, int height) {
    if (image.width == 0 || image.height == 0) return {};
    // Scaling to an unchanged size can return an image that still borrows the pixels of `image`;
    // copy() gives the result its own.
    return wrapRgbImage(image).scaled(std::max(width, 1), std::max(height, 1)).copy();
}

Status writePng(const std::filesystem::path& path, const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return makeError(ErrorKind::FileWrite, "The picture could not be encoded as PNG");
    return writeFileAtomically(path,
                               std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

Status writeSpectralChartPng(const std::filesystem::path& path, const SpectralChartData& data) {
    RecordingCanvas chart(spectralChartWidth, spectralChartHeight);
    drawSpectralChart(chart, data);
    return writePng(path, renderPicture(chart));
}

} // namespace orv::qt

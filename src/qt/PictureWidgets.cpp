/*
 * Draws recorded pictures and the video frame as Qt widgets, and turns mouse events on them into
 * handler calls. Both widgets keep references to form objects rather than copies, so those objects
 * must outlive them and each repaint shows what they hold at that moment. A resize of the pane
 * reaches VideoPane::follow(), which hands the viewport size to VideoWidget::follow(); that sets
 * the widget's size and asks for a repaint.
 */
#include "qt/PictureWidgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include "display/ImageView.h"
#include "qtgui/QtCanvas.h"

namespace orv::qt {

PictureWidget::PictureWidget(const ui::PictureBox& picture, QWidget* parent, ReleaseHandler onRelease)
    : QWidget(parent), picture_(picture), onRelease_(std::move(onRelease)) {
    setFixedSize(picture.canvas.width(), picture.canvas.height());
}

QSize PictureWidget::sizeHint() const {
    return {picture_.canvas.width(), picture_.canvas.height()};
}

void PictureWidget::followSize(QSize minimum, std::function<void(QSize)> onResize) {
    onResize_ = std::move(onResize);
    // The constructor's setFixedSize() pinned both minimum and maximum, so both have to be
    // replaced before a layout can stretch the picture.
    setMinimumSize(minimum);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PictureWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!onResize_ || resizePending_) return;
    resizePending_ = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before the handler runs, so a resize caused by the handler itself
        // queues another call instead of being dropped.
        resizePending_ = false;
        onResize_(size());
    });
}

void PictureWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(240, 240, 240));
    QtCanvas canvas(painter, width(), height());
    picture_.canvas.replay(canvas);
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Qt keeps sending the mouse to the widget that was pressed, so the release point can lie
    // outside the picture.
    if (onRelease_ && event->button() == Qt::LeftButton) onRelease_(event->position().toPoint());
}

VideoWidget::VideoWidget(const ui::VideoImage& image, const ui::ComboBox& zoom, ClickHandler onClick,
                         QWidget* parent)
    : QWidget(parent), image_(image), zoom_(zoom), onClick_(std::move(onClick)) {
    setFixedSize(160, 120);
}

void VideoWidget::follow(QSize room) {
    const Point view = imageViewSize({image_.shownWidth, image_.shownHeight}, {room.width(), room.height()},
                                     zoom_.itemIndex);
    const QSize wanted(view.x, view.y);
    // A new size can make scroll bars come or go, which resizes the viewport and leads back here;
    // skipping an equal size lets that settle.
    if (size() != wanted) setFixedSize(wanted);
    setEnabled(image_.enabled);
    update();
}

void VideoWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (image_.bitmap.width == 0) {
        painter.fillRect(rect(), QColor(96, 96, 96));
        return;
    }
    // Nearest-pixel scaling: a magnified frame shows its pixels as squares.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect(), wrapRgbImage(image_.bitmap));
}

void VideoWidget::mousePressEvent(QMouseEvent* event) {
    if (!onClick_) return;
    const QPoint at = event->position().toPoint();
    const Point control =
        imageControlPoint({at.x(), at.y()}, {width(), height()}, {image_.shownWidth, image_.shownHeight});
    onClick_(event->button(), QPoint(control.x, control.y), at);
}

VideoPane::VideoPane(VideoWidget* video, QWidget* parent) : QScrollArea(parent), video_(video) {
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    // The scroll area takes ownership of the video widget. It is not set to resize its widget, so
    // the size chosen in VideoWidget::follow() stands.
    setWidget(video);
}

void VideoPane::follow() {
    video_->follow(viewport()->size());
}

void VideoPane::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    follow();
}

} // namespace orv::qt

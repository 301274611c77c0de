#pragma once

#include <functional>

#include <QWidget>

#include "ui/MainForm.h"

namespace orv::qt {

// Shows a picture control: its recorded drawing replayed at its own size.
class PictureWidget : public QWidget {
    Q_OBJECT
public:
    using ReleaseHandler = std::function<void(QPoint at)>;
    PictureWidget(const ui::PictureBox& picture, QWidget* parent = nullptr, ReleaseHandler onRelease = {});
    QSize sizeHint() const override;
    // Lets the picture take the room its layout gives it, down to `minimum`; `onResize` is told the
    // new size once the resizing of one pass of events is over (a dragged divider resizes it often).
    void followSize(QSize minimum, std::function<void(QSize)> onResize);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const ui::PictureBox& picture_;
    ReleaseHandler onRelease_;
    std::function<void(QSize)> onResize_;
    bool resizePending_ = false;
};

// Shows the video frame at its display scale and passes mouse presses on as image clicks.
class VideoWidget : public QWidget {
    Q_OBJECT
public:
    using ClickHandler = std::function<void(Qt::MouseButton button, QPoint at)>;
    VideoWidget(const ui::VideoImage& image, ClickHandler onClick, QWidget* parent = nullptr);
    // Follows the shown size of the image control.
    void follow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const ui::VideoImage& image_;
    ClickHandler onClick_;
};

} // namespace orv::qt

#pragma once

#include <functional>

#include <QScrollArea>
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

// Shows the video frame, the whole of it scaled to its pane or magnified as the zoom choice says
// (sharp pixels at any scale), and passes mouse presses on as clicks on the image control at its
// own size, so that a click means the same frame pixel at every zoom.
class VideoWidget : public QWidget {
    Q_OBJECT
public:
    // `control` is the point on the image control, `at` the point on this widget.
    using ClickHandler = std::function<void(Qt::MouseButton button, QPoint control, QPoint at)>;
    VideoWidget(const ui::VideoImage& image, const ui::ComboBox& zoom, ClickHandler onClick, QWidget* parent = nullptr);
    // Follows the image control and the zoom choice in a pane that offers `room`.
    void follow(QSize room);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const ui::VideoImage& image_;
    const ui::ComboBox& zoom_;
    ClickHandler onClick_;
};

// The scrolling pane the frame image stands in; the image follows the pane's size.
class VideoPane : public QScrollArea {
    Q_OBJECT
public:
    explicit VideoPane(VideoWidget* video, QWidget* parent = nullptr);
    void follow();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    VideoWidget* video_;
};

} // namespace orv::qt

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const ui::PictureBox& picture_;
    ReleaseHandler onRelease_;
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

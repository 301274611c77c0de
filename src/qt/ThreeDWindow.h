#pragma once

#include <QWidget>

#include "qt/Binder.h"
#include "ui/ThreeD.h"

namespace orv::qt {

class PictureWidget;

// "3D image of star": the relief picture, the angle buttons and track bars, the noise reduction
// and outline choices. Shown while its form says so; closing it only hides it.
class ThreeDWindow : public QWidget {
    Q_OBJECT
public:
    ThreeDWindow(ui::TThreeD& form, QWidget* parent = nullptr);
    void follow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ui::TThreeD& form_;
    Binder binder_;
    PictureWidget* picture_;
};

} // namespace orv::qt

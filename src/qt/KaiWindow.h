#pragma once

#include <functional>

#include <QWidget>

#include "qt/Binder.h"
#include "ui/kaisqr.h"

namespace orv::qt {

class PictureWidget;

// The chi-square map window: the picture and its two scale controls. Shown while its form says
// so; closing it only hides it.
class KaiWindow : public QWidget {
    Q_OBJECT
public:
    KaiWindow(ui::TKAI& form, QWidget* parent = nullptr);
    void follow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ui::TKAI& form_;
    Binder binder_;
    PictureWidget* picture_;
};

} // namespace orv::qt

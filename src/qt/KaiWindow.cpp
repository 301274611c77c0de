/*
 * Shows a picture above two spin boxes and keeps them in step with a form that also decides
 * whether the window is visible. A change in a spin box runs the form's handler through binder_,
 * and follow() then brings the widgets up to date and repaints the picture. Showing and hiding go
 * by form_.visible alone, so closing the window has to write it too.
 */
#include "qt/KaiWindow.h"

#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "qt/PictureWidgets.h"
#include "qt/WindowFit.h"

namespace orv::qt {

KaiWindow::KaiWindow(ui::TKAI& form, QWidget* parent)
    : QWidget(parent, Qt::Window), form_(form), binder_([this] { follow(); }),
      picture_(new PictureWidget(form.Image1)) {
    setWindowTitle(QString::fromUtf8(form_.caption.c_str()));
    setFont(QFont("Arial Narrow"));
    picture_->setObjectName("Image1");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture_, 0, Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    auto* vertical = new QSpinBox;
    vertical->setObjectName("UpDown1");
    binder_.spin(vertical, form_.UpDown1, [this] { form_.UpDown1Click(); });
    auto* horizontal = new QSpinBox;
    horizontal->setObjectName("UpDown2");
    binder_.spin(horizontal, form_.UpDown2, [this] { form_.UpDown2Click(); });
    row->addWidget(new QLabel("Vertical scale"));
    row->addWidget(vertical);
    row->addWidget(new QLabel("Time zoom (x0.1)"));
    row->addWidget(horizontal);
    row->addStretch(1);
    layout->addLayout(row);
    fitToScreen(this, QSize(form_.clientWidth, form_.clientHeight));
    follow();
}

void KaiWindow::follow() {
    binder_.syncAll();
    picture_->update();
    // keepOnScreen() runs only on the change from hidden to shown, so later calls leave the window
    // where the user moved it.
    if (form_.visible && !isVisible()) {
        show();
        keepOnScreen(this);
    }
    if (!form_.visible && isVisible()) hide();
}

void KaiWindow::closeEvent(QCloseEvent* event) {
    // Otherwise the next follow() would find the form still visible and show the window again.
    form_.visible = false;
    event->accept();
}

} // namespace orv::qt

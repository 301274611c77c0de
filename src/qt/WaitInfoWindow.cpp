/*
 * Mirrors a progress form in a small tool window, with follow() copying its text, range and
 * position before showing or hiding the window.
 */
#include "qt/WaitInfoWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orv::qt {

WaitInfoWindow::WaitInfoWindow(const ui::TWaitInfo& form, QWidget* parent)
    : QWidget(parent, Qt::Tool), form_(form), text_(new QLabel), bar_(new QProgressBar) {
    setWindowTitle(QString::fromStdString(form_.caption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    resize(360, 90);
}

void WaitInfoWindow::follow() {
    if (form_.visible) {
        text_->setText(QString::fromStdString(form_.Edit1.text));
        // The range goes first because QProgressBar ignores a value outside its current range.
        bar_->setRange(form_.ProgressBar1.min, form_.ProgressBar1.max);
        bar_->setValue(form_.ProgressBar1.position);
    }
    if (form_.visible != isVisible()) setVisible(form_.visible);
}

} // namespace orv::qt

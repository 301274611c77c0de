/*
 * Builds a small fixed-size tool window over a form object and keeps the two in step. Each user
 * action passes through the binder: the form's handler runs, follow() copies the form's values
 * into the widgets and matches the window's visibility to the form, then the owner's afterHandler
 * runs. The form must outlive the window, which holds only a reference to it.
 */
#include "qt/AbsorptionWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace orv::qt {

AbsorptionWindow::AbsorptionWindow(ui::TAbsorption& form, std::function<void()> afterHandler, QWidget* parent)
    : QWidget(parent, Qt::Window), form_(form), binder_([this, afterHandler] {
          follow();
          if (afterHandler) afterHandler();
      }) {
    setWindowTitle(QString::fromUtf8(form_.caption.c_str()));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Moving average to\nB_ase(for tracking) star"));
    auto* row = new QHBoxLayout;
    auto* width = new QLineEdit;
    width->setReadOnly(true);
    width->setObjectName("Edit1");
    binder_.edit(width, form_.Edit1);
    auto* spin = new QSpinBox;
    spin->setObjectName("UpDown1");
    binder_.spin(spin, form_.UpDown1, [this] { form_.UpDown1Click(); });
    row->addWidget(width);
    row->addWidget(spin);
    layout->addLayout(row);
    const std::tuple<ui::Button*, const char*, Binder::Handler> actions[] = {
        {&form_.Button1, "Button1", [this] { form_.Button1Click(); }},
        {&form_.Button2, "Button2", [this] { form_.Button2Click(); }},
        {&form_.Button3, "Button3", [this] { form_.Button3Click(); }},
    };
    for (const auto& [control, name, handler] : actions) {
        auto* b = new QPushButton(QString::fromUtf8(control->caption.c_str()));
        b->setObjectName(name);
        binder_.button(b, *control, handler);
        layout->addWidget(b);
    }
    setFixedSize(form_.clientWidth, form_.clientHeight);
    // The form's left and top count from the parent's top left corner; without a parent the window
    // system chooses the place.
    if (parent) move(parent->geometry().topLeft() + QPoint(form_.left, form_.top));
    follow();
}

void AbsorptionWindow::follow() {
    binder_.syncAll();
    if (form_.visible && !isVisible()) show();
    if (!form_.visible && isVisible()) hide();
}

void AbsorptionWindow::closeEvent(QCloseEvent* event) {
    // Cleared here because follow() would otherwise show the window again on its next call.
    form_.visible = false;
    event->accept();
}

} // namespace orv::qt

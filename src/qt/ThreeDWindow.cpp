/*
 * Builds the controls of a TThreeD form and keeps them in step with it. Sliders, push buttons and
 * radio groups are each bound through binder_ to a form control and to the form method that
 * handles them. follow() syncs the bound widgets, repaints the picture and shows or hides the
 * window according to form_.visible. The form is held by reference and must outlive the window.
 */
#include "qt/ThreeDWindow.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "qt/PictureWidgets.h"
#include "qt/WindowFit.h"

namespace orv::qt {

namespace {

QGroupBox* radioBox(Binder& binder, ui::RadioGroup& group, const char* name, Binder::Handler onClick) {
    auto* box = new QGroupBox(QString::fromUtf8(group.caption.c_str()));
    box->setObjectName(name);
    // The box is parent to both the layout and the button group, so they are deleted along with
    // it.
    auto* row = new QHBoxLayout(box);
    auto* buttons = new QButtonGroup(box);
    for (std::size_t i = 0; i < group.items.size(); ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(group.items[i].c_str()));
        // The id equals the item's index in the group. Without an explicit id Qt would assign
        // negative ones, starting at -2.
        buttons->addButton(b, int(i));
        row->addWidget(b);
    }
    binder.radio(buttons, group, std::move(onClick));
    return box;
}

} // namespace

// The callback given to binder_ captures this while picture_, declared later, has no value yet.
// follow() must therefore not run until the constructor body has built the widgets.
ThreeDWindow::ThreeDWindow(ui::TThreeD& form, QWidget* parent)
    : QWidget(parent, Qt::Window), form_(form), binder_([this] { follow(); }),
      picture_(new PictureWidget(form.Image1)) {
    setWindowTitle(QString::fromUtf8(form_.caption.c_str()));
    picture_->setObjectName("Image1");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(picture_);
    auto* height = new QSlider(Qt::Vertical);
    height->setObjectName("TrackBar2");
    binder_.slider(height, form_.TrackBar2, [this] { form_.TrackBar2Change(); });
    top->addWidget(height);
    layout->addLayout(top);
    auto* yaw = new QSlider(Qt::Horizontal);
    yaw->setObjectName("TrackBar1");
    binder_.slider(yaw, form_.TrackBar1, [this] { form_.TrackBar1Change(); });
    layout->addWidget(yaw);
    auto* steps = new QGridLayout;
    // Each entry holds the form control, object name, symbol (null means the form's caption),
    // click handler, grid row and grid column. The arrows form a cross: up at row 0, column 1,
    // with left, down and right beneath it in columns 0 to 2. The captioned buttons fill columns 3
    // and 4.
    const std::tuple<ui::Button*, const char*, const char*, Binder::Handler, int, int> buttons[] = {
        {&form_.SpeedButton1, "SpeedButton1", "\u25B2", [this] { form_.SpeedButton1Click(); }, 0, 1},
        {&form_.SpeedButton2, "SpeedButton2", "\u25BC", [this] { form_.SpeedButton2Click(); }, 1, 1},
        {&form_.SpeedButton4, "SpeedButton4", "\u25C0", [this] { form_.SpeedButton4Click(); }, 1, 0},
        {&form_.SpeedButton3, "SpeedButton3", "\u25B6", [this] { form_.SpeedButton3Click(); }, 1, 2},
        {&form_.Button2, "Button2", nullptr, [this] { form_.Button2Click(); }, 0, 3},
        {&form_.Button3, "Button3", nullptr, [this] { form_.Button3Click(); }, 1, 3},
        {&form_.Button5, "Button5", nullptr, [this] { form_.Button5Click(); }, 0, 4},
        {&form_.Button4, "Button4", nullptr, [this] { form_.Button4Click(); }, 1, 4},
    };
    for (const auto& [control, name, symbol, handler, row, column] : buttons) {
        auto* b = new QPushButton(QString::fromUtf8(symbol ? symbol : control->caption.c_str()));
        b->setObjectName(name);
        binder_.button(b, *control, handler);
        steps->addWidget(b, row, column);
    }
    layout->addLayout(steps);
    layout->addWidget(radioBox(binder_, form_.RadioGroup3, "RadioGroup3", [this] { form_.RadioGroup3Click(); }));
    layout->addWidget(radioBox(binder_, form_.RadioGroup2, "RadioGroup2", [this] { form_.RadioGroup2Click(); }));
    layout->addWidget(radioBox(binder_, form_.RadioGroup1, "RadioGroup1", [this] { form_.RadioGroup1Click(); }));
    auto* close = new QPushButton(QString::fromUtf8(form_.Button1.caption.c_str()));
    close->setObjectName("Button1");
    binder_.button(close, form_.Button1, [this] { form_.Button1Click(); });
    layout->addWidget(close);
    fitToScreen(this, QSize(form_.clientWidth, form_.clientHeight));
    // The window starts at its parent's top left corner. This has to come before follow(), which
    // may show the window and then shift it to fit the screen.
    if (parent) move(parent->geometry().topLeft());
    follow();
}

void ThreeDWindow::follow() {
    binder_.syncAll();
    // The widget is not told when the recorded drawing changes, so a repaint is requested each
    // time. update() only schedules it, and several requests merge into one paint.
    picture_->update();
    // The position is corrected only when the window opens, so later calls do not undo a move made
    // by the user.
    if (form_.visible && !isVisible()) {
        show();
        keepOnScreen(this);
    }
    if (!form_.visible && isVisible()) hide();
}

void ThreeDWindow::closeEvent(QCloseEvent* event) {
    // The form has to learn of the closing, since follow() takes visibility from it.
    form_.visible = false;
    event->accept();
}

} // namespace orv::qt

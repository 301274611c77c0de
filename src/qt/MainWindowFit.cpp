// The "Diffraction fit" page.

#include "qt/MainWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <tuple>

#include <QEvent>
#include "qt/MainWindowParts.h"

namespace orv::qt {

namespace {

// Tells the window when the mouse goes down on a control and up again, for controls whose steps
// grow while they are held.
class MouseHoldFilter : public QObject {
public:
    // The parent owns the filter and deletes it. Both callbacks must be set, since calling an
    // empty std::function throws.
    MouseHoldFilter(QObject* parent, std::function<void()> down, std::function<void()> up)
        : QObject(parent), down_(std::move(down)), up_(std::move(up)) {}

protected:
    // The callback runs before the watched control gets the event, so on a press down_ has
    // finished before the spin box makes its first step. The base class returns false, which lets
    // the event go on to the control; returning true here would stop the arrows from working.
    // Every mouse button counts, not just the left one.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) down_();
        if (event->type() == QEvent::MouseButtonRelease) up_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> down_;
    std::function<void()> up_;
};

} // namespace

// Diffraction fit: the averaging and fitting ranges, the model's settings, the fit and the
// results.
void MainWindow::buildFitPage(QWidget* sheet) {
    // The widgets are created without a parent and get the sheet as theirs when their layouts are
    // joined to this one, so each nested layout must end up in page.
    auto* page = new QVBoxLayout(sheet);
    auto* top = new QHBoxLayout;
    auto* ranges = new QFormLayout;
    // The table's order is the order of the rows on the page. Each entry carries its own handler
    // because the form has a separate method per control.
    const std::tuple<const char*, ui::UpDown*, Binder::Handler> rangeControls[] = {
        {"Before event, from", &form_.UpDown12, [this] { form_.UpDown12Click(); }},
        {"Before event, to", &form_.UpDown13, [this] { form_.UpDown13Click(); }},
        {"After event, from", &form_.UpDown14, [this] { form_.UpDown14Click(); }},
        {"After event, to", &form_.UpDown15, [this] { form_.UpDown15Click(); }},
        {"Fit before", &form_.UpDown16, [this] { form_.UpDown16Click(); }},
        {"Fit after", &form_.UpDown17, [this] { form_.UpDown17Click(); }},
    };
    for (const auto& [label, control, handler] : rangeControls) {
        auto* spin = new QSpinBox;
        binder_.spin(spin, *control, handler);
        ranges->addRow(label, spin);
        // Controls are told apart by address, so only UpDown12 and UpDown15 get a filter. Its
        // callbacks call the form directly instead of through binder_.run(), so a press or release
        // does not by itself refresh the widgets; the click handler bound above does that.
        if (control == &form_.UpDown12)
            spin->installEventFilter(new MouseHoldFilter(spin, [this] { form_.UpDown12MouseDown(); },
                                                         [this] { form_.UpDown12MouseUp(); }));
        if (control == &form_.UpDown15)
            spin->installEventFilter(new MouseHoldFilter(spin, [this] { form_.UpDown15MouseDown(); },
                                                         [this] { form_.UpDown15MouseUp(); }));
    }
    // One entry has to spell out std::pair: the list's element type is deduced from it, and the
    // bare braces of the others are converted to that type. These fields are read-only and have no
    // handler, as they only display what the form holds.
    for (auto [label, edit] : {std::pair{"Points before", &form_.Edit54}, {"Points after", &form_.Edit55},
                               {"Event", &form_.Edit58}}) {
        auto* w = new QLineEdit;
        w->setReadOnly(true);
        binder_.edit(w, *edit);
        ranges->addRow(label, w);
    }
    top->addLayout(ranges);

    auto* model = new QFormLayout;
    auto* angle = new QSlider(Qt::Horizontal);
    binder_.slider(angle, form_.ScrollBar6, [this] { form_.ScrollBar6Change(); });
    auto* angleText = new QLineEdit;
    binder_.edit(angleText, form_.Edit18);
    // The handler runs on Return only; leaving the field does not call it. Going through
    // binder_.run() refreshes the other widgets afterwards, and naming angleText as context ends
    // the connection with the widget.
    QObject::connect(angleText, &QLineEdit::returnPressed, angleText, [this] { binder_.run([this] { form_.Edit18Enter(); }); });
    auto* angleRow = new QHBoxLayout;
    angleRow->addWidget(angle, 1);
    angleRow->addWidget(angleText);
    model->addRow("Contact angle (deg)", angleRow);
    // By the row's label the spin box counts tenths of a mas and the read-only field beside it
    // shows mas, so a count of 12 stands for 1.2. The conversion is left to the form.
    auto* diameter = new QSpinBox;
    binder_.spin(diameter, form_.UpDown18, [this] { form_.UpDown18Click(); });
    auto* diameterText = new QLineEdit;
    diameterText->setReadOnly(true);
    binder_.edit(diameterText, form_.Edit45);
    auto* diameterRow = new QHBoxLayout;
    diameterRow->addWidget(diameter);
    diameterRow->addWidget(diameterText);
    model->addRow("Star diameter (0.1 mas, mas)", diameterRow);
    auto* step = new QSlider(Qt::Horizontal);
    // Only the drawing is mirrored: larger values lie to the left, while the value the slider
    // reports is unchanged.
    step->setInvertedAppearance(true);
    binder_.slider(step, form_.ScrollBar9, [this] { form_.ScrollBar9Change(); });
    auto* stepText = new QLineEdit;
    binder_.edit(stepText, form_.Edit46);
    QObject::connect(stepText, &QLineEdit::returnPressed, stepText, [this] { binder_.run([this] { form_.Edit46Enter(); }); });
    // Return emits returnPressed and then editingFinished, so it runs Edit46Enter() and after it
    // Edit46Exit(), with a refresh of the widgets following each. Leaving the field runs
    // Edit46Exit() alone.
    QObject::connect(stepText, &QLineEdit::editingFinished, stepText, [this] { binder_.run([this] { form_.Edit46Exit(); }); });
    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(step, 1);
    stepRow->addWidget(stepText);
    model->addRow("Step height (%)", stepRow);
    auto* difference = new QSlider(Qt::Horizontal);
    binder_.slider(difference, form_.ScrollBar8, [this] { form_.ScrollBar8Change(); });
    auto* differenceText = new QLineEdit;
    binder_.edit(differenceText, form_.Edit47);
    // Return and loss of focus both end up here. Return does so even when nothing was typed, so
    // the handler has to cope with an unchanged text.
    QObject::connect(differenceText, &QLineEdit::editingFinished, differenceText,
                     [this] { binder_.run([this] { form_.Edit47Commit(); }); });
    auto* differenceRow = new QHBoxLayout;
    differenceRow->addWidget(difference, 1);
    differenceRow->addWidget(differenceText);
    model->addRow("Time difference (ms)", differenceRow);
    auto* predicted = new QCheckBox(toQt(form_.CheckBox10.caption));
    binder_.check(predicted, form_.CheckBox10);
    auto* mono = new QCheckBox(toQt(form_.CheckBox5.caption));
    binder_.check(mono, form_.CheckBox5);
    model->addRow(predicted);
    model->addRow(mono);
    auto* autoBox = new QGroupBox(toQt(form_.RadioGroup4.caption));
    auto* autoRow = new QHBoxLayout(autoBox);
    auto* autoGroup = new QButtonGroup(autoBox);
    for (std::size_t i = 0; i < form_.RadioGroup4.items.size(); ++i) {
        auto* b = new QRadioButton(toQt(form_.RadioGroup4.items[i]));
        // The id is the item's index, 0 for the first, which ties a button to its entry in items.
        // Left out, QButtonGroup would assign negative ids starting at -2.
        autoGroup->addButton(b, int(i));
        autoRow->addWidget(b);
    }
    binder_.radio(autoGroup, form_.RadioGroup4);
    model->addRow(autoBox);
    // Which error the results list carries: the rule's or the one simulated from the noise.
    auto* errorBox = new QGroupBox(toQt(form_.RadioGroup6.caption));
    errorBox->setObjectName("RadioGroup6");
    auto* errorRow = new QHBoxLayout(errorBox);
    auto* errorGroup = new QButtonGroup(errorBox);
    for (std::size_t i = 0; i < form_.RadioGroup6.items.size(); ++i) {
        auto* b = new QRadioButton(toQt(form_.RadioGroup6.items[i]));
        errorGroup->addButton(b, int(i));
        errorRow->addWidget(b);
    }
    binder_.radio(errorGroup, form_.RadioGroup6);
    model->addRow(errorBox);
    auto* warning = new QLabel;
    warning->setObjectName("Panel41");
    // Without wrapping, one long message would set the label's minimum width and push the page
    // wider.
    warning->setWordWrap(true);
    binder_.panel(warning, form_.Panel41);
    model->addRow(warning);
    auto* misfit = new QLabel;
    misfit->setObjectName("Panel42");
    misfit->setWordWrap(true);
    binder_.panel(misfit, form_.Panel42);
    model->addRow(misfit);
    top->addLayout(model, 1);
    page->addLayout(top);

    // Three to a row: the captions are long and the page is half the window wide.
    auto* actionGrid = new QGridLayout;
    // Places follow the order here, not the button numbers: Button21 comes before Button20.
    const std::tuple<ui::Button*, const char*, Binder::Handler> actions[] = {
        {&form_.Button18, "Button18", [this] { form_.Button18Click(); }},
        {&form_.Button19, "Button19", [this] { form_.Button19Click(); }},
        {&form_.Button21, "Button21", [this] { form_.Button21Click(); }},
        {&form_.Button20, "Button20", [this] { form_.Button20Click(); }},
        {&form_.Button22, "Button22", [this] { form_.Button22Click(); }},
        {&form_.SpeedButton16, "SpeedButton16", [this] { form_.SpeedButton16Click(); }},
    };
    int slot = 0;
    for (const auto& [control, name, handler] : actions) {
        auto* w = new QPushButton(toQt(control->caption));
        w->setObjectName(name);
        binder_.button(w, *control, handler);
        // Fills row by row: slot 4, Button22, gives 4 / 3 = 1 and 4 % 3 = 1, the middle of the
        // second row. A seventh action would start a third row by itself.
        actionGrid->addWidget(w, slot / 3, slot % 3);
        ++slot;
    }
    page->addLayout(actionGrid);
    // The results text on the graph and the search's progress.
    auto* buttons = new QHBoxLayout;
    auto* show = new QCheckBox(toQt(form_.CheckBox8.caption));
    binder_.check(show, form_.CheckBox8, [this] { form_.CheckBox8Click(); });
    buttons->addWidget(show);
    auto* progress = new QProgressBar;
    progress->setRange(0, 100);
    // The bar is output only and moves when the widgets are synced. QProgressBar ignores a value
    // outside its range, so a position beyond 0 to 100 would leave the bar where it was. The
    // pointer is captured by copy because the local variable is gone by then.
    binder_.custom([this, progress] { progress->setValue(form_.ProgressBar1.position); });
    buttons->addWidget(progress, 1);
    page->addLayout(buttons);
    auto* current = new QTableWidget;
    current->setObjectName("StringGrid4");
    // Kept low so that the list below, which has the page's only stretch factor, gets the
    // remaining height.
    current->setMaximumHeight(90);
    binder_.grid(current, form_.StringGrid4);
    page->addWidget(current);
    auto* list = new QTableWidget;
    list->setObjectName("StringGrid3");
    // Unlike the grid above, this one passes clicks to the form.
    binder_.grid(list, form_.StringGrid3, [this] { form_.StringGrid3Click(); });
    page->addWidget(list, 1);
}

} // namespace orv::qt

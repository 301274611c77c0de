// The "Tools" page.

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

#include "qt/FlowLayout.h"
#include "qt/MainWindowParts.h"

namespace orv::qt {

// Tools: folders, display options, diagnostics and the configuration reading area.
void MainWindow::buildToolsPage(QWidget* sheet) {
    // Fills a grid of four columns with the folder settings, display options, test buttons and
    // text areas, one line after another. Controls are created and bound first and placed
    // afterwards, with row counting the lines, so the place of a widget is decided where it is
    // added. Handlers mostly forward to a form_ method of the same control; two of the display
    // options ask for a redraw instead. The text areas only show what form_ writes to its memos.
    auto* layout = new QGridLayout(sheet);
    // One folder needs one box and two buttons, each button followed by its own handler. Keep the
    // pairs together when adding an entry: the handlers have the same type, so swapped ones would
    // still compile.
    struct FolderRow {
        const char* label;
        ui::Edit* box;
        ui::Button* set;
        Binder::Handler onSet;
        ui::Button* clear;
        Binder::Handler onClear;
    };
    const FolderRow folders[] = {
        {"Video folder", &form_.Edit49, &form_.Button27, [this] { form_.Button27Click(); }, &form_.Button28,
         [this] { form_.Button28Click(); }},
        {"Prediction folder", &form_.Edit50, &form_.Button29, [this] { form_.Button29Click(); },
         &form_.Button30, [this] { form_.Button30Click(); }},
        {"Camera settings", &form_.Edit51, &form_.Button31, [this] { form_.Button31Click(); }, &form_.Button32,
         [this] { form_.Button32Click(); }},
    };
    int row = 0;
    for (const FolderRow& f : folders) {
        // The maximum is lifted while the minimum stays at 10 pixels, so a long path neither
        // widens the window nor pushes the buttons out; the box takes what they leave.
        auto* e = readOnlyField(10);
        e->setMaximumWidth(QWIDGETSIZE_MAX);
        binder_.edit(e, *f.box);
        auto* set = new QPushButton(toQt(f.set->caption));
        binder_.button(set, *f.set, f.onSet);
        auto* clear = new QPushButton(toQt(f.clear->caption));
        binder_.button(clear, *f.clear, f.onClear);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(e, 1);
        buttons->addWidget(set);
        buttons->addWidget(clear);
        layout->addWidget(new QLabel(f.label), row, 0);
        // Label in column 0, the rest across columns 1 to 3. The three folders use rows 0 to 2, so
        // the options below start at row 3.
        layout->addLayout(buttons, row++, 1, 1, 3);
    }
    auto* hide = new QCheckBox("Hide regions");
    // This option changes how the frame is drawn, so the handler asks for the frame again;
    // otherwise the picture on screen would keep its old state until the next redraw.
    binder_.check(hide, form_.CheckBox12, [this] { form_.refreshFrame(); });
    auto* speed = new QSlider(Qt::Horizontal);
    // The playback speed has no handler, so moving the slider calls no form_ method from here.
    binder_.slider(speed, form_.ScrollBar10);
    auto* oneSecond = new QSpinBox;
    binder_.spin(oneSecond, form_.UpDown11, [this] {
        // The position serves as the direction argument, so it must hold the new value before this
        // handler runs. It is copied first, so the argument stays the same even if the click
        // method changes the position while it works.
        const int direction = form_.UpDown11.position;
        form_.UpDown11Click(direction);
    });
    auto* checkStamps = new QPushButton(toQt(form_.Button2.caption));
    binder_.button(checkStamps, form_.Button2, [this] { form_.Button2Click(); });
    auto* oldCsv = new QPushButton(toQt(form_.Button11.caption));
    oldCsv->setObjectName("Button11");
    binder_.button(oldCsv, form_.Button11, [this] { form_.Button11Click(); });
    auto* fitsTest = new QPushButton(toQt(form_.Button4.caption));
    fitsTest->setObjectName("Button4");
    binder_.button(fitsTest, form_.Button4, [this] { form_.Button4Click(); });
    auto* fontSize = new QSpinBox;
    binder_.spin(fontSize, form_.UpDown20, [this] { form_.UpDown20Click(); });
    auto* centring = new QCheckBox(toQt(form_.CheckBox4.caption));
    binder_.check(centring, form_.CheckBox4);
    auto* fitRange = new QCheckBox(toQt(form_.CheckBox6.caption));
    // Like the option for hiding regions, this one acts by redrawing, here the graph.
    binder_.check(fitRange, form_.CheckBox6, [this] { form_.drawGraph(true); });
    layout->addWidget(checkStamps, row, 0);
    layout->addWidget(new QLabel("Font size for Graph"), row, 1);
    layout->addWidget(fontSize, row, 2);
    auto* checks = new QHBoxLayout;
    checks->addWidget(centring);
    checks->addWidget(fitRange);
    // Two check boxes share the last column through a layout of their own, and row is raised here
    // because this is the last item of the line.
    layout->addLayout(checks, row++, 3);
    auto* camera = new QComboBox;
    camera->setObjectName("ComboBox4");
    binder_.combo(camera, form_.ComboBox4);
    layout->addWidget(new QLabel("Camera (spectral table)"), row, 0);
    layout->addWidget(camera, row++, 1, 1, 3);
    layout->addWidget(hide, row, 0);
    layout->addWidget(new QLabel("nornal>> playback speed >> slow"), row, 1);
    layout->addWidget(speed, row, 2);
    layout->addWidget(oneSecond, row++, 3);
    auto* errorTable = new QPushButton(toQt(form_.Button8.caption));
    errorTable->setObjectName("Button8");
    binder_.button(errorTable, form_.Button8, [this] { form_.Button8Click(); });
    auto* byteOrder = new QPushButton(toQt(form_.Button9.caption));
    byteOrder->setObjectName("Button9");
    binder_.button(byteOrder, form_.Button9, [this] { form_.Button9Click(); });
    // The buttons wrap where the pane is narrow.
    auto* buttons = new FlowLayout;
    // A braced list needs one common element type to loop over; the casts provide it, and allow a
    // widget of another class to join. The order in the list is the order on the page, whatever
    // the order of creation.
    for (QWidget* w : {static_cast<QWidget*>(fitsTest), static_cast<QWidget*>(oldCsv), static_cast<QWidget*>(errorTable),
                       static_cast<QWidget*>(byteOrder)})
        buttons->addWidget(w);
    layout->addLayout(buttons, row++, 0, 1, 4);
    auto* processing = new QPlainTextEdit;
    auto* diagnostics = new QPlainTextEdit;
    auto* configArea = new QPlainTextEdit;
    auto* sensitivity = new QPlainTextEdit;
    sensitivity->setObjectName("Memo2");
    auto* fitLog = new QPlainTextEdit;
    fitLog->setObjectName("Memo5");
    // Read-only stops typing but not text set by the program, so form_ can still fill the areas. A
    // further memo has to be added to this list too, or the user could type in it.
    for (auto* m : {processing, diagnostics, configArea, sensitivity, fitLog}) m->setReadOnly(true);
    binder_.memo(fitLog, form_.Memo5);
    binder_.memo(processing, form_.Memo1);
    binder_.memo(diagnostics, form_.Memo3);
    binder_.memo(configArea, form_.Memo8);
    binder_.memo(sensitivity, form_.Memo2);
    // Two memos to a row: four side by side leave each too narrow to read.
    layout->addWidget(processing, row, 0, 1, 2);
    layout->addWidget(diagnostics, row++, 2, 1, 2);
    layout->addWidget(configArea, row, 0, 1, 2);
    layout->addWidget(sensitivity, row++, 2, 1, 2);
    // The fit log has the last line to itself, at full width. The counter is not raised here, so
    // anything added below must raise it first.
    layout->addWidget(fitLog, row, 0, 1, 4);
}

} // namespace orv::qt

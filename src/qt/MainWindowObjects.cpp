// The object settings panel beside the steps.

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

#include "qt/PictureWidgets.h"
#include "qt/MainWindowParts.h"

namespace orv::qt {

// Builds the settings of the object being worked on: at the left a grid with the object list,
// measuring sizes, background shape and modes, in the middle the profile picture with its FWHM, at
// the right the list of curves. The widgets are tied to form_ through binder_, while the picture
// is listed in pictures_. The grid is four columns wide, and a running row counter places its
// lines, so the order of the statements is the order on the panel.
QWidget* MainWindow::buildObjectPanel() {
    auto* box = new QGroupBox("Current operation");
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto* left = new QGridLayout;
    // The counter names the line being filled. It is raised with the last widget of a line, so
    // whatever comes next starts a new one.
    int row = 0;
    auto* current = new QComboBox;
    binder_.combo(current, form_.ComboBox1, [this] { form_.ComboBox1Change(); });
    left->addWidget(current, row++, 0, 1, 4);

    struct Spin {
        const char* label;
        ui::UpDown* control;
        Binder::Handler handler;
    };
    const Spin spins[] = {
        {"Aperture", &form_.UpDown1, [this] { form_.UpDown1Click(); }},
        {"BKG in", &form_.UpDown2, [this] { form_.UpDown2Click(); }},
        {"BKG out", &form_.UpDown3, [this] { form_.UpDown3Click(); }},
        {"Tracking radius", &form_.UpDown4, [this] { form_.UpDown4Click(); }},
        {"Tolerance", &form_.UpDown19, [this] { form_.UpDown19Click(); }},
        {"Limb width", &form_.UpDown8, [this] { form_.UpDown8Click(); }},
    };
    int column = 0;
    // A label and its spin box take two columns, so two settings share a line. The column goes 0,
    // 2 and back to 0, where the row is raised: six settings fill rows 1 to 3 and leave row at 4.
    // Keep their number even, or raise row after the loop, since the shape box goes into the row
    // reached here.
    for (const Spin& s : spins) {
        auto* spin = new QSpinBox;
        spin->setFixedWidth(50);
        binder_.spin(spin, *s.control, s.handler);
        left->addWidget(new QLabel(s.label), row, column);
        left->addWidget(spin, row, column + 1);
        column += 2;
        if (column == 4) {
            column = 0;
            ++row;
        }
    }
    auto* shapeBox = new QGroupBox("BKG shape");
    auto* shapeLayout = new QHBoxLayout(shapeBox);
    shapeLayout->setContentsMargins(4, 2, 4, 2);
    auto* shapes = new QButtonGroup(shapeBox);
    // The button id is the index of the caption in RadioGroup1.items, so the list needs two
    // entries by the time the panel is built.
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(toQt(form_.RadioGroup1.items[std::size_t(i)]));
        shapes->addButton(b, i);
        shapeLayout->addWidget(b);
    }
    binder_.radio(shapes, form_.RadioGroup1, [this] { form_.RadioGroup1Click(); });
    auto* angle = new QSlider(Qt::Horizontal);
    angle->setMinimumWidth(60);
    binder_.slider(angle, form_.ScrollBar5, [this] { form_.ScrollBar5Change(); });
    shapeLayout->addWidget(new QLabel("Limb angle"));
    shapeLayout->addWidget(angle, 1);
    left->addWidget(shapeBox, row++, 0, 1, 4);

    auto* mode = new QComboBox;
    binder_.combo(mode, form_.ComboBox2, [this] { form_.ComboBox2Change(); });
    auto* linked = new QComboBox;
    // This list has no handler, unlike the one beside it: a new choice calls no form_ method from
    // here.
    binder_.combo(linked, form_.ComboBox3);
    left->addWidget(mode, row, 0, 1, 2);
    // Both lists share row 5, so the counter is raised in the second call and not in the first.
    left->addWidget(linked, row++, 2, 1, 2);
    auto* toImage = new QCheckBox(toQt(form_.CheckBox1.caption));
    binder_.check(toImage, form_.CheckBox1);
    auto* smoothing = new QCheckBox(toQt(form_.CheckBox15.caption));
    binder_.check(smoothing, form_.CheckBox15);
    left->addWidget(toImage, row, 0, 1, 3);
    left->addWidget(smoothing, row++, 3, 1, 1);

    // The stretch factor gives extra width to the settings; the picture and the curve list get
    // none.
    layout->addLayout(left, 1);

    auto* side = new QVBoxLayout;
    auto* profile = new PictureWidget(form_.Image3);
    pictures_.push_back(profile);
    side->addWidget(profile);
    auto* fwhmRow = new QHBoxLayout;
    fwhmRow->addWidget(new QLabel("FWHM"));
    auto* fwhm = readOnlyField({"000.000"});
    binder_.edit(fwhm, form_.Edit53);
    fwhmRow->addWidget(fwhm);
    side->addLayout(fwhmRow);
    layout->addLayout(side);

    auto* curves = new QListWidget;
    // The width is fixed once, from the names in CheckListBox1 at this moment. Names added later
    // do not widen the list.
    curves->setFixedWidth(listWidthFor(curves, form_.CheckListBox1.items, true));
    binder_.checkList(curves, form_.CheckListBox1, [this] { form_.CheckListBox1ClickCheck(); });
    layout->addWidget(curves);
    return box;
}


} // namespace orv::qt

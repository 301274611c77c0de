// The "Files" page.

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

// Files: the measurement result file and the command line.
void MainWindow::buildFilesPage(QWidget* sheet) {
    auto* layout = new QVBoxLayout(sheet);
    // The buttons have no parent until addLayout() below joins this row to the sheet's layout,
    // which makes them children of the sheet. A new button has to be added to the row as well as
    // bound.
    auto* buttons = new FlowLayout;
    auto* save = new QPushButton(toQt(form_.Button25.caption));
    save->setObjectName("Button25");
    binder_.button(save, form_.Button25, [this] { form_.Button25Click(); });
    auto* load = new QPushButton(toQt(form_.Button33.caption));
    load->setObjectName("Button33");
    binder_.button(load, form_.Button33, [this] { form_.Button33Click(); });
    auto* csv = new QPushButton(toQt(form_.Button34.caption));
    csv->setObjectName("Button34");
    binder_.button(csv, form_.Button34, [this] { form_.Button34Click(); });
    auto* saveCsv = new QPushButton(toQt(form_.Button35.caption));
    saveCsv->setObjectName("Button35");
    binder_.button(saveCsv, form_.Button35, [this] { form_.Button35Click(); });
    auto* timing = new QPushButton(toQt(form_.Button43.caption));
    timing->setObjectName("Button43");
    binder_.button(timing, form_.Button43, [this] { form_.Button43Click(); });
    buttons->addWidget(save);
    buttons->addWidget(load);
    buttons->addWidget(csv);
    buttons->addWidget(saveCsv);
    buttons->addWidget(timing);
    layout->addLayout(buttons);
    // A light curve measured by another program, and what its file may not say.
    auto* lightCurve = new QGroupBox("Light curve measured by another program");
    // Column 0 holds the button, column 1 the labels and column 2 the fields.
    auto* grid = new QGridLayout(lightCurve);
    auto* open = new QPushButton(toQt(form_.Button44.caption));
    open->setObjectName("Button44");
    binder_.button(open, form_.Button44, [this] { form_.Button44Click(); });
    grid->addWidget(open, 0, 0);
    // Puts a label at (row, column) and its field one column to the right: the call ending in 0, 1
    // sets the date label in column 1 and Edit63 in column 2 of the top row. The hint is a
    // placeholder, seen only while the field is empty; it is not part of the text, so an untouched
    // field still reads as empty.
    const auto box = [&](const char* label, ui::Edit& edit, const char* name, const char* hint, int row, int column) {
        grid->addWidget(new QLabel(label), row, column);
        auto* w = new QLineEdit;
        w->setObjectName(name);
        w->setPlaceholderText(hint);
        binder_.edit(w, edit);
        grid->addWidget(w, row, column + 1);
    };
    box("Date of its first line", form_.Edit63, "Edit63", "YYYY-MM-DD, if the file has none", 0, 1);
    // Laid out by hand because box makes only line edits. It keeps to row 1 and columns 1 and 2,
    // which the box calls around it leave free, so the list lines up with the fields.
    grid->addWidget(new QLabel("Times mark"), 1, 1);
    auto* stamps = new QComboBox;
    stamps->setObjectName("ComboBox12");
    binder_.combo(stamps, form_.ComboBox12);
    grid->addWidget(stamps, 1, 2);
    box("Exposure, ms", form_.Edit64, "Edit64", "the frame interval", 2, 1);
    box("Offset, ms", form_.Edit65, "Edit65", "none", 3, 1);
    box("Column", form_.Edit66, "Edit66", "the first signal", 4, 1);
    // The empty column 3 takes the spare width, which keeps the labels and fields next to the
    // button.
    grid->setColumnStretch(3, 1);
    layout->addWidget(lightCurve);
    // The CSV text may be edited before it is saved.
    auto* memo = new QPlainTextEdit;
    memo->setObjectName("Memo4");
    binder_.memo(memo, form_.Memo4, true);
    // No stretch factor is needed: a plain text edit expands by its own size policy and takes the
    // height left under the group box.
    layout->addWidget(memo);
}

} // namespace orv::qt

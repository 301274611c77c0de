// The "Report" page.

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

#include "qt/MainWindowParts.h"

namespace orv::qt {

// Report: what the reports will say, the observer's choices, the result grid, the report window.
void MainWindow::buildReportPage(QWidget* sheet) {
    // Puts the page together from three parts: a grid of details with the observer's choices
    // beside it, the result table, and the buttons that open the report step. The detail boxes are
    // read-only views of form_ edits, while the lists and the remarks take input. Tables of
    // labels, controls and handlers drive the loops, so a further detail or choice is one more
    // entry.
    auto* layout = new QVBoxLayout(sheet);
    auto* boxes = new QGridLayout;
    // One label can stand before several boxes: Date has two, Long and Lat three each.
    struct BoxRow {
        const char* label;
        std::vector<ui::Edit*> edits;
    };
    const BoxRow rows[] = {
        {"Prediction", {&form_.Edit34}},
        {"Date, hr", {&form_.Edit35, &form_.Edit36}},
        {"Asteroid", {&form_.Edit19, &form_.Edit20}},
        {"Star", {&form_.Edit21, &form_.Edit22}},
        {"Observer, Co-Observer", {&form_.Edit23, &form_.Edit24}},
        {"Site", {&form_.Edit25, &form_.Edit26}},
        {"Long", {&form_.Edit27, &form_.Edit28, &form_.Edit29}},
        {"Lat", {&form_.Edit30, &form_.Edit31, &form_.Edit32}},
        {"Alt", {&form_.Edit33}},
        {"Exposure (msec), Gain, Brightness", {&form_.Edit37, &form_.Edit38, &form_.Edit39}},
        {"Capture area, bining", {&form_.Edit40, &form_.Edit41}},
    };
    // The details use columns 0 and 1 and the choices columns 2 and 3 of the same grid. Each side
    // counts its own rows from 0, so they stand side by side: the eleven details fill rows 0 to
    // 10, the seven lists rows 0 to 6, and the remarks row 7.
    int row = 0;
    for (const BoxRow& r : rows) {
        boxes->addWidget(new QLabel(r.label), row, 0);
        auto* line = new QHBoxLayout;
        for (ui::Edit* e : r.edits) {
            // The width of 8 stays as the minimum when the maximum is lifted, so the boxes can
            // shrink almost to nothing in a narrow window instead of forcing it wider.
            auto* w = readOnlyField(8);
            w->setMaximumWidth(QWIDGETSIZE_MAX);
            binder_.edit(w, *e);
            // Equal stretch factors share the line evenly: one box takes the whole of it, three
            // take a third each.
            line->addWidget(w, 1);
        }
        boxes->addLayout(line, row++, 1);
    }
    struct ListRow {
        const char* label;
        ui::ComboBox* box;
        Binder::Handler changed;
    };
    // Each list has a change handler, so a choice reaches form_ when it is made and not when the
    // report is written.
    const ListRow lists[] = {
        {"Time keep", &form_.ComboBox5, [this] { form_.ComboBox5Change(); }},
        {"Method", &form_.ComboBox6, [this] { form_.ComboBox6Change(); }},
        {"Air stabiility", &form_.ComboBox8, [this] { form_.ComboBox8Change(); }},
        {"Transparency", &form_.ComboBox9, [this] { form_.ComboBox9Change(); }},
        {"Time evidence", &form_.ComboBox10, [this] { form_.ComboBox10Change(); }},
        {"Time log", &form_.ComboBox11, [this] { form_.ComboBox11Change(); }},
        {"Add notes", &form_.ComboBox7, [this] { form_.ComboBox7Change(); }},
    };
    int listRow = 0;
    for (const ListRow& l : lists) {
        auto* combo = new QComboBox;
        binder_.combo(combo, *l.box, l.changed);
        boxes->addWidget(new QLabel(l.label), listRow, 2);
        boxes->addWidget(combo, listRow++, 3);
    }
    // A plain line edit, so the user can type here; it is bound by the same call as the read-only
    // boxes above, and the difference lies in the widget alone.
    auto* remarks = new QLineEdit;
    remarks->setObjectName("Edit12");
    binder_.edit(remarks, form_.Edit12);
    boxes->addWidget(new QLabel("Renarks"), listRow, 2);
    boxes->addWidget(remarks, listRow++, 3);
    layout->addLayout(boxes);
    auto* grid = new QTableWidget;
    grid->setObjectName("StringGrid5");
    binder_.grid(grid, form_.StringGrid5);
    // The table takes the height that is left over. Unlike the LED table, its edit triggers are
    // not switched off here.
    layout->addWidget(grid, 1);
    auto* buttons = new QHBoxLayout;
    auto* mail = new QPushButton(toQt(form_.Button17.caption));
    mail->setObjectName("Button17");
    binder_.button(mail, form_.Button17, [this] { form_.Button17Click(); });
    auto* again = new QPushButton(toQt(form_.Button36.caption));
    again->setObjectName("Button36");
    binder_.button(again, form_.Button36, [this] { form_.Button36Click(); });
    buttons->addWidget(mail);
    buttons->addWidget(again);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

} // namespace orv::qt

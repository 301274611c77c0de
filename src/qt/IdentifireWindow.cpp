/*
 * Builds a large data entry window from titled groups of boxes, lists and buttons, each tied to a
 * control of one form object. What the user types or picks is written into the form first; where a
 * handler is attached the binder then runs it, calls follow() to bring the widgets back in line
 * with the form, and finally calls the owner's afterHandler. The constructor only builds: values
 * appear, and the window opens, at the first follow() that finds the form visible. The form is
 * held by reference throughout and must outlive the window.
 */
#include "qt/IdentifireWindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "qt/WindowFit.h"

namespace orv::qt {

namespace {

QString toQt(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Label and box pairs laid out in rows of `columns` pairs.
class FieldGrid {
public:
    // Each pair takes two grid columns, label then box, and only the box columns stretch: for two
    // pairs those are columns 1 and 3.
    FieldGrid(QGridLayout* grid, int columns) : grid_(grid), columns_(columns) {
        for (int c = 0; c < columns; ++c) grid_->setColumnStretch(2 * c + 1, 1);
    }
    // Fills the grid left to right, then down. With two pairs to a row, the third call lands in
    // row 1, columns 0 and 1.
    void add(const char* label, QWidget* w) {
        // Every value box holds at least a distance in kilometres or a calendar date.
        if (auto* box = qobject_cast<QLineEdit*>(w)) widenFor(box, {"000000000.0", "0000 Mar 00"});
        grid_->addWidget(new QLabel(label), row_, 2 * column_);
        grid_->addWidget(w, row_, 2 * column_ + 1);
        if (++column_ == columns_) {
            column_ = 0;
            ++row_;
        }
    }
    // A box as wide as the grid, on a row of its own.
    void addWide(const char* label, QWidget* w) {
        // A half-filled row is closed first, so the wide box can't overlap a pair already placed;
        // the rest of that row stays empty. With two pairs to a row the box then spans 3 columns,
        // 1 to 3.
        if (column_ != 0) {
            column_ = 0;
            ++row_;
        }
        grid_->addWidget(new QLabel(label), row_, 0);
        grid_->addWidget(w, row_++, 1, 1, 2 * columns_ - 1);
    }

private:
    QGridLayout* grid_;
    int columns_;
    int row_ = 0;
    int column_ = 0;
};

} // namespace

// The grid has three columns: the prediction and event groups each span three rows, the observer,
// site and equipment groups stack beside them, and the apply row runs below all three. The build
// functions bind controls as they go, so they need binder_ already constructed.
IdentifireWindow::IdentifireWindow(ui::TIdentifire& form, std::function<void()> afterHandler, QWidget* parent)
    : QWidget(parent, Qt::Window), form_(form), afterHandler_(std::move(afterHandler)), binder_([this] {
          follow();
          if (afterHandler_) afterHandler_();
      }) {
    setObjectName("Identifire");
    setWindowTitle(toQt(form_.caption));
    auto* layout = new QGridLayout(this);
    layout->addWidget(buildPrediction(), 0, 0, 3, 1);
    layout->addWidget(buildElements(), 0, 1, 3, 1);
    layout->addWidget(buildObserver(), 0, 2);
    layout->addWidget(buildSite(), 1, 2);
    layout->addWidget(buildEquipment(), 2, 2);
    layout->addWidget(buildApply(), 3, 0, 1, 3);
    for (int c = 0; c < 3; ++c) layout->setColumnStretch(c, 1);
    fitToScreen(this, QSize(form_.clientWidth, form_.clientHeight));
}

// Makes a box bound to a form control. onChange runs at each edit by the user, onExit only when
// Return is pressed or the box loses focus. Without either, typing still reaches the control, but
// no handler runs and the window is not refreshed.
QLineEdit* IdentifireWindow::edit(ui::Edit& control, const char* name, Binder::Handler onChange,
                                  Binder::Handler onExit) {
    auto* w = new QLineEdit;
    w->setObjectName(name);
    binder_.edit(w, control);
    // Connected after the binding, so the control holds the new text when the handler runs.
    if (onChange) connect(w, &QLineEdit::textEdited, w, [this, onChange] { binder_.run(onChange); });
    // Goes through the binder so that the window follows whatever the handler changed, and so that
    // nothing runs while a sync is in progress.
    if (onExit) connect(w, &QLineEdit::editingFinished, w, [this, onExit] { binder_.run(onExit); });
    return w;
}

QPushButton* IdentifireWindow::button(ui::Button& control, const char* name, Binder::Handler onClick) {
    auto* w = new QPushButton(toQt(control.caption));
    w->setObjectName(name);
    binder_.button(w, control, std::move(onClick));
    return w;
}

QProgressBar* IdentifireWindow::progress(ui::ProgressBar& control) {
    auto* bar = new QProgressBar;
    binder_.custom([bar, &control] {
        // The range goes first because QProgressBar ignores a value outside its current range.
        bar->setRange(control.min, control.max);
        bar->setValue(control.position);
    });
    return bar;
}

QWidget* IdentifireWindow::buildPrediction() {
    auto* box = new QGroupBox("Prediction");
    auto* layout = new QVBoxLayout(box);
    auto* loadRow = new QHBoxLayout;
    loadRow->addWidget(button(form_.Button1, "Button1", [this] { form_.Button1Click(); }));
    loadRow->addWidget(button(form_.Button9, "Button9", [this] { form_.Button9Click(); }));
    layout->addLayout(loadRow);
    layout->addWidget(progress(form_.ProgressBar1));

    list_ = new QListWidget;
    list_->setObjectName("ListBox1");
    // This signal also fires when code changes the row, and the index is stored before the
    // binder's own check for a running sync. The signal blocker in the sync below is therefore
    // what keeps a rebuild from overwriting the form's index.
    connect(list_, &QListWidget::currentRowChanged, list_, [this](int row) {
        form_.ListBox1.itemIndex = row;
        binder_.run([this] { form_.ListBox1Click(); });
    });
    binder_.custom([this] {
        QSignalBlocker block(list_);
        // Rebuilt only when the items differ from those last shown, which keeps the scroll
        // position through ordinary refreshes.
        if (shownItems_ != form_.ListBox1.items) {
            list_->clear();
            for (const auto& item : form_.ListBox1.items) {
                list_->addItem(toQt(item));
                // The tip gives the whole line where the width limit below cuts it off.
                list_->item(list_->count() - 1)->setToolTip(toQt(item));
            }
            shownItems_ = form_.ListBox1.items;
            // The list is as wide as its lines, as far as the window leaves room for the rest.
            constexpr int widest = 460;
            list_->setMinimumWidth(std::min(listWidthFor(list_, shownItems_, false), widest));
        }
        // Clearing the list drops its current row, so the form's index is put back after a
        // rebuild; an index of -1 leaves no row selected.
        if (list_->currentRow() != form_.ListBox1.itemIndex) list_->setCurrentRow(form_.ListBox1.itemIndex);
    });
    layout->addWidget(list_, 1);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel("Search"));
    searchRow->addWidget(edit(form_.Edit27, "Edit27"), 1);
    searchRow->addWidget(button(form_.SpeedButton1, "SpeedButton1", [this] { form_.SpeedButton1Click(); }));
    searchRow->addWidget(button(form_.SpeedButton2, "SpeedButton2", [this] { form_.SpeedButton2Click(); }));
    layout->addLayout(searchRow);

    auto* text = new QPlainTextEdit;
    text->setObjectName("Memo1");
    text->setReadOnly(true);
    // The prediction's lines wrap at the box's edge: they are read, not compared column by column.
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setFont(QFont("Liberation Mono", 8));
    binder_.memo(text, form_.Memo1);
    layout->addWidget(text, 1);
    return box;
}

QWidget* IdentifireWindow::buildElements() {
    auto* box = new QGroupBox("Event");
    auto* grid = new QGridLayout(box);
    // Only a helper for placing: it keeps a pointer to the grid and may go at the end of the
    // function. The order of the calls decides the layout, and the pairs between wide boxes come
    // in even numbers, so no row is left half empty.
    FieldGrid f(grid, 2);
    // None of the boxes in this group has a handler, so an edit here only updates the form's
    // control.
    f.addWide("Source", edit(form_.Edit3, "Edit3"));
    f.add("Date", edit(form_.Edit1, "Edit1"));
    f.add("UT (h)", edit(form_.Edit2, "Edit2"));
    f.addWide("Star", edit(form_.Edit4, "Edit4"));
    f.add("Diameter (mas)", edit(form_.Edit10, "Edit10"));
    f.add("RUWE", edit(form_.Edit11, "Edit11"));
    f.add("B", edit(form_.Edit5, "Edit5"));
    f.add("V", edit(form_.Edit6, "Edit6"));
    f.add("R", edit(form_.Edit7, "Edit7"));
    f.add("B-V", edit(form_.Edit8, "Edit8"));
    f.add("Spectrum", edit(form_.Edit9, "Edit9"));
    f.add("Asteroid No.", edit(form_.Edit12, "Edit12"));
    f.addWide("Asteroid", edit(form_.Edit45, "Edit45"));
    f.add("Diameter (km)", edit(form_.Edit13, "Edit13"));
    f.add("Mag", edit(form_.Edit14, "Edit14"));
    f.add("Combined mag", edit(form_.Edit15, "Edit15"));
    f.add("Mag drop", edit(form_.Edit16, "Edit16"));
    f.add("Distance (km)", edit(form_.Edit17, "Edit17"));
    f.add("Velocity (m/s)", edit(form_.Edit18, "Edit18"));
    f.add("Max duration (s)", edit(form_.Edit19, "Edit19"));
    f.add("Fresnel number", edit(form_.Edit20, "Edit20"));
    f.add("Ellipse major", edit(form_.Edit21, "Edit21"));
    f.add("Ellipse minor", edit(form_.Edit22, "Edit22"));
    f.add("Ellipse PA", edit(form_.Edit23, "Edit23"));
    f.add("Uncertainty (\")", edit(form_.Edit24, "Edit24"));
    f.add("Uncertainty (m)", edit(form_.Edit25, "Edit25"));
    f.add("Uncertainty (s)", edit(form_.Edit26, "Edit26"));
    return box;
}

QWidget* IdentifireWindow::buildObserver() {
    auto* box = new QGroupBox("Observer");
    auto* grid = new QGridLayout(box);
    FieldGrid f(grid, 2);
    // The three name parts run their handlers at each edit, and the sync that follows shows at
    // once any change made to the read-only name box.
    f.add("First", edit(form_.Edit28, "Edit28", [this] { form_.Edit28Change(); }));
    f.add("Middle", edit(form_.Edit29, "Edit29", [this] { form_.Edit29Change(); }));
    f.add("Last", edit(form_.Edit30, "Edit30", [this] { form_.Edit30Change(); }));
    auto* name = edit(form_.Edit31, "Edit31");
    name->setReadOnly(true);
    f.add("Name", name);
    f.add("Co-observer", edit(form_.Edit32, "Edit32"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(form_.Button6, "Button6", [this] { form_.Button6Click(); }));
    buttons->addWidget(button(form_.Button2, "Button2", [this] { form_.Button2Click(); }));
    // Row 3 is fixed by hand: the five pairs above fill rows 0 to 2. An eighth pair would land on
    // the buttons' cells.
    grid->addLayout(buttons, 3, 2, 1, 2);
    return box;
}

QWidget* IdentifireWindow::buildSite() {
    auto* box = new QGroupBox("Location");
    auto* grid = new QGridLayout(box);
    // Counts down the grid. The last widget placed in each row advances it with row++, so a widget
    // added to a row must come before that one or it drops to the next row.
    int row = 0;
    // One row of three boxes. The arrays run in parallel: the same index must give the box, its
    // object name and its exit handler.
    struct Coordinate {
        const char* label;
        ui::Edit* boxes[3];
        const char* names[3];
        Binder::Handler exits[3];
    };
    const Coordinate coordinates[] = {
        {"Longitude",
         {&form_.Edit33, &form_.Edit34, &form_.Edit35},
         {"Edit33", "Edit34", "Edit35"},
         {[this] { form_.Edit33Exit(); }, [this] { form_.Edit34Exit(); }, [this] { form_.Edit35Exit(); }}},
        {"Latitude",
         {&form_.Edit36, &form_.Edit37, &form_.Edit38},
         {"Edit36", "Edit37", "Edit38"},
         {[this] { form_.Edit36Exit(); }, [this] { form_.Edit37Exit(); }, [this] { form_.Edit38Exit(); }}},
    };
    for (const Coordinate& c : coordinates) {
        grid->addWidget(new QLabel(c.label), row, 0);
        // The handlers run on leaving a box, so a half-typed number is not acted upon. edit()
        // takes its own copy of each handler, so the local table need not outlive this function.
        for (int i = 0; i < 3; ++i) grid->addWidget(edit(*c.boxes[i], c.names[i], {}, c.exits[i]), row, 1 + i);
        ++row;
    }
    grid->addWidget(new QLabel("Altitude (m)"), row, 0);
    grid->addWidget(edit(form_.Edit39, "Edit39"), row, 1);
    auto* datum = new QComboBox;
    datum->setObjectName("ComboBox2");
    // Even without a handler of its own, a choice here is stored in the form and the window
    // follows.
    binder_.combo(datum, form_.ComboBox2);
    grid->addWidget(datum, row++, 2, 1, 2);

    grid->addWidget(new QLabel(toQt(form_.mapLabel)), row, 0, 1, 2);
    grid->addWidget(edit(form_.Edit40, "Edit40"), row, 2);
    grid->addWidget(button(form_.SpeedButton3, "SpeedButton3", [this] { form_.SpeedButton3Click(); }), row++,
                    3);

    grid->addWidget(new QLabel("City"), row, 0);
    grid->addWidget(edit(form_.Edit41, "Edit41", [this] { form_.Edit41Change(); }), row, 1);
    grid->addWidget(new QLabel("Prefecture / State"), row, 2);
    grid->addWidget(edit(form_.Edit42, "Edit42", [this] { form_.Edit42Change(); }), row++, 3);
    // Read-only for the user; its text comes from the form at each sync.
    auto* site = edit(form_.Edit43, "Edit43");
    site->setReadOnly(true);
    grid->addWidget(site, row++, 0, 1, 4);
    auto* country = new QComboBox;
    country->setObjectName("ComboBox1");
    // Qt shows this prompt while no entry is chosen, that is while the form's itemIndex is -1.
    country->setPlaceholderText(toQt(form_.countryPrompt));
    binder_.combo(country, form_.ComboBox1, [this] { form_.ComboBox1Change(); });
    grid->addWidget(country, row, 0, 1, 2);
    grid->addWidget(edit(form_.Edit44, "Edit44"), row++, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(form_.Button3, "Button3", [this] { form_.Button3Click(); }));
    buttons->addWidget(button(form_.Button7, "Button7", [this] { form_.Button7Click(); }));
    grid->addLayout(buttons, row, 2, 1, 2);
    return box;
}

QWidget* IdentifireWindow::buildEquipment() {
    auto* box = new QGroupBox("Equipment");
    auto* grid = new QGridLayout(box);
    auto* type = new QComboBox;
    type->setObjectName("ComboBox3");
    // The binder listens for the user's choice rather than for a change of index, so picking the
    // same entry again runs the handler again.
    binder_.combo(type, form_.ComboBox3, [this] { form_.ComboBox3Change(); });
    grid->addWidget(new QLabel("Telescope"), 0, 0);
    grid->addWidget(type, 0, 1);
    // The text boxes of this group act on leaving, unlike the lists, which act at once.
    grid->addWidget(edit(form_.Edit46, "Edit46", {}, [this] { form_.Edit46Exit(); }), 0, 2, 1, 2);
    grid->addWidget(new QLabel("Aperture (cm)"), 1, 0);
    grid->addWidget(edit(form_.Edit47, "Edit47", {}, [this] { form_.Edit47Exit(); }), 1, 1);
    grid->addWidget(new QLabel("F-number"), 1, 2);
    grid->addWidget(edit(form_.Edit48, "Edit48", {}, [this] { form_.Edit48Exit(); }), 1, 3);
    auto* gps = new QComboBox;
    gps->setObjectName("ComboBox4");
    binder_.combo(gps, form_.ComboBox4, [this] { form_.ComboBox4Change(); });
    grid->addWidget(new QLabel("GPS"), 2, 0);
    grid->addWidget(gps, 2, 1);
    grid->addWidget(edit(form_.Edit49, "Edit49", {}, [this] { form_.Edit49Exit(); }), 2, 2, 1, 2);
    grid->addWidget(button(form_.Button8, "Button8", [this] { form_.Button8Click(); }), 3, 3);
    return box;
}

QWidget* IdentifireWindow::buildApply() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    // Without margins of its own the row lines up with the groups above it.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* dates = new QPlainTextEdit;
    dates->setObjectName("Memo3");
    dates->setReadOnly(true);
    dates->setMaximumHeight(48);
    binder_.memo(dates, form_.Memo3);
    layout->addWidget(dates, 1);
    layout->addWidget(progress(form_.ProgressBar2), 1);
    layout->addWidget(button(form_.Button4, "Button4", [this] { form_.Button4Click(); }));
    layout->addWidget(button(form_.Button5, "Button5", [this] { form_.Button5Click(); }));
    return row;
}

void IdentifireWindow::follow() {
    // A hidden window has nothing to show; the main window's refreshes stay cheap.
    if (!form_.visible && !isVisible()) return;
    binder_.syncAll();
    // Raising and activating happen only on the step from hidden to shown; doing it at every
    // refresh would keep pulling the focus back to this window.
    if (form_.visible && !isVisible()) {
        show();
        keepOnScreen(this);
        raise();
        activateWindow();
    } else if (!form_.visible && isVisible()) {
        hide();
        bringMainWindowForward();
    }
}

// Does nothing when the window was made without a parent.
void IdentifireWindow::bringMainWindowForward() {
    if (QWidget* main = parentWidget()) {
        main->raise();
        main->activateWindow();
    }
}

// Covers closing by the window's frame, while follow() covers a handler that clears the flag;
// hide() sends no close event, so both paths bring the main window forward. The flag must be
// cleared or the next follow() would open the window again.
void IdentifireWindow::closeEvent(QCloseEvent* event) {
    form_.visible = false;
    event->accept();
    bringMainWindowForward();
}

} // namespace orv::qt

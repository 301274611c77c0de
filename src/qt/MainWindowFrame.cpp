// The frame image with its controls, and the "Preliminary" page: brightness and histogram.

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
#include <QMenu>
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

// Builds the widgets through which the user watches the video, moves through it and runs a
// measurement, and lays out the brightness page. State and work belong to form_: a widget is
// created, handed to binder_ with its form_ control, often with a handler that calls a form_
// method, and then added to a layout. Pictures go another way: they take the form_ image in their
// constructor and are listed in pictures_, apart from the video, which is kept in video_. Handlers
// capture this, so the window must outlive whatever can still call them.
QWidget* MainWindow::buildVideoArea() {
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    // The callback receives the press twice: control goes to form_ as the position in the image,
    // while at is relative to the widget and serves to place the menu. It reads video_ when the
    // press comes, by which time the member has been assigned.
    video_ = new VideoWidget(form_.Image1, form_.ComboBoxImageZoom, [this](Qt::MouseButton button, QPoint control, QPoint at) {
        // Any button but the right one counts as Left here, the middle button included.
        const auto which =
            button == Qt::RightButton ? ui::TForm1::MouseButton::Right : ui::TForm1::MouseButton::Left;
        act([this, which, control] { form_.Image1MouseDown(which, control.x(), control.y()); });
        // The press is handed to act() first, then the menu is opened, and only with a video
        // loaded. QMenu::popup() returns at once, so nothing after it may assume that a choice has
        // been made.
        if (which == ui::TForm1::MouseButton::Right && form_.state().videoLoaded)
            popup_->popup(video_->mapToGlobal(at));
    });
    video_->setObjectName("Image1");
    auto* pane = new VideoPane(video_);
    pane->setObjectName("ScrollBox1");
    layout->addWidget(pane, 1);
    // The pane is followed through a custom step, which holds a bare pointer: the pane has to live
    // as long as binder_ can run that step.
    binder_.custom([pane] { pane->follow(); });

    // The width of 10 is only a placeholder: it sets minimum and maximum alike, and the next two
    // lines replace both, so the box can grow from 200 pixels to the full width of the pane.
    auto* fileName = readOnlyField(10);
    fileName->setMinimumWidth(200);
    fileName->setMaximumWidth(QWIDGETSIZE_MAX);
    // The name is the first cell of the grid. Both levels are tested before cells[0][0] is read,
    // outer one first, because indexing an empty container is undefined; with either empty the box
    // is blanked.
    binder_.custom([this, fileName] {
        const auto& cells = form_.StringGrid1.cells;
        fileName->setText(cells.empty() || cells[0].empty() ? QString() : toQt(cells[0][0]));
    });
    layout->addWidget(fileName);

    auto* frameRow = new QHBoxLayout;
    auto* frameBar = new QScrollBar(Qt::Horizontal);
    frameBar->setObjectName("ScrollBar1");
    binder_.slider(frameBar, form_.ScrollBar1, [this] { form_.ScrollBar1Change(); });
    // The braces select the overload that takes sample texts, so the width is fitted to seven
    // digits; a bare number would be taken as pixels.
    auto* frameNo = readOnlyField({"0000000"});
    binder_.edit(frameNo, form_.Edit13);
    auto* back = new QPushButton;
    auto* ahead = new QPushButton;
    binder_.button(back, form_.Button13, [this] { form_.Button13Click(); });
    binder_.button(ahead, form_.Button14, [this] { form_.Button14Click(); });
    // These captions are set after binding, so they replace any text the buttons carry by then.
    back->setText("-1sec");
    ahead->setText("+1sec");
    frameRow->addWidget(new QLabel("Frame"));
    frameRow->addWidget(frameBar, 1);
    frameRow->addWidget(frameNo);
    frameRow->addWidget(back);
    frameRow->addWidget(ahead);
    auto* view = new QComboBox;
    view->setObjectName("ComboBoxImageZoom");
    view->setToolTip("The whole frame in the pane, or magnified");
    binder_.combo(view, form_.ComboBoxImageZoom);
    frameRow->addWidget(view);
    layout->addLayout(frameRow);

    auto* fileRow = new QHBoxLayout;
    // One entry describes one button: the control to bind, the object name, the caption and the
    // click handler. Unlike many buttons on the other pages, the caption is written here and not
    // read from the control.
    struct PanelButton {
        ui::Button* control;
        const char* name;
        const char* text;
        Binder::Handler handler;
    };
    const PanelButton panelButtons[] = {
        {&form_.SpeedButton5, "SpeedButton5", "Video...", [this] { form_.SpeedButton5Click(); }},
        {&form_.SpeedButton3, "SpeedButton3", "information", [this] { form_.SpeedButton3Click(); }},
        {&form_.Button5, "Button5", "Image to clipboard", [this] { form_.Button5Click(); }},
        {&form_.Button37, "Button37", "Image to file", [this] { form_.Button37Click(); }},
        {&form_.SpeedButton7, "SpeedButton7", "3D", [this] { form_.SpeedButton7Click(); }}};
    for (const PanelButton& b : panelButtons) {
        auto* w = new QPushButton(b.text);
        // The row is long; the buttons keep to their captions so that it fits beside the steps.
        w->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        // The minimum keeps a narrow window from squeezing the caption: one that measures 60
        // pixels gives a button of at least 76. The Maximum policy above sets the other limit, the
        // size hint.
        w->setMinimumWidth(w->fontMetrics().horizontalAdvance(b.text) + 16);
        w->setObjectName(b.name);
        binder_.button(w, *b.control, b.handler);
        fileRow->addWidget(w);
    }
    fileRow->addWidget(new QLabel("Stretch"));
    auto* stretch = new QSlider(Qt::Horizontal);
    binder_.slider(stretch, form_.ScrollBar7, [this] { form_.ScrollBar7Change(); });
    stretch->setMaximumWidth(160);
    fileRow->addWidget(stretch);
    // The stretch takes the spare width, so the buttons and the slider stay together at the left.
    fileRow->addStretch(1);
    layout->addLayout(fileRow);

    auto* runRow = new QHBoxLayout;
    // The fields come in another order than in PanelButton, with the object name last, so entries
    // cannot be moved from one table to the other unchanged.
    struct RunButton {
        ui::Button* control;
        const char* text;
        Binder::Handler handler;
        const char* name;
    };
    const RunButton runButtons[] = {
        {&form_.SpeedButton4, "\u25CF Measure", [this] { form_.SpeedButton4Click(); }, "SpeedButton4"},
        {&form_.SpeedButton1, "\u25B6 Play", [this] { form_.SpeedButton1Click(); }, "SpeedButton1"},
        {&form_.SpeedButton2, "\u25A0 Stop", [this] { form_.SpeedButton2Click(); }, "SpeedButton2"},
        {&form_.SpeedButton6, "\u2716 Erase", [this] { form_.SpeedButton6Click(); }, "SpeedButton6"},
        {&form_.SpeedButton8, "CLR", [this] { form_.SpeedButton8Click(); }, "SpeedButton8"},
    };
    for (const RunButton& b : runButtons) {
        // The symbols take several bytes each in UTF-8. They are decoded here, and the width below
        // is measured on the decoded text of the button and not on the raw bytes.
        auto* w = new QPushButton(QString::fromUtf8(b.text));
        w->setObjectName(b.name);
        w->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        w->setMinimumWidth(w->fontMetrics().horizontalAdvance(w->text()) + 16);
        binder_.button(w, *b.control, b.handler);
        runRow->addWidget(w);
    }
    auto* running = indicator();
    // The width equals the minimum height that indicator() sets, so the lamp can be a square.
    running->setFixedWidth(24);
    binder_.panel(running, form_.Panel11);
    runRow->addWidget(running);
    auto* strip = new PictureWidget(form_.Image2);
    pictures_.push_back(strip);
    runRow->addWidget(strip);
    runRow->addStretch(1);
    layout->addLayout(runRow);
    auto* ended = new QLabel;
    ended->setObjectName("Panel43");
    binder_.panel(ended, form_.Panel43);
    layout->addWidget(ended);

    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel("Time"));
    // The samples stand for the longest texts a box has to show; Edit6 has two because it must fit
    // a number as well as "Frm Drop". An initializer_list does not own its elements, so a
    // TimeField is meant for use inside the loop and not for keeping.
    struct TimeField {
        ui::Edit* control;
        std::initializer_list<const char*> samples;
    };
    for (const TimeField& f : {TimeField{&form_.Edit3, {"0000.00.00"}},
                               {&form_.Edit4, {"00"}},
                               {&form_.Edit5, {"00"}},
                               {&form_.Edit6, {"00.0000", "Frm Drop"}}}) {
        auto* e = readOnlyField(f.samples);
        // Of these four boxes only Edit3 gets an object name, by which findChild can locate it.
        if (f.control == &form_.Edit3) e->setObjectName("Edit3");
        binder_.edit(e, *f.control);
        timeRow->addWidget(e);
    }
    timeRow->addSpacing(8);
    for (ui::Edit* c : {&form_.Edit14, &form_.Edit15}) {
        auto* e = readOnlyField({"00.0000"});
        binder_.edit(e, *c);
        timeRow->addWidget(e);
    }
    timeRow->addSpacing(8);
    timeRow->addWidget(new QLabel("Exposure"));
    auto* exposure = readOnlyField({"00000.0000"});
    binder_.edit(exposure, form_.Edit7);
    timeRow->addWidget(exposure);
    timeRow->addWidget(new QLabel("msec"));
    timeRow->addStretch(1);
    layout->addLayout(timeRow);
    return area;
}

// Preliminary: brightness and histogram.
void MainWindow::buildPreliminaryPage(QWidget* sheet) {
    // The controls fill rows 0 to 4 in columns 0 and 1, the histogram stands in column 2 beside
    // rows 0 to 3, and row 5 runs across the three columns. A row inserted among them means
    // changing the numbers and spans below.
    auto* grid = new QGridLayout(sheet);
    auto* black = new QSlider(Qt::Horizontal);
    auto* whiteLevel = new QSlider(Qt::Horizontal);
    // Both brightness sliders pass two handlers: the first forwards changes, the second the
    // release of the mouse. The other sliders of this window's pages pass at most the first.
    binder_.slider(
        black, form_.TrackBar1, [this] { form_.TrackBar1Change(); },
        [this] { form_.TrackBar1MouseUp(); });
    binder_.slider(
        whiteLevel, form_.TrackBar2, [this] { form_.TrackBar2Change(); },
        [this] { form_.TrackBar2MouseUp(); });
    grid->addWidget(new QLabel("Black"), 0, 0);
    grid->addWidget(black, 0, 1);
    grid->addWidget(new QLabel("White"), 1, 0);
    grid->addWidget(whiteLevel, 1, 1);
    // A spin box steps in whole numbers, hence the x10 in its label; the decimal value has its own
    // read-only box beside it.
    auto* gamma = new QSpinBox;
    binder_.spin(gamma, form_.UpDown5, [this] { form_.UpDown5Click(); });
    auto* gammaText = readOnlyField({"0.00"});
    binder_.edit(gammaText, form_.Edit43);
    auto* gammaRow = new QHBoxLayout;
    gammaRow->addWidget(new QLabel("Gamma (x10)"));
    gammaRow->addWidget(gamma);
    gammaRow->addWidget(gammaText);
    gammaRow->addStretch(1);
    grid->addLayout(gammaRow, 2, 0, 1, 2);
    auto* next = new QPushButton;
    binder_.button(next, form_.SpeedButton9, [this] { form_.SpeedButton9Click(); });
    // The caption is read once, while the page is built, so a later change of it in form_ does not
    // come through this line.
    next->setText(toQt(form_.SpeedButton9.caption));
    grid->addWidget(next, 3, 0, 1, 2);
    auto* histogram = new PictureWidget(form_.Image5);
    pictures_.push_back(histogram);
    grid->addWidget(histogram, 0, 2, 4, 1);
    auto* identify = new QPushButton(toQt(form_.SpeedButton17.caption));
    identify->setObjectName("SpeedButton17");
    binder_.button(identify, form_.SpeedButton17, [this] { form_.SpeedButton17Click(); });
    grid->addWidget(identify, 4, 0, 1, 2);
    // How clearly the event should stand out: the light curve's S/N times the share of light lost.
    auto* snRow = new QHBoxLayout;
    // The drop is typed by the user, so it is a plain line edit, while the duration and the S/N
    // result are read-only boxes that show what form_ puts there.
    auto* drop = new QLineEdit;
    drop->setObjectName("Edit59");
    drop->setMaximumWidth(60);
    binder_.edit(drop, form_.Edit59);
    auto* duration = readOnlyField({"0000.0"});
    binder_.edit(duration, form_.Edit60);
    auto* viewSn = new QPushButton(toQt(form_.Button38.caption));
    viewSn->setObjectName("Button38");
    binder_.button(viewSn, form_.Button38, [this] { form_.Button38Click(); });
    auto* sn = readOnlyField({"00000.00"});
    sn->setObjectName("Edit48");
    binder_.edit(sn, form_.Edit48);
    snRow->addWidget(new QLabel("Mag drop"));
    snRow->addWidget(drop);
    snRow->addWidget(new QLabel("Max duration"));
    snRow->addWidget(duration);
    snRow->addWidget(new QLabel("sec"));
    snRow->addWidget(viewSn);
    snRow->addWidget(sn);
    snRow->addStretch(1);
    grid->addLayout(snRow, 5, 0, 1, 3);
}

} // namespace orv::qt

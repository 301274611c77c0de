#include "qt/MainWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QComboBox>
#include <QEvent>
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
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <tuple>

#include "config/ConfigFile.h"
#include "qt/AbsorptionWindow.h"
#include "qt/FileInfoWindow.h"
#include "qt/PictureWidgets.h"
#include "qt/SpectralPropertiesWindow.h"
#include "qt/WaitInfoWindow.h"
#include "qt/WindowFit.h"
#include "qtgui/QtCanvas.h"

namespace orv::qt {

namespace {

// Tells the window when the mouse goes down on a control and up again, for controls whose steps
// grow while they are held.
class MouseHoldFilter : public QObject {
public:
    MouseHoldFilter(QObject* parent, std::function<void()> down, std::function<void()> up)
        : QObject(parent), down_(std::move(down)), up_(std::move(up)) {}

protected:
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

namespace {

QString toQt(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QLineEdit* readOnlyField(int width) {
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    e->setFixedWidth(width);
    return e;
}

// A box of fixed width that holds values no longer than the longest sample.
QLineEdit* readOnlyField(std::initializer_list<const char*> samples) {
    auto* e = readOnlyField(0);
    e->setMinimumWidth(0);
    e->setMaximumWidth(0);
    widenFor(e, samples);
    return e;
}

// A tab page whose content scrolls where the window is too small to show it whole.
QWidget* scrollingPage(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

QLabel* indicator() {
    auto* l = new QLabel;
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumHeight(24);
    return l;
}

} // namespace

MainWindow::MainWindow(ui::TForm1& form, ui::TFileInfo* fileInfo, ui::TWaitInfo* waitInfo, QWidget* parent)
    : QMainWindow(parent), form_(form), fileInfo_(fileInfo), binder_([this] { syncFromForm(); }) {
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    // Narrow margins: on a 1280-pixel screen every pixel of width is needed.
    outer->setContentsMargins(3, 3, 3, 3);
    outer->setSpacing(4);
    outer->addWidget(buildIndicators());

    // The frame image over the graph on the left, the object settings and the steps on the right;
    // the user moves both dividers, and the image and the graph take the room that is left.
    split_ = new QSplitter(Qt::Horizontal);
    split_->setObjectName("MainSplitter");
    split_->setChildrenCollapsible(false);
    videoSplit_ = new QSplitter(Qt::Vertical);
    videoSplit_->setObjectName("VideoGraphSplitter");
    videoSplit_->setChildrenCollapsible(false);
    videoSplit_->addWidget(buildVideoArea());
    videoSplit_->addWidget(buildGraphPanel());
    videoSplit_->setStretchFactor(0, 2);
    videoSplit_->setStretchFactor(1, 1);
    split_->addWidget(videoSplit_);
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(buildObjectPanel());
    rightLayout->addWidget(buildTabs(), 1);
    split_->addWidget(right);
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    outer->addWidget(split_, 1);
    setCentralWidget(central);
    setAcceptDrops(true);

    popup_ = new QMenu(this);
    popup_->addAction("Add star", this, [this] { act([this] { form_.AddStar1Click(); }); });
    popup_->addAction("Delete star", this, [this] { act([this] { form_.DeleteStar1Click(); }); });
    popup_->addAction("Cancel", this, [this] { act([this] { form_.Cancel1Click(); }); });
    popup_->addAction("Set position only", this, [this] { act([this] { form_.SetPositionOnly1Click(); }); });

    if (fileInfo_) {
        fileInfoWindow_ = new FileInfoWindow(*fileInfo_, this);
        binder_.custom([this] { fileInfoWindow_->follow(); });
    }
    if (waitInfo) {
        waitInfoWindow_ = new WaitInfoWindow(*waitInfo, this);
        binder_.custom([this] { waitInfoWindow_->follow(); });
    }
    syncFromForm();
    restoreLayout();
}

// Beside the configuration file, in a file of its own: the configuration's lines stay as they are.
QString MainWindow::layoutFile() const {
    if (layoutFile_) return *layoutFile_;
    if (const ConfigFile* config = form_.config())
        return QString::fromStdString((config->path().parent_path() / windowLayoutFileName).string());
    return {};
}

void MainWindow::restoreLayout() {
    // What fits a laptop screen: the right column as wide as its contents, the image and the graph
    // sharing the rest.
    fitToScreen(this, QSize(1280, 800));
    const int rightWidth = split_->widget(1)->minimumSizeHint().width();
    split_->setSizes({std::max(width() - rightWidth, 1), rightWidth});
    const QString file = layoutFile();
    if (file.isEmpty()) return;
    QSettings saved(file, QSettings::IniFormat);
    if (saved.contains("window/geometry")) restoreGeometry(saved.value("window/geometry").toByteArray());
    if (saved.contains("window/mainSplitter")) split_->restoreState(saved.value("window/mainSplitter").toByteArray());
    if (saved.contains("window/videoSplitter"))
        videoSplit_->restoreState(saved.value("window/videoSplitter").toByteArray());
}

void MainWindow::saveLayout() const {
    const QString file = layoutFile();
    if (file.isEmpty()) return;
    // QSettings writes a temporary file and renames it over the old one.
    QSettings saved(file, QSettings::IniFormat);
    saved.setValue("window/geometry", saveGeometry());
    saved.setValue("window/mainSplitter", split_->saveState());
    saved.setValue("window/videoSplitter", videoSplit_->saveState());
    saved.sync();
}

QWidget* MainWindow::buildIndicators() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    int number = 16;
    for (ui::Panel* p : {&form_.Panel16, &form_.Panel17, &form_.Panel18, &form_.Panel19, &form_.Panel20,
                         &form_.Panel21, &form_.Panel22}) {
        auto* l = indicator();
        l->setObjectName(QString("Panel%1").arg(number++));
        binder_.panel(l, *p);
        layout->addWidget(l, 1);
    }
    return row;
}

QWidget* MainWindow::buildVideoArea() {
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* scroll = new QScrollArea;
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setBackgroundRole(QPalette::Dark);
    video_ = new VideoWidget(form_.Image1, [this](Qt::MouseButton button, QPoint at) {
        const auto which =
            button == Qt::RightButton ? ui::TForm1::MouseButton::Right : ui::TForm1::MouseButton::Left;
        act([this, which, at] { form_.Image1MouseDown(which, at.x(), at.y()); });
        if (which == ui::TForm1::MouseButton::Right && form_.state().videoLoaded)
            popup_->popup(video_->mapToGlobal(at));
    });
    video_->setObjectName("Image1");
    scroll->setWidget(video_);
    layout->addWidget(scroll, 1);
    binder_.custom([this] { video_->follow(); });

    auto* fileName = readOnlyField(10);
    fileName->setMinimumWidth(200);
    fileName->setMaximumWidth(QWIDGETSIZE_MAX);
    binder_.custom([this, fileName] {
        const auto& cells = form_.StringGrid1.cells;
        fileName->setText(cells.empty() || cells[0].empty() ? QString() : toQt(cells[0][0]));
    });
    layout->addWidget(fileName);

    auto* frameRow = new QHBoxLayout;
    auto* frameBar = new QScrollBar(Qt::Horizontal);
    frameBar->setObjectName("ScrollBar1");
    binder_.slider(frameBar, form_.ScrollBar1, [this] { form_.ScrollBar1Change(); });
    auto* frameNo = readOnlyField({"0000000"});
    binder_.edit(frameNo, form_.Edit13);
    auto* back = new QPushButton;
    auto* ahead = new QPushButton;
    binder_.button(back, form_.Button13, [this] { form_.Button13Click(); });
    binder_.button(ahead, form_.Button14, [this] { form_.Button14Click(); });
    back->setText("-1sec");
    ahead->setText("+1sec");
    frameRow->addWidget(new QLabel("Frame"));
    frameRow->addWidget(frameBar, 1);
    frameRow->addWidget(frameNo);
    frameRow->addWidget(back);
    frameRow->addWidget(ahead);
    layout->addLayout(frameRow);

    auto* fileRow = new QHBoxLayout;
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
    fileRow->addStretch(1);
    layout->addLayout(fileRow);

    auto* runRow = new QHBoxLayout;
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
        auto* w = new QPushButton(QString::fromUtf8(b.text));
        w->setObjectName(b.name);
        w->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        w->setMinimumWidth(w->fontMetrics().horizontalAdvance(w->text()) + 16);
        binder_.button(w, *b.control, b.handler);
        runRow->addWidget(w);
    }
    auto* running = indicator();
    running->setFixedWidth(24);
    binder_.panel(running, form_.Panel11);
    runRow->addWidget(running);
    auto* strip = new PictureWidget(form_.Image2);
    pictures_.push_back(strip);
    runRow->addWidget(strip);
    runRow->addStretch(1);
    layout->addLayout(runRow);

    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel("Time"));
    struct TimeField {
        ui::Edit* control;
        std::initializer_list<const char*> samples;
    };
    for (const TimeField& f : {TimeField{&form_.Edit3, {"0000.00.00"}},
                               {&form_.Edit4, {"00"}},
                               {&form_.Edit5, {"00"}},
                               {&form_.Edit6, {"00.0000", "Frm Drop"}}}) {
        auto* e = readOnlyField(f.samples);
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

QWidget* MainWindow::buildObjectPanel() {
    auto* box = new QGroupBox("Current operation");
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto* left = new QGridLayout;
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
    binder_.combo(linked, form_.ComboBox3);
    left->addWidget(mode, row, 0, 1, 2);
    left->addWidget(linked, row++, 2, 1, 2);
    auto* toImage = new QCheckBox(toQt(form_.CheckBox1.caption));
    binder_.check(toImage, form_.CheckBox1);
    auto* smoothing = new QCheckBox(toQt(form_.CheckBox15.caption));
    binder_.check(smoothing, form_.CheckBox15);
    left->addWidget(toImage, row, 0, 1, 3);
    left->addWidget(smoothing, row++, 3, 1, 1);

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
    curves->setFixedWidth(listWidthFor(curves, form_.CheckListBox1.items, true));
    binder_.checkList(curves, form_.CheckListBox1, [this] { form_.CheckListBox1ClickCheck(); });
    layout->addWidget(curves);
    return box;
}

QWidget* MainWindow::buildGraphPanel() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* graph = new PictureWidget(form_.Image4, nullptr, [this](QPoint at) {
        act([this, at] { form_.Image4MouseUp(at.x(), at.y()); });
    });
    graph->setObjectName("Image4");
    pictures_.push_back(graph);
    // Texts fitted to the graph are measured in the fonts the screen shows them in.
    form_.Image4.canvas.setTextMeasure([](const Font& font, const std::string& text) {
        const QFontMetrics metrics(qtFont(font));
        const QString t = QString::fromUtf8(text.data(), qsizetype(text.size()));
        return Point{metrics.horizontalAdvance(t), metrics.height()};
    });
    // The graph takes the room the window gives it, and is drawn again at that size.
    graph->followSize(QSize(360, 140), [this](QSize size) {
        if (size != QSize(form_.Image4.canvas.width(), form_.Image4.canvas.height()))
            act([this, size] { form_.Image4Resize(size.width(), size.height()); });
    });
    layout->addWidget(graph, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Zoom"));
    auto* zoom = new QScrollBar(Qt::Horizontal);
    binder_.slider(zoom, form_.ScrollBar3, [this] { form_.ScrollBar3Change(); });
    row->addWidget(zoom, 1);
    row->addWidget(new QLabel("Position"));
    auto* position = new QScrollBar(Qt::Horizontal);
    binder_.slider(position, form_.ScrollBar4, [this] { form_.ScrollBar4Change(); });
    row->addWidget(position, 1);
    auto* gain = new QSpinBox;
    gain->setToolTip("Vertical gain");
    binder_.spin(gain, form_.UpDown9, [this] { form_.UpDown9Click(); });
    row->addWidget(gain);
    auto* kind = new QButtonGroup(box);
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(toQt(form_.RadioGroup2.items[std::size_t(i)]));
        kind->addButton(b, i);
        row->addWidget(b);
    }
    binder_.radio(kind, form_.RadioGroup2, [this] { form_.RadioGroup2Click(); });
    for (auto [control, handler] :
         {std::pair<ui::Button*, Binder::Handler>{&form_.Button24, [this] { form_.Button24Click(); }},
          {&form_.Button26, [this] { form_.Button26Click(); }}}) {
        auto* w = new QPushButton(toQt(control->caption));
        binder_.button(w, *control, handler);
        row->addWidget(w);
    }
    layout->addLayout(row);
    return box;
}

QWidget* MainWindow::buildTabs() {
    tabs_ = new QTabWidget;
    tabs_->setObjectName("PageControl1");
    for (const auto& page : form_.PageControl1.pages) {
        auto* sheet = new QWidget;
        sheet->setObjectName(toQt(page.name));
        pages_.push_back(sheet);
        tabs_->addTab(scrollingPage(sheet), toQt(page.caption));
    }
    connect(tabs_, &QTabWidget::currentChanged, this,
            [this](int index) { act([this, index] { form_.PageControl1Change(index); }); });
    binder_.custom([this] {
        const auto& pages = form_.PageControl1.pages;
        QSignalBlocker block(tabs_);
        for (int i = 0; i < tabs_->count() && i < static_cast<int>(pages.size()); ++i)
            tabs_->setTabEnabled(i, pages[std::size_t(i)].enabled);
        tabs_->setCurrentIndex(form_.PageControl1.activePageIndex);
    });

    // Preliminary: brightness and histogram.
    {
        auto* grid = new QGridLayout(tabPage(ui::TForm1::PreliminaryTab));
        auto* black = new QSlider(Qt::Horizontal);
        auto* whiteLevel = new QSlider(Qt::Horizontal);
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
    // LED Time.
    {
        auto* grid = new QGridLayout(tabPage(ui::TForm1::LEDTab));
        auto* read = new QPushButton(toQt(form_.Button1.caption));
        read->setObjectName("Button1");
        binder_.button(read, form_.Button1, [this] { form_.Button1Click(); });
        auto* lock = new QCheckBox(toQt(form_.CheckBox11.caption));
        binder_.check(lock, form_.CheckBox11);
        auto* area = new QSlider(Qt::Horizontal);
        binder_.slider(area, form_.ScrollBar2, [this] { form_.ScrollBar2Change(); });
        grid->addWidget(new QLabel("2nd.  Set the  position of LED area"), 0, 0);
        grid->addWidget(area, 0, 1, 1, 2);
        grid->addWidget(read, 1, 0);
        grid->addWidget(lock, 1, 1);
        auto* zone = new QHBoxLayout;
        zone->addWidget(new QLabel("No LED from"));
        for (auto [edit, button, handler] :
             {std::tuple<ui::Edit*, ui::Button*, Binder::Handler>{&form_.Edit61, &form_.Button40,
                                                                  [this] { form_.Button40Click(); }},
              {&form_.Edit62, &form_.Button41, [this] { form_.Button41Click(); }}}) {
            auto* e = readOnlyField({"000000"});
            binder_.edit(e, *edit);
            auto* b = new QPushButton(toQt(button->caption));
            binder_.button(b, *button, handler);
            zone->addWidget(e);
            zone->addWidget(b);
        }
        auto* clearZone = new QPushButton(toQt(form_.Button42.caption));
        binder_.button(clearZone, form_.Button42, [this] { form_.Button42Click(); });
        zone->addWidget(clearZone);
        grid->addLayout(zone, 1, 2);
        auto* range = new QHBoxLayout;
        range->addWidget(new QLabel("4th.  Expand the range"));
        auto* before = new QSpinBox;
        before->setObjectName("UpDown6");
        binder_.spin(before, form_.UpDown6, [this] { form_.UpDown6Click(); });
        auto* after = new QSpinBox;
        after->setObjectName("UpDown7");
        binder_.spin(after, form_.UpDown7, [this] { form_.UpDown7Click(); });
        range->addWidget(before);
        range->addWidget(after);
        auto* fit = new QPushButton(toQt(form_.Button6.caption));
        fit->setObjectName("Button6");
        binder_.button(fit, form_.Button6, [this] { form_.Button6Click(); });
        range->addWidget(fit);
        auto* automatic = new QPushButton(toQt(form_.ButtonAutoLed.caption));
        automatic->setObjectName("ButtonAutoLed");
        binder_.button(automatic, form_.ButtonAutoLed, [this] { form_.ButtonAutoLedClick(); });
        range->addWidget(automatic);
        grid->addLayout(range, 2, 0, 1, 3);
        auto* table = new QTableWidget;
        table->setObjectName("StringGrid2");
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        binder_.grid(table, form_.StringGrid2);
        grid->addWidget(table, 3, 0, 3, 2);
        auto* remove = new QPushButton(toQt(form_.Button15.caption));
        binder_.button(remove, form_.Button15, [this] { form_.Button15Click(); });
        auto* apply = new QPushButton(toQt(form_.Button7.caption));
        apply->setObjectName("Button7");
        binder_.button(apply, form_.Button7, [this] { form_.Button7Click(); });
        auto* autoNext = new QCheckBox(toQt(form_.CheckBox7.caption));
        binder_.check(autoNext, form_.CheckBox7);
        auto* next = new QPushButton(toQt(form_.Button16.caption));
        binder_.button(next, form_.Button16, [this] { form_.Button16Click(); });
        grid->addWidget(remove, 3, 2);
        grid->addWidget(apply, 4, 2);
        auto* nextRow = new QHBoxLayout;
        nextRow->addWidget(autoNext);
        nextRow->addWidget(next);
        grid->addLayout(nextRow, 5, 2);
    }
    // Measure / identify.
    {
        auto* layout = new QVBoxLayout(tabPage(ui::TForm1::MeasureTab));
        auto* identify = new QPushButton(toQt(form_.SpeedButton11.caption));
        identify->setObjectName("SpeedButton11");
        binder_.button(identify, form_.SpeedButton11, [this] { form_.SpeedButton11Click(); });
        layout->addWidget(identify);
        auto* chart = new QPushButton(toQt(form_.Button10.caption));
        chart->setObjectName("Button10");
        binder_.button(chart, form_.Button10, [this] { form_.Button10Click(); });
        layout->addWidget(chart);
        // <<< Make a set of  .dat format light curve data for reporting>>>
        auto* dat = new QPushButton(toQt(form_.SpeedButton10.caption));
        dat->setObjectName("SpeedButton10");
        binder_.button(dat, form_.SpeedButton10, [this] { form_.SpeedButton10Click(); });
        layout->addWidget(dat);
        auto* datText = new QPlainTextEdit;
        datText->setObjectName("Memo6");
        datText->setReadOnly(true);
        datText->setMaximumHeight(110);
        datText->setLineWrapMode(QPlainTextEdit::NoWrap);
        binder_.memo(datText, form_.Memo6);
        layout->addWidget(datText);
        auto* next = new QPushButton(toQt(form_.Button23.caption));
        next->setObjectName("Button23");
        binder_.button(next, form_.Button23, [this] { form_.Button23Click(); });
        layout->addWidget(next);
        layout->addStretch(1);
        binder_.custom([this] { followSpectralCharts(); });
        auto* cloud = new QPushButton(toQt(form_.Button3.caption));
        cloud->setObjectName("Button3");
        binder_.button(cloud, form_.Button3, [this] { form_.Button3Click(); });
        layout->insertWidget(layout->count() - 1, cloud);
        binder_.custom([this] { followAbsorptionWindows(); });
    }
    // Diffraction fit: the averaging and fitting ranges, the model's settings, the fit and the
    // results.
    {
        auto* page = new QVBoxLayout(tabPage(ui::TForm1::DiffractionTab));
        auto* top = new QHBoxLayout;
        auto* ranges = new QFormLayout;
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
            if (control == &form_.UpDown12)
                spin->installEventFilter(new MouseHoldFilter(spin, [this] { form_.UpDown12MouseDown(); },
                                                             [this] { form_.UpDown12MouseUp(); }));
            if (control == &form_.UpDown15)
                spin->installEventFilter(new MouseHoldFilter(spin, [this] { form_.UpDown15MouseDown(); },
                                                             [this] { form_.UpDown15MouseUp(); }));
        }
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
        QObject::connect(angleText, &QLineEdit::returnPressed, angleText, [this] { binder_.run([this] { form_.Edit18Enter(); }); });
        auto* angleRow = new QHBoxLayout;
        angleRow->addWidget(angle, 1);
        angleRow->addWidget(angleText);
        model->addRow("Contact angle (deg)", angleRow);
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
        step->setInvertedAppearance(true);
        binder_.slider(step, form_.ScrollBar9, [this] { form_.ScrollBar9Change(); });
        auto* stepText = new QLineEdit;
        binder_.edit(stepText, form_.Edit46);
        QObject::connect(stepText, &QLineEdit::returnPressed, stepText, [this] { binder_.run([this] { form_.Edit46Enter(); }); });
        QObject::connect(stepText, &QLineEdit::editingFinished, stepText, [this] { binder_.run([this] { form_.Edit46Exit(); }); });
        auto* stepRow = new QHBoxLayout;
        stepRow->addWidget(step, 1);
        stepRow->addWidget(stepText);
        model->addRow("Step height (%)", stepRow);
        auto* difference = new QSlider(Qt::Horizontal);
        binder_.slider(difference, form_.ScrollBar8, [this] { form_.ScrollBar8Change(); });
        auto* differenceText = new QLineEdit;
        binder_.edit(differenceText, form_.Edit47);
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
            actionGrid->addWidget(w, slot / 3, slot % 3);
            ++slot;
        }
        page->addLayout(actionGrid);
        // The results text on the graph, where it stands, and the search's progress.
        auto* buttons = new QHBoxLayout;
        auto* show = new QCheckBox(toQt(form_.CheckBox8.caption));
        binder_.check(show, form_.CheckBox8, [this] { form_.CheckBox8Click(); });
        buttons->addWidget(show);
        auto* textX = new QSlider(Qt::Horizontal);
        textX->setToolTip("Results text across");
        binder_.slider(textX, form_.TrackBar5, [this] { form_.TrackBar5Change(); });
        auto* textY = new QSlider(Qt::Horizontal);
        textY->setToolTip("Results text down");
        binder_.slider(textY, form_.TrackBar6, [this] { form_.TrackBar6Change(); });
        buttons->addWidget(textX);
        buttons->addWidget(textY);
        auto* progress = new QProgressBar;
        progress->setRange(0, 100);
        binder_.custom([this, progress] { progress->setValue(form_.ProgressBar1.position); });
        buttons->addWidget(progress, 1);
        page->addLayout(buttons);
        auto* current = new QTableWidget;
        current->setObjectName("StringGrid4");
        current->setMaximumHeight(90);
        binder_.grid(current, form_.StringGrid4);
        page->addWidget(current);
        auto* list = new QTableWidget;
        list->setObjectName("StringGrid3");
        binder_.grid(list, form_.StringGrid3);
        page->addWidget(list, 1);
    }
    // Report: what the reports will say, the observer's choices, the result grid, the report window.
    {
        auto* layout = new QVBoxLayout(tabPage(ui::TForm1::ReportTab));
        auto* boxes = new QGridLayout;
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
        int row = 0;
        for (const BoxRow& r : rows) {
            boxes->addWidget(new QLabel(r.label), row, 0);
            auto* line = new QHBoxLayout;
            for (ui::Edit* e : r.edits) {
                auto* w = readOnlyField(8);
                w->setMaximumWidth(QWIDGETSIZE_MAX);
                binder_.edit(w, *e);
                line->addWidget(w, 1);
            }
            boxes->addLayout(line, row++, 1);
        }
        struct ListRow {
            const char* label;
            ui::ComboBox* box;
            Binder::Handler changed;
        };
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
        auto* remarks = new QLineEdit;
        remarks->setObjectName("Edit12");
        binder_.edit(remarks, form_.Edit12);
        boxes->addWidget(new QLabel("Renarks"), listRow, 2);
        boxes->addWidget(remarks, listRow++, 3);
        layout->addLayout(boxes);
        auto* grid = new QTableWidget;
        grid->setObjectName("StringGrid5");
        binder_.grid(grid, form_.StringGrid5);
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
    // Files: the measurement result file and the command line.
    {
        auto* layout = new QVBoxLayout(tabPage(ui::TForm1::FilesTab));
        auto* buttons = new QHBoxLayout;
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
        buttons->addStretch(1);
        layout->addLayout(buttons);
        // A light curve measured by another program, and what its file may not say.
        auto* lightCurve = new QGroupBox("Light curve measured by another program");
        auto* grid = new QGridLayout(lightCurve);
        auto* open = new QPushButton(toQt(form_.Button44.caption));
        open->setObjectName("Button44");
        binder_.button(open, form_.Button44, [this] { form_.Button44Click(); });
        grid->addWidget(open, 0, 0);
        const auto box = [&](const char* label, ui::Edit& edit, const char* name, const char* hint, int row, int column) {
            grid->addWidget(new QLabel(label), row, column);
            auto* w = new QLineEdit;
            w->setObjectName(name);
            w->setPlaceholderText(hint);
            binder_.edit(w, edit);
            grid->addWidget(w, row, column + 1);
        };
        box("Date of its first line", form_.Edit63, "Edit63", "YYYY-MM-DD, if the file has none", 0, 1);
        grid->addWidget(new QLabel("Times mark"), 0, 3);
        auto* stamps = new QComboBox;
        stamps->setObjectName("ComboBox12");
        binder_.combo(stamps, form_.ComboBox12);
        grid->addWidget(stamps, 0, 4);
        box("Exposure, ms", form_.Edit64, "Edit64", "the frame interval", 1, 1);
        box("Offset, ms", form_.Edit65, "Edit65", "none", 1, 3);
        box("Column", form_.Edit66, "Edit66", "the first signal", 2, 1);
        grid->setColumnStretch(5, 1);
        layout->addWidget(lightCurve);
        // The CSV text may be edited before it is saved.
        auto* memo = new QPlainTextEdit;
        memo->setObjectName("Memo4");
        binder_.memo(memo, form_.Memo4, true);
        layout->addWidget(memo);
    }
    // Tools: folders, display options, diagnostics and the configuration reading area.
    {
        auto* layout = new QGridLayout(tabPage(ui::TForm1::ToolsTab));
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
            layout->addLayout(buttons, row++, 1, 1, 3);
        }
        auto* hide = new QCheckBox("Hide regions");
        binder_.check(hide, form_.CheckBox12, [this] { form_.refreshFrame(); });
        auto* speed = new QSlider(Qt::Horizontal);
        binder_.slider(speed, form_.ScrollBar10);
        auto* oneSecond = new QSpinBox;
        binder_.spin(oneSecond, form_.UpDown11, [this] {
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
        binder_.check(fitRange, form_.CheckBox6, [this] { form_.drawGraph(true); });
        layout->addWidget(checkStamps, row, 0);
        layout->addWidget(new QLabel("Font size for Graph"), row, 1);
        layout->addWidget(fontSize, row, 2);
        auto* checks = new QHBoxLayout;
        checks->addWidget(centring);
        checks->addWidget(fitRange);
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
        layout->addWidget(fitsTest, row, 0);
        layout->addWidget(oldCsv, row, 1);
        layout->addWidget(errorTable, row, 2);
        layout->addWidget(byteOrder, row++, 3);
        auto* processing = new QPlainTextEdit;
        auto* diagnostics = new QPlainTextEdit;
        auto* configArea = new QPlainTextEdit;
        auto* sensitivity = new QPlainTextEdit;
        sensitivity->setObjectName("Memo2");
        auto* fitLog = new QPlainTextEdit;
        fitLog->setObjectName("Memo5");
        for (auto* m : {processing, diagnostics, configArea, sensitivity, fitLog}) m->setReadOnly(true);
        binder_.memo(fitLog, form_.Memo5);
        binder_.memo(processing, form_.Memo1);
        binder_.memo(diagnostics, form_.Memo3);
        binder_.memo(configArea, form_.Memo8);
        binder_.memo(sensitivity, form_.Memo2);
        layout->addWidget(processing, row, 0, 1, 1);
        layout->addWidget(diagnostics, row, 1, 1, 1);
        layout->addWidget(configArea, row, 2, 1, 1);
        layout->addWidget(sensitivity, row++, 3, 1, 1);
        layout->addWidget(fitLog, row, 0, 1, 4);
    }
    return tabs_;
}

// A chart window for every chart the form has opened; the earlier ones stay as they are.
void MainWindow::followSpectralCharts() {
    const auto& charts = form_.spectralCharts();
    while (spectralWindows_.size() < charts.size())
        spectralWindows_.push_back(new SpectralPropertiesWindow(*charts[spectralWindows_.size()], this));
    for (SpectralPropertiesWindow* w : spectralWindows_) w->follow();
}

// An "Absorption" window for every one the form has opened.
void MainWindow::followAbsorptionWindows() {
    const auto& forms = form_.absorptionWindows();
    while (absorptionWindows_.size() < forms.size())
        absorptionWindows_.push_back(
            new AbsorptionWindow(*forms[absorptionWindows_.size()], [this] { syncFromForm(); }, this));
    for (AbsorptionWindow* w : absorptionWindows_) w->follow();
}

void MainWindow::syncFromForm() {
    setWindowTitle(toQt(form_.caption));
    binder_.syncAll();
    for (QWidget* p : pictures_) p->update();
}

// A file dropped on the window opens as its name says: a light curve, a result file or a video.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return;
    const std::string path = urls.front().toLocalFile().toStdString();
    event->acceptProposedAction();
    act([this, path] { form_.handleCommandLine({path}); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    saveLayout();
    form_.FormClose();
    if (fileInfoWindow_) fileInfoWindow_->close();
    for (SpectralPropertiesWindow* w : spectralWindows_) w->close();
    event->accept();
}

} // namespace orv::qt

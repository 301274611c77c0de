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
#include "qt/MainWindowParts.h"
#include "qt/PictureWidgets.h"
#include "qt/SpectralPropertiesWindow.h"
#include "qt/WaitInfoWindow.h"
#include "qt/WindowFit.h"
#include "qtgui/QtCanvas.h"

namespace orv::qt {

namespace {

// A tab page whose content scrolls where the window is too small to show it whole.
QWidget* scrollingPage(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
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
    // The frame is shown whole at any size, so the graph can have as much room as the frame.
    videoSplit_->setStretchFactor(0, 1);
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

    buildPreliminaryPage(tabPage(ui::TForm1::PreliminaryTab));
    buildLedPage(tabPage(ui::TForm1::LEDTab));
    buildMeasurePage(tabPage(ui::TForm1::MeasureTab));
    buildFitPage(tabPage(ui::TForm1::DiffractionTab));
    buildReportPage(tabPage(ui::TForm1::ReportTab));
    buildFilesPage(tabPage(ui::TForm1::FilesTab));
    buildToolsPage(tabPage(ui::TForm1::ToolsTab));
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

#pragma once

#include <QMainWindow>

#include <optional>

#include "qt/Binder.h"
#include "ui/MainForm.h"

class QTabWidget;
class QMenu;
class QSplitter;

namespace orv::qt {

class VideoWidget;
class FileInfoWindow;
class WaitInfoWindow;
class SpectralPropertiesWindow;
class AbsorptionWindow;

// The desktop face of TForm1: a widget for each of its controls, the user's actions passed to its
// handlers, and the widgets set back from the controls after each handler.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(ui::TForm1& form, ui::TFileInfo* fileInfo = nullptr, ui::TWaitInfo* waitInfo = nullptr,
               QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    VideoWidget* video() const { return video_; }
    QMenu* popupMenu() const { return popup_; }
    // The spectral chart windows opened so far, oldest first.
    const std::vector<SpectralPropertiesWindow*>& spectralWindows() const { return spectralWindows_; }

    // Copies the form's control values into the widgets.
    void syncFromForm();
    // Runs a handler as a user action would.
    void act(const Binder::Handler& handler) { binder_.run(handler); }
    // Something else that follows the form after every handler (a satellite window made elsewhere).
    void followWith(std::function<void()> sync) { binder_.custom(std::move(sync)); }
    // The file the window's size, place and dividers are kept in between runs (by default beside the
    // configuration file; empty when there is none). Set before the window is shown, the layout is
    // read again from there; set empty, the window starts with its own layout and keeps none.
    QString layoutFile() const;
    void setLayoutFile(const QString& file) {
        layoutFile_ = file;
        restoreLayout();
    }
    void saveLayout() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* buildVideoArea();
    QWidget* buildObjectPanel();
    QWidget* buildGraphPanel();
    QWidget* buildTabs();
    // One builder per step page, each in the file beside its handlers' (MainWindow*.cpp).
    void buildPreliminaryPage(QWidget* sheet);
    void buildLedPage(QWidget* sheet);
    void buildMeasurePage(QWidget* sheet);
    void buildFitPage(QWidget* sheet);
    void buildReportPage(QWidget* sheet);
    void buildFilesPage(QWidget* sheet);
    void buildToolsPage(QWidget* sheet);
    QWidget* buildIndicators();
    void followSpectralCharts();
    void restoreLayout();
    // The content of tab `index` (the tab itself holds it in a scroll area).
    QWidget* tabPage(int index) const { return pages_.at(std::size_t(index)); }
    void followAbsorptionWindows();

    ui::TForm1& form_;
    ui::TFileInfo* fileInfo_;
    FileInfoWindow* fileInfoWindow_ = nullptr;
    WaitInfoWindow* waitInfoWindow_ = nullptr;
    Binder binder_;
    QTabWidget* tabs_ = nullptr;
    std::vector<QWidget*> pages_;
    QSplitter* split_ = nullptr;
    QSplitter* videoSplit_ = nullptr;
    std::optional<QString> layoutFile_;
    VideoWidget* video_ = nullptr;
    QMenu* popup_ = nullptr;
    std::vector<QWidget*> pictures_;
    std::vector<SpectralPropertiesWindow*> spectralWindows_;
    std::vector<AbsorptionWindow*> absorptionWindows_;
};

} // namespace orv::qt

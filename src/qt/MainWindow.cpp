#include "qt/MainWindow.h"

#include <QTabWidget>
#include <QWidget>

namespace orv::qt {

MainWindow::MainWindow(ui::TForm1& form, QWidget* parent) : QMainWindow(parent), form_(form) {
    tabs_ = new QTabWidget(this);
    for (const auto& page : form_.PageControl1.pages) {
        auto* sheet = new QWidget(tabs_);
        sheet->setObjectName(QString::fromStdString(page.name));
        tabs_->addTab(sheet, QString::fromStdString(page.caption));
    }
    setCentralWidget(tabs_);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (syncing_) return;
        form_.PageControl1.activePageIndex = index;
        syncFromForm();
    });
    resize(1280, 800);
    syncFromForm();
}

void MainWindow::syncFromForm() {
    syncing_ = true;
    setWindowTitle(QString::fromStdString(form_.caption));
    const auto& pages = form_.PageControl1.pages;
    for (int i = 0; i < tabs_->count() && i < static_cast<int>(pages.size()); ++i)
        tabs_->setTabEnabled(i, pages[static_cast<std::size_t>(i)].enabled);
    tabs_->setCurrentIndex(form_.PageControl1.activePageIndex);
    syncing_ = false;
}

} // namespace orv::qt

#pragma once

#include <QMainWindow>

#include "ui/MainForm.h"

class QTabWidget;

namespace orv::qt {

// The desktop face of TForm1: widgets for its controls, user events forwarded to its handlers,
// and the widgets brought back in line with the controls after each handler.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ui::TForm1& form, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }

    // Copies the form's control values into the widgets.
    void syncFromForm();

private:
    ui::TForm1& form_;
    QTabWidget* tabs_ = nullptr;
    bool syncing_ = false;
};

} // namespace orv::qt

#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "qt/Binder.h"
#include "ui/Identifire1.h"

class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace orv::qt {

// The identification window: shown over the main window while its form says so, its widgets set
// from the form's controls and the user's actions passed to its handlers.
class IdentifireWindow : public QWidget {
    Q_OBJECT
public:
    // afterHandler: what must follow each handler besides this window (the main window, whose
    // boxes Apply fills).
    IdentifireWindow(ui::TIdentifire& form, std::function<void()> afterHandler, QWidget* parent = nullptr);

    // Sets the widgets from the form and shows or hides the window as the form says.
    void follow();
    // Runs a handler as a user action would.
    void act(const Binder::Handler& handler) { binder_.run(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildPrediction();
    QWidget* buildElements();
    QWidget* buildObserver();
    QWidget* buildSite();
    QWidget* buildEquipment();
    QWidget* buildApply();
    QLineEdit* edit(ui::Edit& control, const char* name, Binder::Handler onChange = {},
                    Binder::Handler onExit = {});
    QPushButton* button(ui::Button& control, const char* name, Binder::Handler onClick);
    QProgressBar* progress(ui::ProgressBar& control);
    void bringMainWindowForward();

    ui::TIdentifire& form_;
    std::function<void()> afterHandler_;
    Binder binder_;
    QListWidget* list_ = nullptr;
    std::vector<std::string> shownItems_;
};

} // namespace orv::qt

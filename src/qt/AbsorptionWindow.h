#pragma once

#include <QWidget>

#include "qt/Binder.h"
#include "ui/Absorption.h"

namespace orv::qt {

// One "Absorption" window: the moving average's width and the Apply, Restore and Close buttons.
// Shown while its form says so; closing it only hides it.
class AbsorptionWindow : public QWidget {
    Q_OBJECT
public:
    AbsorptionWindow(ui::TAbsorption& form, std::function<void()> afterHandler, QWidget* parent = nullptr);
    void follow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ui::TAbsorption& form_;
    Binder binder_;
};

} // namespace orv::qt

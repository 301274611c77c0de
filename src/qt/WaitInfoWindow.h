#pragma once

#include <QWidget>

#include "ui/SatelliteWindows.h"

class QLabel;
class QProgressBar;

namespace orv::qt {

// The progress window of long passes over all frames, shown while its form says so.
class WaitInfoWindow : public QWidget {
    Q_OBJECT
public:
    WaitInfoWindow(const ui::TWaitInfo& form, QWidget* parent = nullptr);
    void follow();

private:
    const ui::TWaitInfo& form_;
    QLabel* text_;
    QProgressBar* bar_;
};

} // namespace orv::qt

#pragma once

#include <QWidget>

#include "ui/SpectralProperties1.h"

class QPlainTextEdit;
class QLabel;

namespace orv::qt {

class PictureWidget;

// One spectral chart window: the chart picture with the memo, buttons and label below it. Shown
// while its form says so; closing it only hides it.
class SpectralPropertiesWindow : public QWidget {
    Q_OBJECT
public:
    SpectralPropertiesWindow(ui::TSpectralProperties& form, QWidget* parent = nullptr);
    void follow();
    PictureWidget* picture() const { return picture_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ui::TSpectralProperties& form_;
    PictureWidget* picture_;
    QPlainTextEdit* memo_;
    QLabel* label_;
};

} // namespace orv::qt

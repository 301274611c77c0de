#pragma once

#include <QWidget>

#include "ui/FileInfoU.h"

class QPlainTextEdit;

namespace orv::qt {

// The file information window: shown while its form says so, refilled from it.
class FileInfoWindow : public QWidget {
    Q_OBJECT
public:
    FileInfoWindow(ui::TFileInfo& form, QWidget* parent = nullptr);
    void follow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ui::TFileInfo& form_;
    QPlainTextEdit* left_;
    QPlainTextEdit* right_;
};

} // namespace orv::qt

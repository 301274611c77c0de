#pragma once

#include <QWidget>

#include "qt/Binder.h"
#include "ui/EmailReport.h"

namespace orv::qt {

// The report window: "XML for report" and "EMail report" in a fixed-pitch font, with the buttons
// that copy each whole. Shown while its form says so; closing it only hides it.
class EmailReportWindow : public QWidget {
    Q_OBJECT
public:
    EmailReportWindow(ui::TEmailReport& form, QWidget* parent = nullptr);
    void follow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ui::TEmailReport& form_;
    Binder binder_;
};

} // namespace orv::qt

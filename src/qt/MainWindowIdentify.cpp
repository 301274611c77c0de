// The "Measure / identfy" page.

#include "qt/MainWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <tuple>

#include "qt/MainWindowParts.h"

namespace orv::qt {

// Measure / identify.
void MainWindow::buildMeasurePage(QWidget* sheet) {
    // Stacks the steps of this page in one column: a button to identify, one for the chart, one
    // that makes the .dat data with the text box that shows it, and the buttons that follow.
    // Clicks go through binder_ to form_, and Memo6 supplies the text. Two custom steps are
    // registered as well, which call follow functions of the window and are given no widget of
    // this page.
    auto* layout = new QVBoxLayout(sheet);
    auto* identify = new QPushButton(toQt(form_.SpeedButton11.caption));
    identify->setObjectName("SpeedButton11");
    binder_.button(identify, form_.SpeedButton11, [this] { form_.SpeedButton11Click(); });
    layout->addWidget(identify);
    auto* chart = new QPushButton(toQt(form_.Button10.caption));
    chart->setObjectName("Button10");
    binder_.button(chart, form_.Button10, [this] { form_.Button10Click(); });
    layout->addWidget(chart);
    // <<< Make a set of  .dat format light curve data for reporting>>>
    auto* dat = new QPushButton(toQt(form_.SpeedButton10.caption));
    dat->setObjectName("SpeedButton10");
    binder_.button(dat, form_.SpeedButton10, [this] { form_.SpeedButton10Click(); });
    layout->addWidget(dat);
    auto* datText = new QPlainTextEdit;
    datText->setObjectName("Memo6");
    datText->setReadOnly(true);
    datText->setMaximumHeight(110);
    // Without wrapping, each line of data stays on one line and long ones are scrolled sideways,
    // so the columns can be compared. The height limit keeps the box from pushing the buttons
    // apart.
    datText->setLineWrapMode(QPlainTextEdit::NoWrap);
    binder_.memo(datText, form_.Memo6);
    layout->addWidget(datText);
    auto* next = new QPushButton(toQt(form_.Button23.caption));
    next->setObjectName("Button23");
    binder_.button(next, form_.Button23, [this] { form_.Button23Click(); });
    layout->addWidget(next);
    layout->addStretch(1);
    binder_.custom([this] { followSpectralCharts(); });
    auto* cloud = new QPushButton(toQt(form_.Button3.caption));
    cloud->setObjectName("Button3");
    binder_.button(cloud, form_.Button3, [this] { form_.Button3Click(); });
    // The last item of the layout is the stretch, so the button goes in just before it. With five
    // widgets and the stretch, count() is 6 and the button takes index 5, right below Button23;
    // addWidget() would put it under the stretch, at the bottom of the page.
    layout->insertWidget(layout->count() - 1, cloud);
    binder_.custom([this] { followAbsorptionWindows(); });
}

} // namespace orv::qt

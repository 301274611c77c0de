// The "Files" page.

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

#include "qt/FlowLayout.h"
#include "qt/MainWindowParts.h"

namespace orv::qt {

// Files: the measurement result file and the command line.
void MainWindow::buildFilesPage(QWidget* sheet) {
    auto* layout = new QVBoxLayout(sheet);
    auto* buttons = new FlowLayout;
    auto* save = new QPushButton(toQt(form_.Button25.caption));
    save->setObjectName("Button25");
    binder_.button(save, form_.Button25, [this] { form_.Button25Click(); });
    auto* load = new QPushButton(toQt(form_.Button33.caption));
    load->setObjectName("Button33");
    binder_.button(load, form_.Button33, [this] { form_.Button33Click(); });
    auto* csv = new QPushButton(toQt(form_.Button34.caption));
    csv->setObjectName("Button34");
    binder_.button(csv, form_.Button34, [this] { form_.Button34Click(); });
    auto* saveCsv = new QPushButton(toQt(form_.Button35.caption));
    saveCsv->setObjectName("Button35");
    binder_.button(saveCsv, form_.Button35, [this] { form_.Button35Click(); });
    auto* timing = new QPushButton(toQt(form_.Button43.caption));
    timing->setObjectName("Button43");
    binder_.button(timing, form_.Button43, [this] { form_.Button43Click(); });
    buttons->addWidget(save);
    buttons->addWidget(load);
    buttons->addWidget(csv);
    buttons->addWidget(saveCsv);
    buttons->addWidget(timing);
    layout->addLayout(buttons);
    // The CSV text may be edited before it is saved.
    auto* memo = new QPlainTextEdit;
    memo->setObjectName("Memo4");
    binder_.memo(memo, form_.Memo4, true);
    layout->addWidget(memo);
}

} // namespace orv::qt

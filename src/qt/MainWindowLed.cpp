// The "LED Time " page.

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

// LED Time: the rows wrap where the pane is narrow, the table over the steps that follow it.
void MainWindow::buildLedPage(QWidget* sheet) {
    // Lays out the LED timing steps from top to bottom: the position of the LED area, the zone
    // without LED, the range and its fit, the table of results, and the buttons that act on it.
    // The widgets are bound to form_ controls through binder_, and the handlers only forward to
    // form_, which does the reading and fitting. The order on the page comes from the calls that
    // add to the layouts and not from the order of creation.
    auto* page = new QVBoxLayout(sheet);
    // Button and check box are made here but placed in the zone row, below the slider that is
    // created after them.
    auto* read = new QPushButton(toQt(form_.Button1.caption));
    read->setObjectName("Button1");
    binder_.button(read, form_.Button1, [this] { form_.Button1Click(); });
    // Bound without a handler: ticking it calls no form_ method from this page.
    auto* lock = new QCheckBox(toQt(form_.CheckBox11.caption));
    binder_.check(lock, form_.CheckBox11);
    auto* area = new QSlider(Qt::Horizontal);
    binder_.slider(area, form_.ScrollBar2, [this] { form_.ScrollBar2Change(); });
    auto* areaRow = new QHBoxLayout;
    areaRow->addWidget(new QLabel("2nd.  Set the  position of LED area"));
    // The stretch factor gives the slider the width the label leaves, for finer steps on a wide
    // pane.
    areaRow->addWidget(area, 1);
    page->addLayout(areaRow);
    auto* zone = new FlowLayout;
    zone->addWidget(read);
    zone->addWidget(lock);
    zone->addWidget(new QLabel("No LED from"));
    // Each pass makes one pair, a box and the button to its right. The box is read-only, so on
    // this page its number can be set through form_ but not typed.
    for (auto [edit, button, handler] :
         {std::tuple<ui::Edit*, ui::Button*, Binder::Handler>{&form_.Edit61, &form_.Button40,
                                                              [this] { form_.Button40Click(); }},
          {&form_.Edit62, &form_.Button41, [this] { form_.Button41Click(); }}}) {
        auto* e = readOnlyField({"000000"});
        binder_.edit(e, *edit);
        auto* b = new QPushButton(toQt(button->caption));
        binder_.button(b, *button, handler);
        zone->addWidget(e);
        zone->addWidget(b);
    }
    auto* clearZone = new QPushButton(toQt(form_.Button42.caption));
    binder_.button(clearZone, form_.Button42, [this] { form_.Button42Click(); });
    zone->addWidget(clearZone);
    page->addLayout(zone);
    auto* range = new FlowLayout;
    range->addWidget(new QLabel("4th.  Expand the range"));
    // The two spin boxes have no labels of their own; the text at the head of the row covers both,
    // so they have to stay next to it and in this order.
    auto* before = new QSpinBox;
    before->setObjectName("UpDown6");
    binder_.spin(before, form_.UpDown6, [this] { form_.UpDown6Click(); });
    auto* after = new QSpinBox;
    after->setObjectName("UpDown7");
    binder_.spin(after, form_.UpDown7, [this] { form_.UpDown7Click(); });
    range->addWidget(before);
    range->addWidget(after);
    auto* fit = new QPushButton(toQt(form_.Button6.caption));
    fit->setObjectName("Button6");
    binder_.button(fit, form_.Button6, [this] { form_.Button6Click(); });
    range->addWidget(fit);
    auto* automatic = new QPushButton(toQt(form_.ButtonAutoLed.caption));
    automatic->setObjectName("ButtonAutoLed");
    binder_.button(automatic, form_.ButtonAutoLed, [this] { form_.ButtonAutoLedClick(); });
    range->addWidget(automatic);
    page->addLayout(range);
    auto* table = new QTableWidget;
    table->setObjectName("StringGrid2");
    // A click selects a whole row, and the cells refuse typing, so what the table shows stays what
    // form_ holds in StringGrid2.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    binder_.grid(table, form_.StringGrid2);
    // The table is the only item given a stretch factor, so it takes the spare height and the rows
    // of controls keep theirs.
    page->addWidget(table, 1);
    auto* remove = new QPushButton(toQt(form_.Button15.caption));
    binder_.button(remove, form_.Button15, [this] { form_.Button15Click(); });
    auto* apply = new QPushButton(toQt(form_.Button7.caption));
    apply->setObjectName("Button7");
    binder_.button(apply, form_.Button7, [this] { form_.Button7Click(); });
    auto* autoNext = new QCheckBox(toQt(form_.CheckBox7.caption));
    binder_.check(autoNext, form_.CheckBox7);
    auto* next = new QPushButton(toQt(form_.Button16.caption));
    binder_.button(next, form_.Button16, [this] { form_.Button16Click(); });
    // The steps are added in the order they are used: remove rows, apply the result, then move on,
    // with the check box next to the button it stands beside in the sequence.
    auto* steps = new FlowLayout;
    steps->addWidget(remove);
    steps->addWidget(apply);
    steps->addWidget(autoNext);
    steps->addWidget(next);
    page->addLayout(steps);
}

} // namespace orv::qt

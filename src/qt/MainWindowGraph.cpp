// The light-curve graph and its controls.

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
#include "qt/PictureWidgets.h"
#include "qtgui/QtCanvas.h"

namespace orv::qt {

// Builds the panel with the light-curve graph above a wrapping row of controls, and returns it for
// the caller to place. The graph is drawn on the canvas of form_.Image4, and the panel feeds that
// canvas from two sides: it supplies the text measuring function, and it reports the size the
// window leaves for the picture. Clicks on the graph and size changes go through act(), while the
// controls reach form_ through binder_.
QWidget* MainWindow::buildGraphPanel() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* graph = new PictureWidget(form_.Image4, nullptr, [this](QPoint at) {
        act([this, at] { form_.Image4MouseUp(at.x(), at.y()); });
    });
    graph->setObjectName("Image4");
    pictures_.push_back(graph);
    // Texts fitted to the graph are measured in the fonts the screen shows them in.
    form_.Image4.canvas.setTextMeasure([](const Font& font, const std::string& text) {
        // The Point returned is a size: x is the advance width of the text in pixels, y the line
        // height of the font, which is the same for short and long texts.
        const QFontMetrics metrics(qtFont(font));
        const QString t = QString::fromUtf8(text.data(), qsizetype(text.size()));
        return Point{metrics.horizontalAdvance(t), metrics.height()};
    });
    // The graph takes the room the window gives it, and is drawn again at that size.
    graph->followSize(QSize(360, 140), [this](QSize size) {
        // A size the canvas already has is passed over: with a canvas of 360 by 140, a report of
        // 360 by 140 does nothing, while 361 by 140 has the graph resized. Without the test,
        // repeated reports would redraw it for nothing.
        if (size != QSize(form_.Image4.canvas.width(), form_.Image4.canvas.height()))
            act([this, size] { form_.Image4Resize(size.width(), size.height()); });
    });
    layout->addWidget(graph, 1);
    // The controls wrap onto a second row where the graph is narrow.
    auto* row = new FlowLayout;
    row->addWidget(new QLabel("Zoom"));
    auto* zoom = new QScrollBar(Qt::Horizontal);
    zoom->setFixedWidth(110);
    binder_.slider(zoom, form_.ScrollBar3, [this] { form_.ScrollBar3Change(); });
    row->addWidget(zoom);
    row->addWidget(new QLabel("Position"));
    auto* position = new QScrollBar(Qt::Horizontal);
    position->setFixedWidth(110);
    binder_.slider(position, form_.ScrollBar4, [this] { form_.ScrollBar4Change(); });
    row->addWidget(position);
    auto* gain = new QSpinBox;
    gain->setToolTip("Vertical gain");
    binder_.spin(gain, form_.UpDown9, [this] { form_.UpDown9Click(); });
    row->addWidget(gain);
    auto* kind = new QButtonGroup(box);
    // The id of a button is its index in RadioGroup2.items, which ties the choice to the item. The
    // list must hold two captions before the panel is built.
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(toQt(form_.RadioGroup2.items[std::size_t(i)]));
        kind->addButton(b, i);
        row->addWidget(b);
    }
    binder_.radio(kind, form_.RadioGroup2, [this] { form_.RadioGroup2Click(); });
    auto* closeUp = new QCheckBox(toQt(form_.CheckBoxEventView.caption));
    closeUp->setObjectName("CheckBoxEventView");
    closeUp->setToolTip("The frames around the event across the whole graph; unticked, the whole run");
    binder_.check(closeUp, form_.CheckBoxEventView, [this] { form_.CheckBoxEventViewClick(); });
    row->addWidget(closeUp);
    // The first entry spells out the pair type so that the braced list has a type to deduce; the
    // second can then stay short. Captions come from the controls.
    for (auto [control, handler] :
         {std::pair<ui::Button*, Binder::Handler>{&form_.Button24, [this] { form_.Button24Click(); }},
          {&form_.Button26, [this] { form_.Button26Click(); }}}) {
        auto* w = new QPushButton(toQt(control->caption));
        binder_.button(w, *control, handler);
        row->addWidget(w);
    }
    layout->addLayout(row);
    return box;
}


} // namespace orv::qt

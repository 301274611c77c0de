/*
 * Shows a spectral form's picture, memo lines, buttons and label in a window of its own. The
 * constructor builds the widgets and ends with follow(), which copies the form's current state
 * into them and shows or hides the window to match; it has to be called again after the form
 * changes.
 */
#include "qt/SpectralPropertiesWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt/PictureWidgets.h"
#include "qt/WindowFit.h"

namespace orv::qt {

namespace {
QString toQt(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

SpectralPropertiesWindow::SpectralPropertiesWindow(ui::TSpectralProperties& form, QWidget* parent)
    : QWidget(parent, Qt::Window), form_(form), picture_(new PictureWidget(form.Image1)),
      memo_(new QPlainTextEdit), label_(new QLabel) {
    setWindowTitle(toQt(form_.caption));
    picture_->setObjectName("Image1");
    memo_->setObjectName("Memo1");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // The widgets are created without a parent; the layout gives them this window as parent, which
    // then deletes them.
    layout->addWidget(picture_, 0, Qt::AlignHCenter);
    layout->addWidget(memo_, 1);
    auto* row = new QHBoxLayout;
    // The buttons have no action yet.
    for (const ui::Button* b : {&form_.Button1, &form_.Button2}) {
        auto* button = new QPushButton(toQt(b->caption));
        button->setObjectName(b == &form_.Button1 ? "Button1" : "Button2");
        row->addWidget(button);
    }
    row->addWidget(label_, 1);
    layout->addLayout(row);
    fitToScreen(this, QSize(form_.clientWidth, form_.clientHeight));
    follow();
}

void SpectralPropertiesWindow::follow() {
    QStringList lines;
    for (const auto& line : form_.Memo1.lines) lines << toQt(line);
    const QString text = lines.join('\n');
    // Setting the text resets cursor, scroll position and undo history, so unchanged text is left
    // alone.
    if (memo_->toPlainText() != text) memo_->setPlainText(text);
    label_->setText(toQt(form_.Label1));
    picture_->update();
    if (form_.visible && !isVisible()) {
        show();
        // The real window frame can be measured only once the window is shown.
        keepOnScreen(this);
    }
    if (!form_.visible && isVisible()) hide();
}

void SpectralPropertiesWindow::closeEvent(QCloseEvent* event) {
    // Without this the next follow() would open the window again.
    form_.visible = false;
    event->accept();
}

} // namespace orv::qt

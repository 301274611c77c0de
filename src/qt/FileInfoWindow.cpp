/*
 * Shows two lists of lines side by side without a binder: follow() joins each of the form's memos
 * into one string and compares it with the widget. The constructor leaves both boxes empty and the
 * window hidden until the first follow(). Becoming the active window also runs the form's
 * activation handler and then refreshes.
 */
#include "qt/FileInfoWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include "qt/WindowFit.h"

namespace orv::qt {

namespace {
// Joins with newlines, as toPlainText() does, so the two strings compare directly; no lines give
// an empty string.
QString joined(const std::vector<std::string>& lines) {
    QStringList list;
    for (const auto& line : lines)
        list << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    return list.join('\n');
}
} // namespace

FileInfoWindow::FileInfoWindow(ui::TFileInfo& form, QWidget* parent)
    : QWidget(parent, Qt::Window), form_(form), left_(new QPlainTextEdit), right_(new QPlainTextEdit) {
    setWindowTitle(QString::fromStdString(form_.caption));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QString::fromStdString(form_.Label1)), 0, 0);
    layout->addWidget(new QLabel(QString::fromStdString(form_.Label2)), 0, 1);
    for (auto* memo : {left_, right_}) {
        memo->setReadOnly(true);
        memo->setFont(QFont("Liberation Mono", 9));
    }
    layout->addWidget(left_, 1, 0);
    layout->addWidget(right_, 1, 1);
    fitToScreen(this, QSize(form_.clientWidth, form_.clientHeight));
}

void FileInfoWindow::follow() {
    const QString left = joined(form_.Memo1.lines);
    const QString right = joined(form_.Memo2.lines);
    // Replacing the text resets the cursor and scrolling, so it is done only on a real difference.
    if (left_->toPlainText() != left) left_->setPlainText(left);
    if (right_->toPlainText() != right) right_->setPlainText(right);
    if (form_.visible && !isVisible()) {
        show();
        keepOnScreen(this);
    }
    if (!form_.visible && isVisible()) hide();
}

void FileInfoWindow::changeEvent(QEvent* event) {
    // Qt sends this event on gaining and on losing activation; only the gain counts here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        form_.FormActivate();
        follow();
    }
    QWidget::changeEvent(event);
}

void FileInfoWindow::closeEvent(QCloseEvent* event) {
    form_.visible = false;
    event->accept();
}

} // namespace orv::qt

/*
 * Works out widget widths from the font and style in use, and keeps top-level windows within their
 * screen. Windows are handled in two stages: fitToScreen() picks a size using an estimate of the
 * frame, and keepOnScreen() corrects size and position once the window is shown and its real frame
 * can be measured.
 */
#include "qt/WindowFit.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

namespace orv::qt {

namespace {

// What a window manager typically adds: borders on each side and a title bar.
constexpr int frameAllowanceWidth = 16;
constexpr int frameAllowanceHeight = 40;

QScreen* screenOf(const QWidget* window) {
    if (QScreen* s = window->screen()) return s;
    return QGuiApplication::primaryScreen();
}

} // namespace

int boxWidthFor(const QLineEdit* box, const QString& text) {
    // The box draws its text inside its style's contents rectangle, less its text margins and two
    // pixels at each side; one more pixel keeps the cursor after the last character in view.
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = QRect(0, 0, 0, box->sizeHint().height());
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    const QMargins margins = box->textMargins();
    // Text 50 pixels wide in a box without text margins gives 50 + 4 + 1 = 55; the style then adds
    // its frame around that.
    const int content = box->fontMetrics().horizontalAdvance(text) + 2 * 2 + 1 + margins.left() + margins.right();
    return box->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(content, box->fontMetrics().height()), box)
        .width();
}

void widenFor(QLineEdit* box, std::initializer_list<const char*> samples) {
    int width = 0;
    for (const char* s : samples) width = std::max(width, boxWidthFor(box, QString::fromUtf8(s)));
    // Limits are only ever raised, so a box that is already wide enough keeps its own. The maximum
    // is raised too, or a box of fixed width could not grow. An empty sample list changes nothing.
    if (box->minimumWidth() < width) box->setMinimumWidth(width);
    if (box->maximumWidth() < width) box->setMaximumWidth(width);
}

int listWidthFor(const QListWidget* list, const std::vector<std::string>& items, bool checkable) {
    const QFontMetrics metrics = list->fontMetrics();
    int text = 0;
    for (const std::string& item : items)
        text = std::max(text, metrics.horizontalAdvance(QString::fromUtf8(item.data(), qsizetype(item.size()))));
    const QStyle* style = list->style();
    int width = text + 2 * style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 8;
    if (checkable)
        width += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) +
                 2 * style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, list);
    // Scroll bar width is always included, so entries stay whole when the list grows long enough
    // to need one.
    width += style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    return width + 2 * list->frameWidth();
}

QSize screenRoom(const QWidget* window) {
    const QSize available = screenOf(window)->availableGeometry().size();
    return {available.width() - frameAllowanceWidth, available.height() - frameAllowanceHeight};
}

void fitToScreen(QWidget* window, QSize wanted) {
    const QSize room = screenRoom(window);
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    // The screen wins over the layout's minimum. With room for 1000 pixels, a wanted height of
    // 1200 becomes 1000; wanted 200 with a minimum of 300 becomes 300; a minimum of 1100 is itself
    // cut to 1000.
    window->resize(wanted.boundedTo(room).expandedTo(least.boundedTo(room)));
}

void keepOnScreen(QWidget* window) {
    const QRect available = screenOf(window)->availableGeometry();
    QRect frame = window->frameGeometry();
    const QSize extra = frame.size() - window->size(); // the window manager's frame
    if (frame.width() > available.width() || frame.height() > available.height()) {
        // resize() sets the size without the frame, so the frame's share is taken off first.
        window->resize(window->size().boundedTo(available.size() - extra));
        frame = window->frameGeometry();
    }
    QPoint at = frame.topLeft();
    // QRect::right() is left + width - 1, hence the + 1: on a screen from 0 to 1919 a frame 800
    // wide may start at 1120 at most. The inner max keeps the upper limit from falling below the
    // lower, which std::clamp requires; a frame that is still too large is aligned to the top
    // left.
    at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - frame.height())));
    // move() places the frame's corner, not the contents, so the frame position can be passed as
    // it is.
    if (at != frame.topLeft()) window->move(at);
}

} // namespace orv::qt

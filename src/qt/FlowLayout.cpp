/*
 * Places items left to right and starts a new row when the next one would cross the right edge.
 * One routine, arrange(), both measures and places, so the height promised to Qt and the real
 * placement follow the same wrapping. The layout owns its items: addItem() takes them and the
 * destructor deletes what is left.
 */
#include "qt/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace orv::qt {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

// An index out of range gives null, which is also what ends the destructor's loop.
QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest item: the rest wraps.
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // All in one row where there is room.
    int width = 0;
    int height = 0;
    const int gap = std::max(spacing(), 0);
    for (const QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        width += hint.width() + (width > 0 ? gap : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = std::max(spacing(), 0);
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
        // Items that are empty, such as hidden widgets, take neither room nor a gap.
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // right() is the last pixel inside, hence the + 1. With width 200, gap 6 and items 90, 100
        // and 60 wide, the second ends at 196 and stays, while the third would end at 262 and
        // wraps. The first item of a row never wraps; one that is too wide is narrowed to the
        // area.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + gap;
            rowHeight = 0;
        }
        if (place) item->setGeometry(QRect(QPoint(x, y), QSize(std::min(hint.width(), area.width()), hint.height())));
        x += hint.width() + gap;
        rowHeight = std::max(rowHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    return y + rowHeight - rect.y() + m.bottom();
}

} // namespace orv::qt

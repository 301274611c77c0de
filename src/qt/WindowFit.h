#pragma once

#include <QSize>
#include <QString>

#include <initializer_list>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QWidget;

namespace orv::qt {

// Sizes that follow the font in use, so that no value, caption or list entry is cut short and no
// window is larger than the screen it opens on.

// The width a box needs to show `text` whole, its frame and margins included.
int boxWidthFor(const QLineEdit* box, const QString& text);
// Makes `box` at least as wide as the longest of `samples` needs (the longest value it will show).
void widenFor(QLineEdit* box, std::initializer_list<const char*> samples);
// The width a list needs to show each of `items` whole, with room for a tick box and a scroll bar.
int listWidthFor(const QListWidget* list, const std::vector<std::string>& items, bool checkable);

// The room a window has on its screen: the available area, less what a window manager adds around
// a window (title bar and borders) when it cannot be known before the window is shown.
QSize screenRoom(const QWidget* window);
// Sizes a top-level window to `wanted`, no larger than its screen's room and no smaller than its
// layout allows.
void fitToScreen(QWidget* window, QSize wanted);
// Moves a shown window so that its frame lies inside its screen's available area, and shrinks it
// where it is larger.
void keepOnScreen(QWidget* window);

} // namespace orv::qt

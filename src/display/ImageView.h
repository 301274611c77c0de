#pragma once

#include "display/Canvas.h"

namespace orv {

// How the frame image is shown in its pane: the whole of it scaled to the pane (item 0, the
// default), or its image control's size times 1, 2, 3 or 4 (items 1 .. 4), the pane then scrolling.
inline constexpr int imageViewItems = 5;

// The size the image is shown at for zoom `item`, `shown` being the image control's size and
// `pane` the room the pane offers. The whole image keeps its proportions and is at least 1 x 1.
Point imageViewSize(Point shown, Point pane, int item);

// The image control's point under point `at` of a view of size `view` (as a click on the control
// at that size would give it), for the form's own mapping to frame pixels.
Point imageControlPoint(Point at, Point view, Point shown);

} // namespace orv

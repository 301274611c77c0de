#pragma once

#include "ui/MainForm.h"

namespace orv::test {

// A click on frame f's point of the light curve, as a person makes it: the event close-up left for
// the whole run first where it hides the frame.
inline void clickGraphFrame(ui::TForm1& f, int frame) {
    if (f.CheckBoxEventView.checked) {
        f.CheckBoxEventView.checked = false;
        f.CheckBoxEventViewClick();
    }
    const Point at = f.graphPointOf(frame);
    f.Image4MouseUp(at.x, at.y);
}

} // namespace orv::test

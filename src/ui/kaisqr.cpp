/*
 * Redraws the chi-square map from the stored source and the two scale controls; without a fit, a
 * default outcome stands in.
 */
#include "ui/kaisqr.h"

#include "display/ChiSquareMap.h"

namespace orv::ui {

void TKAI::drawMap() {
    Image1.canvas.clear();
    static const FitOutcome beforeAnyFit;
    drawChiSquareMap(Image1.canvas, source.outcome ? *source.outcome : beforeAnyFit, source.kind, source.fitStart,
                     source.fitEnd, source.frameIntervalMs, UpDown1.position, UpDown2.position);
}

} // namespace orv::ui

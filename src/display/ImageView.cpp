#include "display/ImageView.h"

#include <algorithm>
#include <cmath>

namespace orv {

Point imageViewSize(Point shown, Point pane, int item) {
    const Point size{std::max(shown.x, 1), std::max(shown.y, 1)};
    if (item >= 1 && item < imageViewItems) return {size.x * item, size.y * item};
    const Point room{std::max(pane.x, 1), std::max(pane.y, 1)};
    // The largest size with the image's proportions that the pane holds.
    const double scale = std::min(double(room.x) / size.x, double(room.y) / size.y);
    return {std::clamp(int(std::floor(size.x * scale)), 1, room.x), std::clamp(int(std::floor(size.y * scale)), 1, room.y)};
}

Point imageControlPoint(Point at, Point view, Point shown) {
    if (view.x <= 0 || view.y <= 0) return at;
    // The control's point under the screen pixel's centre, as the picture is sampled there.
    const auto map = [](int v, int from, int to) {
        const long long scaled = ((2LL * std::clamp(v, 0, from - 1) + 1) * to) / (2LL * from);
        return static_cast<int>(scaled);
    };
    return {map(at.x, view.x, std::max(shown.x, 1)), map(at.y, view.y, std::max(shown.y, 1))};
}

} // namespace orv

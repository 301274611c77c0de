#pragma once

#include <cstdint>
#include <optional>

#include "state/MeasureObject.h"

namespace orv {

// The window's aperture and tracking controls as the computing layer reads them. The window fills
// this from its controls; the command-line tool fills it from its options.
struct ApertureControls {
    std::int32_t apertureRadius = 3; // UpDown1
    std::int32_t innerRadius = 5;    // UpDown2
    std::int32_t outerRadius = 20;   // UpDown3
    std::int32_t trackingRadius = 6; // UpDown4
    std::int32_t tolerance = 3;      // UpDown19
    std::int32_t limbAngle = 0;      // ScrollBar5, degrees -90..90
    std::int32_t limbHalfWidth = 5;  // UpDown8
    // RadioGroup1; nullopt when no item is chosen (the object keeps its shape).
    std::optional<BackgroundShape> backgroundShape = BackgroundShape::Standard;
};

// Window-wide tracking and measuring choices.
struct TrackingOptions {
    bool linked = true;       // ComboBox3: "Linked tracking" (true) or "Individual"
    bool trackToImage = true; // CheckBox1 "Track to star image / peak"
    bool smoothing = false;   // CheckBox15
};

} // namespace orv

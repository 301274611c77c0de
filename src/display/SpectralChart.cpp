/*
 * Draws a chart of fixed layout at absolute pixel positions: white ground, title, frame, ticks and
 * labels, legend, and last the curves. chartX and chartY map wavelengths and values into the frame
 * from (40, 50) to (360, 350), so the frame, the ticks and these two formulas must change
 * together.
 */
#include "display/SpectralChart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/Numeric.h"

namespace orv {

namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb whiteColour{255, 255, 255};
constexpr Rgb magenta{255, 0, 255};
constexpr Rgb blue{0, 0, 255};
constexpr Rgb green{0, 128, 0};
constexpr Rgb red{255, 0, 0};

// 400 nm lands on x = 40 and 800 nm on x = 360, the frame's sides.
int chartX(int nm) {
    return static_cast<int>(nearest((nm - 400) * 0.8 + 40));
}

// Values far outside 0..1 are held to the picture's neighbourhood so a wild input cannot overflow.
int chartY(double v) {
    // std::clamp would let NaN through to the int conversion, which is undefined for it.
    // Infinities also go to the zero line, not to a clamp limit.
    if (!std::isfinite(v)) v = 0;
    v = std::clamp(v, -1000.0, 1000.0);
    return static_cast<int>(nearest(350 - v * 300));
}

std::vector<Point> curve(const SpectralArray& values) {
    std::vector<Point> points;
    points.reserve(spectralSteps);
    for (int k = 0; k < spectralSteps; ++k)
        points.push_back({chartX(wavelengthAtStep(k)), chartY(values[static_cast<std::size_t>(k)])});
    return points;
}

void boldText(Canvas& c, const Font& base, int size, Point at, const std::string& text) {
    Font bold = base;
    bold.size = size;
    bold.bold = true;
    c.setFont(bold);
    c.text(at, text);
    // Labels drawn next rely on the base font being back.
    c.setFont(base);
}

} // namespace

void drawSpectralChart(Canvas& c, const SpectralChartData& data, const Font& base) {
    c.setFont(base);
    c.setPen(whiteColour, 1);
    c.setBrush(whiteColour);
    c.rectangle({0, 0}, {c.width(), c.height()});
    c.setPen(black, 1);

    boldText(c, base, 17, {120, 20}, "Spectral intensity");

    c.line({40, 50}, {40, 350});
    c.line({40, 350}, {360, 350});
    c.line({360, 350}, {360, 50});
    c.line({360, 50}, {40, 50});

    // One tick per 10 %: k = 3 gives y = 140, which is chartY(0.7), and its label reads 70.
    for (int k = 0; k <= 10; ++k) {
        const int y = 50 + 30 * k;
        c.line({40, y}, {48, y});
        c.line({360, y}, {352, y});
    }
    c.text({12, 46}, "100");
    for (int k = 1; k <= 9; ++k) c.text({20, 46 + 30 * k}, std::to_string(100 - 10 * k));
    c.text({28, 346}, "0");

    // One tick per 100 nm: k = 2 gives x = 200, which is chartX(600).
    for (int k = 0; k <= 4; ++k) {
        c.line({40 + 80 * k, 350}, {40 + 80 * k, 342});
        c.text({32 + 80 * k, 354}, std::to_string(400 + 100 * k));
    }
    c.text({372, 354}, "nm");
    boldText(c, base, 16, {160, 366}, "Wave length");

    struct Legend {
        int y;
        Rgb colour;
        const char* text;
    };
    const Legend legend[] = {
        {400, magenta, "Star's spectral intensity (S)"},
        {416, blue, "CCD spectral sensitivity (C)"},
        {432, green, "Air's transparency (A)"},
        {448, red, "Total effect (=SxCxA)"},
    };
    for (const Legend& l : legend) {
        c.setPen(l.colour, 1);
        c.line({40, l.y}, {70, l.y});
        c.text({76, l.y - 8}, l.text);
    }

    SpectralArray product{};
    // Factors 0.5, 0.8 and 0.9 give 0.36, drawn at y = 242.
    for (std::size_t k = 0; k < product.size(); ++k) product[k] = data.star[k] * data.camera[k] * data.air[k];
    c.setPen(blue, 2);
    c.polyline(curve(data.camera));
    c.setPen(green, 2);
    c.polyline(curve(data.air));
    c.setPen(magenta, 2);
    c.polyline(curve(data.star));
    // Drawn last and widest, so the other curves do not cover it.
    c.setPen(red, 3);
    c.polyline(curve(product));
}

} // namespace orv

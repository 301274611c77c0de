#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace orv {

// The model weights the light at 81 wavelengths, 400 + 5k nm for k = 0 .. 80.
inline constexpr int modelWavelengthCount = 81;
inline constexpr double modelWavelengthNm(int k) { return 400.0 + 5.0 * k; }
using WavelengthRow = std::array<double, modelWavelengthCount>;

// The colour taken for a star whose B − V is missing or unusable: a solar-type star.
inline constexpr double defaultColourBV = 0.65;

struct StarTemperature {
    std::int32_t kelvin = 0;
    // True when the colour given could not give a temperature (missing, written as −1 by the
    // prediction, not a number, or so blue that a denominator of the formula is not positive) and
    // the solar-type colour was used instead.
    bool defaultColourUsed = false;
};

// The star's temperature from its B − V colour:
// nearest(4600 × (1 / (0.92 (B−V) + 1.7) + 1 / (0.92 (B−V) + 0.62))) kelvin.
StarTemperature starTemperatureFor(double colourBV);

// Transparency of the air (0 .. 1) at `nm`, interpolated in a table of knots from 340 to 2000 nm.
// The knot search stops at 650 nm, so everything above 650 nm is the cubic of the 600 .. 650 nm
// segment carried on (0.915 at 800 nm where the table holds 0.939). Meant for 380 .. 800 nm.
double airTransparency(double nm);

// The star's black-body spectrum at 400 + 5k nm for `kelvin`, divided by its largest value so the
// peak of the band is 1. All zeros when the temperature is not positive.
WavelengthRow starSpectrum(double kelvin);

// The air transparency at every model wavelength.
const WavelengthRow& airTransparencyRow();

// Shares of the detected light at each model wavelength: star spectrum × air × camera, summing to
// 1. Empty when the products have no positive sum (a camera row of zeros): there is nothing to
// weight by.
std::optional<WavelengthRow> spectralWeights(const WavelengthRow& star, const WavelengthRow& camera);

} // namespace orv

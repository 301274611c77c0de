#include "eventfit/StarSpectrum.h"

#include <algorithm>
#include <cmath>

#include "base/Numeric.h"

namespace orv {

StarTemperature starTemperatureFor(double colourBV) {
    const auto denominatorsPositive = [](double bv) {
        return std::isfinite(bv) && 0.92 * bv + 1.7 > 0 && 0.92 * bv + 0.62 > 0;
    };
    StarTemperature t;
    // The prediction writes −1 for a colour it does not know; that and anything bluer than
    // B − V ≈ −0.674 leave a denominator at or below zero and give no temperature.
    if (!denominatorsPositive(colourBV)) {
        colourBV = defaultColourBV;
        t.defaultColourUsed = true;
    }
    const double kelvin = 4600.0 * (1.0 / (0.92 * colourBV + 1.7) + 1.0 / (0.92 * colourBV + 0.62));
    t.kelvin = static_cast<std::int32_t>(std::clamp<std::int64_t>(nearest(kelvin), 1, INT32_MAX));
    return t;
}

namespace {

constexpr int airKnots = 18;
constexpr double airNm[airKnots] = {340, 360, 380, 400, 450, 500, 550, 600, 650,
                                    700, 800, 900, 1000, 1200, 1400, 1600, 1800, 2000};
constexpr double airValue[airKnots] = {0.49, 0.51, 0.58, 0.63, 0.73, 0.79, 0.82, 0.84, 0.88,
                                       0.911, 0.939, 0.953, 0.962, 0.972, 0.979, 0.983, 0.985, 0.987};
// The knot search ends here (650 nm); longer wavelengths stay on the last segment's cubic.
constexpr int lastSearchedKnot = 8;

} // namespace

double airTransparency(double nm) {
    int a = 0;
    while (a < lastSearchedKnot && airNm[a] < nm) ++a;
    // Four knots a−2 .. a+1 are read; below 380 nm there are not two knots under a.
    a = std::max(a, 2);
    const double* x = airNm;
    const double* y = airValue;
    const double h0 = x[a - 1] - x[a - 2];
    const double h1 = x[a] - x[a - 1];
    const double h2 = x[a + 1] - x[a];
    const double d0 = (y[a - 1] - y[a - 2]) / h0;
    const double d1 = (y[a] - y[a - 1]) / h1;
    const double d2 = (y[a + 1] - y[a]) / h2;
    const double m0 = (d1 - d0) / (x[a] - x[a - 2]);
    const double m1 = (d2 - d1) / (x[a + 1] - x[a - 1]);
    const double right = x[a] - nm;
    const double left = nm - x[a - 1];
    return right * right * right * m0 / (6 * h1) + left * left * left * m1 / (6 * h1) +
           right * (y[a - 1] / h1 - h1 * m0 / 6) + left * (y[a] / h1 - h1 * m1 / 6);
}

WavelengthRow starSpectrum(double kelvin) {
    WavelengthRow p{};
    if (!(kelvin > 0)) return p;
    double peak = 0;
    for (int k = 0; k < modelWavelengthCount; ++k) {
        const double nm = modelWavelengthNm(k);
        // Planck's law with λ in nm, c₂ = 0.0143 m K; the constant factors cancel in the
        // normalisation but are kept so the unnormalised values read as they always have.
        // expm1 keeps the hot-star limit (a tiny exponent) exact.
        const double exponent = 0.0143 / (nm * 1e-9 * kelvin) * std::log(2.7182818284);
        const double nm5 = nm * nm * nm * nm * nm;
        p[k] = 1e29 * 3.7427 / nm5 / std::expm1(exponent) * 1e-12;
        peak = std::max(peak, p[k]);
    }
    if (peak > 0 && std::isfinite(peak))
        for (double& v : p) v /= peak;
    return p;
}

const WavelengthRow& airTransparencyRow() {
    static const WavelengthRow row = [] {
        WavelengthRow r{};
        for (int k = 0; k < modelWavelengthCount; ++k) r[k] = airTransparency(modelWavelengthNm(k));
        return r;
    }();
    return row;
}

std::optional<WavelengthRow> spectralWeights(const WavelengthRow& star, const WavelengthRow& camera) {
    const WavelengthRow& air = airTransparencyRow();
    WavelengthRow w{};
    double sum = 0;
    for (int k = 0; k < modelWavelengthCount; ++k) {
        w[k] = star[k] * air[k] * camera[k];
        sum += w[k];
    }
    if (!(sum > 0) || !std::isfinite(sum)) return std::nullopt;
    for (double& v : w) v /= sum;
    return w;
}

} // namespace orv

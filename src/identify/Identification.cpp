/*
 * Turns the text of input boxes into numbers, a prediction event into display texts and colours,
 * and names, dates and places into report strings. The coordinate functions parse through
 * boxNumber and boxInteger and mostly count an unreadable part as 0, while parseMapPosition passes
 * the failure on to its caller. describeEvent runs the element helpers over one event and returns
 * the results in an ElementBoxes without changing the event. No mutable state is shared, so the
 * functions can be called in any order.
 */
#include "identify/Identification.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <system_error>

#include "base/Numeric.h"
#include "identify/PredictionReader.h"

namespace orv {

namespace {

constexpr std::string_view blanks = " \t\r\n";

// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const std::size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

// from_chars takes a '-' but not a '+'; a '+' must still be followed by the number itself.
bool dropPlusSign(std::string_view& s) {
    if (s.empty() || s.front() != '+') return true;
    s.remove_prefix(1);
    // from_chars would accept the rest of "+-5" as -5, so a second sign is refused here. A lone
    // "+" fails too, but an empty text returned true above, which is why callers test for it
    // themselves.
    return !s.empty() && s.front() != '-' && s.front() != '+';
}

// Zeros in front up to `width` characters.
std::string zeroPadded(std::string digits, int width) {
    if (static_cast<int>(digits.size()) >= width) return digits;
    std::string out(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
    return out;
}

std::string absText(std::int32_t v) {
    // Widened before the sign is dropped: -2147483648 has no positive counterpart in 32 bits.
    return std::to_string(std::llabs(static_cast<long long>(v)));
}

// Seconds of arc as the coordinate texts write them: one decimal, two digits before the point.
std::string secondsText(double s) {
    std::string text = fixed(s, 1);
    // Checked on the written text, so 9.96 (written 10.0) gets no extra zero.
    return text.size() < 4 ? zeroPadded(std::move(text), 4) : text;
}

bool negativeText(std::string_view text) {
    // Looks at the text because the parsed value of "-0" is a plain 0 that has lost its sign.
    return trimmed(text).starts_with('-');
}

} // namespace

// ---- Numbers typed into boxes ----

std::optional<double> boxNumber(std::string_view text) {
    std::string_view s = trimmed(text);
    if (!dropPlusSign(s) || s.empty()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // from_chars stops at the first character it can't use, so "12abc" is caught by the end test.
    // It also reads "inf" and "nan" successfully, which leaves those to isfinite. Exponents are
    // accepted: "1e3" is 1000.
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int32_t> boxInteger(std::string_view text) {
    std::string_view s = trimmed(text);
    if (!dropPlusSign(s) || s.empty()) return std::nullopt;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    // "7.5" stops at the point and is refused rather than cut to 7; a value beyond 32 bits sets
    // ec.
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// ---- Elements ----

std::string estimateSpectrum(double bv) {
    // Each class spans a B - V interval split into ten subclasses, counted back from its red end.
    auto subclass = [](double redEnd, double step, double b) { return 10 - nearest((redEnd - b) / step); };
    // Example: 0.65 falls in G, (0.89 - 0.65) / 0.034 is about 7.06, so 10 - 7 gives "G3". Close
    // to the red end the quotient rounds to 0 and the subclass is 10, so 0.889 gives "G10", not
    // "K0".
    std::int64_t n = 0;
    char letter = 'M';
    if (bv < -0.31) {
        letter = 'O';
        // This class is open towards blue: from about -0.35 downwards the count would turn
        // negative, so it is held at 0.
        n = std::max<std::int64_t>(0, subclass(-0.31, 0.004, bv));
    } else if (bv < 0) {
        letter = 'B';
        n = subclass(0, 0.031, bv);
    } else if (bv < 0.3) {
        letter = 'A';
        n = subclass(0.3, 0.03, bv);
    } else if (bv < 0.58) {
        letter = 'F';
        n = subclass(0.58, 0.028, bv);
    } else if (bv < 0.89) {
        letter = 'G';
        n = subclass(0.89, 0.034, bv);
    } else if (bv < 1.4) {
        letter = 'K';
        n = subclass(1.4, 0.051, bv);
    } else {
        // M has no red end to count back from, so it counts up from 1.4 and is held at 10 from
        // about 1.91 on.
        n = std::min<std::int64_t>(10, nearest((bv - 1.4) / 0.051));
    }
    std::string text(1, letter);
    text += std::to_string(n);
    return text;
}

double fresnelNumber(double asteroidDiameterKm, double distanceKm) {
    if (distanceKm == 0) return 0;
    const double radiusM = asteroidDiameterKm * 1000 / 2;
    // The factor 1e9 / 600 divides by 600 nm expressed in metres. A 10 km asteroid at 300,000,000
    // km gives 5000 x 5000 x 1e9 / 1.8e14, about 138.9.
    return radiusM * radiusM * 1e9 / (distanceKm * 1000 * 600);
}

std::string fresnelNumberText(double fresnel) {
    // The decimals are chosen from the unrounded value, so 9.999 is written "10.00".
    return fixed(fresnel, fresnel >= 100 ? 0 : fresnel >= 10 ? 1 : 2);
}

Rgb fresnelColour(double fresnel) {
    if (fresnel >= 10) return boxWhite;
    if (fresnel >= 5) return boxYellow;
    // Unlike the two limits above, this one is exclusive: exactly 1 is already red.
    if (fresnel > 1) return boxPink;
    return boxRed;
}

Rgb ruweColour(double ruwe) {
    if (ruwe > 4) return boxPink;
    if (ruwe > 1.4) return boxYellow;
    return boxWhite;
}

Rgb uncertaintyColour(double uncertaintyArcsec) {
    // An uncertainty of 0, which the prediction reader also stores for an unreadable field, comes
    // out red.
    if (uncertaintyArcsec < 0.001) return boxRed;
    if (uncertaintyArcsec < 0.002) return boxYellow;
    return boxWhite;
}

double effectiveShadowVelocity(double shadowVelocity) {
    return shadowVelocity == 0 ? 10000 : shadowVelocity;
}

ElementBoxes describeEvent(const PredictionEvent& e) {
    ElementBoxes b;
    b.source = e.source.text();
    b.date = e.dateText.text();
    if (e.utHour < 10) b.hour.push_back(' ');
    b.hour += fixed(e.utHour, 1);
    b.star = e.starName.text();
    b.magV = fixed(e.magV, 2);
    // One known magnitude is enough to show both boxes; the other then reads "0.00".
    if (e.magB != 0 || e.magR != 0) {
        b.magB = fixed(e.magB, 2);
        b.magR = fixed(e.magR, 2);
        // -1 is the record's mark for an unknown colour. It is stored as exactly that number, so
        // the direct comparison works. Without a colour, spectrumValue stays empty.
        if (e.colourBV != -1) {
            b.colourBV = fixed(e.colourBV, 2);
            b.spectrumValue = estimateSpectrum(e.colourBV);
        } else {
            b.colourBV = "--";
        }
    } else {
        b.magB = b.magR = b.colourBV = " - ";
    }
    b.spectrum = b.spectrumValue;
    b.starDiameter = fixed(e.starDiameter, 1);
    // A RUWE of 0 means none is known: the box stays empty, and ruweColour gives white for it.
    if (e.ruwe > 0) b.ruwe = fixed(e.ruwe, 2);
    b.ruweColour = ruweColour(e.ruwe);

    b.asteroidNumber = std::to_string(e.asteroidNumber);
    b.asteroidName = e.asteroidName.text();
    b.asteroidDiameter = fixed(e.asteroidDiameter, 1);
    b.asteroidMag = fixed(e.asteroidMag, 2);
    // Computed afresh from the two magnitudes instead of taken from e.combinedMag. Star and
    // asteroid both at 12.0 combine to about 11.25.
    b.combinedMagValue = combine(e.magV, e.asteroidMag);
    b.combinedMag = fixed(b.combinedMagValue, 2);
    // While the star is hidden only the asteroid's light remains, so the drop is the asteroid's
    // magnitude minus the combined one, taken before rounding: 12.0 - 11.247 is written "0.8".
    b.magDrop = fixed(e.asteroidMag - b.combinedMagValue, 1);
    b.distance = fixed(e.distance, 1);

    const double f = fresnelNumber(e.asteroidDiameter, e.distance);
    b.fresnel = fresnelNumberText(f);
    b.fresnelColour = fresnelColour(f);

    b.shadowVelocity = fixed(e.shadowVelocity, 1);
    // The box above shows the event's own speed, even 0.0; only the divisions below use the
    // substitute, which keeps them from dividing by zero. A 50 km asteroid without a speed gets
    // "5.00" seconds.
    const double v = effectiveShadowVelocity(e.shadowVelocity);
    b.maxDuration = fixed(e.asteroidDiameter * 1000 / v, 2);

    b.ellipseMajor = fixed(e.ellipseMajor, 4);
    b.ellipseMinor = fixed(e.ellipseMinor, 4);
    b.ellipsePA = fixed(e.ellipsePA, 1);
    b.uncertainty = fixed(e.uncertainty, 4);
    b.uncertaintyColour = uncertaintyColour(e.uncertainty);
    // Arc seconds become radians, then metres at the asteroid's distance: 0.001 arcsec at
    // 300,000,000 km is about 1454 m, or 0.15 s at 10 km/s.
    const double metres = e.uncertainty * e.distance * 1000 * std::numbers::pi / 180 / 3600;
    b.uncertaintyMetres = fixed(metres, 0);
    if (v > 0) b.uncertaintySeconds = fixed(metres / v, 2);
    return b;
}

// ---- Coordinates ----

std::string normaliseDegrees(std::string_view text, int digits) {
    const auto n = boxInteger(text);
    // The minus needs a readable number as well: "-abc" becomes "+" and zeros.
    std::string out(1, n && (*n < 0 || negativeText(text)) ? '-' : '+');
    out += zeroPadded(absText(n.value_or(0)), digits);
    return out;
}

std::string normaliseMinutes(std::string_view text) {
    return zeroPadded(std::to_string(boxInteger(text).value_or(0)), 2);
}

std::string normaliseSeconds(std::string_view text) {
    // No zero goes in front here: "7" becomes "7.0", whereas coordinateText writes "07.0".
    return fixed(boxNumber(text).value_or(0), 1);
}

std::string coordinateText(std::string_view degrees, std::string_view minutes, std::string_view seconds,
                           int degreeDigits) {
    std::string out = normaliseDegrees(degrees, degreeDigits);
    out += ' ';
    // Only the degrees box decides the sign, so a minus in the minutes or seconds is dropped.
    out += zeroPadded(absText(boxInteger(minutes).value_or(0)), 2);
    out += ' ';
    out += secondsText(std::fabs(boxNumber(seconds).value_or(0)));
    return out;
}

double coordinateDegrees(std::string_view degrees, std::string_view minutes, std::string_view seconds) {
    std::string_view d = trimmed(degrees);
    bool negative = false;
    // The sign comes off before parsing and is applied to the finished sum. With "-5" and 30
    // minutes this gives -(5 + 0.5) = -5.5; adding the minutes to -5 would give -4.5, and "-0"
    // would lose its side.
    if (!d.empty() && (d.front() == '+' || d.front() == '-')) {
        negative = d.front() == '-';
        d.remove_prefix(1);
    }
    const double value = boxNumber(seconds).value_or(0) / 3600 + boxInteger(minutes).value_or(0) / 60.0 +
                         boxInteger(d).value_or(0);
    return negative ? -value : value;
}

std::string CoordinateTexts::text() const {
    std::string out = degrees;
    out += ' ';
    out += minutes;
    out += ' ';
    out += seconds;
    return out;
}

CoordinateTexts mapCoordinate(double x) {
    // A degree holds 36000 tenths of an arc second and a minute 600. Example: 139.7414 gives
    // 5030690 tenths, that is 139 degrees, 44 minutes and 290 tenths, written "+139 44 29.0".
    // Splitting whole tenths lets the rounding carry into minutes and degrees.
    const std::int64_t tenths = nearest(std::fabs(x) * 36000);
    const std::int64_t d = tenths / 36000;
    const std::int64_t m = tenths % 36000 / 600;
    const double s = static_cast<double>(tenths % 600) / 10;
    CoordinateTexts t;
    // The sign comes from x because d is 0 for anything smaller than a degree: -0.5 must give
    // "-00".
    t.degrees.push_back(x >= 0 ? '+' : '-');
    t.degrees += zeroPadded(std::to_string(d), 2);
    t.minutes = zeroPadded(std::to_string(m), 2);
    t.seconds = secondsText(s);
    return t;
}

std::optional<MapPosition> parseMapPosition(std::string_view pasted) {
    std::string text;
    for (char c : pasted)
        if (c != ' ') text += c;
    const std::size_t comma = text.find(',');
    if (text.size() <= 7 || comma == std::string::npos) return std::nullopt;
    const auto latitude = boxNumber(std::string_view(text).substr(0, comma));
    // Everything after the first comma must be one number, so decimal commas as in "35,5, 139,7"
    // are refused.
    const auto longitude = boxNumber(std::string_view(text).substr(comma + 1));
    if (!latitude || !longitude) return std::nullopt;
    return MapPosition{mapCoordinate(*latitude), mapCoordinate(*longitude)};
}

// ---- Report texts ----

std::string eventDateYmd(std::string_view dateText) {
    static constexpr std::array<std::string_view, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::size_t first = dateText.find(' ');
    // Without a blank, first is npos and the whole text becomes the year; month and day stay
    // empty.
    const std::string_view year = dateText.substr(0, first);
    std::string_view month;
    std::string_view day;
    if (first != std::string_view::npos) {
        const std::size_t second = dateText.find(' ', first + 1);
        month = dateText.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                            : second - first - 1);
        if (second != std::string_view::npos) {
            day = dateText.substr(second + 1);
            // A one-digit day may be padded with a blank, as in "2024 Jan  4".
            if (day.starts_with(' ')) day.remove_prefix(1);
        }
    }
    std::string out(year);
    out += '|';
    // The comparison is exact, upper and lower case included: "jan" is not found.
    const auto known = std::find(months.begin(), months.end(), month);
    if (known != months.end()) {
        out += std::to_string(known - months.begin() + 1);
        out += '|';
        out += day;
    } else {
        out += month;
        out += '|';
    }
    return out;
}

StarCatalogue starCatalogue(std::string_view starName) {
    // The count covers the prefix and the separator after it, so "HIP 12345" gives "12345". The
    // min keeps a bare "HIP" from making substr throw; its number is empty.
    auto without = [&](std::size_t n) { return std::string(starName.substr(std::min(n, starName.size()))); };
    if (starName.starts_with("HIP")) return {"HIP", without(4)};
    if (starName.starts_with("TYC")) return {"TYC", without(4)};
    if (starName.starts_with("UCAC4")) return {"UCAC4", without(6)};
    if (starName.starts_with('J') || starName.starts_with('j')) return {"J-coords", without(1)};
    return {"Kepler2", std::string(starName)};
}

std::string composeObserverName(std::string_view first, std::string_view middle, std::string_view last) {
    // Blanks inside a part go as well, "Anna Maria" becoming "AnnaMaria", so that a blank in the
    // result only ever separates parts.
    auto noBlanks = [](std::string_view s) {
        std::string out;
        for (char c : s)
            if (c != ' ') out += c;
        return out;
    };
    std::string name = noBlanks(first);
    name += ' ';
    if (const std::string m = noBlanks(middle); !m.empty()) {
        name += m;
        name += ' ';
    }
    name += noBlanks(last);
    return name;
}

std::string composeSiteName(std::string_view city, std::string_view prefecture) {
    std::string site(city);
    site += ", ";
    site += prefecture;
    return site;
}

std::string countryCodeOf(std::string_view item) {
    const std::size_t open = item.find('[');
    if (open == std::string_view::npos) return {};
    // The search starts behind the "[", so an earlier "]" is ignored. "[]" gives the same empty
    // result as no brackets.
    const std::size_t close = item.find(']', open + 1);
    if (close == std::string_view::npos) return {};
    return std::string(item.substr(open + 1, close - open - 1));
}

} // namespace orv

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "identify/PredictionEvent.h"
#include "state/MeasureObject.h"

namespace orv {

// ---- Numbers typed into boxes ----

// The box's text as one decimal number ('.' as separator, an optional sign); blanks and line ends
// around it are allowed. nullopt for anything else, infinities and NaN included.
std::optional<double> boxNumber(std::string_view text);
// The same for a whole number that fits 32 bits.
std::optional<std::int32_t> boxInteger(std::string_view text);

// ---- The event's elements as the identification window shows them ----

// A spectral class and subclass estimated from the B - V colour, "O0" to "M10".
std::string estimateSpectrum(double bv);

// The Fresnel number of the asteroid's shadow at 600 nm: (radius in m)^2 / (wavelength x distance);
// 0 when the distance is 0.
double fresnelNumber(double asteroidDiameterKm, double distanceKm);
// No decimals from 100, one from 10, two below.
std::string fresnelNumberText(double fresnel);

inline constexpr Rgb boxWhite{255, 255, 255};
inline constexpr Rgb boxYellow{255, 255, 0};
inline constexpr Rgb boxPink{255, 204, 204};
inline constexpr Rgb boxRed{255, 136, 136};

// A small Fresnel number means a shadow edge blurred by diffraction: the lower, the redder.
Rgb fresnelColour(double fresnel);
// A RUWE above 1.4 hints at a double star or a poor astrometric solution, above 4 at a bad one.
Rgb ruweColour(double ruwe);
// A path uncertainty below 2 mas (and below 1 mas even more so) is too good to be believed.
Rgb uncertaintyColour(double uncertaintyArcsec);

// The shadow speed the durations are computed with: the event's own, or 10 km/s when it has none.
double effectiveShadowVelocity(double shadowVelocity);

// The texts of the element boxes for one event, and what the display writes back into the event.
struct ElementBoxes {
    std::string date;         // Edit1
    std::string hour;         // Edit2, a blank in front below 10 h
    std::string source;       // Edit3
    std::string star;         // Edit4
    std::string magB;         // Edit5
    std::string magV;         // Edit6
    std::string magR;         // Edit7
    std::string colourBV;     // Edit8
    std::string spectrum;     // Edit9
    std::string starDiameter; // Edit10
    std::string ruwe;         // Edit11
    Rgb ruweColour = boxWhite;
    std::string asteroidNumber;   // Edit12
    std::string asteroidDiameter; // Edit13
    std::string asteroidMag;      // Edit14
    std::string combinedMag;      // Edit15
    std::string magDrop;          // Edit16
    std::string distance;         // Edit17
    std::string shadowVelocity;   // Edit18
    std::string maxDuration;      // Edit19, seconds
    std::string fresnel;          // Edit20
    Rgb fresnelColour = boxWhite;
    std::string ellipseMajor; // Edit21
    std::string ellipseMinor; // Edit22
    std::string ellipsePA;    // Edit23
    std::string uncertainty;  // Edit24
    Rgb uncertaintyColour = boxWhite;
    std::string uncertaintyMetres;  // Edit25
    std::string uncertaintySeconds; // Edit26
    std::string asteroidName;       // Edit45

    // Written back into the shown event.
    double combinedMagValue = 0;
    std::string spectrumValue;
};

// A star without B and R magnitudes shows " - " in the B, R and B - V boxes and an empty spectrum,
// so a spectrum estimated for an earlier event is never left standing beside it.
ElementBoxes describeEvent(const PredictionEvent& event);

// ---- Site coordinates ----

inline constexpr int longitudeDegreeDigits = 3;
inline constexpr int latitudeDegreeDigits = 2;

// A degrees box as it is left: sign and the degrees padded with zeros ("-005", "+07"). The sign is
// the text's: "-0" stays "-000", so a site less than a degree west or south keeps its side.
// A box that holds no whole number becomes "+" and zeros.
std::string normaliseDegrees(std::string_view text, int digits);
// A minutes box: the whole number in it (0 when none), at least two digits.
std::string normaliseMinutes(std::string_view text);
// A seconds box: the number in it (0 when none) with one decimal.
std::string normaliseSeconds(std::string_view text);

// The coordinate as the reports write it, from the three boxes: "+135 05 07.3". The sign follows
// the degrees box's text as in normaliseDegrees.
std::string coordinateText(std::string_view degrees, std::string_view minutes, std::string_view seconds,
                           int degreeDigits);
// Decimal degrees from the three boxes. A "+" or "-" in front of the degrees gives the sign (a
// "-" makes the whole coordinate negative, also below one degree); degrees without a sign are
// positive.
double coordinateDegrees(std::string_view degrees, std::string_view minutes, std::string_view seconds);

// One coordinate of a pasted map position, as its three boxes receive it.
struct CoordinateTexts {
    std::string degrees;      // sign and at least two digits: "+35", "-05", "+139"
    std::string minutes;      // two digits
    std::string seconds;      // "07.3"
    std::string text() const; // "+35 30 00.0"
    bool operator==(const CoordinateTexts&) const = default;
};
// x decimal degrees, rounded to a tenth of an arc second first so that 59.99 seconds never show
// as "60.0". Exactly 0 is "+".
CoordinateTexts mapCoordinate(double x);

struct MapPosition {
    CoordinateTexts latitude;
    CoordinateTexts longitude;
};
// "latitude, longitude" in decimal degrees as map services copy it; blanks anywhere are ignored.
// nullopt when the text (without its blanks) is 7 characters or shorter, has no ",", or either
// part is not a number.
std::optional<MapPosition> parseMapPosition(std::string_view pasted);

// ---- Texts derived for the reports ----

// "2024 Jan 4" -> "2024|1|4". A month that is not a three-letter English abbreviation stays as
// written and the day is left out: "2024 July 15" -> "2024|July|".
std::string eventDateYmd(std::string_view dateText);

// The catalogue a star name comes from and the star's number in it; names of no known catalogue
// count as Kepler2 with the whole name as number.
struct StarCatalogue {
    std::string catalogue;
    std::string number;
    bool operator==(const StarCatalogue&) const = default;
};
StarCatalogue starCatalogue(std::string_view starName);

// "First Middle Last", each part without its blanks; no middle part when it is empty.
std::string composeObserverName(std::string_view first, std::string_view middle, std::string_view last);
// "City, Prefecture".
std::string composeSiteName(std::string_view city, std::string_view prefecture);
// The code between "[" and "]" of a country list item ("Japan [JPN]" -> "JPN"); empty when none.
std::string countryCodeOf(std::string_view item);

} // namespace orv
